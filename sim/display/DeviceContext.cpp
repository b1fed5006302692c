// The recording device context and its text-grid rendering.
#include "sim/display/DeviceContext.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace sim {
namespace {

// Never destroyed, like every host-wide registry: contexts of a world that
// outlives the program's static destructors (no Host::Stop) still unregister.
std::map<HDC, DeviceContext*>& LiveContexts() {
    // Built on first use, so a context constructed during static initialisation already finds it.
    static std::map<HDC, DeviceContext*>& live = *new std::map<HDC, DeviceContext*>;
    return live;
}

// Pixel to cell: rounds toward minus infinity, so a text starting left of
// the edge has its first characters in negative columns.
int CellOf(int pixel, int cell) {
    // Division truncates toward zero, so negative remainders need one less: with cells of 8, -3
    // gives 0 and then -1, while -8 divides evenly and stays -1.
    int q = pixel / cell;
    return (pixel % cell != 0 && pixel < 0) ? q - 1 : q;
}

// Control and non-ASCII bytes never reach the terminal.
char Printable(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F ? c : '?';
}

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Red is the low byte of a COLORREF: 0x00FFFF becomes 255;255;0, yellow. The longest code has 19
// characters, well within the buffer.
std::string ColourCode(COLORREF colour) {
    char code[32];
    snprintf(code, sizeof code, "\x1b[38;2;%u;%u;%um", static_cast<unsigned>(colour & 0xFF),
             static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>((colour >> 16) & 0xFF));
    return code;
}

const char* const kColourOff = "\x1b[0m";

} // namespace

// Negative sizes become 0 and cell sizes at least 1, so Columns() and Rows() never divide by zero.
// The surface is built from the clamped members, which must therefore stay declared before it.
DeviceContext::DeviceContext(int width_, int height_, int cellWidth_, int lineHeight_)
    : width(width_ > 0 ? width_ : 0), height(height_ > 0 ? height_ : 0), cellWidth(cellWidth_ > 0 ? cellWidth_ : 1),
      lineHeight(lineHeight_ > 0 ? lineHeight_ : 1), surface(width, height) {
    // Registered only once the surface exists, because Handle() asks it for its device context.
    LiveContexts()[Handle()] = this;
    surface.SetTextColour(textColour);
}

// The members are still alive in the destructor's body, so Handle() can still ask the surface for
// the key.
DeviceContext::~DeviceContext() { LiveContexts().erase(Handle()); }

// Without a device context on the surface, the object's own address serves as a handle unique
// among live contexts.
HDC DeviceContext::Handle() const {
    return surface.Dc() ? surface.Dc() : reinterpret_cast<HDC>(const_cast<DeviceContext*>(this));
}

// The handle is only looked up, not dereferenced, so a stale or foreign value is harmless here.
DeviceContext* DeviceContext::FromHandle(HDC dc) {
    auto found = LiveContexts().find(dc);
    return found != LiveContexts().end() ? found->second : nullptr;
}

void DeviceContext::Clear() { runs.clear(); }

BOOL DeviceContext::DrawText(int x, int y, const char* text, int length) {
    if (!text || length < 0) return FALSE;
    // Recorded before the surface draws, so the run is kept whatever the surface answers. The
    // length rules, so text needs no terminator, and a length of 0 records an empty run.
    runs.push_back(TextRun{x, y, textColour, currentFont, std::string(text, static_cast<size_t>(length))});
    return surface.DrawText(x, y, text, length);
}

COLORREF DeviceContext::SetTextColour(COLORREF colour) {
    COLORREF previous = textColour;
    textColour = colour;
    surface.SetTextColour(colour);
    return previous;
}

void DeviceContext::SelectPen(const Pen* pen) {
    // Only the pointer is kept; the pen must outlive its selection.
    currentPen = pen;
    surface.SelectPen(pen);
}

// Fonts 1 and 2 follow the height alone: at 280 pixels font 1 is 8 by 10 and font 2 is 14 by 23.
// The floor of one pixel keeps the advance positive on tiny displays.
Glyphs DeviceContext::FontGlyphs(int font) const {
    auto atLeastOne = [](int pixels) { return pixels > 0 ? pixels : 1; };
    switch (font) {
    case 1: {
        int advance = atLeastOne(height / 35);
        return Glyphs{advance, atLeastOne(advance * 5 / 4)};
    }
    case 2:
        return Glyphs{atLeastOne(height / 20), atLeastOne(height / 12)};
    default:
        return Glyphs{cellWidth, lineHeight};
    }
}

// With x -10, advance 8 and width 30, characters 0 and 1 start left of the edge, 2 to 4 fit (the
// last ends exactly at 30) and 5 does not, so first is 2 and three characters return.
std::string DeviceContext::VisibleText(const TextRun& run, size_t* first) const {
    const long advance = FontGlyphs(run.font).advance;
    // from equal to the text's size marks that no character has fitted yet.
    size_t from = run.text.size(), to = 0;
    for (size_t i = 0; i < run.text.size(); ++i) {
        long left = run.x + advance * static_cast<long>(i);
        if (left < 0) continue;
        // Positions only grow, so nothing after this character can fit either.
        if (left + advance > width) break;
        if (from == run.text.size()) from = i;
        to = i + 1;
    }
    if (first) *first = from;
    return from < to ? run.text.substr(from, to - from) : std::string();
}

// The pointers refer into runs, so they hold only until the next DrawText or Clear.
std::vector<const TextRun*> DeviceContext::RowRuns(int row) const {
    std::vector<const TextRun*> shown;
    for (const TextRun& run : runs)
        if (CellOf(run.y, lineHeight) == row && !VisibleText(run).empty()) shown.push_back(&run);
    // Stable, so runs starting at the same x stay in drawing order.
    std::stable_sort(shown.begin(), shown.end(), [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
    return shown;
}

std::vector<DeviceContext::Cell> DeviceContext::Cells() const {
    const int columns = Columns(), rows = Rows();
    std::vector<Cell> cells(static_cast<size_t>(columns) * rows);
    for (const TextRun& run : runs) {
        int row = CellOf(run.y, lineHeight), column = CellOf(run.x, cellWidth);
        if (row < 0 || row >= rows) continue;
        // What shows in pixels, a character a cell from the run's first cell:
        // a narrower font's run shows as far as the grid reaches.
        size_t first = 0;
        const std::string shown = VisibleText(run, &first);
        for (size_t i = 0; i < shown.size(); ++i) {
            // Counts from the run's own first cell, including hidden characters: with cells of 8,
            // a run at x -3 starts in column -1, and its character 1, the first visible, lands in
            // column 0.
            long at = column + static_cast<long>(first + i);
            if (at < 0) continue;
            if (at >= columns) break;
            Cell& cell = cells[static_cast<size_t>(row) * columns + at];
            cell.text = Printable(shown[i]);
            // Drawn spaces count too: they overwrite earlier text and carry a colour.
            cell.drawn = true;
            cell.colour = run.colour;
        }
    }
    return cells;
}

// Runs are joined without the gap between them: "AB" at x 0 and "CD" at x 200 give "ABCD".
// Overlapping runs both appear, unlike in Cells().
std::string DeviceContext::RowText(int row) const {
    std::string text;
    for (const TextRun* run : RowRuns(row))
        text += VisibleText(*run);
    return Trimmed(text);
}

// 0 is also black; RowFont's -1 tells an empty row apart.
COLORREF DeviceContext::RowColour(int row) const {
    std::vector<const TextRun*> shown = RowRuns(row);
    return shown.empty() ? 0 : shown.front()->colour;
}

int DeviceContext::RowFont(int row) const {
    std::vector<const TextRun*> shown = RowRuns(row);
    return shown.empty() ? -1 : shown.front()->font;
}

// Colour codes are written only where the colour changes: two red cells, an undrawn one and a
// green one give red, two characters, off, a space, green, a character, off. A display without
// rows gives just the two edges.
std::string DeviceContext::Render(bool colour) const {
    const int columns = Columns(), rows = Rows();
    const std::string edge = "+" + std::string(columns, '-') + "+\n";
    std::vector<Cell> cells = Cells();
    std::string out = edge;
    for (int row = 0; row < rows; ++row) {
        out += '|';
        bool coloured = false;
        COLORREF current = 0;
        for (int column = 0; column < columns; ++column) {
            const Cell& cell = cells[static_cast<size_t>(row) * columns + column];
            // coloured is needed beside current, since black text has the same value as current's
            // initial 0.
            if (colour && cell.drawn && (!coloured || cell.colour != current)) {
                out += ColourCode(cell.colour);
                coloured = true;
                current = cell.colour;
            } else if (colour && !cell.drawn && coloured) {
                out += kColourOff;
                coloured = false;
            }
            out += cell.text;
        }
        // Ends the colour before the frame, so that neither the frame nor the next row inherits
        // it.
        if (coloured) out += kColourOff;
        out += "|\n";
    }
    return out + edge;
}

} // namespace sim
