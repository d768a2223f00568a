// The drawing calls: the drawing state, and every call the game draws with,
// each worked out from the state in force into what to paint and handed to
// the painting (draw_picture.cpp for pictures and glyphs, the blend kernels
// for lines and ovals), straight into the frame (frame_memory.cpp).
//
// Features: the drawing state (colours, alpha clamped to 0..1, scale,
// rotation, blend mode, centred handles), Cls, pictures at any scale and
// rotation (bilinear filtering when scaled or turned, an exact copy when
// not), colour multiply and alpha, the built-in font, lines and filled ovals
// with smooth edges, everything clipped to the framebuffer. While headless,
// every call is recorded as the game made it. No drawing call allocates; a
// draw with alpha 0 or scale 0 does no work.
//
// Relies on: raster.h (placement, pictures prepared by images.cpp, glyphs
// from font.cpp, drawQuad), blend.h (the kernels), internal.h (the
// framebuffer; recordDraw while headless).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blend.h"
#include "internal.h"
#include "raster.h"

namespace {

using platform_internal::DrawState;
using platform_internal::drawState;
using platform_internal::Fill;
using platform_internal::Framebuffer;
using platform_internal::framebuffer;
using platform_internal::kPlacementLimit;
using platform_internal::Paint;
using platform_internal::Sampling;
using platform_internal::Texels;

// The characters of a text that the headless record keeps (DrawCall::name).
constexpr std::size_t kRecordedTextLength = 4096;

// Tests turn this off to draw every character of a text, to check that
// leaving out those that cannot show changes no pixel (leaveOutTextCells).
bool textCellsLeftOut = true;

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

void record(headless::DrawCall::Kind kind, std::string_view name, float x, float y, float width,
            float height) {
    if (!platform_internal::headlessActive()) return;
    const DrawState& s = drawState();
    headless::DrawCall call;
    call.kind = kind;
    call.name = std::string(name);
    call.x = x;
    call.y = y;
    call.width = width;
    call.height = height;
    call.scaleX = s.scaleX;
    call.scaleY = s.scaleY;
    call.rotation = s.rotation;
    call.alpha = s.alpha;
    call.red = s.red;
    call.green = s.green;
    call.blue = s.blue;
    platform_internal::recordDraw(call);
}

// True when nothing drawn now can show: alpha 0 (when blending) or scale 0.
bool nothingShows() {
    const DrawState& s = drawState();
    return (s.blend == ALPHABLEND && s.alpha == 0.0f) || s.scaleX == 0.0f || s.scaleY == 0.0f;
}

// Only alpha blending reads the alpha set; the other modes draw opaque.
float effectiveAlpha() {
    const DrawState& s = drawState();
    return s.blend == ALPHABLEND ? s.alpha : 1.0f;
}

Texels texelsForBlend() {
    switch (drawState().blend) {
        case SOLIDBLEND:
            return Texels::kSolid;
        case MASKBLEND:
            return Texels::kMasked;
        default:
            return Texels::kBlended;
    }
}

bool unitTransform() {
    const DrawState& s = drawState();
    return s.scaleX == 1.0f && s.scaleY == 1.0f && s.sine == 0.0 && s.cosine == 1.0;
}

// Blends one flat-colour pixel if it lies on the framebuffer.
void plot(Framebuffer& fb, std::int64_t x, std::int64_t y, const Fill& fill) {
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return;
    platform_internal::fillSpan(fb.row(static_cast<int>(y)) + x, 1, fill);
}

int clampColour(int value) {
    return std::clamp(value, 0, 255);
}

// The pen positions whose text cell may cover a pixel of the framebuffer:
// strictly inside these bounds on both axes. They come from the box that the
// cell's corners reach about the pen under the scale and rotation in force,
// widened by a pixel on every side: a cell whose box lies beyond an edge
// covers no pixel (the quad walk truncates toward zero), and the box's sums
// differ from the corners' by far less than a pixel wherever a cell can be
// placed at all.
struct TextPenBounds {
    double lowX = 0, highX = 0, lowY = 0, highY = 0;
    double stepX = 0, stepY = 0;  // the pen's move per character
    bool placeable = false;       // false: no cell can be placed at all

    bool inside(double penX, double penY) const {
        return penX > lowX && penX < highX && penY > lowY && penY < highY;
    }
    // Outside, and never to come in: the pen only ever moves one way along
    // each axis, so past an edge that it moves away from it stays past it;
    // a pen that is not finite stays so.
    bool awayForGood(double penX, double penY) const {
        return (penX <= lowX && stepX <= 0) || (penX >= highX && stepX >= 0) ||
               (penY <= lowY && stepY <= 0) || (penY >= highY && stepY >= 0) || !std::isfinite(penX) ||
               !std::isfinite(penY);
    }
};

TextPenBounds textPenBounds(const DrawState& s, const Framebuffer& fb) {
    using platform_internal::kGlyphHeight;
    using platform_internal::kGlyphWidth;
    TextPenBounds bounds;
    // The cell's axes on the screen, as placeQuad lays them.
    const double ax = static_cast<double>(s.scaleX) * s.cosine, ay = static_cast<double>(s.scaleX) * s.sine;
    const double bx = -static_cast<double>(s.scaleY) * s.sine, by = static_cast<double>(s.scaleY) * s.cosine;
    bounds.stepX = kGlyphWidth * s.scaleX * s.cosine;
    bounds.stepY = kGlyphWidth * s.scaleX * s.sine;
    if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by))) return bounds;
    const double xs[4] = {0, kGlyphWidth * ax, kGlyphWidth * ax + kGlyphHeight * bx, kGlyphHeight * bx};
    const double ys[4] = {0, kGlyphWidth * ay, kGlyphWidth * ay + kGlyphHeight * by, kGlyphHeight * by};
    constexpr double kMargin = 1.0;
    bounds.lowX = -kMargin - *std::max_element(xs, xs + 4);
    bounds.highX = fb.width + kMargin - *std::min_element(xs, xs + 4);
    bounds.lowY = -kMargin - *std::max_element(ys, ys + 4);
    bounds.highY = fb.height + kMargin - *std::min_element(ys, ys + 4);
    bounds.placeable = true;
    return bounds;
}

}  // namespace

// ---------------------------------------------------------------------------
// Drawing state
// ---------------------------------------------------------------------------

namespace platform_internal {

DrawState& drawState() {
    static DrawState instance;
    return instance;
}

bool autoMidHandle() {
    return drawState().autoMidHandle;
}

void leaveOutTextCells(bool allowed) {
    textCellsLeftOut = allowed;
}

}  // namespace platform_internal

void SetClsColor(int red, int green, int blue) {
    DrawState& s = drawState();
    s.clsRed = clampColour(red), s.clsGreen = clampColour(green), s.clsBlue = clampColour(blue);
}

void SetColor(int red, int green, int blue) {
    DrawState& s = drawState();
    s.red = clampColour(red), s.green = clampColour(green), s.blue = clampColour(blue);
}

void SetAlpha(float alpha) {
    // NaN reads as clear.
    drawState().alpha = alpha >= 0.0f ? std::min(alpha, 1.0f) : 0.0f;
}

void SetScale(float scaleX, float scaleY) {
    drawState().scaleX = scaleX;
    drawState().scaleY = scaleY;
}

void SetRotation(float degrees) {
    DrawState& s = drawState();
    s.rotation = degrees;
    platform_internal::sinCosDegrees(degrees, s.sine, s.cosine);
}

void SetBlend(int mode) {
    // An unknown mode leaves the one in force.
    if (mode == MASKBLEND || mode == SOLIDBLEND || mode == ALPHABLEND) drawState().blend = mode;
}

void AutoMidHandle(int enable) {
    drawState().autoMidHandle = enable != 0;
}

void GetColor(int& red, int& green, int& blue) {
    const DrawState& s = drawState();
    red = s.red, green = s.green, blue = s.blue;
}

void GetClsColor(int& red, int& green, int& blue) {
    const DrawState& s = drawState();
    red = s.clsRed, green = s.clsGreen, blue = s.clsBlue;
}

float GetAlpha() {
    return drawState().alpha;
}

void GetScale(float& scaleX, float& scaleY) {
    scaleX = drawState().scaleX;
    scaleY = drawState().scaleY;
}

float GetRotation() {
    return drawState().rotation;
}

// ---------------------------------------------------------------------------
// Drawing calls
// ---------------------------------------------------------------------------

void Cls() {
    Framebuffer& fb = framebuffer();
    const DrawState& s = drawState();
    if (platform_internal::headlessActive()) {
        headless::DrawCall call;
        call.kind = headless::DrawCall::kCls;
        call.width = static_cast<float>(fb.width);
        call.height = static_cast<float>(fb.height);
        call.red = s.clsRed, call.green = s.clsGreen, call.blue = s.clsBlue;
        platform_internal::recordDraw(call);
    }
    const std::uint32_t colour = (static_cast<std::uint32_t>(s.clsRed) << 16) |
                                 (static_cast<std::uint32_t>(s.clsGreen) << 8) |
                                 static_cast<std::uint32_t>(s.clsBlue);
    if (!fb.ready()) return;
    for (int y = 0; y < fb.height; ++y) std::fill_n(fb.row(y), fb.width, colour);
}

void DrawImage(const ImageRef& image, float x, float y, int frame) {
    if (image) {
        record(headless::DrawCall::kImage, image->name, x, y, static_cast<float>(image->width),
               static_cast<float>(image->height));
    } else {
        record(headless::DrawCall::kImage, "", x, y, 0, 0);
    }
    // Every picture has the one frame 0.
    if (!image || frame != 0 || nothingShows()) return;
    if (!platform_internal::prepareImage(*image)) return;
    const DrawState& s = drawState();
    const Texels texels = texelsForBlend();
    Sampling sampling = Sampling::kNearest;
    if (unitTransform() && texels == Texels::kBlended) {
        sampling = Sampling::kExact;
    } else if (image->filtered && texels == Texels::kBlended) {
        sampling = Sampling::kBilinear;
    }
    platform_internal::drawQuad(*image, platform_internal::placeImage(*image, x, y), sampling, texels,
                                platform_internal::makePaint(s.red, s.green, s.blue, effectiveAlpha()));
}

void DrawText(std::string_view text, float x, float y) {
    using namespace platform_internal;
    // The record keeps a text's start only, so that its cost, like the
    // drawing's, does not grow with text that cannot show.
    record(headless::DrawCall::kText, text.substr(0, kRecordedTextLength), x, y,
           static_cast<float>(kGlyphWidth * text.size()), static_cast<float>(kGlyphHeight));
    if (nothingShows()) return;
    const DrawState& s = drawState();
    const Paint paint = makePaint(s.red, s.green, s.blue, effectiveAlpha());
    // Glyphs are white and opaque where set, so every blend mode draws them
    // alike; they are never smoothed.
    const Sampling sampling = unitTransform() ? Sampling::kExact : Sampling::kNearest;
    const auto drawCell = [&](char c, double penX, double penY) {
        const int code = static_cast<unsigned char>(c);
        const Image* glyph = glyphImage(code);
        bool blank = true;
        for (int row = 0; row < kGlyphHeight && glyph != nullptr && blank; ++row)
            blank = glyphRow(code, row) == 0;
        if (blank) return;
        const Quad quad =
            placeQuad(kGlyphWidth, kGlyphHeight, 0, 0, penX, penY, s.scaleX, s.scaleY, s.sine, s.cosine);
        drawQuad(*glyph, quad, sampling, Texels::kBlended, paint);
    };
    // The pen moves by repeated steps, as it always has, so every cell lands
    // on exactly the same pixels whatever is left out around it.
    const TextPenBounds bounds = textPenBounds(s, framebuffer());
    double penX = x, penY = y;
    if (!textCellsLeftOut) {
        for (const char c : text) {
            drawCell(c, penX, penY);
            penX += bounds.stepX;
            penY += bounds.stepY;
        }
        return;
    }
    if (!bounds.placeable) return;
    std::size_t i = 0;
    // Cells before the framebuffer are passed over, unless the pen moves away.
    for (; i < text.size() && !bounds.inside(penX, penY); ++i) {
        if (bounds.awayForGood(penX, penY)) return;
        penX += bounds.stepX;
        penY += bounds.stepY;
    }
    // The pen's path is a straight line and the bounds a box: once the pen
    // has left it, no later cell comes back.
    for (; i < text.size() && bounds.inside(penX, penY); ++i) {
        drawCell(text[i], penX, penY);
        penX += bounds.stepX;
        penY += bounds.stepY;
    }
}

void DrawLine(float x1, float y1, float x2, float y2, int drawLastPixel) {
    record(headless::DrawCall::kLine, "", x1, y1, x2 - x1, y2 - y1);
    if (nothingShows()) return;
    Framebuffer& fb = framebuffer();
    if (!fb.ready()) return;
    const DrawState& s = drawState();
    // The end point is placed from the start point under the scale and
    // rotation; the line stays one pixel wide.
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    const double ex = x1 + dx * s.scaleX * s.cosine - dy * s.scaleY * s.sine;
    const double ey = y1 + dx * s.scaleX * s.sine + dy * s.scaleY * s.cosine;
    for (const double value : {static_cast<double>(x1), static_cast<double>(y1), ex, ey}) {
        if (!(std::fabs(value) <= kPlacementLimit)) return;
    }
    const std::int64_t ax = static_cast<std::int64_t>(x1), ay = static_cast<std::int64_t>(y1);
    const std::int64_t bx = static_cast<std::int64_t>(ex), by = static_cast<std::int64_t>(ey);
    const std::int64_t steps = std::max(std::llabs(bx - ax), std::llabs(by - ay));
    const Fill fill = platform_internal::makeFill(s.red, s.green, s.blue, effectiveAlpha());
    const std::int64_t count = drawLastPixel != 0 ? steps + 1 : steps;
    if (steps == 0) {
        if (count > 0) plot(fb, ax, ay, fill);
        return;
    }
    // One pixel per step along the longer axis; only the steps that can land
    // on the framebuffer are walked.
    const bool alongX = std::llabs(bx - ax) >= std::llabs(by - ay);
    const std::int64_t major0 = alongX ? ax : ay, major1 = alongX ? bx : by;
    const std::int64_t majorSize = alongX ? fb.width : fb.height;
    const std::int64_t direction = major1 >= major0 ? 1 : -1;
    std::int64_t first = 0, last = count - 1;
    if (direction > 0) {
        first = std::max<std::int64_t>(first, -major0);
        last = std::min<std::int64_t>(last, majorSize - 1 - major0);
    } else {
        first = std::max<std::int64_t>(first, major0 - (majorSize - 1));
        last = std::min<std::int64_t>(last, major0);
    }
    const double minorStep = static_cast<double>(alongX ? by - ay : bx - ax) / static_cast<double>(steps);
    const double minor0 = static_cast<double>(alongX ? ay : ax);
    for (std::int64_t k = first; k <= last; ++k) {
        const std::int64_t major = major0 + direction * k;
        const std::int64_t minor = static_cast<std::int64_t>(std::floor(minor0 + k * minorStep + 0.5));
        if (alongX) {
            plot(fb, major, minor, fill);
        } else {
            plot(fb, minor, major, fill);
        }
    }
}

namespace {

// How finely DrawOval measures the edge: each pixel row is cut into this many
// lines, and along each line the ellipse's span is exact. Eight give even the
// flattest stretch of edge nine shades, for eight square roots a row.
constexpr int kOvalLines = 8;

// The flat fill at a share of its alpha (coverage in 256ths, 0 to 256).
Fill partOfFill(const Fill& fill, std::uint32_t coverage256) {
    Fill part;
    part.red = static_cast<std::uint32_t>((std::uint64_t{fill.red} * coverage256) >> 8);
    part.green = static_cast<std::uint32_t>((std::uint64_t{fill.green} * coverage256) >> 8);
    part.blue = static_cast<std::uint32_t>((std::uint64_t{fill.blue} * coverage256) >> 8);
    part.keep = 65536u - static_cast<std::uint32_t>((std::uint64_t{65536u - fill.keep} * coverage256) >> 8);
    return part;
}

// A filled ellipse placed on the screen: a point at (x, y) is inside when
// qa dx^2 + qb dx dy + qc dy^2 <= 1, d from the centre (cx, cy); it reaches
// reachY above and below the centre.
struct Oval {
    double cx = 0, cy = 0;
    double qa = 0, qb = 0, qc = 0;
    double reachY = 0;
};

// Smooth edges that never leave the ellipse: a pixel takes the share of its
// area that lies inside, measured on kOvalLines lines across its row (exact
// along each line). Between the edges every line that crosses the row covers
// the pixel whole, so there the share is the same for all.
void fillOval(Framebuffer& fb, const Oval& oval, const Fill& fill) {
    using platform_internal::fillSpan;
    const double cx = oval.cx, cy = oval.cy, qa = oval.qa, qb = oval.qb, qc = oval.qc;
    const double columns = fb.width, half = 0.5 / qa;
    const int row0 = static_cast<int>(std::max(std::floor(cy - oval.reachY), 0.0));
    const int row1 = static_cast<int>(std::min(std::ceil(cy + oval.reachY), static_cast<double>(fb.height)));
    double left[kOvalLines], right[kOvalLines];
    for (int py = row0; py < row1; ++py) {
        double outerLeft = columns, innerLeft = 0.0, innerRight = columns, outerRight = 0.0;
        int crossing = 0;
        for (int k = 0; k < kOvalLines; ++k) {
            const double dy = py + (k + 0.5) / kOvalLines - cy;
            const double b = qb * dy, c = qc * dy * dy - 1.0;
            const double disc = b * b - 4.0 * qa * c;
            const double root = std::sqrt(std::max(disc, 0.0));
            left[k] = std::clamp(cx + (-b - root) * half, 0.0, columns);
            right[k] = std::clamp(cx + (-b + root) * half, 0.0, columns);
            if (disc <= 0 || left[k] >= right[k]) {
                left[k] = right[k] = 0.0;  // this line misses the ellipse (or the framebuffer)
                continue;
            }
            ++crossing;
            outerLeft = std::min(outerLeft, left[k]), innerLeft = std::max(innerLeft, left[k]);
            innerRight = std::min(innerRight, right[k]), outerRight = std::max(outerRight, right[k]);
        }
        if (crossing == 0) continue;
        std::uint32_t* pixels = fb.row(py);
        const int edge0 = static_cast<int>(std::floor(outerLeft));
        const int edge1 = static_cast<int>(std::min(std::ceil(outerRight), columns));
        int middle0 = static_cast<int>(std::ceil(innerLeft)),
            middle1 = static_cast<int>(std::floor(innerRight));
        if (middle0 < middle1) {
            const auto share = static_cast<std::uint32_t>(crossing * 256 / kOvalLines);
            fillSpan(pixels + middle0, middle1 - middle0, share == 256 ? fill : partOfFill(fill, share));
        } else {
            middle0 = middle1 = edge1;  // no middle: every column is an edge
        }
        auto edges = [&](int from, int to) {
            for (int column = from; column < to; ++column) {
                // Four sums, so the adds need not wait on one another.
                double inside[4] = {0.0, 0.0, 0.0, 0.0};
                for (int k = 0; k < kOvalLines; ++k) {
                    inside[k % 4] +=
                        std::max(0.0, std::min(right[k], column + 1.0) - std::max(left[k], 1.0 * column));
                }
                const double sum = (inside[0] + inside[1]) + (inside[2] + inside[3]);
                const auto coverage256 = static_cast<std::uint32_t>(sum * (256.0 / kOvalLines) + 0.5);
                if (coverage256 > 0) fillSpan(pixels + column, 1, partOfFill(fill, coverage256));
            }
        };
        edges(edge0, middle0);
        edges(middle1, edge1);
    }
}

}  // namespace

void DrawOval(float x, float y, float width, float height) {
    record(headless::DrawCall::kOval, "", x, y, width, height);
    if (nothingShows() || width == 0.0f || height == 0.0f) return;
    Framebuffer& fb = framebuffer();
    if (!fb.ready()) return;
    const DrawState& s = drawState();
    // The box is scaled and turned about its top-left corner, as a text cell
    // is; the game only draws ovals at scale 1, unturned.
    const double sx = s.scaleX, sy = s.scaleY, sn = s.sine, cs = s.cosine;
    const double halfW = 0.5 * width, halfH = 0.5 * height;
    Oval oval;
    oval.cx = x + halfW * sx * cs - halfH * sy * sn;
    oval.cy = y + halfW * sx * sn + halfH * sy * cs;
    const double ra = std::fabs(halfW * sx), rb = std::fabs(halfH * sy);  // semi-axes on screen
    // Inside when (d . axisX / ra)^2 + (d . axisY / rb)^2 <= 1: along a line
    // y = const a quadratic in dx.
    const double p = 1.0 / (ra * ra), q = 1.0 / (rb * rb);
    oval.qa = cs * cs * p + sn * sn * q;
    oval.qb = 2.0 * cs * sn * (p - q);
    oval.qc = sn * sn * p + cs * cs * q;
    oval.reachY = std::sqrt(ra * ra * sn * sn + rb * rb * cs * cs);
    if (!(std::fabs(oval.cx) <= kPlacementLimit && std::fabs(oval.cy) <= kPlacementLimit &&
          oval.reachY <= kPlacementLimit && oval.qa > 0 && std::isfinite(oval.qb) &&
          std::isfinite(oval.qc))) {
        return;
    }
    fillOval(fb, oval, platform_internal::makeFill(s.red, s.green, s.blue, effectiveAlpha()));
}
