#!/usr/bin/env python3
"""Makes a folder tree for the benchmarks: the same arguments always give the same tree.

    python3 bench/make_tree.py --preset medium --out /tmp/benchtree-medium [--force]

Folders hang at random below earlier ones (bounded depth and fan-out, with some long chains, as
real trees have); files spread unevenly over them (many folders hold a few, some hold hundreds).
About 3.5% of the names are junk the benchmarks look for (*.tmp, *.TMP, ~*.*, *.bak, *.old),
some only look like it (x.tmpl, x.tmp.gz); the rest are ordinary names, names without an
extension, with several dots, non-ASCII and dot-files. Sizes are sparse (ftruncate). A manifest
beside the tree (OUT.manifest.json) says how many files the patterns *.tmp ~*.* *.bak *.old
(letter case ignored) should find.
"""

import argparse
import fnmatch
import json
import os
import random
import shutil

PRESETS = {  # folders, files, depth, fan-out
    "tiny": (200, 2_000, 8, 12),
    "small": (1_000, 10_000, 10, 20),
    "medium": (20_000, 200_000, 14, 40),
    "large": (100_000, 1_000_000, 16, 50),
}
PATTERNS = ("*.tmp", "~*.*", "*.bak", "*.old")
STEMS = ("report notes data index main app util photo draft copy backup project test module "
         "driver update build cache session user library style script export chart summary "
         "letter plan guide track album frame scene save profile history message task").split()
EXTENSIONS = ("txt jpg png pdf docx json xml dll cpp h py mp3 zip ini dat o md csv js html").split()
UNUSUAL = ("Übersicht", "résumé", "отчёт", "報告", "αρχείο")


def file_name(rng, index):
    stem = rng.choice(STEMS) + str(index)
    kind = rng.random()
    if kind < 0.035:  # junk
        return rng.choice((stem + ".tmp", stem + ".TMP", "~" + stem + ".doc", stem + ".bak",
                           stem + ".old"))
    if kind < 0.08:  # looks like junk, is not
        return rng.choice((stem + ".tmpl", stem + ".tmp.gz", stem + ".bak2", "~" + stem))
    if kind < 0.11:
        return stem
    if kind < 0.15:
        return stem + ".tar." + rng.choice(EXTENSIONS)
    if kind < 0.18:
        return rng.choice(UNUSUAL) + str(index) + "." + rng.choice(EXTENSIONS)
    if kind < 0.19:
        return "." + stem
    return stem + "." + rng.choice(EXTENSIONS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--preset", choices=PRESETS, default="small")
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=2013)
    parser.add_argument("--force", action="store_true", help="replace an existing tree")
    args = parser.parse_args()
    folders, files, depth_limit, fanout = PRESETS[args.preset]
    if os.path.exists(args.out):
        if not args.force:
            parser.error(f"{args.out} exists (use --force to replace it)")
        shutil.rmtree(args.out)

    rng = random.Random(args.seed)
    paths, depths, children = [args.out], [0], [0]
    for index in range(1, folders):
        # Mostly a random open folder; now and then the newest one, which makes deep chains.
        parent = len(paths) - 1 if rng.random() < 0.15 else rng.randrange(len(paths))
        while depths[parent] >= depth_limit or children[parent] >= fanout:
            parent = rng.randrange(len(paths))
        children[parent] += 1
        paths.append(os.path.join(paths[parent], f"{rng.choice(STEMS)}_{index}"))
        depths.append(depths[parent] + 1)
        children.append(0)
    for path in paths:
        os.makedirs(path, exist_ok=True)

    weights = [rng.lognormvariate(0, 1.5) if rng.random() > 0.1 else 0 for _ in paths]
    found = 0
    for index, folder in enumerate(rng.choices(paths, weights=weights, k=files)):
        name = file_name(rng, index)
        with open(os.path.join(folder, name), "wb") as out:
            out.truncate(rng.randrange(64 * 1024))
        if any(fnmatch.fnmatch(name.lower(), pattern) for pattern in PATTERNS):
            found += 1

    with open(args.out.rstrip("/") + ".manifest.json", "w") as manifest:
        json.dump({"preset": args.preset, "seed": args.seed, "folders": folders, "files": files,
                   "patterns": PATTERNS, "matching_files": found}, manifest, indent=2)


if __name__ == "__main__":
    main()
