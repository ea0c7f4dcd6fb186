#!/usr/bin/env bash
# Counting one junk type (*.tmp ~*.* *.bak *.old over a whole drive) on a cold cache, against
# the same count without readers ahead, find(1) and fd with two threads, all in one run: before
# every single timing the page cache, dentries and inodes are dropped, and the order of the
# four turns from round to round so none is always first after a drop.
#
#   sudo bench/compare_cold.sh [BUILD_FOLDER]   (root: writes /proc/sys/vm/drop_caches)
#
# Environment: RUNS (rounds, default 5), READERS (readers ahead, default the program's),
# TIDAX_BENCH_CACHE and GENTREE as for compare_find.sh. WARM=1 skips the drops: the same
# comparison on a warm cache.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${1:-$repo/build}
driver=$build/count_type_bench
runs=${RUNS:-5}
cache=${TIDAX_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tidax-bench}
tree=$cache/benchtree-medium
gentree=${GENTREE:-$here/make_tree.py}
fd=$(command -v fdfind || command -v fd || true)

[[ -x $driver ]] || { echo "no $driver: build the count_type_bench target" >&2; exit 1; }
[[ -n $fd ]] || { echo "no fd: apt-get install fd-find" >&2; exit 1; }
if [[ -z ${WARM:-} && ! -w /proc/sys/vm/drop_caches ]]; then
    echo "dropping the cache needs root (or run with WARM=1)" >&2
    exit 1
fi
if [[ ! -f $tree.manifest.json ]]; then
    [[ -f $gentree ]] || { echo "no tree generator at $gentree (set GENTREE)" >&2; exit 1; }
    mkdir -p "$cache"
    python3 "$gentree" --preset medium --out "$tree" --force >&2
fi

drop() {
    [[ -n ${WARM:-} ]] && return
    sync
    echo 3 >/proc/sys/vm/drop_caches
}
# The search worker runs one nice step below its caller: the others run at that step too.
ours() { env ${READERS:+TIDAX_READERS=$READERS} "$driver" "$tree"; }
plain() { TIDAX_READERS=0 "$driver" "$tree"; }
find1() {
    nice -n 1 find "$tree" -xdev -type f \( -iname '*.tmp' -o -iname '~*.*' -o -iname '*.bak' \
        -o -iname '*.old' \) -printf '%s %T@\n'
}
fd2() { nice -n 1 "$fd" -j2 -H -I -i -t f --one-file-system '^(.*\.(tmp|bak|old)|~.*\..*)$' "$tree"; }

timed() {
    local TIMEFORMAT='%R'
    { time "$@" >/dev/null 2>&1; } 2>&1
}
median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

names=(ours plain find1 fd2)
declare -A times
echo "tree: $tree; $(ours | head -1); find $(find1 | wc -l), fd $(fd2 | wc -l) files"
echo "cache: $([[ -n ${WARM:-} ]] && echo warm || echo 'dropped before each timing (echo 3 > /proc/sys/vm/drop_caches)')"
for ((round = 0; round < runs; round++)); do
    line="round $((round + 1)) (load $(cut -d' ' -f1 /proc/loadavg)):"
    for ((k = 0; k < ${#names[@]}; k++)); do
        name=${names[$(((k + round) % ${#names[@]}))]}
        drop
        t=$(timed "$name")
        times[$name]+="$t "
        line+=" $name $t"
    done
    echo "$line"
done
for name in "${names[@]}"; do
    m=$(printf '%s\n' ${times[$name]} | median)
    declare "med_$name=$m"
done
echo "median wall: ours $med_ours s, without readers $med_plain s, find $med_find1 s, fd -j2 $med_fd2 s"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "ratios: ours/find $(ratio "$med_ours" "$med_find1"), ours/fd-j2 $(ratio "$med_ours" "$med_fd2"), ours/without-readers $(ratio "$med_ours" "$med_plain")"
