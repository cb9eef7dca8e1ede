# The two set-up commands: `make run` and `make test`. Each installs what is missing first.
.PHONY: run test build deps configure bench clean fuzz install

JOBS ?= $(shell nproc)
WERROR := $(if $(CI),-DKV_WERROR=ON,)

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset default $(WERROR) >/dev/null

build: configure
	@cmake --build build -j $(JOBS)

run: build
	@bash scripts/run-editor.sh

test: build
	@bash scripts/run-tests.sh

bench: build
	@bash scripts/run-bench.sh

# Every file reader under libFuzzer (clang, its own build in build-fuzz): FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 60
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/run-fuzz.sh

# make install [PREFIX=/usr/local] [DESTDIR=staging folder]: programs, libraries, data folder, menu
# entry, icons and MIME types under the prefix.
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

clean:
	rm -rf build build-asan build-tsan
