#!/usr/bin/env python3
"""Compresses the web page's files and prints what a browser downloads.

    tools/web_size.py PAGE_DIR [--check]

Writes FILE.gz beside every file the page loads (the server sends these as
they are, with Content-Encoding: gzip) and prints each file's size and
its gzip size, then the total. With --check the exit status is 1 when the
total is above the budget of 1 MB (1,000,000 bytes) compressed.
"""
import gzip
import os
import sys

PAGE_FILES = ["index.html", "lashline.js", "lashline.wasm", "lashline.data"]
BUDGET = 1_000_000


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    page = args[0]
    total_raw = total_gz = 0
    for name in PAGE_FILES:
        path = os.path.join(page, name)
        if not os.path.exists(path):
            print(f"web size: {path} is missing", file=sys.stderr)
            return 1
        with open(path, "rb") as f:
            data = f.read()
        packed = gzip.compress(data, compresslevel=9, mtime=0)
        tmp = path + ".gz.tmp"
        with open(tmp, "wb") as f:
            f.write(packed)
        os.replace(tmp, path + ".gz")
        total_raw += len(data)
        total_gz += len(packed)
        print(f"web size: {name:14} {len(data):>9,} bytes, {len(packed):>9,} gzip")
    verdict = "within" if total_gz <= BUDGET else "OVER"
    print(f"web size: {'total':14} {total_raw:>9,} bytes, {total_gz:>9,} gzip "
          f"({verdict} the {BUDGET:,} byte budget)")
    if "--check" in argv and total_gz > BUDGET:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
