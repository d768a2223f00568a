#!/bin/sh
# `make clean` and a build after it keep the player's score table: clean
# removes everything in the build folder but sys/, and the build puts the
# shipped table in place only where there is none. Works in a scratch build
# folder of its own, never the one under test.
#
# Usage: make_clean_keeps_table.sh <source folder>
set -eu
source=$1
scratch=$(mktemp -d /tmp/trovik-clean-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "make clean: FAILED: $1" >&2
    exit 1
}

build=$scratch/build
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target trovik_score_file > /dev/null
cmp -s "$build/sys/80.dat" "$source/sys/80.dat" || fail "the build did not place the shipped table"
printf 'the player'"'"'s own table\r\n' > "$scratch/played"
cp "$scratch/played" "$build/sys/80.dat"

make -s -C "$source" clean BUILD="$build" FUZZ_BUILD="$scratch/fuzz" PLAIN_BUILD="$scratch/plain" > /dev/null
cmp -s "$build/sys/80.dat" "$scratch/played" || fail "the player's table did not survive"
[ "$(ls -A "$build")" = sys ] || fail "left more than sys/ in the build folder: $(ls -A "$build" | tr '\n' ' ')"

cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target trovik_score_file > /dev/null
cmp -s "$build/sys/80.dat" "$scratch/played" || fail "the build after the clean replaced the player's table"
echo "make clean: the player's table survives a clean and a build"
