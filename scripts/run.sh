#!/usr/bin/env bash
# Installs what is missing, builds the desktop program (only it: the tests and benchmarks wait
# for scripts/test.sh), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh tidax
exec build/tidax
