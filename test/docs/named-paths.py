# Every repository path the documentation names exists: README.md, docs/*.md
# and every folder's README.md. A path that drifts (a file moved, renamed or
# removed, a folder named wrongly) fails with
# `error: FILE:LINE: path "PATH" does not exist`.
#
# RUN: %python %s %velkir_src_root --also-in %velkir_obj_root --also-in %mlir_include_dir | FileCheck %s --check-prefix=TREE
# TREE: named paths: {{[1-9][0-9][0-9]+}} checked in {{[1-9][0-9]+}} files, all exist
#
# The fixture names paths that exist and paths that do not, each kind once:
# RUN: not %python %s %S/Inputs/named-paths --also-in %S/Inputs/named-paths-mlir 2>&1 | FileCheck %s --implicit-check-not=error:
# CHECK: error: README.md:5: path "docs/Missing.md" does not exist
# CHECK-NEXT: error: README.md:5: path "src/gone.h" does not exist
# CHECK-NEXT: error: README.md:5: path "src/old/" does not exist
# CHECK-NEXT: error: README.md:6: path "src/util.h" does not exist
# CHECK-NEXT: error: docs/Guide.md:3: path "scripts/gone.py" does not exist
# CHECK-NEXT: error: docs/Guide.md:4: path "src/*.cpp" does not exist
# CHECK-NEXT: error: docs/Guide.md:5: path "Elsewhere.md" does not exist
# CHECK-NEXT: error: docs/Guide.md:11: path "Absent.h" does not exist
# CHECK-NEXT: error: src/README.md:4: path "../docs/Nothing.md" does not exist
# CHECK-NEXT: 9 of 26 named paths do not exist
#
# Without the tree beside the sources, the names only it holds are missing:
# RUN: not %python %s %S/Inputs/named-paths 2>&1 | FileCheck %s --check-prefix=ALONE
# ALONE: error: README.md:4: path "Iface.td" does not exist
# ALONE-NEXT: error: README.md:4: path "ext/" does not exist
#
# What counts as a named path:
# - The target of a Markdown link `[text](target)` that is no URL (no
#   `scheme:`) and no bare `#anchor`; the anchor is dropped. A link resolves
#   as a reader's click does: from the document's folder.
# - An inline code span outside fenced code blocks that is one word with a
#   letter and a '/' or one of SOURCE_EXTENSIONS at its end, made only of
#   letters, digits and `_ . - / *`: options, IR, ratios, bare extensions
#   (`.td`) and placeholders (`<Family>Ops.td`) are not paths. One pair of
#   surrounding double quotes is dropped (an include as written). In a span
#   of several words (a command line), each such word with a '/' is a path.
# A '*' is a glob within one component, the path existing when it matches;
# a trailing '/' names a folder. Absolute paths and the build folders (first
# component `build` or `build-<name>`, which exist only after a build or a
# documentation run: `build/docs/Passes/`) are not checked.
#
# A code span resolves from the repository root, from the document's folder
# or from any folder above it (a folder README names its files and the
# folders beside it). Failing that, a path whose first component is not at
# the top of the repository may be the tail, in whole components, of a
# repository path: the docs name a header by its subsystem folder
# (`proofs/SyncFingerprint.h`) or a file by its name once the text has said
# where it lives. A path that starts at a top-level entry (`test/...`) must
# be right from the root. A name the sources lack may live in a tree given
# with `--also-in`, from its root or as a tail: the build tree for the
# generated files a README names (`OrvVecOpClasses.h.inc`), MLIR's include
# folder for MLIR's own (`mlir-c/`).
#
# Fixture folders (`Inputs/`), hidden folders and build trees (a folder with
# a CMakeCache.txt) hold no documents and no tails.
#
# By hand: python3 test/docs/named-paths.py . --also-in build

import argparse
import glob
import os
import re
import sys

SOURCE_EXTENSIONS = (
    ".h", ".cpp", ".c", ".inc", ".def", ".td", ".py", ".md", ".mlir",
    ".txt", ".cmake", ".sh", ".json", ".toml", ".yaml", ".cfg",
)
PATH_WORD = re.compile(r"[A-Za-z0-9_.*/-]*[A-Za-z][A-Za-z0-9_.*/-]*")
FENCE = re.compile(r"^ {0,3}(```|~~~)")
# An inline code span: a run of backquotes, its text, the same run again,
# within one paragraph (a lone backquote pairs with nothing past it).
CODE_SPAN = re.compile(
    r"(?<!`)(`+)(?!`)((?:(?!\n[ \t]*\n).)+?)(?<!`)\1(?!`)", re.S
)
LINK = re.compile(r"\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
URL = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*:")
BUILD_FOLDER = re.compile(r"build(-[A-Za-z0-9_.-]+)?")
SKIPPED_FOLDERS = ("Inputs", "CMakeFiles", "Output")


def walk(root):
    """Every entry below `root` as a relative path with '/' separators
    (folders ending in '/'), outside fixture, hidden and build folders."""
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(
            d
            for d in dirs
            if not d.startswith(".")
            and d not in SKIPPED_FOLDERS
            and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))
        )
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        prefix = "" if rel == "." else rel + "/"
        for d in dirs:
            yield prefix + d + "/"
        for f in files:
            yield prefix + f


def documents(entries):
    """README.md, docs/*.md and every folder's README.md, in that order."""
    docs = sorted(e for e in entries if re.fullmatch(r"docs/[^/]+\.md", e))
    readmes = sorted(
        e for e in entries if e.endswith("/README.md") and e not in docs
    )
    return [e for e in entries if e == "README.md"] + docs + readmes


def strip_fences(text):
    """`text` with the lines of fenced code blocks blanked, line numbers
    kept."""
    out, fenced = [], False
    for line in text.split("\n"):
        if FENCE.match(line):
            fenced = not fenced
            out.append("")
        else:
            out.append("" if fenced else line)
    return "\n".join(out)


def is_path_word(word, alone):
    if not PATH_WORD.fullmatch(word) or word.startswith("/"):
        return False
    if word.startswith(".") and not word.startswith(("./", "../")):
        return False
    return "/" in word or (alone and word.endswith(SOURCE_EXTENSIONS))


def named_paths(text):
    """(line, path, is_link) of every path `text` names."""
    text = strip_fences(text)

    def line_of(offset):
        return text.count("\n", 0, offset) + 1

    for match in CODE_SPAN.finditer(text):
        words = match.group(2).split()
        for word in words:
            if len(word) > 1 and word[0] == word[-1] == '"':
                word = word[1:-1]
            if is_path_word(word, len(words) == 1):
                yield line_of(match.start()), word, False
    for match in LINK.finditer(text):
        target = match.group(1)
        if URL.match(target) or target.startswith("#"):
            continue
        target = target.split("#", 1)[0]
        if target:
            yield line_of(match.start()), target, True


class Tree:
    """The entries of one tree, for lookups from a folder and by tail."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.entries = list(walk(root))
        self.top = {e.split("/", 1)[0] for e in self.entries}
        # Tails in whole components: `a/b/c.h` gives `c.h` and `b/c.h`.
        self.tails = set()
        for entry in self.entries:
            parts = entry.rstrip("/").split("/")
            folder = "/" if entry.endswith("/") else ""
            for i in range(1, len(parts)):
                self.tails.add("/".join(parts[i:]) + folder)

    def exists_from(self, base, path):
        """Whether `path` names an entry from `base`, a folder relative to
        the root ('' for the root), without leaving the tree."""
        full = os.path.normpath(os.path.join(self.root, base, path))
        inside = os.path.commonpath([self.root, os.path.realpath(full)])
        if inside != self.root:
            return False
        found = glob.glob(full) if "*" in path else [full]
        if path.endswith("/"):
            return any(os.path.isdir(f) for f in found)
        return any(os.path.exists(f) for f in found)

    def is_tail(self, path):
        if "*" not in path:
            return path in self.tails
        pattern = re.compile(
            "[^/]*".join(re.escape(part) for part in path.split("*"))
        )
        return any(pattern.fullmatch(tail) for tail in self.tails)


def folders_up(doc):
    """The document's folder and every folder above it, the root last."""
    folder = os.path.dirname(doc)
    while folder:
        yield folder
        folder = os.path.dirname(folder)
    yield ""


def resolves(source, others, doc, path, is_link):
    first = path.split("/", 1)[0]
    if BUILD_FOLDER.fullmatch(first):
        return True
    if is_link:
        return source.exists_from(os.path.dirname(doc), path)
    if any(source.exists_from(base, path) for base in folders_up(doc)):
        return True
    if any(tree.exists_from("", path) for tree in others):
        return True
    if first in source.top or first in (".", ".."):
        return False
    return any(tree.is_tail(path) for tree in [source] + others)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root", help="the repository root")
    parser.add_argument(
        "--also-in", action="append", default=[], metavar="DIR",
        help="a tree where a name the sources lack may live",
    )
    args = parser.parse_args()

    source = Tree(args.root)
    others = [Tree(folder) for folder in args.also_in]
    docs = documents(source.entries)
    if "README.md" not in docs:
        print(f"error: {args.root}: no README.md", file=sys.stderr)
        return 1
    checked = missing = 0
    for doc in docs:
        with open(os.path.join(args.root, doc), encoding="utf-8") as file:
            text = file.read()
        for line, path, is_link in sorted(named_paths(text)):
            checked += 1
            if not resolves(source, others, doc, path, is_link):
                missing += 1
                print(f'error: {doc}:{line}: path "{path}" does not exist',
                      file=sys.stderr)
    if missing:
        print(f"{missing} of {checked} named paths do not exist",
              file=sys.stderr)
        return 1
    print(f"named paths: {checked} checked in {len(docs)} files, all exist")
    return 0


if __name__ == "__main__":
    sys.exit(main())
