# Two commands for a fresh machine: `make run` and `make test`.
# Both check that what they need is there (installing what is missing where
# the machine has apt) and configure; `make run` then builds the game alone
# and starts it, `make test` builds everything and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_BUILD ?= build-fuzz
PLAIN_BUILD ?= build-plain
FUZZ_SECONDS ?= 60

# CMake's build runs make of its own: cleared of ours, it neither prints the
# folders it enters nor fights over the jobs. Each step says what it does in
# one line; CMake adds its progress.
say = @printf '== %s\n'
cmake_build = MAKEFLAGS= MAKELEVEL= cmake --build

.PHONY: deps deps-run configure configure-run build run test test-plain bench assets fuzz format clean

deps:
	$(say) "Checking what the build and the tests need"
	@bash scripts/install-deps.sh test

deps-run:
	$(say) "Checking what the game needs"
	@bash scripts/install-deps.sh run

configure: deps
	$(say) "Configuring $(BUILD)/"
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTROVIK_TESTS=ON > /dev/null

# The game alone: no GoogleTest or Vorbis encoder needed.
configure-run: deps-run
	$(say) "Configuring $(BUILD)/ for the game"
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTROVIK_TESTS=OFF > /dev/null

build: configure
	$(say) "Building everything"
	@$(cmake_build) $(BUILD) -j $(JOBS)

# The program and its score file only: the tests, benchmarks and the media
# tool wait for `make test`.
run: configure-run
	$(say) "Building the game"
	@$(cmake_build) $(BUILD) -j $(JOBS) --target trovik trovik_score_file
	$(say) "Starting the game"
	@./$(BUILD)/trovik

test: build
	$(say) "Running the tests"
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The plain drawing kernels, which machines without SSE2 run, in a build of
# their own (CMake's TROVIK_SIMD=OFF): the platform and game tests.
test-plain: deps
	$(say) "Configuring $(PLAIN_BUILD)/ with the plain drawing kernels"
	@cmake -S . -B $(PLAIN_BUILD) -DCMAKE_BUILD_TYPE=Release -DTROVIK_TESTS=ON -DTROVIK_SIMD=OFF > /dev/null
	$(say) "Building the platform and game tests"
	@$(cmake_build) $(PLAIN_BUILD) -j $(JOBS) --target test_platform test_game
	$(say) "Running them"
	@ctest --test-dir $(PLAIN_BUILD) -R '^test_(platform|game)$$' --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Remakes the media under assets/ from tools/ (deterministic: the committed
# files come out byte for byte).
assets: build
	./$(BUILD)/tools/make_media assets

# Fuzzes the score file for FUZZ_SECONDS seconds (libFuzzer, AddressSanitizer
# and UBSan; needs clang), from the seeds in fuzz/seeds and what earlier runs
# found. A failure prints libFuzzer's report; the input that caused it is in
# $(FUZZ_BUILD)/.
fuzz: deps-run
	@command -v clang++ > /dev/null || { echo "make fuzz: needs clang (apt-get install clang)" >&2; exit 1; }
	$(say) "Configuring $(FUZZ_BUILD)/ (clang, libFuzzer, AddressSanitizer, UBSan)"
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTROVIK_FUZZ=ON \
		-DTROVIK_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
	$(say) "Building the score-file fuzzer"
	@$(cmake_build) $(FUZZ_BUILD) -j $(JOBS) --target fuzz_score_file
	$(say) "Fuzzing the score file for $(FUZZ_SECONDS) s"
	@mkdir -p $(FUZZ_BUILD)/corpus
	@$(FUZZ_BUILD)/fuzz/fuzz_score_file -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
		-artifact_prefix=$(CURDIR)/$(FUZZ_BUILD)/ $(FUZZ_BUILD)/corpus fuzz/seeds/score_file \
		> $(FUZZ_BUILD)/fuzz.log 2>&1 \
		|| { tail -n 60 $(FUZZ_BUILD)/fuzz.log; exit 1; }
	@grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' $(FUZZ_BUILD)/fuzz.log

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

# Removes the builds, but not the player's score table: the game plays from
# $(BUILD)/, and the table beside it, $(BUILD)/sys/, holds the player's runs.
clean:
	@if [ -d "$(BUILD)" ]; then find "$(BUILD)" -mindepth 1 -maxdepth 1 ! -name sys -exec rm -rf {} +; fi
	rm -rf $(FUZZ_BUILD) $(PLAIN_BUILD)
