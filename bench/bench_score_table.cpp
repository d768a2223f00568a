// The score-table screen's cost, headless: a frame of the table as the game
// ships it, and a frame of the same table with a 10 MB name in its first
// row (the score file keeps names of any length). The run ends with both
// frame times and their ratio; text that runs off the window should cost
// next to nothing, so the ratio stays near 1.
//
// Also the worst place for such a text: starting far outside the window and
// running into it along its direction, where every character before the
// window is passed over one by one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "main.h"
#include "platform.h"
#include "score_table.h"

namespace {

constexpr std::size_t kHugeName = 10 * 1024 * 1024;

double normalFrameMs = 0;
double hugeNameFrameMs = 0;

// The game started headless, on the score-table screen with a full table.
void startOnScoreTable(const std::string& firstName) {
    headless::Use();
    trovik::startUp();
    for (int i = 0; i < trovik::kScoreEntries; ++i) {
        trovik::scoreListName[i] = std::string{'N', static_cast<char>('0' + i), 'X'};
        trovik::scoreListScore[i] = 100000 - 1000 * i;
        trovik::scoreListCombo[i] = 99 - i;
    }
    trovik::scoreListName[0] = firstName;
    trovik::rank = 0;
    trovik::gameState = trovik::stateScoreTable;
    for (int i = 0; i < 3; ++i) trovik::runFrame();  // warm up
}

// Frames of the screen as the frame loop runs them; their mean time.
void runFrames(benchmark::State& state, double& meanMs) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) trovik::runFrame();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    meanMs = spent.count() / static_cast<double>(state.iterations());
}

void BM_ScoreTableFrame(benchmark::State& state) {
    startOnScoreTable("TRV");
    runFrames(state, normalFrameMs);
}
BENCHMARK(BM_ScoreTableFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ScoreTableFrameWithA10MBName(benchmark::State& state) {
    startOnScoreTable(std::string(kHugeName, 'W'));
    runFrames(state, hugeNameFrameMs);
}
BENCHMARK(BM_ScoreTableFrameWithA10MBName)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// 10 MB of text whose last characters reach the window from far to its left.
void BM_DrawTextEnteringFromFarOutside(benchmark::State& state) {
    headless::Use();
    Graphics(700, 700);
    SetScale(1, 1);
    SetRotation(0);
    SetAlpha(1);
    const std::string text(kHugeName, 'W');
    const float x = 350.0f - 8.0f * static_cast<float>(kHugeName);
    for (auto _ : state) DrawText(text, x, 300);
}
BENCHMARK(BM_DrawTextEnteringFromFarOutside)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (normalFrameMs > 0 && hugeNameFrameMs > 0) {
        std::printf("score table frame: %.3f ms; with a 10 MB name: %.3f ms; ratio %.2f\n", normalFrameMs,
                    hugeNameFrameMs, hugeNameFrameMs / normalFrameMs);
    }
    return 0;
}
