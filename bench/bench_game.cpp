// The real game's cost, headless: the start-up (and its pictures and sounds
// apart), a title frame, a busy play frame against the 60 Hz frame budget,
// and the process's memory after the start-up.
//
// The busy play frame: a run at level 40 (an enemy every frame from then on),
// started with several dozen enemies of every kind, sparks, discs, texts and
// items, all made by the game's own routines, and a clock long enough for
// the ship to be rammed all through the window; the ship fires by itself.
// After a warm-up the frames of a fixed window are timed; every repetition
// starts over from the same seed.
//
// Everything runs in a temporary working directory holding a copy of the
// shipped score file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "crowded_run.h"
#include "main.h"
#include "media.h"
#include "platform.h"
#include "run.h"
#include "scratch_folder.h"

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// A line of /proc/self/status ("VmHWM:   123456 kB") in megabytes; 0 when
// the system has no such line.
double procStatusMegabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':') {
            return std::stod(line.substr(keyLength + 1)) / 1024.0;
        }
    }
    return 0;
}

// Lets go of every picture and sound, so that the next start-up holds only
// its own, as the program's one start-up does.
void dropMedia() {
    for (ImageRef* image : {&trovik::imageBulletPlayer,
                            &trovik::imagePlayer,
                            &trovik::imageEnemy1,
                            &trovik::imageEnemy2,
                            &trovik::imageEnemy3,
                            &trovik::imageBulletEnemy3,
                            &trovik::imageEnemy4,
                            &trovik::imageEnemy5,
                            &trovik::imageEnemy6,
                            &trovik::imageEnemy7,
                            &trovik::imageHitSpark,
                            &trovik::imageExtraTime,
                            &trovik::imageExtraEnergy,
                            &trovik::imageBackground,
                            &trovik::imageForeGround,
                            &trovik::imageTitle,
                            &trovik::imageTitleLogo,
                            &trovik::imageBackgroundScore,
                            &trovik::imageBackgroundScoreEntry,
                            &trovik::imageGameover}) {
        image->reset();
    }
    for (SoundRef* sound :
         {&trovik::soundMusic, &trovik::soundItemTime, &trovik::soundItemEnergy, &trovik::soundEnemyHit,
          &trovik::soundEnemyExplode, &trovik::soundLevelUp, &trovik::soundTimeWarning,
          &trovik::soundPlayerHit, &trovik::soundPlayerExplode}) {
        sound->reset();
    }
}

// A fresh headless platform, its audio device at `deviceRate`, and the
// game's start-up.
void startGame(int deviceRate = 44100) {
    headless::Use(deviceRate);
    trovik::startUp();
}

// From the title, as a player starts a run: Space, and the title's frame
// takes it; play runs from the next frame.
void startRunFromTitle() {
    trovik::gameState = trovik::stateTitle;
    FlushKeys();
    headless::TapKey(KEY_SPACE);
    trovik::runFrame();
}

// A run in full swing, made with the game's own routines from a fixed seed.
void makeBusyRun() {
    startRunFromTitle();
    trovik::runFrame();  // the first play frame places the ship
    trovik_test::crowdTheRun();
}

struct ObjectCounts {
    double enemies = 0, enemyShots = 0, shots = 0, effects = 0, items = 0, texts = 0;
    void add() {
        enemies += CountList(trovik::listEnemy);
        enemyShots += CountList(trovik::listBulletEnemy);
        shots += CountList(trovik::listBulletPlayer);
        effects += CountList(trovik::listFX);
        items += CountList(trovik::listExtra);
        texts += CountList(trovik::listEventText);
    }
    void report(benchmark::State& state, double frames) const {
        if (frames <= 0) return;
        state.counters["enemies"] = enemies / frames;
        state.counters["enemyShots"] = enemyShots / frames;
        state.counters["shots"] = shots / frames;
        state.counters["effects"] = effects / frames;
        state.counters["items"] = items / frames;
        state.counters["texts"] = texts / frames;
    }
};

// ---------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------

// The program's start-up: registering, the loading screen, 20 pictures and
// 9 sounds decoded, the score table, the ship. The memory the process holds
// afterwards is reported with it (this runs first, so the peak is the
// start-up's).
void BM_StartUpCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        dropMedia();
        state.ResumeTiming();
        startGame();
    }
    state.counters["VmHWM_MB"] = procStatusMegabytes("VmHWM");
    state.counters["VmRSS_MB"] = procStatusMegabytes("VmRSS");
}
BENCHMARK(BM_StartUpCold)->Unit(benchmark::kMillisecond)->Iterations(5);

// What a player waits for: from nothing decoded to the first title frame
// presented (the loading screen, every load, the first frame's drawing, which
// waits for the two pictures it shows if their decoding is still under way),
// with a sound card at the music's own rate and with one at 48 kHz, to which
// the music is converted as it loads.
void BM_StartUpToFirstTitleFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        dropMedia();
        state.ResumeTiming();
        startGame(static_cast<int>(state.range(0)));
        trovik::runFrame();
    }
    // Nothing at another rate is left for the benchmarks that follow to
    // convert back when they open the device at 44.1 kHz.
    dropMedia();
}
BENCHMARK(BM_StartUpToFirstTitleFrame)
    ->ArgName("deviceHz")
    ->Arg(44100)
    ->Arg(48000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The start-up's two big parts on their own.
void BM_LoadImagesCold(benchmark::State& state) {
    startGame();
    for (auto _ : state) {
        state.PauseTiming();
        dropMedia();
        state.ResumeTiming();
        trovik::loadImages();
    }
}
BENCHMARK(BM_LoadImagesCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadSoundsCold(benchmark::State& state) {
    startGame();
    for (auto _ : state) {
        state.PauseTiming();
        dropMedia();
        state.ResumeTiming();
        trovik::loadSounds();
    }
}
BENCHMARK(BM_LoadSoundsCold)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

void reportFrameTime(benchmark::State& state, std::chrono::steady_clock::duration spent, double frames) {
    if (frames <= 0) return;
    const double ms = std::chrono::duration<double, std::milli>(spent).count() / frames;
    state.counters["ms_per_frame"] = ms;
    state.counters["budget_pct"] = 100.0 * ms / kFrameBudgetMs;
}

// The title: the backdrop, the title picture and the turning logo.
void BM_TitleFrame(benchmark::State& state) {
    startGame();
    trovik::runFrame();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) trovik::runFrame();
    reportFrameTime(state, std::chrono::steady_clock::now() - start, static_cast<double>(state.iterations()));
    if (trovik::gameState != trovik::stateTitle) state.SkipWithError("left the title");
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMillisecond);

// A busy play frame. At level 40 an enemy comes every frame, far more than
// the ship's fire can kill, and the kinds that circle or stand stay: the
// field fills by about 55 enemies a second, and there is no steady count.
// So the window is fixed: `warmUp` untimed frames, then the timed ones (the
// benchmark's iterations), each repetition from the same seed. The counters
// give the mean number of objects over the timed frames.
void BM_PlayFrameBusy(benchmark::State& state) {
    const auto warmUp = state.range(0);
    startGame();
    makeBusyRun();
    for (std::int64_t i = 0; i < warmUp; ++i) trovik::runFrame();
    ObjectCounts counts;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        trovik::runFrame();
        counts.add();
    }
    const double frames = static_cast<double>(state.iterations());
    reportFrameTime(state, std::chrono::steady_clock::now() - start, frames);
    counts.report(state, frames);
    state.counters["level"] = trovik::difficulty;
    state.counters["clock_s"] = trovik::time;
    // The window must stay in play for the figures to mean a play frame.
    if (trovik::gameState != trovik::statePlay || trovik::playerActive != 1) {
        state.SkipWithError("the run ended inside the timed window");
    }
}
// The main figure: frames 121 to 720 of the busy run (about 180 enemies at
// its start, 640 at its end).
BENCHMARK(BM_PlayFrameBusy)
    ->ArgName("warmUp")
    ->Arg(120)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600)
    ->Repetitions(3);
// The same run much later, crowded (frames 1501 to 1800, over 1000 enemies):
// how the frame grows with the crowd.
BENCHMARK(BM_PlayFrameBusy)
    ->ArgName("warmUp")
    ->Arg(1500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->Repetitions(3);

// The memory a player's session holds at its peak: a cold start-up, the
// title, then a minute of play (3600 frames of a run, Space pressed now and
// then as a player would, so that the game goes round from a finished run
// to the next). Headless: no window surface and no audio device. The peak is
// the process's: run it on its own (--benchmark_filter=PeakMemory).
void BM_PeakMemoryAfterAMinuteOfPlay(benchmark::State& state) {
    for (auto _ : state) {
        dropMedia();
        startGame();
        for (int i = 0; i < 120; ++i) trovik::runFrame();
        startRunFromTitle();
        for (int frame = 0; frame < 3600; ++frame) {
            if (frame % 300 == 299) headless::TapKey(KEY_SPACE);
            trovik::runFrame();
        }
    }
    state.counters["VmHWM_MB"] = procStatusMegabytes("VmHWM");
    state.counters["VmRSS_MB"] = procStatusMegabytes("VmRSS");
}
BENCHMARK(BM_PeakMemoryAfterAMinuteOfPlay)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    const bench::ScratchFolder folder("trovik-bench-game");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
