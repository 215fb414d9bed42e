# The two commands: `make run` and `make test`; `make install PREFIX=...`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: run test build install configure deps format clean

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

# Builds what the install holds (not the tests) and installs it under
# $(PREFIX); DESTDIR stages it, as packaging does.
install: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target velm_installed_files
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
