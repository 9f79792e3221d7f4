#!/usr/bin/env python3
"""The record of sources whose names were last found clean (scripts/names-checked.txt), so that
the names check reads again only what changed since.

A source's entry is a hash of everything its names check depends on: the rules (.clang-tidy and
the check's own scripts), the source, and every project header it includes, directly or through
other project headers, found on the source's include paths. A source that includes a header the
build generates (from a *.in file) hashes every tracked *.in file instead. Any change to
one of these gives the source a new hash, so it is checked again; an unchanged source gives the
same hash on any machine and in any folder, so a clean clone checks only what was changed since
the record was written.

Usage:
  names_record.py pending BUILD_DIR FILE...  prints the FILEs whose hash the record lacks
  names_record.py record BUILD_DIR FILE...   writes the record: the FILEs, found clean
"""

import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

RECORD = "scripts/names-checked.txt"
RULES = [".clang-tidy", "scripts/check-names.sh", "scripts/names_record.py"]
INCLUDE = re.compile(rb'^\s*#\s*include\s*"([^"]+)"', re.M)


def include_paths(entry):
    """The -I and -isystem folders of a compile_commands.json entry, in order."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    paths = []
    for i, word in enumerate(words):
        if word in ("-I", "-isystem") and i + 1 < len(words):
            paths.append(words[i + 1])
        elif word.startswith("-I") and len(word) > 2:
            paths.append(word[2:])
    return [os.path.join(entry["directory"], p) for p in paths]


class Hasher:
    def __init__(self, root, build):
        self.root = root
        self.build = os.path.realpath(build)
        self.tracked = set(subprocess.run(["git", "ls-files"], cwd=root, capture_output=True,
                                          text=True, check=True).stdout.split())
        entries = json.load(open(os.path.join(build, "compile_commands.json")))
        self.entries = {os.path.realpath(e["file"]): e for e in entries}
        self.rules = b"".join(self.read(f) for f in RULES)
        self.templates = b"".join(self.read(f) for f in sorted(self.tracked) if f.endswith(".in"))

    def read(self, relative):
        with open(os.path.join(self.root, relative), "rb") as f:
            return relative.encode() + b"\0" + f.read() + b"\0"

    def relative(self, path):
        """The project's own file at path (tracked or not yet), relative to the root; None for
        one outside the project or made by the build."""
        path = os.path.realpath(path)
        if path.startswith(self.build + os.sep):
            return None
        relative = os.path.relpath(path, self.root)
        return None if relative.startswith(("..", "build" + os.sep)) else relative

    def digest(self, source):
        entry = self.entries.get(os.path.realpath(os.path.join(self.root, source)))
        if entry is None:
            return None
        paths = include_paths(entry)
        seen, pending, generated = set(), [source], False
        while pending:
            current = pending.pop()
            if current in seen:
                continue
            seen.add(current)
            for name in INCLUDE.findall(self.read(current)):
                name = name.decode()
                bases = [os.path.dirname(os.path.join(self.root, current))] + paths
                found = None
                for base in bases:
                    candidate = os.path.join(base, name)
                    if os.path.isfile(candidate):
                        found = candidate
                        break
                tracked = self.relative(found) if found else None
                if tracked:
                    pending.append(tracked)
                else:
                    generated = True
        text = self.rules + b"".join(self.read(f) for f in sorted(seen))
        if generated:
            text += self.templates
        return hashlib.sha256(text).hexdigest()


def main():
    command, build, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True,
                          text=True, check=True).stdout.strip()
    hasher = Hasher(root, os.path.abspath(build))
    record_path = os.path.join(root, RECORD)
    if command == "pending":
        known = set()
        if os.path.exists(record_path):
            known = {line.strip() for line in open(record_path) if not line.startswith("#")}
        for f in files:
            digest = hasher.digest(f)
            if digest is None or f"{digest} {f}" not in known:
                print(f)
    elif command == "record":
        lines = []
        for f in sorted(files):
            digest = hasher.digest(f)
            if digest is not None:
                lines.append(f"{digest} {f}\n")
        with open(record_path + ".part", "w") as out:
            out.write("# Sources whose names were found clean, by the hash of what the check reads\n"
                      "# (scripts/names_record.py). Written by scripts/check-names.sh: commit it.\n")
            out.writelines(lines)
        os.replace(record_path + ".part", record_path)
    else:
        sys.exit(f"names_record.py: unknown command {command}")


if __name__ == "__main__":
    main()
