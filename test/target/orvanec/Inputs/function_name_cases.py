"""Tries every name the OrvaneC text of a small module writes as the name of
its kernel and of its host function: each must be refused with a diagnostic
naming the clash, or give text that compiles; and a name the text uses only
inside function and class bodies (a local, parameter or member, no name of
the stand-in headers) is refused only when its text does not compile.

Usage:
  function_name_cases.py generate <base.mlir> <base.cpp> <standin dir> <dir>
  function_name_cases.py batch <dir> <translate errors>
  function_name_cases.py refusals <dir> <syntax check command...>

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
`refusals` translates each refused name of the body-only kind with the name
check switched off and runs the syntax check on it: it must fail.

Which names are body-only is read from the text flat, without the emitter's
own scope reading: an identifier is shared when it stands at file scope
(namespace and `extern "C"` bodies, initializers and directives count as
file scope; a function's body begins with its parameter list, a class's
with the brace after its head)
and is no member (after `.` or `->`) there, when it is qualified or a fragment
of a pasted name anywhere, or when a stand-in header mentions it.
"""

import os
import re
import subprocess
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


DIRECTIVE = re.compile(r"^[ \t]*#[ \t]*(\w*)((?:[^\n]*\\\n)*[^\n]*)", re.M)
TOKEN = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|\d[\w.]*|->|::|\S")


def shared_names(text, headers=False):
    """The identifiers of `text` that stand at file scope (see above); for
    `headers`, the parameters of a function declaration count as a body."""
    text = STRIP.sub(" ", text)
    shared = set()
    macro_params = set()

    def directive(match):
        kind, rest = match.group(1), match.group(2).replace("\\\n", " ")
        if kind == "include":
            return ""
        if kind != "define":
            shared.update(IDENTIFIER.findall(rest))
            return ""
        head = re.match(r"\s*(\w+)(\([^)]*\))?", rest)
        shared.add(head.group(1))
        if head.group(2):
            macro_params.update(IDENTIFIER.findall(head.group(2)))
        return rest[head.end():]

    tokens = TOKEN.findall(DIRECTIVE.sub(directive, text))
    # The bodies: a function's from its parameter list, a class's from its
    # brace, each to its closing brace.
    in_body = [False] * len(tokens)
    opens, depth, body_depth = [], 0, None
    for at, token in enumerate(tokens):
        if token == "(":
            opens.append(at)
        elif token == ")":
            start, after = opens.pop(), at + 1
            while after < len(tokens) and IDENTIFIER.fullmatch(tokens[after]):
                after += 1
            if (headers and body_depth is None and start > 0 and
                    IDENTIFIER.fullmatch(tokens[start - 1]) and
                    after < len(tokens) and tokens[after] == ";"):
                for i in range(start, at + 1):
                    in_body[i] = True
        elif token == "{":
            if body_depth is None:
                back = at - 1
                while back >= 0 and IDENTIFIER.fullmatch(tokens[back]):
                    back -= 1
                head = set(tokens[back + 1:at])
                start = None
                if {"namespace", "enum"} & head:
                    pass
                elif {"struct", "class", "union"} & head:
                    start = at
                elif back >= 0 and tokens[back] == ")":
                    start, level = back, 0
                    while True:  # back to the parameter list's parenthesis
                        level += {")": 1, "(": -1}.get(tokens[start], 0)
                        if level == 0:
                            break
                        start -= 1
                if start is not None:
                    body_depth = depth
                    for i in range(start, at):
                        in_body[i] = True
            depth += 1
        elif token == "}":
            depth -= 1
            if depth == body_depth:
                body_depth = None
        if body_depth is not None:
            in_body[at] = True
    for at, token in enumerate(tokens):
        if not IDENTIFIER.fullmatch(token) or token in macro_params:
            continue
        near = {tokens[at - 1] if at else "",
                tokens[at + 1] if at + 1 < len(tokens) else ""}
        if near & {"::", "#"}:
            # A qualified name, or a fragment of a pasted one.
            shared.add(token)
        elif not in_body[at] and (at == 0 or tokens[at - 1] not in (".", "->")):
            shared.add(token)
    return shared


def standin_names(root):
    names = set()
    for folder, _, files in os.walk(root):
        for name in files:
            if name.endswith(".h"):
                names |= shared_names(open(os.path.join(folder, name)).read(),
                                      headers=True)
    return names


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


def generate(base_path, text_path, standin, out):
    base = open(base_path).read()
    text = open(text_path).read()
    shared = shared_names(text) | standin_names(standin)
    cases, chunks, line = [], [], 1
    for name in table(text):
        kind = "shared" if name in shared else "body"
        for role, slot in SLOTS.items():
            chunk = base.replace("@" + slot, "@" + name)
            chunks.append(chunk)
            # A split is reported at its separator line (the first at 1).
            cases.append("%d %s %s %s" % (max(line - 1, 1), role, name, kind))
            line += chunk.count("\n") + 1
    with open(os.path.join(out, "base.mlir"), "w") as f:
        f.write(base)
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
            line, role, name, kind = entry.split(" ")
            cases[int(line)] = (role, name, kind)
    refused, checked = set(), []
    # An error reads "within split at <file>:<line> offset :<l>:<c>: error: ..."
    for line, message in re.findall(
            r"within split at [^:\n]*:(\d+) offset :\d+:\d+: error: ([^\n]*)",
            open(errors_path).read()):
        role, name, kind = cases[int(line)]
        if not any(r in message for r in REFUSALS) or "'%s'" % name not in message:
            print("unexpected error for %s %s: %s" % (role, name, message))
            continue
        refused.add((role, name))
        # Only the clash check's refusals give text once it is off.
        if kind == "body" and REFUSALS[0] in message:
            checked.append("%s %s" % (role, name))
    accepted = {role: [n for r, n, _ in cases.values()
                       if r == role and (r, n) not in refused]
                for role in SLOTS}
    with open(os.path.join(out, "refusals.txt"), "w") as f:
        f.write("".join(c + "\n" for c in checked))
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
    print("body-only names refused: %d" % len(checked))


def refusals(out, check):
    base = open(os.path.join(out, "base.mlir")).read()
    for entry in open(os.path.join(out, "refusals.txt")).read().split("\n"):
        if not entry:
            continue
        role, name = entry.split(" ")
        module = base.replace("@" + SLOTS[role], "@" + name)
        text = subprocess.run(
            ["velkir-translate", "--mlir-to-orvanec", "--orvanec-skip-name-check"],
            input=module, capture_output=True, text=True)
        if text.returncode:
            print("unexpected translation failure for %s %s: %s" % (
                role, name, text.stderr.strip()))
            continue
        # Refused rightly when the host or the device side does not compile.
        if all(subprocess.run(check + mode + ["-"], input=text.stdout,
                              capture_output=True, text=True).returncode == 0
               for mode in ([], ["-D__NPU_ARCH__=3510"])):
            print("unexpected refusal of %s name %s, whose text compiles" % (role, name))
    print("refusals checked")


if __name__ == "__main__":
    if sys.argv[1] == "generate":
        generate(*sys.argv[2:6])
    elif sys.argv[1] == "batch":
        batch(*sys.argv[2:4])
    else:
        refusals(sys.argv[2], sys.argv[3:])
