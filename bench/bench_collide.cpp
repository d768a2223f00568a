// The picture test's cost: a hit, a miss that has to walk every shared pixel
// (the boxes meet, the solid parts do not), and a pair rejected by their
// bounding boxes alone, for a turned 50 x 50 enemy and a 12 x 12 shot.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "internal.h"
#include "platform.h"

namespace {

// A w x h disc of solid texels on a clear square, like the game's sprites.
ImageRef disc(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = dx * dx + dy * dy <= 1.0 ? 255 : 0;
        }
    }
    return CreateImage(w, h, rgba.data(), "disc");
}

struct Pair {
    ImageRef enemy, shot;
    Pair() {
        platform_internal::resetDrawing(700, 700);
        AutoMidHandle(1);
        enemy = disc(50, 50);
        shot = disc(12, 12);
        SetScale(1.2f, 1.2f);
        SetRotation(37);
    }
};

void collide(benchmark::State& state, int dx, int dy, bool expected) {
    const Pair pair;
    if (ImagesCollide(pair.enemy, 350, 350, 0, pair.shot, 350 + dx, 350 + dy, 0) != expected) {
        state.SkipWithError("unexpected result");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ImagesCollide(pair.enemy, 350, 350, 0, pair.shot, 350 + dx, 350 + dy, 0));
    }
}

// The shot's edge just inside the enemy's: most of the shared rows walked.
void BM_ImagesCollideHit(benchmark::State& state) {
    collide(state, 33, 0, true);
}
// Corner to corner: the boxes overlap but the discs do not, so every shared
// pixel is looked at.
void BM_ImagesCollideMiss(benchmark::State& state) {
    collide(state, 27, 27, false);
}
void BM_ImagesCollideBoxReject(benchmark::State& state) {
    collide(state, 200, -150, false);
}

BENCHMARK(BM_ImagesCollideHit);
BENCHMARK(BM_ImagesCollideMiss);
BENCHMARK(BM_ImagesCollideBoxReject);

}  // namespace

BENCHMARK_MAIN();
