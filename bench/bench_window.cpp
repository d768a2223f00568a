// The game in a real window: how close to its due time each frame reaches
// the window, and what a frame costs the game's thread, on the title and in
// play. Needs a display (scripts/measure-window.sh runs it under Xvfb);
// without one it says so and measures nothing.
//
// Each benchmark runs the game's own frames (start-up, then the title, or a
// run started as the title's Space starts it) for a fixed number of frames,
// the window backend pacing them on the real clock. Counters, in ms: the
// lateness of the hand-over to the window after the wait (late_*) and of the
// moment the window has the frame (shown_*), at the 50th, 95th and 99th
// percentile and the worst; the time is the whole frame, which is the pacing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display.h"
#include "internal.h"
#include "main.h"
#include "platform.h"
#include "run.h"
#include "scratch_folder.h"

namespace {

bool started = false;

void startOnce() {
    if (started) return;
    started = true;
    trovik::startUp();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void runFramesAndReport(benchmark::State& state) {
    std::vector<double> late, shown;
    for (auto _ : state) {
        trovik::runFrame();
        const platform_internal::FrameTiming timing = platform_internal::lastFrameTiming();
        late.push_back(static_cast<double>(timing.handedNs - timing.dueNs) / 1e6);
        shown.push_back(static_cast<double>(timing.shownNs - timing.dueNs) / 1e6);
    }
    for (const auto& [name, values] : {std::pair{"late", &late}, std::pair{"shown", &shown}}) {
        state.counters[std::string(name) + "_p50_ms"] = percentile(*values, 50);
        state.counters[std::string(name) + "_p95_ms"] = percentile(*values, 95);
        state.counters[std::string(name) + "_p99_ms"] = percentile(*values, 99);
        state.counters[std::string(name) + "_max_ms"] = percentile(*values, 100);
    }
}

void BM_WindowTitleFrames(benchmark::State& state) {
    startOnce();
    trovik::gameState = trovik::stateTitle;
    for (int i = 0; i < 30; ++i) trovik::runFrame();
    runFramesAndReport(state);
}
BENCHMARK(BM_WindowTitleFrames)->Unit(benchmark::kMillisecond)->Iterations(1200)->UseRealTime();

void BM_WindowPlayFrames(benchmark::State& state) {
    startOnce();
    // As the title's Space starts a run.
    trovik::iniVars();
    trovik::newColor();
    trovik::gameState = trovik::statePlay;
    for (int i = 0; i < 30; ++i) trovik::runFrame();
    runFramesAndReport(state);
    if (trovik::gameState != trovik::statePlay) state.SkipWithError("the run ended inside the window");
}
BENCHMARK(BM_WindowPlayFrames)->Unit(benchmark::kMillisecond)->Iterations(1200)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        std::printf("bench_window: no display; run it under Xvfb (scripts/measure-window.sh)\n");
        return 0;
    }
    const bench::ScratchFolder folder("trovik-bench-window");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
