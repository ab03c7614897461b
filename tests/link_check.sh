#!/usr/bin/env bash
# The shared object may depend on the C library and the platform unwinder
# only, and import nothing else: no C++ runtime, no operator new or delete.
set -euo pipefail
lib=$1
allowed_needed='^(libc\.so\.6|libgcc_s\.so\.1|ld-linux-x86-64\.so\.2)$'
status=0

while read -r needed; do
  if ! [[ $needed =~ $allowed_needed ]]; then
    echo "unexpected dependency: $needed"
    status=1
  fi
done < <(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')

# Every strong undefined symbol must be defined by one of the allowed libraries.
provided=$(for l in libc.so.6 libgcc_s.so.1 ld-linux-x86-64.so.2; do
  path=$(gcc -print-file-name="$l")
  [ -e "$path" ] || path=$(ldconfig -p | awk -v l="$l" '$1 == l { print $NF; exit }')
  nm -D --defined-only "$path" | awk '{ print $3 }' | sed 's/@.*//'
done | sort -u)
while read -r sym; do
  if ! grep -qxF "$sym" <<<"$provided"; then
    echo "unexpected import: $sym"
    status=1
  fi
done < <(nm -D --undefined-only "$lib" | awk '$1 == "U" { print $2 }' | sed 's/@.*//')

exit $status
