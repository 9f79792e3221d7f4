# The everyday commands. `make run` and `make test` install what is missing first.
.PHONY: run test bench soak screenshots assets deps build-release build-dev format format-check asan \
	package install clean names-check

CMAKE ?= cmake
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)

deps:
	@scripts/install-deps.sh

build-release: deps
	@$(CMAKE) --preset release >/dev/null
	@$(CMAKE) --build --preset release

run: build-release
	./build/release/src/app/zuvalo-stepgen

# The Debian package, in build/release (dependencies found by dpkg-shlibdeps).
package: build-release
	@cd build/release && cpack -G DEB

# Installs the program, its desktop entry, icons and metainfo under PREFIX (default /usr/local).
PREFIX ?= /usr/local
install: build-release
	@$(CMAKE) --install build/release --prefix $(PREFIX)

build-dev: deps
	@$(CMAKE) --preset dev >/dev/null
	@$(CMAKE) --build --preset dev

format-check:
	@clang-format --dry-run --Werror $(FORMAT_FILES)
	@echo "clang-format: clean"

format:
	@clang-format -i $(FORMAT_FILES)

# The names against .clang-tidy, one clang-tidy per core, on the dev build's compile database.
names-check: build-dev
	@scripts/check-names.sh build/dev

test: build-dev format-check names-check
	@scripts/test-env.sh ctest --preset dev

asan: deps
	@$(CMAKE) --preset asan >/dev/null
	@$(CMAKE) --build --preset asan
	@scripts/test-env.sh ctest --preset asan

# libFuzzer targets (clang 14): `make fuzz-smoke` runs all eleven at once for about a minute
# (CI does); `make fuzz` runs each until its goal of executions or for FUZZ_SECONDS, two at a time.
.PHONY: build-fuzz fuzz-smoke fuzz
FUZZ_SECONDS ?= 7200

build-fuzz: deps
	@$(CMAKE) --preset fuzz >/dev/null
	@$(CMAKE) --build --preset fuzz

fuzz-smoke: build-fuzz
	@FUZZ_JOBS=11 scripts/fuzz.sh build/fuzz 60

fuzz: build-fuzz
	@FUZZ_JOBS=2 scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS) --until-goal

bench:
	@scripts/install-deps.sh --bench
	@$(CMAKE) --preset bench >/dev/null
	@$(CMAKE) --build --preset bench
	@scripts/test-env.sh scripts/run-bench.sh build/bench

# The 30-minute soak runs (ZUVALO_SOAK_MINUTES=N shortens them); figures in build/bench/soak.
soak:
	@scripts/install-deps.sh --bench
	@$(CMAKE) --preset bench >/dev/null
	@$(CMAKE) --build --preset bench --target bench_soak_record bench_soak_preview
	@scripts/test-env.sh scripts/run-soak.sh build/bench

screenshots: build-dev
	@$(CMAKE) --build --preset dev --target screenshots display_screenshots
	@scripts/test-env.sh scripts/screenshots.sh build/dev

# Redraws the pictures in assets/ and the contact sheet docs/assets-sheet.png.
assets: deps
	@$(CMAKE) --preset dev >/dev/null
	@$(CMAKE) --build --preset dev --target artgen
	./build/dev/tools/artgen/artgen assets --sheet docs/assets-sheet.png

clean:
	rm -rf build
