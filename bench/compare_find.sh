#!/usr/bin/env bash
# Counting one junk type (*.tmp ~*.* *.bak *.old over a whole drive) against find(1) on the same
# tree, run side by side: each round runs both, one after the other, warm cache.
#
#   bench/compare_find.sh [BUILD_FOLDER]      (default: build/ beside this folder)
#
# Environment:
#   RUNS               rounds to time (default 7); the medians are compared
#   TIDAX_BENCH_CACHE  where the generated tree is kept (default $XDG_CACHE_HOME/tidax-bench)
#   GENTREE            the tree generator (default bench/make_tree.py)
#
# The medium tree (200,000 files, 20,000 folders) is generated once into the cache folder. The
# driver maps drive T: to it and counts from T:\ with all subfolders, as the Count command does.
# The search worker runs one nice step below its caller; find runs at that same step, so that on
# a busy machine both get the same share of the processor.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${1:-$repo/build}
driver=$build/count_type_bench
runs=${RUNS:-7}
cache=${TIDAX_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tidax-bench}
tree=$cache/benchtree-medium
gentree=${GENTREE:-$here/make_tree.py}

if [[ ! -x $driver ]]; then
    echo "no $driver: build it with: cmake --build $build --target count_type_bench" >&2
    exit 1
fi
if [[ ! -f $tree.manifest.json ]]; then
    [[ -f $gentree ]] || { echo "no tree generator at $gentree (set GENTREE)" >&2; exit 1; }
    mkdir -p "$cache"
    echo "generating the medium tree in $tree (once)..." >&2
    python3 "$gentree" --preset medium --out "$tree" --force >&2
fi

run_find() {
    nice -n 1 find "$tree" -xdev -type f \( -iname '*.tmp' -o -iname '~*.*' -o -iname '*.bak' \
        -o -iname '*.old' \) -printf '%s %T@\n'
}
run_ours() {
    "$driver" "$tree"
}

# Prints "wall user+sys" in seconds of one command, its output discarded.
timed() {
    local TIMEFORMAT='%R %U %S'
    { time "$@" >/dev/null; } 2>&1 | awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "tree:   $tree"
echo "ours:   $(run_ours | tr '\n' ';' | sed 's/;$//')"
echo "find:   $(run_find | wc -l) files"
echo "load:   $(cut -d' ' -f1-3 /proc/loadavg)"

ours_wall=() ours_cpu=() find_wall=() find_cpu=()
for ((i = 1; i <= runs; i++)); do
    read -r w c < <(timed run_ours)
    ours_wall+=("$w") ours_cpu+=("$c")
    read -r w c < <(timed run_find)
    find_wall+=("$w") find_cpu+=("$c")
    printf 'round %d: ours %s s (cpu %s), find %s s (cpu %s)\n' "$i" "${ours_wall[-1]}" \
        "${ours_cpu[-1]}" "${find_wall[-1]}" "${find_cpu[-1]}"
done

ow=$(printf '%s\n' "${ours_wall[@]}" | median)
oc=$(printf '%s\n' "${ours_cpu[@]}" | median)
fw=$(printf '%s\n' "${find_wall[@]}" | median)
fc=$(printf '%s\n' "${find_cpu[@]}" | median)
echo "median wall: ours $ow s, find $fw s, ratio $(awk -v a="$ow" -v b="$fw" 'BEGIN { printf "%.2f", a / b }')"
echo "median cpu:  ours $oc s, find $fc s, ratio $(awk -v a="$oc" -v b="$fc" 'BEGIN { printf "%.2f", a / b }')"

if [[ -x /usr/bin/time ]]; then
    peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { print $2 }'; }
    echo "peak memory: ours $(peak "$driver" "$tree") KB, find $(peak find "$tree" -xdev -type f \
        \( -iname '*.tmp' -o -iname '~*.*' -o -iname '*.bak' -o -iname '*.old' \) \
        -printf '%s %T@\n') KB"
fi
