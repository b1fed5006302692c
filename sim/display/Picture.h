// Pictures of what the host shows: an RGB raster with the few shapes the
// snapshots need, text drawn with a real monospaced font (stb_truetype, the
// DejaVu Sans Mono face) into glyph boxes, and PNG output (stb_image_write).
#pragma once

#include "host/Win32.h"
#include "sim/display/DeviceContext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};
Rgb FromColorref(COLORREF colour); // red in the lowest byte

class Picture {
  public:
    Picture(int width, int height, Rgb background);

    int Width() const { return width; }
    int Height() const { return height; }
    Rgb At(int x, int y) const; // black outside

    // Drawing stays inside the clip rectangle (the whole picture by default).
    void Clip(int x, int y, int w, int h);
    void NoClip();

    void Fill(int x, int y, int w, int h, Rgb colour);
    void Frame(int x, int y, int w, int h, Rgb colour); // one-pixel outline
    // A line `thickness` pixels wide; dashed in runs of `dash` pixels when dash > 0.
    void Line(double x0, double y0, double x1, double y1, Rgb colour, double thickness = 1, double dash = 0);
    void Circle(double cx, double cy, double radius, Rgb colour, double thickness = 1); // outline
    void Disc(double cx, double cy, double radius, Rgb colour);
    void Triangle(const double xs[3], const double ys[3], Rgb colour); // filled

    // Text in a monospaced face whose characters each fill a box of
    // box.advance x box.height pixels, the first box's top left at (x, y).
    // False when the font is not available (nothing drawn).
    bool Text(int x, int y, const std::string& text, Rgb colour, Glyphs box);

    bool WritePng(const std::string& path, std::string* error) const;

  private:
    void Blend(int x, int y, Rgb colour, int alpha); // alpha 0..255, clipped

    int width, height;
    int clipX0 = 0, clipY0 = 0, clipX1, clipY1; // [x0, x1) x [y0, y1)
    std::vector<uint8_t> pixels;                // RGB, row by row
};

// The font file: fonts/DejaVuSansMono.ttf of the host folder, else the one
// the build found on this machine. False with a message when neither loads.
bool PictureFontReady(std::string* error);

} // namespace sim
