#!/usr/bin/env bash
# Another project takes the library three ways: as a CMake subdirectory,
# installed through find_package (in CMake's default GNU mode), and installed
# through pkg-config on a plain compiler command line (with g++ and Clang).
# Each program must build, run, and report a header's panic as quon/...
#   run.sh <repository> <library build directory> <scratch directory> <clang++>
set -euo pipefail
src=$1 build=$2 work=$3 clangxx=$4
app=$src/tests/consumers/app
rm -rf "$work" && mkdir -p "$work"

check() {  # name, program...
  local name=$1
  shift
  local out err
  out=$("$@" 2>"$work/$name.err")
  err=$(<"$work/$name.err")
  [[ $out == "consumer: 1 element" ]] || { echo "$name: standard output was: $out"; exit 1; }
  local want="^thread 'main' panicked at 'swap_remove index \(is 5\) should be < len \(is 1\)', quon/alloc/vec\.hpp:[0-9]+:[0-9]+$"
  grep -Eq "$want" <<<"$err" || { echo "$name: standard error was: $err"; exit 1; }
  echo "$name: ok"
}

# Programs get stack probes from the library, whichever way they take it.
probed() {  # name, compiler flags
  grep -q -- "-fstack-clash-protection" <<<"$2" || { echo "$1: compiled without stack probes"; exit 1; }
}

cmake -S "$app" -B "$work/subdirectory" -G Ninja -DQUON_WAY=subdirectory -DQUON_SOURCE_DIR="$src" >/dev/null
ninja -C "$work/subdirectory" >/dev/null
check subdirectory "$work/subdirectory/consumer"
probed subdirectory "$(ninja -C "$work/subdirectory" -t commands consumer | grep main.cpp)"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -L "$prefix/lib/libquon.so" ] && [ -e "$prefix/lib/libquon.so.0" ] || { echo "no versioned soname installed"; exit 1; }
cmake -S "$app" -B "$work/find_package" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
ninja -C "$work/find_package" >/dev/null
LD_LIBRARY_PATH=$prefix/lib check find_package "$work/find_package/consumer"
probed find_package "$(ninja -C "$work/find_package" -t commands consumer | grep main.cpp)"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
probed pkg-config "$(pkg-config --cflags quon)"
for cxx in g++ "$clangxx"; do
  # shellcheck disable=SC2046
  $cxx -std=c++20 "$app/main.cpp" -o "$work/pkg-config-${cxx##*/}" $(pkg-config --cflags --libs quon)
  LD_LIBRARY_PATH=$prefix/lib check "pkg-config (${cxx##*/})" "$work/pkg-config-${cxx##*/}"
done
