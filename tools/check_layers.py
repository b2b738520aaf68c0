#!/usr/bin/env python3
"""Checks the include rules of the layers under SRC (default: the tree's src/).

- The virtual PC (src/pc) includes none of Morvane's own files but its own.
- Only the host front ends (src/host, src/web) include host libraries (SDL, FFmpeg,
  libsndfile, PulseAudio, ...) or files of src/host.

Prints one line per broken rule (file:line: what) and exits 1 when there is any.
"""
import pathlib
import re
import sys

HOST_FOLDERS = ("host", "web")
# Headers of the libraries only a host front end may use.
HOST_LIBRARY = re.compile(
    r"^(SDL2?/|SDL[_.]|sndfile|libav|libsw|pulse/|soxr|speex/|png\.h|libopenmpt/|emscripten|GL/)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc"}


def broken_rules(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        layer = path.relative_to(src).parts[0]
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted = match.group(1) == '"'
            header = match.group(2)
            where = f"{path}:{number}"
            if layer not in HOST_FOLDERS:
                if HOST_LIBRARY.match(header):
                    yield f"{where}: includes the host library header {header}"
                elif quoted and header.startswith("host/"):
                    yield f"{where}: includes {header} of the host front end"
            if layer == "pc" and quoted and not header.startswith("pc/"):
                yield f"{where}: the virtual PC includes {header}, outside itself"


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).resolve().parent.parent / "src")
    if not src.is_dir():
        print(f"check_layers: {src}: no such directory", file=sys.stderr)
        return 2
    problems = list(broken_rules(src))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
