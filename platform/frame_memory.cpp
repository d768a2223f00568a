// The frame's memory: the framebuffer that every drawing call paints into,
// kept in memory of its own, or in memory that the window lends where the
// window's surface has the frame's very size and layout, so that nothing is
// copied and no second frame is kept. Moving between the two carries the
// frame drawn so far along; the lent memory is never touched once the frame
// has moved out of it.
//
// Features: framebuffer (the frame with every drawing call painted: it waits
// for those still recorded) and canvas (the frame as it is, for the
// painting); resetDrawing (a black frame of a size, with or without memory of
// its own until the window lends some, and every drawing setting back to its
// start value), drawInto (into lent rows at their pitch) and
// drawIntoOwnMemory (back home), each once the recorded calls are painted.
//
// Relies on: internal.h (Framebuffer; window.cpp and headless.cpp call
// these), raster.h (the drawing state that a reset puts back; draw.cpp),
// draw_record.cpp (finishDrawing).
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "raster.h"

namespace platform_internal {

Framebuffer& canvas() {
    static Framebuffer instance;
    return instance;
}

Framebuffer& framebuffer() {
    finishDrawing();
    return canvas();
}

void resetDrawing(int width, int height, bool ownMemory) {
    Framebuffer& fb = framebuffer();
    fb.width = std::max(width, 0);
    fb.height = std::max(height, 0);
    fb.lent = nullptr;
    fb.lentPitch = 0;
    if (ownMemory) {
        fb.pixels.assign(static_cast<std::size_t>(fb.width) * fb.height, 0);
    } else {
        std::vector<std::uint32_t>().swap(fb.pixels);
    }
    drawState() = DrawState{};
}

void drawInto(std::uint32_t* rows, std::ptrdiff_t pitch) {
    Framebuffer& fb = framebuffer();
    if (fb.lent == rows && fb.lentPitch == pitch) return;
    const std::size_t rowBytes = static_cast<std::size_t>(fb.width) * sizeof(std::uint32_t);
    const bool drawn = fb.ready();
    for (int y = 0; y < fb.height; ++y) {
        if (drawn) {
            std::memcpy(rows + y * pitch, fb.row(y), rowBytes);
        } else {
            std::fill_n(rows + y * pitch, fb.width, 0u);
        }
    }
    fb.lent = rows;
    fb.lentPitch = pitch;
    std::vector<std::uint32_t>().swap(fb.pixels);
}

void drawIntoOwnMemory() {
    Framebuffer& fb = framebuffer();
    if (fb.lent == nullptr) {
        if (!fb.ready()) fb.pixels.assign(static_cast<std::size_t>(fb.width) * fb.height, 0);
        return;
    }
    fb.pixels.resize(static_cast<std::size_t>(fb.width) * fb.height);
    for (int y = 0; y < fb.height; ++y) {
        std::memcpy(fb.pixels.data() + static_cast<std::ptrdiff_t>(y) * fb.width, fb.row(y),
                    static_cast<std::size_t>(fb.width) * sizeof(std::uint32_t));
    }
    fb.lent = nullptr;
    fb.lentPitch = 0;
}

}  // namespace platform_internal
