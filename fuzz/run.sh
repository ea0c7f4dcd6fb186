#!/bin/sh
# Builds every libFuzzer target of fuzz/ (fuzz/<name>_fuzz.cpp) and runs each in turn for a
# bounded time.
#
#   fuzz/run.sh [SECONDS] [NAME...]      e.g.  fuzz/run.sh 120 stream
#
# SECONDS per target (default 600); NAMEs pick targets (default all). Needs clang++ and
# libclang-rt (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer). The build goes to
# build-fuzz/, the growing corpus of each target and any crash file to fuzz-out/<name>/ (both
# git-ignored); fuzz/seeds/<name>/, when present, gives starting inputs. A crash file replays
# with  build-fuzz/<name>_fuzz fuzz-out/<name>/crash-... . Exit status is non-zero when any
# target failed.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
[ $# -gt 0 ] && shift
build="$root/build-fuzz"
out="$root/fuzz-out"

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j2

if [ $# -eq 0 ]; then
    set -- $(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
fi

failed=0
for name in "$@"; do
    corpus="$out/$name"
    mkdir -p "$corpus"
    seeds=""
    [ -d "$root/fuzz/seeds/$name" ] && seeds="$root/fuzz/seeds/$name"
    echo "== $name: $seeds $seconds s, corpus $corpus"
    # A single allocation over 256 MB counts as a fault: no input of this size needs one.
    if ! (cd "$corpus" && "$build/${name}_fuzz" -max_total_time="$seconds" -max_len=16384 \
            -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$corpus/" "$corpus" $seeds); then
        echo "== $name: FAILED (see $corpus)"
        failed=1
    fi
done
exit $failed
