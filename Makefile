# The two commands a fresh machine needs: `make run` and `make test`.
JOBS ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: run test deps build-run build-test deb clean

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

test: build-test
	cd build/test && NODE_PATH=$(CURDIR)/build/test/json5-ref/node_modules QT_QPA_PLATFORM=offscreen \
	  ctest --output-on-failure -j $(JOBS)

# A .deb of an optimised build, in build/release (see README).
deb: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build/release -j $(JOBS)
	cd build/release && cpack -G DEB

clean:
	rm -rf build
