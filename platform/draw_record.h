// The drawing calls of a frame on their way to its pixels: painted at once
// on a machine with one core, else recorded as they are made and painted
// when the frame is needed, in bands of rows side by side on a few threads
// (draw_record.cpp). A call is recorded once, with everything it took from
// the drawing state; each band paints every call on its rows, in the calls'
// order, so overlaps blend exactly as on one thread and every pixel is the
// same either way.
//
// Relies on: raster.h (the placed quad and the shapes the painters take),
// blend.h (paint and fill).
#pragma once

#include <cstdint>
#include <variant>

#include "blend.h"
#include "platform.h"
#include "raster.h"

namespace platform_internal {

// --- What a drawing call leaves to paint --------------------------------------

// A picture or a glyph, placed, with its sampling and its paint.
struct PictureCall {
    const Image* image = nullptr;
    Quad quad;
    Sampling sampling = Sampling::kExact;
    Texels texels = Texels::kBlended;
    Paint paint;
};
struct LineCall {
    PixelLine line;
    Fill fill;
};
struct OvalCall {
    Oval oval;
    Fill fill;
};
struct ClearCall {
    std::uint32_t colour = 0;
};
using DrawCommand = std::variant<ClearCall, PictureCall, LineCall, OvalCall>;

// --- Painting -------------------------------------------------------------------

// Hands over a drawing call: `rows`, on the frame, are those it can touch
// (nothing is painted when there are none). `keep` holds the picture it
// paints, if any, until it is painted (a glyph needs none: the font keeps its
// own). Nothing is allocated once the record has grown to a frame's calls.
void submit(const DrawCommand& command, Rows rows, const ImageRef* keep = nullptr);

// finishDrawing and the drawing threads' settings: internal.h.

}  // namespace platform_internal
