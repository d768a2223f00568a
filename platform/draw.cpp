// The drawing calls: the drawing state, and every call the game draws with,
// each worked out from the state in force into what to paint and handed on:
// painted into the frame at once, or recorded and painted later, in bands on
// several threads (draw_record.cpp). Either way, the pixels are the same.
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
// from font.cpp, the painters' shapes), blend.h (paint and fill),
// draw_record.h (submit), internal.h (the frame being drawn, canvas;
// recordDraw while headless).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blend.h"
#include "draw_record.h"
#include "internal.h"
#include "raster.h"
#include "test_hooks.h"

namespace {

using platform_internal::canvas;
using platform_internal::DrawState;
using platform_internal::drawState;
using platform_internal::Framebuffer;
using platform_internal::kPlacementLimit;
using platform_internal::Paint;
using platform_internal::Rows;
using platform_internal::Sampling;
using platform_internal::submit;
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
    const Framebuffer& fb = canvas();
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
    submit(platform_internal::ClearCall{colour}, Rows{0, fb.height});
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
    // Drawing calls still to be painted may read the forms made anew here.
    if (!platform_internal::imagePrepared(*image)) platform_internal::finishDrawing();
    if (!platform_internal::prepareImage(*image)) return;
    const Framebuffer& fb = canvas();
    if (!fb.ready()) return;
    const DrawState& s = drawState();
    const Texels texels = texelsForBlend();
    Sampling sampling = Sampling::kNearest;
    if (unitTransform() && texels == Texels::kBlended) {
        sampling = Sampling::kExact;
    } else if (image->filtered && texels == Texels::kBlended) {
        sampling = Sampling::kBilinear;
    }
    const platform_internal::Quad quad = platform_internal::placeImage(*image, x, y);
    submit(platform_internal::PictureCall{image.get(), quad, sampling, texels,
                                          platform_internal::makePaint(s.red, s.green, s.blue,
                                                                       effectiveAlpha())},
           platform_internal::quadRows(quad, fb.height), &image);
}

void DrawText(std::string_view text, float x, float y) {
    using namespace platform_internal;
    // The record keeps a text's start only, so that its cost, like the
    // drawing's, does not grow with text that cannot show.
    record(headless::DrawCall::kText, text.substr(0, kRecordedTextLength), x, y,
           static_cast<float>(kGlyphWidth * text.size()), static_cast<float>(kGlyphHeight));
    if (nothingShows()) return;
    const Framebuffer& fb = canvas();
    if (!fb.ready()) return;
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
        submit(PictureCall{glyph, quad, sampling, Texels::kBlended, paint}, quadRows(quad, fb.height));
    };
    // The pen moves by repeated steps, as it always has, so every cell lands
    // on exactly the same pixels whatever is left out around it.
    const TextPenBounds bounds = textPenBounds(s, fb);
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
    const Framebuffer& fb = canvas();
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
    const std::int64_t count = drawLastPixel != 0 ? steps + 1 : steps;
    if (count == 0) return;
    // One pixel per step along the longer axis (a single pixel when the ends
    // meet); only the steps that can land on the framebuffer are walked.
    platform_internal::PixelLine line;
    line.alongX = std::llabs(bx - ax) >= std::llabs(by - ay);
    line.major0 = line.alongX ? ax : ay;
    const std::int64_t major1 = line.alongX ? bx : by;
    const std::int64_t majorSize = line.alongX ? fb.width : fb.height;
    line.direction = major1 >= line.major0 ? 1 : -1;
    line.first = 0, line.last = count - 1;
    if (line.direction > 0) {
        line.first = std::max<std::int64_t>(line.first, -line.major0);
        line.last = std::min<std::int64_t>(line.last, majorSize - 1 - line.major0);
    } else {
        line.first = std::max<std::int64_t>(line.first, line.major0 - (majorSize - 1));
        line.last = std::min<std::int64_t>(line.last, line.major0);
    }
    line.minor0 = static_cast<double>(line.alongX ? ay : ax);
    if (steps > 0)
        line.minorStep = static_cast<double>(line.alongX ? by - ay : bx - ax) / static_cast<double>(steps);
    submit(platform_internal::LineCall{line,
                                       platform_internal::makeFill(s.red, s.green, s.blue, effectiveAlpha())},
           platform_internal::lineRows(line, fb.height));
}

void DrawOval(float x, float y, float width, float height) {
    record(headless::DrawCall::kOval, "", x, y, width, height);
    if (nothingShows() || width == 0.0f || height == 0.0f) return;
    const Framebuffer& fb = canvas();
    if (!fb.ready()) return;
    const DrawState& s = drawState();
    // The box is scaled and turned about its top-left corner, as a text cell
    // is; the game only draws ovals at scale 1, unturned.
    const double sx = s.scaleX, sy = s.scaleY, sn = s.sine, cs = s.cosine;
    const double halfW = 0.5 * width, halfH = 0.5 * height;
    platform_internal::Oval oval;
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
    submit(platform_internal::OvalCall{oval,
                                       platform_internal::makeFill(s.red, s.green, s.blue, effectiveAlpha())},
           platform_internal::ovalRows(oval, fb.height));
}
