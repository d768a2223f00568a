// The headless backend: the platform without a window, for tests and
// benchmarks.
//
// Features: a virtual millisecond clock that Flip moves to each due time in
// place of sleeping; the present time of every frame; a per-frame key script
// (OnFlip) that presses and releases keys, loses and regains focus and asks
// to close; a record of every sound played and of every drawing call of the
// frame being drawn and of the last one presented; the rasterizer's
// framebuffer, readable and savable as a PNG; an audio device that plays
// nothing, at the rate a test chooses.
//
// Relies on: window.cpp (Flip calls headlessPresent), clock.cpp (startFrames,
// requestClose), input.cpp (keyEvent, forgetAllKeys), frame_memory.cpp
// (framebuffer, which waits for the recorded drawing calls, and resetDrawing),
// draw_record.cpp (stopDrawingThreads), audio_device.cpp (useHeadlessAudio),
// libpng for SavePng. The program never selects this backend.
#include <png.h>

#include <cstdio>
#include <utility>

#include "internal.h"

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

namespace {

struct HeadlessState {
    bool active = false;
    std::int64_t nowMs = 0;
    int framesPresented = 0;
    std::vector<std::int64_t> presentTimes;
    std::function<void(int)> script;
    std::vector<headless::PlayedSound> playedSounds;
    std::vector<headless::DrawCall> currentDraws;
    std::vector<headless::DrawCall> lastFrameDraws;
};

HeadlessState& state() {
    static HeadlessState instance;
    return instance;
}

}  // namespace

// ---------------------------------------------------------------------------
// What the other platform sources call
// ---------------------------------------------------------------------------

namespace platform_internal {

bool headlessActive() {
    return state().active;
}

void recordDraw(const headless::DrawCall& call) {
    if (state().active) state().currentDraws.push_back(call);
}

void recordSound(const std::string& name) {
    if (state().active) state().playedSounds.push_back({name, state().framesPresented});
}

void headlessPresent() {
    HeadlessState& s = state();
    ++s.framesPresented;
    s.presentTimes.push_back(s.nowMs);
    s.lastFrameDraws = std::move(s.currentDraws);
    s.currentDraws.clear();
    // A copy, so that a script may replace itself.
    if (auto script = s.script) script(s.framesPresented);
}

}  // namespace platform_internal

// ---------------------------------------------------------------------------
// The headless interface
// ---------------------------------------------------------------------------

namespace headless {

void Use(int audioRate) {
    // A fresh start: no drawing thread outlives the platform a test opened.
    platform_internal::stopDrawingThreads();
    HeadlessState& s = state();
    s.active = true;
    s.nowMs = 0;
    s.framesPresented = 0;
    s.presentTimes.clear();
    s.script = nullptr;
    s.playedSounds.clear();
    s.currentDraws.clear();
    s.lastFrameDraws.clear();
    platform_internal::forgetAllKeys();
    platform_internal::resetDrawing(kWidth, kHeight);
    platform_internal::startFrames(60);
    platform_internal::useHeadlessAudio(audioRate);
}

bool Active() {
    return state().active;
}

const std::uint32_t* Framebuffer() {
    return platform_internal::framebuffer().pixels.data();
}

std::uint32_t Pixel(int x, int y) {
    const auto& fb = platform_internal::framebuffer();
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return 0;
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + x];
}

bool SavePng(const std::string& path) {
    const auto& fb = platform_internal::framebuffer();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(fb.width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, fb.width, fb.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < fb.height; ++y) {
        const std::uint32_t* src = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        for (int x = 0; x < fb.width; ++x) {
            row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

void OnFlip(std::function<void(int frame)> script) {
    state().script = std::move(script);
}

int FramesPresented() {
    return state().framesPresented;
}

void PressKey(int key) {
    platform_internal::keyEvent(key, true);
}
void ReleaseKey(int key) {
    platform_internal::keyEvent(key, false);
}
void TapKey(int key) {
    PressKey(key);
    ReleaseKey(key);
}
void FocusLost() {
    platform_internal::forgetAllKeys();
}
void FocusGained() {
    platform_internal::forgetAllKeys();
}
void RequestClose() {
    platform_internal::requestClose();
}

std::int64_t NowMs() {
    return state().nowMs;
}

void AdvanceMs(std::int64_t ms) {
    // The clock is monotonic: a negative step is no step.
    if (ms > 0) state().nowMs += ms;
}

const std::vector<std::int64_t>& PresentTimes() {
    return state().presentTimes;
}

const std::vector<PlayedSound>& PlayedSounds() {
    return state().playedSounds;
}

const std::vector<DrawCall>& CurrentDraws() {
    return state().currentDraws;
}
const std::vector<DrawCall>& LastFrameDraws() {
    return state().lastFrameDraws;
}

}  // namespace headless
