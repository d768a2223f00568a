#!/usr/bin/env bash
# Checks that this machine has what a step of trovik's build needs, by looking
# for the things themselves (commands on the PATH, libraries through
# pkg-config or their headers), never at a package database. Where something
# is missing and the machine has apt, the Debian packages for it are installed
# (as root or through sudo); elsewhere the script names what is missing and
# fails only when the step cannot do without it.
#
#   scripts/install-deps.sh run    the game: C and C++ compilers, CMake, make,
#                                  pkg-config, SDL2, libpng, zlib, libvorbisfile
#   scripts/install-deps.sh test   (the default) the game's needs, GoogleTest and
#                                  the Vorbis encoder; and, left out where
#                                  missing: Google Benchmark, Xlib with XTest and
#                                  Xvfb (the benchmarks and the window tests)
# The probes below run through eval, from the table of needs.
# shellcheck disable=SC2317
set -euo pipefail

step=${1:-test}
case "$step" in
  run | test) ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac

# --- How things are found ------------------------------------------------------

has_command() { command -v "$1" > /dev/null 2>&1; }
has_modules() { has_command pkg-config && pkg-config --exists "$@"; }
# A header the C++ compiler finds (for libraries installed without a
# pkg-config file).
has_header() {
  local compiler
  compiler=$(command -v c++ || command -v g++ || command -v clang++ || true)
  [ -n "$compiler" ] && printf '#include <%s>\n' "$1" | "$compiler" -E -x c++ - > /dev/null 2>&1
}

# --- What each step needs ---------------------------------------------------------
# One line each: what it is; how to find it; its Debian packages; the step
# that needs it ("optional": the tests leave out what needs it when it is
# missing).
needs=(
  "C and C++ compilers;has_command cc && has_command c++;g++;run"
  "CMake;has_command cmake;cmake;run"
  "make;has_command make;make;run"
  "pkg-config;has_command pkg-config;pkg-config;run"
  "SDL2;has_modules sdl2;libsdl2-dev;run"
  "libpng and zlib;has_modules libpng zlib;libpng-dev zlib1g-dev;run"
  "libvorbisfile and libogg;has_modules vorbisfile ogg;libvorbis-dev libogg-dev;run"
  "GoogleTest;has_modules gtest gtest_main || has_header gtest/gtest.h;libgtest-dev;test"
  "the Vorbis encoder (libvorbisenc);has_modules vorbisenc;libvorbis-dev;test"
  "Google Benchmark;has_modules benchmark || has_header benchmark/benchmark.h;libbenchmark-dev;optional"
  "Xlib and XTest;has_modules x11 xtst;libx11-dev libxtst-dev;optional"
  "Xvfb;has_command Xvfb;xvfb xauth;optional"
)

# Fills `missing` (lines of `needs`) with what this step lacks.
check() {
  missing=()
  local line what probe packages wanted
  for line in "${needs[@]}"; do
    IFS=';' read -r what probe packages wanted <<< "$line"
    [ "$wanted" = run ] || [ "$step" = test ] || continue
    eval "$probe" || missing+=("$line")
  done
}

# Whether any of `missing` is one the step cannot do without.
lacks_a_need() {
  local line what probe packages wanted
  for line in "${missing[@]}"; do
    IFS=';' read -r what probe packages wanted <<< "$line"
    [ "$wanted" = optional ] || return 0
  done
  return 1
}

report() {
  local line what probe packages wanted
  for line in "${missing[@]}"; do
    IFS=';' read -r what probe packages wanted <<< "$line"
    if [ "$wanted" = optional ]; then
      echo "install-deps: $what not found: what needs it is left out (Debian: $packages)" >&2
    else
      echo "install-deps: \`make $step\` needs $what: not found (Debian: $packages)" >&2
    fi
  done
}

# --- Checking, and installing where apt can -----------------------------------------

check
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && has_command sudo && sudo="sudo"
if has_command apt-get && { [ "$(id -u)" -eq 0 ] || [ -n "$sudo" ]; }; then
  packages=()
  for line in "${missing[@]}"; do
    IFS=';' read -r what probe line_packages wanted <<< "$line"
    read -r -a words <<< "$line_packages"
    packages+=("${words[@]}")
  done
  echo "Installing: ${packages[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${packages[@]}"
  check
  [ ${#missing[@]} -eq 0 ] && exit 0
elif has_command apt-get; then
  echo "install-deps: apt needs root or sudo to install what is missing" >&2
fi

report
if lacks_a_need; then exit 1; fi
exit 0
