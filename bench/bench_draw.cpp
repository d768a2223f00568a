// The rasterizer's cost: one 700 x 700 layer, the orbit disc, and one
// reference frame drawn by our rasterizer and, from the very same draw list,
// by SDL2's own software renderer (SDL_CreateSoftwareRenderer on a surface).
// The run ends with the disc's cost against the layer's for the same area,
// and with both frame times and their ratio.
//
// The reference frame: Cls; a full-window translucent layer; 200 turned and
// faded 50 x 50 pictures; 300 tinted sparks (a 3 x 3 picture with one white
// pixel) at scales 1 to 18; a full-window layer with a transparent ring; and
// eight lines of scaled text. Every picture is made here.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "internal.h"
#include "platform.h"
#include "raster.h"
#include "test_hooks.h"

namespace {

// ---------------------------------------------------------------------------
// The pictures and the draw list
// ---------------------------------------------------------------------------

enum Picture { kTranslucentLayer, kEnemy, kSpark, kRingLayer, kPictureCount };

// One picture as tightly packed RGBA bytes, row by row, 4 bytes per texel, so `rgba` holds width *
// height * 4 bytes. Both scenes read it: ours through CreateImage, and SDL through a surface with
// a pitch of width * 4.
struct PictureData {
    int width, height;
    std::vector<std::uint8_t> rgba;
};

// Builds each picture texel by texel from its distance to the centre. The kPictureCount case
// builds nothing, so that value is only for counting and looping.
PictureData makePicture(Picture picture) {
    PictureData data;
    // Sizes the picture, then hands `texel` the four bytes at index (y * w + x) * 4. For w = 50,
    // texel (3, 2) starts at byte (100 + 3) * 4 = 412.
    auto build = [&](int w, int h, auto texel) {
        data.width = w;
        data.height = h;
        data.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) texel(x, y, &data.rgba[(static_cast<std::size_t>(y) * w + x) * 4]);
        }
    };
    switch (picture) {
        case kTranslucentLayer:
            // Soft translucent rings everywhere.
            build(700, 700, [](int x, int y, std::uint8_t* p) {
                // 349.5 lies halfway between the two middle texels of 700. Red swings from 28 to
                // 228 with a period of about 2π·9 ≈ 57 pixels of radius. Alpha swings from 30 to
                // 150 with a period of about 145 pixels, so no texel is opaque or fully clear.
                const double d = std::hypot(x - 349.5, y - 349.5);
                p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(d / 9));
                p[1] = static_cast<std::uint8_t>(x / 3);
                p[2] = static_cast<std::uint8_t>(y / 3);
                p[3] = static_cast<std::uint8_t>(90 + 60 * std::sin(d / 23));
            });
            break;
        case kEnemy:
            build(50, 50, [](int x, int y, std::uint8_t* p) {
                const double d = std::hypot(x - 24.5, y - 24.5);
                p[0] = static_cast<std::uint8_t>(x * 5);
                p[1] = 180;
                p[2] = static_cast<std::uint8_t>(y * 5);
                // Solid inside radius 20, then a linear fade over the next 4 pixels: d = 20 gives
                // 252 and d = 23 gives 63. Clear beyond radius 24.
                p[3] = d < 20 ? 255 : (d < 24 ? static_cast<std::uint8_t>((24 - d) * 63) : 0);
            });
            break;
        case kSpark:
            build(3, 3, [](int x, int y, std::uint8_t* p) {
                p[0] = p[1] = p[2] = 255;
                // Only the centre of the nine texels is opaque, and it is white, so each spark's
                // colour comes entirely from its tint.
                p[3] = x == 1 && y == 1 ? 255 : 0;
            });
            break;
        case kRingLayer:
            // Solid in the middle and outside, clear over the ring of play.
            build(700, 700, [](int x, int y, std::uint8_t* p) {
                const double d = std::hypot(x - 349.5, y - 349.5);
                p[0] = 30;
                p[1] = static_cast<std::uint8_t>(40 + y / 5);
                p[2] = 90;
                // Alpha is solid inside radius 100 and fades to 0 at 104. The next line makes it
                // ramp back up between 330 and 334 (d = 331 gives 63) and stay solid beyond 334,
                // out to the corners.
                p[3] = d < 100 ? 255 : (d < 104 ? static_cast<std::uint8_t>((104 - d) * 63) : 0);
                if (d > 330) p[3] = d < 334 ? static_cast<std::uint8_t>((d - 330) * 63) : 255;
            });
            break;
        case kPictureCount:
            break;
    }
    return data;
}

// One entry of the draw list that both scenes replay. Entries are aggregate-initialised by
// position in the order kind, picture, x, y, scale, rotation, alpha, red, green, blue. Later
// fields keep these defaults when omitted.
struct DrawOp {
    enum Kind { kCls, kImage, kText } kind;
    Picture picture = kEnemy;
    float x = 0, y = 0, scale = 1, rotation = 0, alpha = 1;
    int red = 255, green = 255, blue = 255;
    std::string text = {};
};

// The fixed seed makes every call return the same list, so OurScene and SdlScene, each calling
// this on its own, draw identical frames. Braced initialisers are evaluated left to right, so the
// random draws land in the same fields every time.
std::vector<DrawOp> referenceFrame() {
    std::vector<DrawOp> ops;
    std::mt19937 random(2024);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    auto byte = [&] { return std::uniform_int_distribution<int>(0, 255)(random); };
    // Cls reads only the colour fields, here 90, 60, 140. The earlier fields are filled only to
    // reach them by position.
    ops.push_back({DrawOp::kCls, kEnemy, 0, 0, 1, 0, 1, 90, 60, 140});
    ops.push_back({DrawOp::kImage, kTranslucentLayer, 350, 350});
    for (int i = 0; i < 200; ++i) {
        ops.push_back({DrawOp::kImage, kEnemy, uniform(20, 680), uniform(20, 680), 1, uniform(0, 360),
                       uniform(0.2f, 1)});
    }
    for (int i = 0; i < 300; ++i) {
        // Cycles the spark scale from 1 to 18 and fades alpha in step: step 17 gives scale 18 at
        // alpha 1 - 0.85 = 0.15. The three byte() calls give each spark a random tint.
        const int step = i % 18;
        ops.push_back({DrawOp::kImage, kSpark, uniform(0, 700), uniform(0, 700), 1.0f + step, 0,
                       1.0f - 0.05f * step, byte(), byte(), byte()});
    }
    ops.push_back({DrawOp::kImage, kRingLayer, 350, 350});
    // The on-screen display: a black shadow, then the text.
    const struct {
        const char* text;
        float scale, x, y;
    } lines[] = {{"COMBO ", 2, 289, 300}, {"37", 2, 380, 300}, {"1234560", 2, 289, 330}, {"42", 5, 289, 350}};
    // Two passes over the four lines give eight text entries. The black pass sits at the given
    // place and the white pass 2 pixels right and down, so the text covers its shadow.
    for (const int shade : {0, 255}) {
        const float offset = shade == 0 ? 0.0f : 2.0f;
        for (const auto& line : lines) {
            // A text entry ignores `picture`. Its scale comes from the line, and both passes use
            // alpha 0.7.
            DrawOp op{DrawOp::kText, kEnemy, line.x + offset, line.y + offset, line.scale, 0, 0.7f, shade,
                      shade,         shade};
            op.text = line.text;
            ops.push_back(op);
        }
    }
    return ops;
}

// ---------------------------------------------------------------------------
// Our rasterizer
// ---------------------------------------------------------------------------

struct OurScene {
    std::vector<ImageRef> pictures;
    std::vector<DrawOp> ops = referenceFrame();
    // The pictures are created in enum order, so `pictures[op.picture]` finds each one by its enum
    // value. AutoMidHandle(1) centres each image on its x, y, which is the same placement SdlScene
    // computes by hand.
    OurScene() {
        // Without the headless record: the cost the game's window sees, on
        // one thread, as SDL's renderer draws (bench_game measures the frame
        // shared out on the drawing threads).
        platform_internal::setDrawingThreads(1);
        platform_internal::resetDrawing(700, 700);
        SetBlend(ALPHABLEND);
        AutoMidHandle(1);
        for (int p = 0; p < kPictureCount; ++p) {
            const PictureData data = makePicture(static_cast<Picture>(p));
            pictures.push_back(CreateImage(data.width, data.height, data.rgba.data()));
        }
    }
    // Scale, rotation, alpha and colour are global drawing state, so they are set again before
    // every image and text. The list opens with Cls, so repeated calls redraw the frame from
    // scratch instead of piling up.
    void draw() const {
        for (const DrawOp& op : ops) {
            switch (op.kind) {
                case DrawOp::kCls:
                    SetClsColor(op.red, op.green, op.blue);
                    Cls();
                    break;
                case DrawOp::kImage:
                case DrawOp::kText:
                    SetScale(op.scale, op.scale);
                    SetRotation(op.rotation);
                    SetAlpha(op.alpha);
                    SetColor(op.red, op.green, op.blue);
                    if (op.kind == DrawOp::kImage) {
                        DrawImage(pictures[op.picture], op.x, op.y);
                    } else {
                        DrawText(op.text, op.x, op.y);
                    }
                    break;
            }
        }
    }
};

// ---------------------------------------------------------------------------
// SDL2's software renderer
// ---------------------------------------------------------------------------

struct SdlScene {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> pictures;
    std::vector<SDL_Texture*> glyphs;  // codes 32..127
    std::vector<PictureData> data;
    std::vector<DrawOp> ops = referenceFrame();

    // The temporary surface only wraps the picture's bytes and is freed as soon as the texture is
    // made from it. BLEND blending matches the ALPHABLEND that OurScene sets. The scale mode comes
    // from the caller: linear for pictures, nearest for glyphs.
    SDL_Texture* texture(const PictureData& picture, SDL_ScaleMode mode) {
        SDL_Surface* from =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.rgba.data()), picture.width,
                                               picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Texture* made = SDL_CreateTextureFromSurface(renderer, from);
        SDL_FreeSurface(from);
        SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(made, mode);
        return made;
    }

    // Returns false when either the surface or the renderer cannot be made; SDL_GetError then
    // holds the reason. `data` keeps each picture's size for draw().
    bool open() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 700, 700, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (renderer == nullptr) return false;
        for (int p = 0; p < kPictureCount; ++p) {
            data.push_back(makePicture(static_cast<Picture>(p)));
            pictures.push_back(texture(data.back(), SDL_ScaleModeLinear));
        }
        // Each glyph becomes an 8 x 16 picture. Bit 0x80 >> column lights the texel in that
        // column, so the row's high bit is the leftmost column. Lit texels are opaque white, which
        // leaves the colour to the tint.
        for (int code = platform_internal::kFirstGlyph; code <= platform_internal::kLastGlyph; ++code) {
            PictureData glyph{8, 16, std::vector<std::uint8_t>(8 * 16 * 4, 0)};
            for (int row = 0; row < 16; ++row) {
                for (int column = 0; column < 8; ++column) {
                    if (platform_internal::glyphRow(code, row) & (0x80 >> column)) {
                        std::fill_n(&glyph.rgba[(row * 8 + column) * 4], 4, std::uint8_t{255});
                    }
                }
            }
            // Glyphs are stored from kFirstGlyph upward, so a character's texture sits at index
            // code - kFirstGlyph. Nearest scaling keeps edges hard at text scales 2 and 5.
            glyphs.push_back(texture(glyph, SDL_ScaleModeNearest));
        }
        return true;
    }

    // Textures are destroyed before the renderer that made them, and the renderer before the
    // surface it draws into.
    ~SdlScene() {
        for (SDL_Texture* t : pictures) SDL_DestroyTexture(t);
        for (SDL_Texture* t : glyphs) SDL_DestroyTexture(t);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }

    // Each image's destination is centred on x, y and sized picture * scale. An enemy at (100,
    // 200) at scale 1 gets (75, 175, 50, 50). Alpha is truncated to a byte, so 0.7 becomes 178. A
    // null centre turns the picture about the middle of its destination.
    void draw() {
        for (const DrawOp& op : ops) {
            switch (op.kind) {
                case DrawOp::kCls:
                    SDL_SetRenderDrawColor(renderer, op.red, op.green, op.blue, 255);
                    SDL_RenderClear(renderer);
                    break;
                case DrawOp::kImage: {
                    SDL_Texture* t = pictures[op.picture];
                    const PictureData& p = data[op.picture];
                    SDL_SetTextureColorMod(t, op.red, op.green, op.blue);
                    SDL_SetTextureAlphaMod(t, static_cast<Uint8>(op.alpha * 255));
                    const float w = p.width * op.scale, h = p.height * op.scale;
                    const SDL_FRect dst{op.x - w / 2, op.y - h / 2, w, h};
                    if (op.rotation != 0) {
                        SDL_RenderCopyExF(renderer, t, nullptr, &dst, op.rotation, nullptr, SDL_FLIP_NONE);
                    } else {
                        SDL_RenderCopyF(renderer, t, nullptr, &dst);
                    }
                    break;
                }
                case DrawOp::kText: {
                    // Text is laid left to right from op.x with its top at op.y, not centred. The
                    // pen advances 8 * scale per character, so 16 pixels at scale 2.
                    float penX = op.x;
                    for (const char c : op.text) {
                        SDL_Texture* t =
                            glyphs[static_cast<unsigned char>(c) - platform_internal::kFirstGlyph];
                        SDL_SetTextureColorMod(t, op.red, op.green, op.blue);
                        SDL_SetTextureAlphaMod(t, static_cast<Uint8>(op.alpha * 255));
                        const SDL_FRect dst{penX, op.y, 8 * op.scale, 16 * op.scale};
                        SDL_RenderCopyF(renderer, t, nullptr, &dst);
                        penX += 8 * op.scale;
                    }
                    break;
                }
            }
        }
        // Flushing the batched commands means each timed frame has really reached the surface.
        SDL_RenderFlush(renderer);
    }
};

// ---------------------------------------------------------------------------
// Benchmarks
// ---------------------------------------------------------------------------

void BM_DrawLayer(benchmark::State& state) {
    const OurScene scene;
    // Argument 0 picks the translucent layer and 1 the ring layer. The state is made neutral so
    // the layer draws untinted. Each iteration paints over the last.
    const Picture layer = state.range(0) == 0 ? kTranslucentLayer : kRingLayer;
    SetScale(1, 1);
    SetRotation(0);
    SetAlpha(1);
    SetColor(255, 255, 255);
    for (auto _ : state) {
        DrawImage(scene.pictures[layer], 350, 350);
        // Keeps the framebuffer observable, so the drawing is not optimised away.
        benchmark::DoNotOptimize(platform_internal::framebuffer().pixels.data());
    }
    state.SetLabel(layer == kTranslucentLayer ? "translucent everywhere" : "clear ring, solid elsewhere");
}
BENCHMARK(BM_DrawLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The orbit disc as the game draws it, black at alpha 0.2, centred, at the
// radius given (300 is about the widest orbit). Compare it with the
// translucent layer's cost for the same area (printed at the end).
void BM_DrawDisc(benchmark::State& state) {
    const OurScene scene;
    // Top-left and size from the radius: 300 gives (50, 50, 600, 600), centred on 350, 350.
    const float radius = static_cast<float>(state.range(0));
    SetScale(1, 1);
    SetRotation(0);
    SetAlpha(0.2f);
    SetColor(0, 0, 0);
    for (auto _ : state) {
        DrawOval(350 - radius, 350 - radius, 2 * radius, 2 * radius);
        benchmark::DoNotOptimize(platform_internal::framebuffer().pixels.data());
    }
    // Puts alpha and colour back to neutral for the benchmarks that follow.
    SetAlpha(1);
    SetColor(255, 255, 255);
}
BENCHMARK(BM_DrawDisc)->ArgName("radius")->Arg(300)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ReferenceFrameOurs(benchmark::State& state) {
    const OurScene scene;
    for (auto _ : state) {
        scene.draw();
        benchmark::DoNotOptimize(platform_internal::framebuffer().pixels.data());
    }
}
// The machine may be busy: each frame benchmark runs five times, and the
// best and the median of the five are kept.
benchmark::internal::Benchmark* fiveRuns(benchmark::internal::Benchmark* b) {
    // Adds a "best" statistic, the minimum of the five repetitions, beside the library's mean,
    // median and standard deviation. Only the aggregates are reported, and RatioReporter reads the
    // ones named "best" and "median".
    return b->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ComputeStatistics(
            "best", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

// Apply needs a function returning nothing, so fiveRuns' result is dropped in a lambda.
BENCHMARK(BM_ReferenceFrameOurs)->Apply([](benchmark::internal::Benchmark* b) { fiveRuns(b); });

void BM_ReferenceFrameSdlSoftware(benchmark::State& state) {
    SdlScene scene;
    // The benchmark is skipped with SDL's own message when the surface or renderer cannot be made.
    if (!scene.open()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) {
        scene.draw();
        benchmark::DoNotOptimize(scene.surface->pixels);
    }
}
BENCHMARK(BM_ReferenceFrameSdlSoftware)->Apply([](benchmark::internal::Benchmark* b) { fiveRuns(b); });

// Prints the two reference-frame times (best and median of five) and their
// ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // GetAdjustedRealTime is in each benchmark's own unit. That is microseconds for the layer and
    // disc runs and milliseconds for the frame runs, the units Finalize prints. The layer and disc
    // have no repetitions, so their figures come from iteration runs. The frame figures come from
    // aggregate runs.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && name == "BM_DrawLayer" && run.run_name.args == "0")
                layerUs_ = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Iteration && name == "BM_DrawDisc" &&
                run.run_name.args == "radius:300")
                discUs_ = run.GetAdjustedRealTime();
            if (run.run_type != Run::RT_Aggregate) continue;
            const bool ours = name == "BM_ReferenceFrameOurs", sdl = name == "BM_ReferenceFrameSdlSoftware";
            if (!ours && !sdl) continue;
            Times& times = ours ? ours_ : sdl_;
            if (run.aggregate_name == "best") times.best = run.GetAdjustedRealTime();
            if (run.aggregate_name == "median") times.median = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (layerUs_ > 0 && discUs_ > 0) {
            // The disc covers pi 300^2 of the layer's 700^2 pixels.
            const double share = layerUs_ * 3.14159265358979 * 300.0 * 300.0 / (700.0 * 700.0);
            std::printf(
                "Disc at radius 300: %.1f us; the translucent layer's cost for the same area: %.1f us; disc "
                "/ "
                "layer = %.3f\n",
                discUs_, share, discUs_ / share);
        }
        // The frame line is printed only when all four figures were seen. Filtering out either
        // frame benchmark leaves them at zero and drops the line.
        if (ours_.best > 0 && sdl_.best > 0 && ours_.median > 0 && sdl_.median > 0) {
            std::printf(
                "Reference frame, best of 5:   ours %.3f ms, SDL software renderer %.3f ms, ours / SDL = "
                "%.3f\n"
                "Reference frame, median of 5: ours %.3f ms, SDL software renderer %.3f ms, ours / SDL = "
                "%.3f\n",
                ours_.best, sdl_.best, ours_.best / sdl_.best, ours_.median, sdl_.median,
                ours_.median / sdl_.median);
        }
    }

private:
    struct Times {
        double best = 0, median = 0;
    };
    // Zero means the figure has not been reported yet.
    Times ours_, sdl_;
    double layerUs_ = 0, discUs_ = 0;
};

}  // namespace

// Uses its own main instead of BENCHMARK_MAIN so the reporter can print its ratios after the
// table. Arguments the library does not recognise end the run with exit code 1.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
