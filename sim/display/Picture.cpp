// The picture raster, its shapes, text through stb_truetype and PNG output
// through stb_image_write (both header-only, so every build of the host,
// Windows included, draws pictures).
#include "sim/display/Picture.h"
#include "sim/platform/TextLines.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace sim {
namespace {

// The font state that TheFace fills once and Text reads. The info member keeps a pointer into the
// bytes of file, so file must not be resized, moved or released while info is in use. When tried
// is set and ready is not, loading has failed and error holds the message.
struct Face {
    bool tried = false, ready = false;
    std::string error;
    std::vector<unsigned char> file;
    stbtt_fontinfo info = {};
    int capital = 0, descent = 0, advance = 0; // font units: cap height, descender, advance (monospaced)
};

// Each call replaces the bytes of an earlier failed try. Success needs positive advance and
// capital and a negative descent, because Text divides by the advance and by capital minus
// descent.
bool LoadFace(Face* face, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    face->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (face->file.empty() || !stbtt_InitFont(&face->info, face->file.data(), 0)) return false;
    int ascent = 0, lineGap = 0, leftBearing = 0, x0 = 0, y0 = 0, x1 = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &face->descent, &lineGap);
    stbtt_GetCodepointHMetrics(&face->info, 'M', &face->advance, &leftBearing);
    // Only the top of the H's box is kept: font units run upwards from the baseline, so it is the
    // height of a capital.
    stbtt_GetCodepointBox(&face->info, 'H', &x0, &y0, &x1, &face->capital);
    return face->advance > 0 && face->capital > 0 && face->descent < 0;
}

// Loaded once, never destroyed (pictures may be drawn late in a run).
Face& TheFace() {
    static Face& face = *new Face;
    if (face.tried) return face;
    // Set before the candidates are tried, so a failure is remembered too and later calls don't
    // read the disk again.
    face.tried = true;
    const char* const candidates[] = {"fonts/DejaVuSansMono.ttf", GATE_PICTURE_FONT};
    for (const char* path : candidates) {
        if (LoadFace(&face, path)) {
            face.ready = true;
            return face;
        }
    }
    face.error = std::string("no picture font: fonts/DejaVuSansMono.ttf of the host folder or ") + GATE_PICTURE_FONT;
    return face;
}

// Pixel bounds of a shape, cut to [low, high]: shapes far outside the picture
// cost nothing, and no coordinate overflows an int.
int Bound(double value, int low, int high) {
    if (!(value > low)) return low; // NaN too
    if (value > high) return high;
    return static_cast<int>(value);
}

} // namespace

// For example 0x00FF8040 gives r 0x40, g 0x80 and b 0xFF.
Rgb FromColorref(COLORREF colour) {
    return Rgb{static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
               static_cast<uint8_t>((colour >> 16) & 0xFF)};
}

// Sizes below 1 become 1, so the raster holds at least one pixel. The clip edges and the pixel
// count are taken from the corrected members, which relies on width and height being declared
// before them.
Picture::Picture(int width_, int height_, Rgb background)
    : width(width_ > 0 ? width_ : 1), height(height_ > 0 ? height_ : 1), clipX1(width), clipY1(height),
      pixels(static_cast<size_t>(width) * height * 3) {
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = background.r;
        pixels[i + 1] = background.g;
        pixels[i + 2] = background.b;
    }
}

Rgb Picture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Rgb{0, 0, 0};
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

// Replaces the previous clip rather than narrowing it. A rectangle wholly outside the picture
// leaves an empty range, in which Blend rejects every pixel.
void Picture::Clip(int x, int y, int w, int h) {
    clipX0 = std::max(0, x);
    clipY0 = std::max(0, y);
    clipX1 = std::min(width, x + w);
    clipY1 = std::min(height, y + h);
}

void Picture::NoClip() { Clip(0, 0, width, height); }

// The shapes and Text all write pixels through here, so this test is what keeps them inside the
// raster and the clip. Alpha 255 gives exactly the new colour; colour 200 over 100 at alpha 128
// gives (200 * 128 + 100 * 127) / 255 = 150.
void Picture::Blend(int x, int y, Rgb colour, int alpha) {
    if (x < clipX0 || y < clipY0 || x >= clipX1 || y >= clipY1 || alpha <= 0) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    const int a = std::min(alpha, 255);
    auto mix = [a](uint8_t under, uint8_t over) { return static_cast<uint8_t>((over * a + under * (255 - a)) / 255); };
    p[0] = mix(p[0], colour.r);
    p[1] = mix(p[1], colour.g);
    p[2] = mix(p[2], colour.b);
}

void Picture::Fill(int x, int y, int w, int h, Rgb colour) {
    const int top = std::max(y, clipY0), bottom = static_cast<int>(std::min<long>(static_cast<long>(y) + h, clipY1));
    const int left = std::max(x, clipX0), right = static_cast<int>(std::min<long>(static_cast<long>(x) + w, clipX1));
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            Blend(column, row, colour, 255);
}

// The outline lies inside the w x h box. To surround an area, pass a box one pixel larger on each
// side, as MfdPicture does.
void Picture::Frame(int x, int y, int w, int h, Rgb colour) {
    Fill(x, y, w, 1, colour);
    Fill(x, y + h - 1, w, 1, colour);
    Fill(x, y, 1, h, colour);
    Fill(x + w - 1, y, 1, h, colour);
}

void Picture::Line(double x0, double y0, double x1, double y1, Rgb colour, double thickness, double dash) {
    // Only the part inside the picture (and a margin) is walked.
    const double margin = thickness + 2, lowX = -margin, lowY = -margin, highX = width + margin,
                 highY = height + margin;
    // The kept part of the line, as fractions of its full length; each edge of the widened picture
    // can only shrink it.
    double from = 0, to = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    // One entry each for the left, right, top and bottom edge: p is the movement towards the
    // outside of that edge, q the start's distance inside it. A point at fraction t is inside
    // where p * t <= q.
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - lowX, highX - x0, y0 - lowY, highY - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the line is either wholly outside it or not limited by it.
        if (p[i] == 0) {
            if (q[i] < 0) return;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the line comes in across this edge, otherwise it goes out. With width
        // 100, thickness 1 (margin 3) and a line from x -100 to 300, from becomes 97 / 400 =
        // 0.2425 and to becomes 203 / 400 = 0.5075, so x -3 to 103 is walked.
        if (p[i] < 0)
            from = std::max(from, t);
        else
            to = std::min(to, t);
    }
    if (!(from <= to)) return;
    // The length cut off at the start, so that dashes keep their place along the full line however
    // much of it is hidden.
    const double dashOffset = dash > 0 ? from * std::hypot(dx, dy) : 0;
    // The end is moved first, because both ends are computed from the original x0 and y0.
    x1 = x0 + dx * to;
    y1 = y0 + dy * to;
    x0 += dx * from;
    y0 += dy * from;
    const double length = std::hypot(x1 - x0, y1 - y0);
    // Two steps a pixel leave no gaps, and at least one step keeps the division below valid for a
    // line of no length, which draws a dot.
    const int steps = std::max(1, static_cast<int>(length * 2));
    const double half = thickness / 2;
    for (int i = 0; i <= steps; ++i) {
        double t = static_cast<double>(i) / steps;
        // Runs are numbered from 0 at the line's original start; the odd ones are gaps.
        if (dash > 0 && static_cast<long>((dashOffset + t * length) / dash) % 2 == 1) continue;
        double x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
        // A square brush around the point: at y 10, thickness 1 covers row 10 and thickness 3
        // covers rows 9 to 11.
        for (int row = static_cast<int>(std::floor(y - half + 0.5)); row < y + half + 0.5; ++row)
            for (int column = static_cast<int>(std::floor(x - half + 0.5)); column < x + half + 0.5; ++column)
                Blend(column, row, colour, 255);
    }
}

void Picture::Circle(double cx, double cy, double radius, Rgb colour, double thickness) {
    const double outer = radius + thickness / 2, inner = radius - thickness / 2;
    // These loops include their last row and column, hence the clip's end minus 1.
    const int top = Bound(std::floor(cy - outer), clipY0, clipY1), bottom = Bound(cy + outer, clipY0, clipY1 - 1);
    const int left = Bound(std::floor(cx - outer), clipX0, clipX1), right = Bound(cx + outer, clipX0, clipX1 - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            // Distances are measured from the pixel's centre.
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d >= inner && d <= outer) Blend(x, y, colour, 255);
        }
}

void Picture::Disc(double cx, double cy, double radius, Rgb colour) {
    const int top = Bound(std::floor(cy - radius), clipY0, clipY1), bottom = Bound(cy + radius, clipY0, clipY1 - 1);
    const int left = Bound(std::floor(cx - radius), clipX0, clipX1), right = Bound(cx + radius, clipX0, clipX1 - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius) Blend(x, y, colour, 255);
}

void Picture::Triangle(const double xs[3], const double ys[3], Rgb colour) {
    // The sign tells on which side of the edge from corner a to corner b the point lies.
    auto side = [&](int a, int b, double x, double y) {
        return (xs[b] - xs[a]) * (y - ys[a]) - (ys[b] - ys[a]) * (x - xs[a]);
    };
    const int left = Bound(std::floor(std::min({xs[0], xs[1], xs[2]})), clipX0, clipX1);
    const int right = Bound(std::ceil(std::max({xs[0], xs[1], xs[2]})), clipX0, clipX1 - 1);
    const int top = Bound(std::floor(std::min({ys[0], ys[1], ys[2]})), clipY0, clipY1);
    const int bottom = Bound(std::ceil(std::max({ys[0], ys[1], ys[2]})), clipY0, clipY1 - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            double px = x + 0.5, py = y + 0.5;
            double a = side(0, 1, px, py), b = side(1, 2, px, py), c = side(2, 0, px, py);
            // Both signs are accepted, so the corners may be given in either turning direction.
            if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0)) Blend(x, y, colour, 255);
        }
}

bool Picture::Text(int x, int y, const std::string& text, Rgb colour, Glyphs box) {
    Face& face = TheFace();
    if (!face.ready) return false;
    // Capitals and descenders fill the box's height, a character its width;
    // the face is widened or narrowed by at most kStretch to get there, as the
    // host's display fonts are drawn to their cells.
    constexpr float kStretch = 1.3f;
    const float fitWidth = static_cast<float>(box.advance) / face.advance;
    // The descent is negative, so subtracting it adds the part below the baseline.
    const float fitHeight = static_cast<float>(box.height) / (face.capital - face.descent);
    // The tighter direction sets the scale and the other may exceed it by kStretch at most: fits
    // of 1 across and 2 down give scales of 1 and 1.3.
    const float scaleX = std::min(fitWidth, fitHeight * kStretch);
    const float scaleY = std::min(fitHeight, scaleX * kStretch);
    // Width left over is split evenly on both sides of the character; height left over stays
    // below, as capitals start at the box's top.
    const float spareX = (box.advance - face.advance * scaleX) / 2;
    const int baseline = y + static_cast<int>(std::lround(face.capital * scaleY));
    std::vector<unsigned char> coverage;
    for (size_t i = 0; i < text.size(); ++i) {
        // Each byte is one character and one box, taken as the code point of the same number;
        // UTF-8 sequences are not decoded. The cast keeps bytes above 127 from becoming negative.
        const int codepoint = static_cast<unsigned char>(text[i]);
        if (codepoint <= 0x20) continue; // blanks and control characters draw nothing
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&face.info, codepoint, scaleX, scaleY, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) continue;
        coverage.assign(static_cast<size_t>(w) * h, 0);
        stbtt_MakeCodepointBitmap(&face.info, coverage.data(), w, h, w, scaleX, scaleY, codepoint);
        // Counted from the index, so skipped characters still take up their box and rounding does
        // not add up along the text.
        const int left = x + static_cast<int>(i) * box.advance + static_cast<int>(std::lround(spareX)) + x0;
        // Glyph coverage serves as alpha, which gives smooth edges; y0 is relative to the baseline
        // and negative above it.
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                Blend(left + column, baseline + y0 + row, colour, coverage[static_cast<size_t>(row) * w + column]);
    }
    return true;
}

bool Picture::WritePng(const std::string& path, std::string* error) const {
    // Encoded in memory, then written whole or not at all.
    std::string bytes;
    // It captures nothing, so that it converts to the plain function pointer the encoder takes;
    // the string travels as the context.
    const auto collect = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(collect, &bytes, width, height, 3, pixels.data(), width * 3)) {
        if (error) *error = path + ": cannot encode the picture";
        return false;
    }
    std::string why;
    if (WriteWholeFile(path, bytes, &why)) return true;
    if (error) *error = path + ": " + why + ": no picture written";
    return false;
}

// The first call here or to Text loads the font. On success the message is left untouched, and
// error may be null.
bool PictureFontReady(std::string* error) {
    Face& face = TheFace();
    if (!face.ready && error) *error = face.error;
    return face.ready;
}

} // namespace sim
