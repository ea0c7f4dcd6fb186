#!/usr/bin/env bash
# Configures (once) and builds Tidax 2013 into build/; repeated runs build only what changed.
# With target names (tidax, tidax-cli, ...) only those are built; without, everything.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ "$#" -gt 0 ]; then
  cmake --build build --target "$@"
else
  cmake --build build
fi
