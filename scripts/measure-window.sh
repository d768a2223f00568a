#!/usr/bin/env bash
# What the real program costs a player, measured in real windows under Xvfb
# and printed as plain lines:
#   - exec to the first title frame shown, beside a whole decode of the music
#     by oggdec in the same run;
#   - CPU share of one core on the title and in play, beside kobodeluxe's
#     title over the same intervals;
#   - peak memory (VmHWM) after start-up and a minute of play;
#   - frame pacing: how late each frame reaches the window after its due time
#     (the game's own frames on the real clock, bench_window);
#   - the headless benchmarks of the start-up and of peak memory.
# The yardsticks (kobodeluxe, oggdec from vorbis-tools) are installed from
# Debian when missing and this runs as root or with sudo; without them their
# lines are left out. The machine's load is printed with the figures: CPU
# shares are only comparable side by side, within one run.
#
# Usage: scripts/measure-window.sh [seconds per CPU window (10)] [start-ups (5)]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
rounds=${2:-5}
build=${BUILD:-build}

bash scripts/install-deps.sh
sudo=""
[ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1 && sudo="sudo"
missing=()
[ -x /usr/games/kobodl ] || missing+=(kobodeluxe)
command -v oggdec >/dev/null 2>&1 || missing+=(vorbis-tools)
if [ ${#missing[@]} -gt 0 ] && { [ "$(id -u)" -eq 0 ] || [ -n "$sudo" ]; }; then
  echo "Installing the yardsticks: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    echo "could not install ${missing[*]}; measuring without"
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target trovik window_figures bench_window bench_game >/dev/null

echo "== trovik $(git rev-parse --short HEAD 2>/dev/null || echo '?'), $(nproc) cores, $(uptime)"
echo "== the real program under Xvfb (window_figures, $seconds s per CPU window, $rounds start-ups)"
"$build/bench/window_figures" "$build/trovik" . "$seconds" "$rounds"

echo "== frame pacing in a real window (bench_window; late = handed to the window after its wait, shown = the window has it)"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" env SDL_AUDIODRIVER=dummy \
  "$build/bench/bench_window" --benchmark_counters_tabular=true 2>&1 | grep -E '^(BM_|Benchmark|-)' || true
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== headless benchmarks (bench_game): start-up to the first title frame; peak memory after a minute of play"
"$build/bench/bench_game" --benchmark_filter='StartUpToFirstTitleFrame' 2>&1 | grep -E '^BM_' || true
"$build/bench/bench_game" --benchmark_filter='PeakMemoryAfterAMinuteOfPlay' 2>&1 | grep -E '^BM_' || true
echo "== done, $(uptime)"
