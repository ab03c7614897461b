#!/usr/bin/env bash
# One entry point for building and checking the library.
#   ./build.sh tour    build the library and run examples/tour
#   ./build.sh test    build and run the whole test suite (normal, sanitized, TSan)
#   ./build.sh bench   build and run the benchmarks, printing ratios to peers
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
# The peers the benchmarks measure against.
bench_packages=(libbenchmark-dev libfmt-dev libicu-dev libabsl-dev pdqsort-dev
  libdouble-conversion-dev libdragonbox-dev libconcurrentqueue-dev libatomic-queue-dev libboost-dev
  libsodium-dev pkg-config)

case "${1:-}" in
  tour)
    need_packages "${base_packages[@]}"
    configure build
    ninja -C build tour
    shift
    ./build/examples/tour "$@"
    ;;
  test)
    need_packages "${base_packages[@]}" unicode-data clang-16 pkgconf libicu-dev llvm
    configure build -DQUON_TESTS=ON -DQUON_EXAMPLES=ON
    ninja -C build
    ctest --test-dir build -j "$jobs" --output-on-failure
    # Sanitized builds need line tables for their reports, not full debug information.
    sanitized_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1")
    configure build-asan -DQUON_SANITIZE=address,undefined -DQUON_EXAMPLES=OFF "${sanitized_flags[@]}"
    ninja -C build-asan
    ctest --test-dir build-asan -j "$jobs" --output-on-failure -LE 'tables|compile_fail'
    configure build-tsan -DQUON_SANITIZE=thread -DQUON_EXAMPLES=OFF -DQUON_ONLY_LABEL=concurrency "${sanitized_flags[@]}"
    ninja -C build-tsan
    ctest --test-dir build-tsan -j "$jobs" --output-on-failure -L concurrency
    ;;
  bench)
    need_packages "${base_packages[@]}" "${bench_packages[@]}"
    configure build-bench -DCMAKE_BUILD_TYPE=Release -DQUON_TESTS=OFF -DQUON_EXAMPLES=OFF -DQUON_BENCH=ON
    ninja -C build-bench
    shift
    python3 bench/run.py build-bench/bench "$@"
    ;;
  *)
    echo "usage: $0 tour|test|bench" >&2
    exit 2
    ;;
esac
