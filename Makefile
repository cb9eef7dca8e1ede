# The two set-up commands: `make run` and `make test`. Each installs what is missing first.
.PHONY: run test build deps configure bench clean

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

clean:
	rm -rf build build-asan build-tsan
