# Zorvan: top-level build. `make play` and `make test` work on a fresh Debian 12
# machine as root: both install whatever is missing first.
SHELL := /bin/bash
BUILD ?= build
BUILD_WASM ?= build-wasm
JOBS ?= $(shell nproc)
PORT ?= 8080
FUZZ_SECONDS ?= 60
# emscripten's linker needs its JS helpers from Debian's node modules
export NODE_PATH := /usr/share/nodejs

.PHONY: all deps build native wasm sfx theme test test-quick test-cpp test-node test-server \
        test-server-sqlite test-server-postgres test-browser lint format \
        play server serve bench bench-frames bench-fx bench-idle bench-server bench-games bench-faults bench-think bench-analysis ladder fuzz clean

all: build

deps:
	@./scripts/install-deps

# the native build also builds the engine's WebAssembly twin (web/bot/), on
# one core beside its own compiles: the desktop program packs the page files
build: native

native: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAN_WASM_BUILD_DIR=$(abspath $(BUILD_WASM))
	cmake --build $(BUILD) -j $(JOBS)

wasm: deps
	./scripts/build-wasm $(BUILD_WASM) $(JOBS)

# Every suite, side by side where they wait rather than compute; each
# suite's log goes to $(BUILD)/test-logs/, a failed one's is printed whole.
test: deps
	node scripts/run-tests.js full

# The inner loop: build, lint, the C++ tests and the page logic; no browsers,
# no game-server suites, no fuzzing.
test-quick: deps
	node scripts/run-tests.js quick

# One suite (after the build), as `make test` runs it
test-cpp: deps
	node scripts/run-tests.js --only cpp
test-node: deps
	node scripts/run-tests.js --only node
# the game server against a real process, on SQLite and on a throwaway
# PostgreSQL 15 cluster, both at once
test-server: deps
	node scripts/run-tests.js --only server-sqlite,server-postgres
test-server-sqlite: deps
	node scripts/run-tests.js --only server-sqlite
test-server-postgres: deps
	node scripts/run-tests.js --only server-postgres
test-browser: deps
	node scripts/run-tests.js --only browser

lint: deps
	npx eslint --max-warnings 0 .
	@files=$$(git ls-files '*.cpp' '*.h' 2>/dev/null); \
	  if [ -n "$$files" ]; then clang-format --dry-run -Werror $$files; fi

format:
	npx eslint --fix .
	@files=$$(git ls-files '*.cpp' '*.h'); if [ -n "$$files" ]; then clang-format -i $$files; fi

# the sound cues (web/sfx/ and presets/sound-config.json), rendered again
# only when their script changes; `make build` renders them through CMake
SFX_PRESET := web/presets/sound-config.json
sfx: $(SFX_PRESET)
$(SFX_PRESET): scripts/build-sfx.js $(wildcard scripts/sfx/*.js)
	node scripts/build-sfx.js
	@touch $@

# the desktop program against a local game server (started when none answers)
play: build
	BUILD=$(BUILD) ./scripts/play

# the game server alone, in the foreground: make server SERVER_ARGS="--listen 0.0.0.0:8787"
SERVER_ARGS ?=
server: native
	$(BUILD)/bin/zorvan-server $(SERVER_ARGS)

# the typefaces (web/fonts/) and the baked theme (web/baked-theme.js); `make
# build` makes them through CMake
theme: deps
	node scripts/build-fonts.js
	node scripts/bake-theme.js

serve: deps sfx theme
	@echo "Zorvan is served at http://127.0.0.1:$(PORT)/zorvan.html"
	node scripts/serve.js web $(PORT)

# Engine speed: perft 5 and leaf_eval natively (Google Benchmark), then perft 5
# and the search bench in WebAssembly under Node next to the native tool.
bench: build
	@if [ -x $(BUILD)/bin/zorvan-bench ]; then $(BUILD)/bin/zorvan-bench; fi
	@if [ -f web/bot/engine.wasm ]; then node engine/bench/wasm_bench.js $(BUILD); fi

# the game server under load: 10,000 joined sockets with their memory,
# /api/me latency and the login rate (a minute or so)
bench-server: native
	ulimit -n 65536 && ZORVAN_SERVER_BIN=$(abspath $(BUILD))/bin/zorvan-server node server/bench/load.js

# the game rooms under load: 1,000 games at once playing random moves, with
# the relayed-move latency and the server's CPU and memory (about a minute)
bench-games: native
	ZORVAN_SERVER_BIN=$(abspath $(BUILD))/bin/zorvan-server node server/bench/games.js

# the game rooms while things go wrong: 200 live games on PostgreSQL beside a
# login storm, a report flood and a database restart, with the relay latency
# of each stretch (about a minute)
bench-faults: native
	ulimit -n 65536 2>/dev/null || ulimit -n $$(ulimit -Hn); \
	  ZORVAN_SERVER_BIN=$(abspath $(BUILD))/bin/zorvan-server node server/bench/faults.js

# compute_move against its think budget, natively and in WebAssembly: the
# worst time seen per budget over many calls (minutes at the big budgets).
THINK_BUDGETS ?= 150,400,1200,3500
THINK_CALLS ?= 200,200,60,30
bench-think: build
	$(BUILD)/bin/zorvan-engine timing --budgets $(THINK_BUDGETS) --calls $(THINK_CALLS)
	node engine/bench/budget_bench.js $(BUILD) $(THINK_BUDGETS) $(THINK_CALLS)

# ADA's ladder: EASY vs random, STANDARD vs EASY, EXPERT vs STANDARD, each
# over colour-swapped pairs from random openings (an hour or more at 300 ms)
LADDER_MS ?= 300
LADDER_GAMES ?= 60
LADDER_SEED ?= 1
LADDER_JOBS ?= $(shell nproc)
ladder: build
	scripts/ladder.sh $(BUILD)/bin/zorvan-engine $(LADDER_MS) $(LADDER_GAMES) $(LADDER_SEED) 4 $(LADDER_JOBS)

# ADA's review of a replayed 80-ply game, every position ranked in
# WebAssembly as the page's analysis worker does (about 40 s)
bench-analysis: build
	node scripts/bench-analysis.js

# libFuzzer on every engine call, for FUZZ_SECONDS, built with clang in its
# own folder; new inputs go to build-fuzz/corpus, the seeds stay as they are.
fuzz: deps
	@if [ -f engine/CMakeLists.txt ]; then \
	  cmake -S engine -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++ -DZORVAN_FUZZ=ON >/dev/null && \
	  cmake --build build-fuzz -j $(JOBS) && \
	  mkdir -p build-fuzz/corpus build-fuzz/artifacts && \
	  build-fuzz/bin/zorvan-fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -dict=engine/fuzz/calls.dict -artifact_prefix=build-fuzz/artifacts/ \
	    build-fuzz/corpus engine/fuzz/corpus; \
	fi

clean:
	rm -rf $(BUILD) $(BUILD_WASM) web/bot/engine.js web/bot/engine.wasm

# Frame times of a capture animation at 1280x800 in headless Chromium (p50/p95)
bench-frames: deps
	node scripts/bench/capture-frames.js

# Frame times at 1280x800 in headless Chromium during the game start and
# captures with their explosion and shatter (p50/p95, and where the time goes)
bench-fx: deps
	node scripts/bench/fx-frames.js

# The desktop program's CPU with an idle board under Xvfb over 20 s (p50/p95)
bench-idle: native
	xvfb-run -a -s "-screen 0 1280x800x24" node scripts/bench/idle-cpu.js
