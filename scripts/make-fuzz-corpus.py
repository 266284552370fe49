#!/usr/bin/env python3
"""Seed corpus and dictionary of the fuzz target velkir-fuzz.

    make-fuzz-corpus.py --velkir-opt BIN --velkir-type-stream BIN --out DIR

writes
  DIR/text/      the pieces of test/**/*.mlir (split at `// -----`) and of
                 examples/*.mlir, without comment lines, plus hand-made seeds
                 of malformed strings (invalid UTF-8, NUL bytes, escapes);
  DIR/bytecode/  the bytecode velkir-opt writes for each text piece that
                 parses;
  DIR/types/     a type stream (the input of the fuzz target's type
                 encodings) for every distinct outermost type of the
                 system's dialects in that bytecode, written by
                 velkir-type-stream;
  DIR/velkir.dict  a libFuzzer dictionary: the dialects' type mnemonics, op
                 names and keywords as the tests write them, and the syntax
                 around them.
Everything is derived from the tests, so a new dialect's tests bring its
names into the corpus and the dictionary without touching this script.
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SPLIT = re.compile(r"^// -----.*$", re.M)
# `!dialect.mnemonic` types, `dialect.op` names and bare keywords.
TYPE_NAME = re.compile(r"![a-z_][a-z0-9_]*\.[a-z_][a-z0-9_]*")
OP_NAME = re.compile(r"(?<![%^#!@\w.])([a-z_][a-z0-9_]*\.[a-z_][a-z0-9_.]*)")
KEYWORD = re.compile(r"(?<![%^#!@\w.\"])([a-z_][a-z0-9_]{1,})\b")
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')

# Tokens the tests may not spell out, in the forms the parsers meet them.
SYNTAX = [
    "<", ">", "(", ")", "[", "]", "{", "}", ",", ":", "=", "->", "x", "?",
    "%0", "%arg0", "^bb0", "@f", "#loc", "loc(", "unknown", "-1", "0", "1",
    "-9223372036854775808", "9223372036854775807", "9223372036854775808",
    "0x7FFFFFFFFFFFFFFF", "1.0", "\"\"", "\"\\FF\"", "\"\\00\"", "\\\"",
    "dense<", "array<i64: ", "tuple<", "vector<4xf32>", "memref<4xf32>",
    "index", "i1", "i8", "i16", "i32", "i64", "f16", "bf16", "f32", "f64",
    "func.func", "func.return", "builtin.module", "module {", "private",
    "\"builtin.module\"() ({", "}) : () -> ()", "<{", "}>",
]

# Seeds that must stay clean: invalid UTF-8 and NUL bytes, raw and escaped,
# in every string a velkir type reads.
def malformed_string_seeds():
    names = [b"\xff", b"\x00", b"\\FF", b"\\00", b"a\xc3", b"\xed\xa0\x80"]
    good = b'<"S", ["a"], [i32], [0], 4, 4>'
    tensor = (b"!velkir.tensor<!velkir.ptr<ub, f16>, !velkir.layout<<(4)>, "
              b"<(1)>>, !velkir.layout<<(4)>, <(1)>>, identity>")
    types = []
    for n in names:
        q = b'"' + n + b'"'
        types += [
            b"!velkir.datastruct<" + q + b', ["a"], [i32], [0], 4, 4>',
            b'!velkir.datastruct<"S", [' + q + b"], [i32], [0], 4, 4>",
            b"!velkir.datastruct_ref<" + q + b", readonly, " + good + b">",
            b"!velkir.channel<" + tensor + b", 1, " + q + b">",
            b"!velkir.simt_vector<" + q + b">",
        ]
    return [b"func.func private @f(%a: " + t + b")\n" for t in types]


def strip_comments(piece):
    lines = [l for l in piece.splitlines() if not l.lstrip().startswith("//")]
    return "\n".join(lines).strip() + "\n"


def sources():
    for base in ("test", "examples"):
        for dirpath, _, files in sorted(os.walk(os.path.join(ROOT, base))):
            for name in sorted(files):
                path = os.path.join(dirpath, name)
                if name.endswith(".mlir"):
                    yield path


def write_unique(directory, data, seen):
    digest = hashlib.sha1(data).hexdigest()
    if digest in seen:
        return None
    seen.add(digest)
    path = os.path.join(directory, digest)
    with open(path, "wb") as f:
        f.write(data)
    return path


def dict_entry(token):
    escaped = "".join(
        c if 0x20 <= ord(c) < 0x7F and c not in '"\\' else "\\x%02X" % ord(c)
        for c in token)
    return '"' + escaped + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--velkir-opt", required=True)
    parser.add_argument("--velkir-type-stream", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    text_dir = os.path.join(args.out, "text")
    bytecode_dir = os.path.join(args.out, "bytecode")
    types_dir = os.path.join(args.out, "types")
    for d in (text_dir, bytecode_dir, types_dir):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)

    tokens = set(SYNTAX)
    seen = set()
    pieces = []
    for path in sources():
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            content = f.read()
        for piece in SPLIT.split(content):
            # A piece that expects an error does not parse: no bytecode.
            expects_error = "expected-error" in piece
            piece = strip_comments(piece)
            if not piece.strip():
                continue
            data = piece.encode("utf-8", errors="surrogateescape")
            written = write_unique(text_dir, data, seen)
            if written and not expects_error:
                pieces.append(written)
            bare = STRING.sub(" ", piece)
            tokens.update(TYPE_NAME.findall(piece))
            tokens.update(m for m in OP_NAME.findall(bare))
            tokens.update(m for m in KEYWORD.findall(bare))
            tokens.update(s for s in STRING.findall(piece) if len(s) <= 40)
    for seed in malformed_string_seeds():
        write_unique(text_dir, seed, seen)

    def emit_bytecode(piece):
        result = subprocess.run(
            [args.velkir_opt, piece, "--emit-bytecode", "-o", "-"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return result.stdout if result.returncode == 0 else b""

    bytecode = []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        for data in pool.map(emit_bytecode, pieces):
            written = data and write_unique(bytecode_dir, data, seen)
            if written:
                bytecode.append(written)

    # The type streams come from the bytecode, in batches that keep each
    # command line short.
    for start in range(0, len(bytecode), 200):
        subprocess.run(
            [args.velkir_type_stream, "--seeds-out=" + types_dir] +
            bytecode[start:start + 200],
            check=True, stdout=subprocess.DEVNULL)

    with open(os.path.join(args.out, "velkir.dict"), "w") as f:
        for token in sorted(tokens):
            f.write(dict_entry(token) + "\n")

    print("fuzz corpus: %d text seeds, %d bytecode seeds, %d type streams, "
          "%d dictionary entries in %s" % (
              len(os.listdir(text_dir)), len(bytecode),
              len(os.listdir(types_dir)), len(tokens), args.out))


if __name__ == "__main__":
    sys.exit(main())
