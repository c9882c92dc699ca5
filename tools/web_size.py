#!/usr/bin/env python3
"""Finishes the web page's files and prints what a browser downloads.

    tools/web_size.py PAGE_DIR [--check] [--shell SHELL_HTML [--stamp-only]]

With --shell, first writes PAGE_DIR/index.html from SHELL_HTML with this
build's stamp (the start of the SHA-256 of lashline.js, .wasm and .data) in
place of LASHLINE_BUILD_STAMP: the page asks for its files under that
stamp, so a browser may keep them for good and a new build is fetched
afresh (a file not built yet counts as empty); --stamp-only stops there.
Writes FILE.gz beside every file the page loads (the server sends
these as they are, with Content-Encoding: gzip) and prints each file's
size and its gzip size, then the total. With --check the exit status is 1
when the total is above the budget of 1 MB (1,000,000 bytes) compressed.
"""
import gzip
import hashlib
import json
import os
import sys

PAGE_FILES = ["index.html", "lashline.js", "lashline.wasm", "lashline.data",
              "manifest.webmanifest", "icon-192.png", "icon-512.png"]
STAMPED = ["lashline.js", "lashline.wasm", "lashline.data"]
BUDGET = 1_000_000


def write_stamped_page(page, shell):
    digest = hashlib.sha256()
    sizes = {}
    for name in STAMPED:
        path = os.path.join(page, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                data = f.read()
            digest.update(data)
            sizes[name] = len(data)
    with open(shell, encoding="utf-8") as f:
        text = f.read().replace("LASHLINE_BUILD_STAMP", digest.hexdigest()[:16])
    text = text.replace("LASHLINE_BUILD_SIZES", json.dumps(sizes, separators=(",", ":")))
    target = os.path.join(page, "index.html")
    with open(target + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(target + ".tmp", target)


def compress(path):
    """Writes PATH.gz; returns the compressed bytes."""
    with open(path, "rb") as f:
        packed = gzip.compress(f.read(), compresslevel=9, mtime=0)
    tmp = path + ".gz.tmp"
    with open(tmp, "wb") as f:
        f.write(packed)
    os.replace(tmp, path + ".gz")
    return packed


def main(argv):
    argv = list(argv)
    shell = None
    if "--shell" in argv:
        i = argv.index("--shell")
        if i + 1 >= len(argv):
            print(__doc__.strip(), file=sys.stderr)
            return 2
        shell = argv[i + 1]
        del argv[i:i + 2]
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    page = args[0]
    if shell:
        try:
            write_stamped_page(page, shell)
        except OSError as e:
            print(f"web size: cannot write the page: {e}", file=sys.stderr)
            return 1
        if "--stamp-only" in argv:
            compress(os.path.join(page, "index.html"))
            return 0
    total_raw = total_gz = 0
    for name in PAGE_FILES:
        path = os.path.join(page, name)
        if not os.path.exists(path):
            print(f"web size: {path} is missing", file=sys.stderr)
            return 1
        with open(path, "rb") as f:
            data = f.read()
        packed = compress(path)
        total_raw += len(data)
        total_gz += len(packed)
        print(f"web size: {name:20} {len(data):>9,} bytes, {len(packed):>9,} gzip")
    verdict = "within" if total_gz <= BUDGET else "OVER"
    print(f"web size: {'total':20} {total_raw:>9,} bytes, {total_gz:>9,} gzip "
          f"({verdict} the {BUDGET:,} byte budget)")
    if "--check" in argv and total_gz > BUDGET:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
