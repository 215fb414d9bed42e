# The two commands: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build configure deps format clean

deps:
	@scripts/install-deps

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	@start=$$(date +%s); cmake --build $(BUILD_DIR) -j $(JOBS); status=$$?; \
	  echo "build: $$(( $$(date +%s) - start )) s"; exit $$status

run: build
	$(BUILD_DIR)/src/app/velmorandine

test: build
	@start=$$(date +%s); ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 600; status=$$?; \
	  echo "tests: $$(( $$(date +%s) - start )) s"; exit $$status

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
