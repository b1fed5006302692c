// A recording device context: the surface the host hands to a module's HUD
// or MFD drawing. It keeps every text run with its pixel position, colour and
// font, and renders them as a text grid of the display. On Windows it also
// draws every run with the real GDI into a bitmap of the display's size, and
// its handle is that bitmap's memory device context.
#pragma once

#include "host/Win32.h"
#include "sim/GdiSurface.h"

#include <string>
#include <vector>

namespace sim {

struct TextRun {
    int x, y;         // pixels from the top left corner
    COLORREF colour;  // text colour when drawn
    int font;         // default font index selected when drawn
    std::string text; // exactly the characters drawn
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

    // What tests and the runner look at.
    const std::vector<TextRun>& Runs() const { return runs; }
    int Columns() const { return width / cellWidth; }
    int Rows() const { return height / lineHeight; }
    std::string RowText(int row) const;    // the grid row, without leading and trailing blanks
    COLORREF RowColour(int row) const;     // colour of the first run drawn on that row; 0 when none
    int RowFont(int row) const;            // font of that run; -1 when none
    std::string Render(bool colour) const; // the grid, one line per row, framed

  private:
    struct Cell {
        char text = ' ';
        bool drawn = false;
        COLORREF colour = 0;
    };
    std::vector<Cell> Cells() const; // Rows() x Columns(), row by row; later runs overwrite
    std::vector<std::string> Grid() const;

    int width, height, cellWidth, lineHeight;
    COLORREF textColour = 0xFFFFFF;
    int currentFont = 0;
    const Pen* currentPen = nullptr;
    std::vector<TextRun> runs;
    GdiSurface surface;
};

} // namespace sim
