// A recording device context: the surface the host hands to a module's HUD
// or MFD drawing. It keeps every text run with its pixel position, colour and
// font, knows how wide the glyphs of each default font are on this display,
// and renders the runs as a text grid of the display. On Windows it also
// draws every run with the real GDI into a bitmap of the display's size, and
// its handle is that bitmap's memory device context.
#pragma once

#include "host/Win32.h"
#include "sim/display/GdiSurface.h"

#include <string>
#include <vector>

namespace sim {

struct TextRun {
    int x, y;         // pixels from the top left corner
    COLORREF colour;  // text colour when drawn
    int font;         // default font index selected when drawn
    std::string text; // exactly the characters drawn
};

// The glyph box of a monospaced font on one display, in pixels.
struct Glyphs {
    int advance; // from one character to the next
    int height;
};

// A GDI pen object of the host (default MFD pens).
struct Pen {
    COLORREF colour;
    int width;
};

class DeviceContext {
  public:
    // A display of width x height pixels, cut into cells of cellWidth x lineHeight
    // (a cell is at least one pixel each way).
    DeviceContext(int width, int height, int cellWidth, int lineHeight);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    HDC Handle() const;
    static DeviceContext* FromHandle(HDC dc); // null for a foreign value

    void Clear(); // before a redraw: no runs; colour, font and pen stay

    // What the host's GDI calls call. DrawText gives the real GDI's answer
    // on Windows, TRUE elsewhere.
    BOOL DrawText(int x, int y, const char* text, int length);
    COLORREF SetTextColour(COLORREF colour); // returns the previous colour
    COLORREF TextColour() const { return textColour; }
    void SelectFont(int font) { currentFont = font; }
    int Font() const { return currentFont; }
    void SelectPen(const Pen* pen);
    const Pen* CurrentPen() const { return currentPen; }
    const GdiSurface& Surface() const { return surface; }

    // The default fonts, as the host sizes them for the display: font 0 fills
    // a cell; font 1 is narrower (height / 35 pixels a character, so a line of
    // 40 characters fits a 350 x 280 display); font 2 is a large one
    // (height / 20). Any other index counts as font 0.
    Glyphs FontGlyphs(int font) const;
    // The characters of a run that lie wholly inside the display's width, and
    // the index of the first of them in run.text (run.text.size() when none).
    std::string VisibleText(const TextRun& run, size_t* first = nullptr) const;

    // What tests and the runner look at.
    const std::vector<TextRun>& Runs() const { return runs; }
    int Width() const { return width; }
    int Height() const { return height; }
    int CellWidth() const { return cellWidth; }
    int LineHeight() const { return lineHeight; }
    int Columns() const { return width / cellWidth; }
    int Rows() const { return height / lineHeight; }
    // The runs that start on that row, in x order, each cut at the display's
    // edge in pixels, joined, without leading and trailing blanks.
    std::string RowText(int row) const;
    COLORREF RowColour(int row) const;     // colour of the first of those runs that shows; 0 when none
    int RowFont(int row) const;            // font of that run; -1 when none
    std::string Render(bool colour) const; // the grid, one line per row, framed

  private:
    struct Cell {
        char text = ' ';
        bool drawn = false;
        COLORREF colour = 0;
    };
    std::vector<Cell> Cells() const;                    // Rows() x Columns(), row by row; later runs overwrite
    std::vector<const TextRun*> RowRuns(int row) const; // in x order, those that show

    int width, height, cellWidth, lineHeight;
    COLORREF textColour = 0xFFFFFF;
    int currentFont = 0;
    const Pen* currentPen = nullptr;
    std::vector<TextRun> runs;
    GdiSurface surface;
};

} // namespace sim
