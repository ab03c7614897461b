#!/usr/bin/env bash
# One entry point for building and checking the library.
#   ./build.sh tour            build the library and run examples/tour
#   ./build.sh test            build and run the whole test suite (normal, sanitized, TSan)
#   ./build.sh bench           build and run the benchmarks, printing ratios to peers
#   ./build.sh fuzz [seconds]  build the fuzz targets and run each (default 60 s)
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

need_packages() {
  local missing=()
  for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

configure() {  # build-dir, extra cmake arguments...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

base_packages=(cmake ninja-build g++ python3 libgtest-dev zlib1g-dev binutils)
fuzz_packages=(clang-16 libclang-rt-16-dev)
# Sanitized builds need line tables for their reports, not full debug information.
sanitized_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1")

fuzz_targets() {  # seconds per target
  configure build-fuzz -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DQUON_FUZZ=ON \
    -DQUON_TESTS=OFF -DQUON_EXAMPLES=OFF -DQUON_INSTALL=OFF -DQUON_FUZZ_SECONDS="$1" "${sanitized_flags[@]}"
  ninja -C build-fuzz
  ctest --test-dir build-fuzz -j "$jobs" --output-on-failure -L fuzz
}
# The peers the benchmarks measure against.
bench_packages=(libbenchmark-dev libfmt-dev libicu-dev libabsl-dev pdqsort-dev
  libdouble-conversion-dev libdragonbox-dev libconcurrentqueue-dev libatomic-queue-dev libboost-dev
  libsodium-dev pkg-config libsimdjson-dev libfast-float-dev)

case "${1:-}" in
  tour)
    need_packages "${base_packages[@]}"
    configure build
    ninja -C build tour
    shift
    ./build/examples/tour "$@"
    ;;
  test)
    need_packages "${base_packages[@]}" "${fuzz_packages[@]}" unicode-data pkgconf libicu-dev llvm
    configure build -DQUON_TESTS=ON -DQUON_EXAMPLES=ON
    ninja -C build
    ctest --test-dir build -j "$jobs" --output-on-failure
    configure build-asan -DQUON_SANITIZE=address,undefined -DQUON_EXAMPLES=OFF "${sanitized_flags[@]}"
    ninja -C build-asan
    ctest --test-dir build-asan -j "$jobs" --output-on-failure -LE 'tables|compile_fail'
    configure build-tsan -DQUON_SANITIZE=thread -DQUON_EXAMPLES=OFF -DQUON_ONLY_LABEL=concurrency "${sanitized_flags[@]}"
    ninja -C build-tsan
    ctest --test-dir build-tsan -j "$jobs" --output-on-failure -L concurrency
    fuzz_targets 5
    ;;
  bench)
    need_packages "${base_packages[@]}" "${bench_packages[@]}"
    configure build-bench -DCMAKE_BUILD_TYPE=Release -DQUON_TESTS=OFF -DQUON_EXAMPLES=OFF -DQUON_BENCH=ON
    ninja -C build-bench
    shift
    python3 bench/run.py build-bench/bench "$@"
    ;;
  fuzz)
    need_packages "${base_packages[@]}" "${fuzz_packages[@]}"
    fuzz_targets "${2:-60}"
    ;;
  *)
    echo "usage: $0 tour|test|bench|fuzz [seconds]" >&2
    exit 2
    ;;
esac
