# The two commands: `make run` and `make test`; `make install PREFIX=...`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: run test build install configure deps format clean app notice-deps

# What the program needs to start (and what `make install` copies): the
# application, brontel and their data, not the tests.
APP_TARGET := velm_installed_files

# A first run says what it is about to do before the long steps.
notice-deps:
	@test -f $(BUILD_DIR)/build.ninja || echo "First run: installing the packages the build needs (scripts/install-deps), then building."

deps: notice-deps
	@scripts/install-deps

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	@scripts/build-notice $(BUILD_DIR) all $(JOBS) "building the application and its tests"
	@start=$$(date +%s); cmake --build $(BUILD_DIR) -j $(JOBS); status=$$?; \
	  echo "build: $$(( $$(date +%s) - start )) s"; exit $$status

app: configure
	@scripts/build-notice $(BUILD_DIR) $(APP_TARGET) $(JOBS) "building the application"
	@start=$$(date +%s); cmake --build $(BUILD_DIR) -j $(JOBS) --target $(APP_TARGET); status=$$?; \
	  echo "build: $$(( $$(date +%s) - start )) s"; exit $$status

run: app
	$(BUILD_DIR)/src/app/velmorandine

# ctest counts half cores (a test's PROCESSORS, cmake/VelmTargets.cmake): a
# computing test takes a core, two real-time tests, which mostly wait, one.
test: build
	@start=$$(date +%s); ctest --test-dir $(BUILD_DIR) --output-on-failure -j $$((2 * $(JOBS))) --timeout 600; status=$$?; \
	  echo "tests: $$(( $$(date +%s) - start )) s"; exit $$status

# Builds what the install holds (not the tests) and installs it under
# $(PREFIX); DESTDIR stages it, as packaging does.
install: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(APP_TARGET)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
