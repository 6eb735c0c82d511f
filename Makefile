# The two commands a fresh machine needs: `make run` and `make test`.
JOBS ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: run test deps build-run build-test build-fuzz deb clean

deps:
	bash scripts/install-deps.sh

build-run: deps
	cmake -S . -B build/run $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
	cmake --build build/run --target ruvo -j $(JOBS)

run: build-run
	./build/run/ruvo

build-test: deps
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRUVO_SANITIZE=ON -DBUILD_TESTING=ON
	cmake --build build/test -j $(JOBS)
	@# The JSON5 reader is also checked against the npm reference reader when the registry is reachable.
	-@command -v npm >/dev/null 2>&1 && [ ! -d build/test/json5-ref/node_modules/json5 ] && \
	  npm install --prefix build/test/json5-ref --no-audit --no-fund --silent json5@2.2.3 || true

# The fuzz targets, built by clang in a configuration of their own.
build-fuzz: deps
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DRUVO_FUZZ=ON -DBUILD_TESTING=ON
	cmake --build build/fuzz --target fuzzers -j $(JOBS)

# The tests, then a short run of every fuzz target.
test: build-test build-fuzz
	cd build/test && NODE_PATH=$(CURDIR)/build/test/json5-ref/node_modules QT_QPA_PLATFORM=offscreen \
	  ctest --output-on-failure -j $(JOBS)
	cd build/fuzz && ctest --output-on-failure -j $(JOBS)

# A .deb of an optimised build, in build/release (see README).
deb: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build/release -j $(JOBS)
	cd build/release && cpack -G DEB

clean:
	rm -rf build
