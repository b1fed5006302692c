// The recording device context and its text-grid rendering.
#include "sim/DeviceContext.h"

#include <cstdio>
#include <map>

namespace sim {
namespace {

// The map is built on first use, so a context created during static initialisation finds it ready.
// It holds plain pointers and owns none of them.
std::map<HDC, DeviceContext*>& LiveContexts() {
    static std::map<HDC, DeviceContext*> live;
    return live;
}

// Pixel to cell: rounds toward minus infinity, so a text starting left of
// the edge has its first characters in negative columns.
int CellOf(int pixel, int cell) {
    // Division truncates toward zero, so a negative pixel that is not a multiple needs one more
    // step down: with 8-pixel cells, -1 gives 0 and then -1, while -8 divides evenly and stays at
    // -1.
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
    // Text made only of spaces must leave here, because there is no first position to cut from.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string ColourCode(COLORREF colour) {
    char code[32];
    // COLORREF keeps red in the lowest byte, so 0x0000FF becomes 255;0;0. The longest code takes
    // 20 bytes with its terminator and fits the buffer.
    snprintf(code, sizeof code, "\x1b[38;2;%u;%u;%um", static_cast<unsigned>(colour & 0xFF),
             static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>((colour >> 16) & 0xFF));
    return code;
}

const char* const kColourOff = "\x1b[0m";

// The first run placed on `row` that shows at least one character.
const TextRun* FirstRunOnRow(const std::vector<TextRun>& runs, int row, int cellWidth, int lineHeight, int columns) {
    // Runs are tried in the order they were drawn, not from left to right. A two-character run at
    // column -2 ends at 0 and is passed over; a third character would make it count.
    for (const TextRun& run : runs) {
        int column = CellOf(run.x, cellWidth);
        long end = column + static_cast<long>(run.text.size());
        if (CellOf(run.y, lineHeight) == row && end > 0 && column < columns && !run.text.empty()) return &run;
    }
    return nullptr;
}

} // namespace

// Cell sizes are at least 1 because CellOf divides by them. The surface is sized from the clamped
// members, so width and height must be declared before it.
DeviceContext::DeviceContext(int width_, int height_, int cellWidth_, int lineHeight_)
    : width(width_ > 0 ? width_ : 0), height(height_ > 0 ? height_ : 0), cellWidth(cellWidth_ > 0 ? cellWidth_ : 1),
      lineHeight(lineHeight_ > 0 ? lineHeight_ : 1), surface(width, height) {
    LiveContexts()[Handle()] = this;
    surface.SetTextColour(textColour);
}

// The body runs while the surface still exists, so Handle() can still find the key this context
// was registered under.
DeviceContext::~DeviceContext() { LiveContexts().erase(Handle()); }

HDC DeviceContext::Handle() const {
    // Without a surface DC the object's own address serves as the key, which keeps handles
    // distinct between live contexts.
    return surface.Dc() ? surface.Dc() : reinterpret_cast<HDC>(const_cast<DeviceContext*>(this));
}

DeviceContext* DeviceContext::FromHandle(HDC dc) {
    auto found = LiveContexts().find(dc);
    return found != LiveContexts().end() ? found->second : nullptr;
}

void DeviceContext::Clear() { runs.clear(); }

BOOL DeviceContext::DrawText(int x, int y, const char* text, int length) {
    if (!text || length < 0) return FALSE;
    // The run is recorded with the current colour and font before the surface draws, so it stays
    // even if that drawing fails. The length is explicit, so the text needs no terminator.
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
    currentPen = pen;
    surface.SelectPen(pen);
}

// Runs are painted in drawing order, so where they overlap the later one wins.
std::vector<DeviceContext::Cell> DeviceContext::Cells() const {
    const int columns = Columns(), rows = Rows();
    std::vector<Cell> cells(static_cast<size_t>(columns) * rows);
    for (const TextRun& run : runs) {
        int row = CellOf(run.y, lineHeight), column = CellOf(run.x, cellWidth);
        if (row < 0 || row >= rows) continue;
        for (size_t i = 0; i < run.text.size(); ++i) {
            long at = column + static_cast<long>(i);
            // Characters left of the edge are skipped one by one since later ones may still be
            // visible; past the right edge none can be, so the loop stops.
            if (at < 0) continue;
            if (at >= columns) break;
            Cell& cell = cells[static_cast<size_t>(row) * columns + at];
            cell.text = Printable(run.text[i]);
            cell.drawn = true;
            cell.colour = run.colour;
        }
    }
    return cells;
}

std::vector<std::string> DeviceContext::Grid() const {
    const int columns = Columns();
    std::vector<Cell> cells = Cells();
    std::vector<std::string> grid(Rows(), std::string(columns, ' '));
    // With zero columns there are no cells, so the division is never reached.
    for (size_t i = 0; i < cells.size(); ++i)
        grid[i / columns][i % columns] = cells[i].text;
    return grid;
}

std::string DeviceContext::RowText(int row) const {
    if (row < 0 || row >= Rows()) return "";
    return Trimmed(Grid()[row]);
}

COLORREF DeviceContext::RowColour(int row) const {
    const TextRun* run = FirstRunOnRow(runs, row, cellWidth, lineHeight, Columns());
    // 0 is also black, so this result alone does not tell an empty row from black text.
    return run ? run->colour : 0;
}

int DeviceContext::RowFont(int row) const {
    const TextRun* run = FirstRunOnRow(runs, row, cellWidth, lineHeight, Columns());
    return run ? run->font : -1;
}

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
            // A code is written only when the colour changes. The flag is needed because current
            // starts at 0, and black text would otherwise get no code.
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
        // Resetting before the border keeps the row's last colour from spilling onto the frame and
        // the next line.
        if (coloured) out += kColourOff;
        out += "|\n";
    }
    return out + edge;
}

} // namespace sim
