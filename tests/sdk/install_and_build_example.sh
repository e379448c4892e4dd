#!/usr/bin/env bash
# Installs the device library into a scratch prefix and builds the example
# program against it with find_package, then runs it.
set -euo pipefail
build_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for component in sdk-runtime sdk-dev; do
  cmake --install "$build_dir" --component $component --prefix "$work/prefix" >/dev/null
done
cmake -S "$source_dir/tools/sdk-example" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build"
out=$(LD_LIBRARY_PATH="$work/prefix/lib:$work/prefix/lib/x86_64-linux-gnu" "$work/build/sdk-example")
echo "$out"
[ "$out" = "Example offset=10240 length=5120 frame=2048000 angle=128.0" ]
