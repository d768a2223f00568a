// What the rasterizer's sources share: the drawing state (draw.cpp), where a
// picture lands on the screen and the row-by-row walk over the pixels it
// covers (quad.cpp), painting a placed picture (draw_picture.cpp) and the
// flat shapes (draw_shapes.cpp), the rasterizer's forms of a picture
// (images.cpp) and the font (font.cpp). Drawing and the picture test
// (collide.cpp) both walk pictures with the one QuadScan below, so the pixels
// a player sees a picture cover are exactly the pixels that collide.
//
// Every painter paints the rows of the frame it is handed and no others, each
// row exactly as a walk over the whole frame would: the frame is painted in
// bands of rows, side by side on several threads (draw_record.cpp).
#pragma once

#include <cstdint>

#include "image.h"
#include "platform.h"

namespace platform_internal {

struct Paint;  // blend.h
struct Fill;   // blend.h

// Rows of the frame, the first included, the last excluded.
struct Rows {
    int first = 0, last = 0;
    bool empty() const { return first >= last; }
};
inline Rows commonRows(Rows a, Rows b) {
    return {a.first > b.first ? a.first : b.first, a.last < b.last ? a.last : b.last};
}

// --- The drawing state (draw.cpp) --------------------------------------------

// What the Set calls leave in force for the drawing calls that follow.
struct DrawState {
    int clsRed = 0, clsGreen = 0, clsBlue = 0;
    int red = 255, green = 255, blue = 255;
    float alpha = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
    float rotation = 0.0f;
    double sine = 0.0, cosine = 1.0;  // of `rotation`, worked out when it is set
    int blend = ALPHABLEND;
    bool autoMidHandle = false;
};
DrawState& drawState();

// --- Geometry (quad.cpp) --------------------------------------------------------

// Placements beyond this many pixels from the origin cover nothing: it keeps
// every row and column count well inside 32 bits.
inline constexpr double kPlacementLimit = 536870912.0;  // 2^29

// Sine and cosine of an angle in degrees, in double; multiples of 90 degrees
// give exact 0, 1 and -1, so an unturned picture stays on the whole-pixel grid.
void sinCosDegrees(double degrees, double& sine, double& cosine);

// A corner of a placed rectangle: its screen position and its picture point.
struct QuadCorner {
    double x = 0, y = 0;  // screen
    double u = 0, v = 0;  // picture (texel units, 0..width, 0..height)
};

// A rectangle placed on the screen: its corners in order around it. Empty when
// the placement cannot cover any pixel (zero scale) or does not fit the pixel
// grid's integers (non-finite or huge coordinates).
struct Quad {
    QuadCorner corner[4];
    bool empty = true;
};

// The w x h rectangle held at (hx, hy), placed on (x, y) with scale (sx, sy)
// and the rotation given by its sine and cosine. An offset (dx, dy) from the
// handle lands on (x + dx sx cos - dy sy sin, y + dx sx sin + dy sy cos).
Quad placeQuad(double w, double h, double hx, double hy, double x, double y, double sx, double sy,
               double sine, double cosine);

// A picture held at its handle on (x, y) under the drawing scale and rotation
// in force: the placement that DrawImage and ImagesCollide share.
Quad placeImage(const Image& image, double x, double y);

// The rows of a frame `height` rows high that the walk over a quad visits.
Rows quadRows(const Quad& quad, int height);

// One covered row of a quad: columns x0 (included) to x1 (excluded), and the
// picture point at the centre of any column c, interpolated between the row's
// left and right edge points.
struct QuadRow {
    int y = 0;
    int x0 = 0, x1 = 0;
    double xL = 0, uL = 0, vL = 0;  // the left edge's point on this row
    double du = 0, dv = 0;          // picture step per screen column
    double uAt(int c) const { return uL + (c + 0.5 - xL) * du; }
    double vAt(int c) const { return vL + (c + 0.5 - xL) * dv; }
};

// The walk over a quad's rows: rows top() to bottom() (excluded), from the
// truncated y of the top corner to the truncated y of the bottom corner. Each
// of the two edge chains from the top corner to the bottom corner is stepped
// once per row, starting half a step below its upper corner; a row covers the
// columns between the truncated x of its two edge points, the right one
// excluded. No clipping: callers clip.
class QuadScan {
public:
    explicit QuadScan(const Quad& quad);
    int top() const { return top_; }
    int bottom() const { return bottom_; }
    // The row y, top() <= y < bottom(); rows must be asked in rising order
    // (gaps allowed). Each row is worked out from its edges' upper corners,
    // never from the row before, so a walk that starts at a later row finds
    // every row exactly as the walk from the top does.
    QuadRow row(int y);

private:
    struct Edge {
        int firstRow = 0, rows = 0;
        double x = 0, u = 0, v = 0;     // upper corner
        double dx = 0, du = 0, dv = 0;  // step per row
    };
    struct Chain {
        Edge edge[3];
        int count = 0;
        int current = 0;
    };
    static void buildChain(const Quad& quad, int from, int to, int direction, Chain& chain);
    static void pointOn(Chain& chain, int y, double& x, double& u, double& v);

    Chain a_, b_;
    int top_ = 0, bottom_ = 0;
};

// --- Painting a placed picture (draw_picture.cpp) ------------------------------

// Which texels a picture draws from: its premultiplied copy (alpha blending),
// or its stored RGBA made opaque (solid) or cut at alpha 128 (masked).
enum class Texels { kBlended, kSolid, kMasked };

// How a screen pixel finds its texel: the very texel (unscaled, unturned),
// the nearest one, or the four around it smoothed.
enum class Sampling { kExact, kNearest, kBilinear };

// Paints a picture over the quad it was placed on, on the given rows of the
// frame (which must lie on it), clipped to its columns.
void drawQuad(const Image& image, const Quad& quad, Sampling sampling, Texels texels, const Paint& paint,
              Rows rows);

// --- Painting flat shapes (draw_shapes.cpp) -------------------------------------

// A filled ellipse placed on the screen: a point at (x, y) is inside when
// qa dx^2 + qb dx dy + qc dy^2 <= 1, d from the centre (cx, cy); it reaches
// reachY above and below the centre.
struct Oval {
    double cx = 0, cy = 0;
    double qa = 0, qb = 0, qc = 0;
    double reachY = 0;
};
// The rows of a frame `height` rows high that an oval may touch.
Rows ovalRows(const Oval& oval, int height);
// Paints the oval, its edges smooth, on the given rows of the frame.
void fillOval(const Oval& oval, const Fill& fill, Rows rows);

// A one-pixel line: one pixel for each step k from `first` to `last`
// (included) along the longer axis, at major0 + direction k on it and
// floor(minor0 + k minorStep + 0.5) across it. The steps are already those
// that land on the frame's extent along the longer axis.
struct PixelLine {
    bool alongX = true;
    std::int64_t major0 = 0, direction = 1;
    std::int64_t first = 0, last = -1;
    double minor0 = 0, minorStep = 0;
    std::int64_t minorAt(std::int64_t k) const;
};
// The rows of a frame `height` rows high that the line may touch.
Rows lineRows(const PixelLine& line, int height);
// Paints the line's pixels on the given rows of the frame.
void drawPixelLine(const PixelLine& line, const Fill& fill, Rows rows);

// Fills the given rows of the frame with one colour (Cls).
void clearRows(std::uint32_t colour, Rows rows);

// --- Pictures (images.cpp) ----------------------------------------------------

// A run (Image::runs) holds its kind in the low 2 bits and its end column
// above them; a row's runs cover it from column 0 to its width.
enum RunKind : std::uint32_t { kRunClear = 0, kRunSolid = 1, kRunMixed = 2 };
inline std::uint32_t runEnd(std::uint32_t run) {
    return run >> 2;
}
inline RunKind runKind(std::uint32_t run) {
    return static_cast<RunKind>(run & 3u);
}

// The clear map (Image::clearMap): the bordered copy cut into cells of
// kClearCell x kClearCell texels, a byte each, row by row, 1 where the cell or
// one of its eight neighbours holds a texel that is not clear. Any texel
// within kClearCell texels of a cell whose byte is 0 is clear: a smoothed
// pixel that reads only such texels leaves the screen as it was, so a picture
// turned at scale 1 or more skips its clear areas a few pixels at a time (the
// turning logo is seven tenths clear).
inline constexpr int kClearCell = 4;
inline int clearMapStride(const Image& image) {
    return (image.width + 2 + kClearCell - 1) / kClearCell;
}

// Builds the rasterizer's forms of a picture from its RGBA bytes: the
// premultiplied 0xAARRGGBB pixels, the runs, the footprint and the clear map,
// and lets the RGBA bytes go. True at once for a picture already prepared with
// no new bytes waiting; false (and nothing to draw) when the RGBA bytes do
// not match the picture's size.
//
// The premultiplied copy has a one-texel border all round that repeats the
// picture's edge, (width + 2) x (height + 2): smoothing reads the texels on
// both sides of a point without ever clamping, and a picture's edge texels
// reach to its edge.
bool prepareImage(Image& image);
// Whether the picture's forms are made and no new RGBA bytes wait: then
// prepareImage changes nothing. Recorded drawing calls read the forms, so
// they are painted before a picture is prepared anew.
bool imagePrepared(const Image& image);
// One row of straight RGBA, premultiplied into a row of the bordered copy
// (`row` at its left border texel), its border texels set.
void premultiplyRow(const std::uint8_t* rgba, int width, std::uint32_t* row);
// Completes a picture whose bordered copy holds every row: the top and
// bottom borders, the runs, the footprint and the clear map.
void finishImage(Image& image);
inline int premultipliedStride(const Image& image) {
    return image.width + 2;
}
// Texel (0, j) of the premultiplied copy; j may be -1 or height (the border).
inline const std::uint32_t* premultipliedRow(const Image& image, int j) {
    return image.premultiplied.data() + static_cast<std::size_t>(j + 1) * premultipliedStride(image) + 1;
}

// Whether AutoMidHandle(1) is in force (images.cpp reads it at load).
bool autoMidHandle();

// --- Font (font.cpp) -----------------------------------------------------------

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kFirstGlyph = 32;
inline constexpr int kLastGlyph = 127;

// Row `row` (0 at the top) of the glyph for `code`, one bit per pixel, bit 7
// the leftmost. Codes outside 32..127 are blank.
std::uint8_t glyphRow(int code, int row);
// The glyph as a white picture whose set pixels are opaque and the rest clear,
// handle at its top-left corner; null for codes outside 32..127.
const Image* glyphImage(int code);

}  // namespace platform_internal
