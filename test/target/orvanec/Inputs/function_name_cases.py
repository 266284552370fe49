"""Tries every name the OrvaneC text of a small module writes as the name of
its kernel and of its host function: each must be refused with a diagnostic
naming the clash, or give text that compiles.

Usage:
  function_name_cases.py generate <base.mlir> <base.cpp> <dir>
  function_name_cases.py batch <dir> <translate errors>

The base module holds a kernel @kernelslot and a host function @hostslot
that launches it; <base.cpp> is its text. The names are the identifiers of
that text (outside comments and literals), `main`, and the stems the text
would derive a clashing name from: where the text writes `pre<slot>post`
for a function, every other identifier `pre<stem>post` of the text gives
the stem.

`generate` writes <dir>/names.mlir, one split per name and role (the base
module with the kernel, or the host function, renamed), and <dir>/cases.txt
(the first line of each split, the role and the name). `batch` reads the
errors of translating names.mlir with --split-input-file: every error must
be a refusal of the renamed function's name; it writes <dir>/kernels.mlir
and <dir>/hosts.mlir, one module each with all the accepted names (kernels
launched by one host function, host functions launching one kernel), for
the caller to translate and compile, and prints the counts.
"""

import os
import re
import sys

SLOTS = {"kernel": "kernelslot", "host": "hostslot"}
STRIP = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                   re.S)
IDENTIFIER = re.compile(r"\b[A-Za-z_][A-Za-z0-9_]*\b")
# Anything else the translation reports is a fault of this test's input.
REFUSALS = ("OrvaneC codegen cannot use the function name",
            "requires a function symbol name that is a C identifier and no "
            "C++ keyword")


def identifiers(text):
    return set(IDENTIFIER.findall(STRIP.sub(" ", text)))


def table(base_text):
    names = identifiers(base_text)
    stems = set()
    for derived in names:
        for slot in SLOTS.values():
            at = derived.find(slot)
            if at < 0 or derived == slot:
                continue
            pre, post = derived[:at], derived[at + len(slot):]
            for other in names:
                stem = other[len(pre):len(other) - len(post)]
                if (other != derived and other.startswith(pre)
                        and other.endswith(post) and stem
                        and IDENTIFIER.fullmatch(stem)):
                    stems.add(stem)
    names |= stems | {"main"}
    # The base names themselves are no test.
    return sorted(n for n in names
                  if not any(slot in n for slot in SLOTS.values()))


def generate(base_path, text_path, out):
    base = open(base_path).read()
    cases, chunks, line = [], [], 1
    for name in table(open(text_path).read()):
        for role, slot in SLOTS.items():
            chunk = base.replace("@" + slot, "@" + name)
            chunks.append(chunk)
            # A split is reported at its separator line (the first at 1).
            cases.append("%d %s %s" % (max(line - 1, 1), role, name))
            line += chunk.count("\n") + 1
    with open(os.path.join(out, "names.mlir"), "w") as f:
        f.write("// -----\n".join(chunks))
    with open(os.path.join(out, "cases.txt"), "w") as f:
        f.write("\n".join(cases) + "\n")


KERNEL = """  func.func @%s(%%v: i64) attributes {velkir.core = "aiv", velkir.device} {
    return
  }
"""
HOST = """  func.func @%s(%%x: i64) attributes {velkir.host} {
    %%n = arith.constant 1 : i64
%s    return
  }
"""
LAUNCH = "    velkir.kernel_launch @%s(%%n) [%%x] : i64\n"


def batch(out, errors_path):
    cases = {}
    for entry in open(os.path.join(out, "cases.txt")).read().split("\n"):
        if entry:
            line, role, name = entry.split(" ")
            cases[int(line)] = (role, name)
    refused = set()
    # An error reads "within split at <file>:<line> offset :<l>:<c>: error: ..."
    for line, message in re.findall(
            r"within split at [^:\n]*:(\d+) offset :\d+:\d+: error: ([^\n]*)",
            open(errors_path).read()):
        role, name = cases[int(line)]
        if not any(r in message for r in REFUSALS) or "'%s'" % name not in message:
            print("unexpected error for %s %s: %s" % (role, name, message))
            continue
        refused.add((role, name))
    accepted = {role: [n for r, n in cases.values()
                       if r == role and (r, n) not in refused]
                for role in SLOTS}
    kernels = "".join(KERNEL % n for n in accepted["kernel"])
    launches = "".join(LAUNCH % n for n in accepted["kernel"])
    with open(os.path.join(out, "kernels.mlir"), "w") as f:
        f.write("module {\n%s%s}\n" % (kernels, HOST % ("hostslot", launches)))
    hosts = "".join(HOST % (n, LAUNCH % "kernelslot") for n in accepted["host"])
    with open(os.path.join(out, "hosts.mlir"), "w") as f:
        f.write("module {\n%s%s}\n" % (KERNEL % "kernelslot", hosts))
    for role in SLOTS:
        print("%s names: %d refused, %d accepted" % (
            role, sum(1 for r, _ in refused if r == role), len(accepted[role])))


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(*sys.argv[2:5])
    else:
        batch(*sys.argv[2:4])
