"""Runs a table of kernels that write into a tile chosen at run time
through the default pipeline, beside the same kernels with those writes
spelled as `velkir.mem_copy`, and runs the Buffer lock model on each.

Usage: choice_writes_table.py <velkir-opt> <velkir-translate> <pipeline>
                              <table> [<syntax check command>]

The table holds kernel bodies separated by `// -----`. Each starts with a
line `// KERNEL: <name> <vector|cube>`; the body goes into that template
(below) in place of BODY, with its integer arguments %d: i1 (argument 2)
and %n: index (argument 3). The vector template has the GM tensors %x, %y
and the UB tiles %a, %b, %c, %e of 64 f32; the cube template the GM
tensors %x (f16) and %y (f32), 16 x 16 tiles %l1a, %l1b (L1), %l0a,
%l0a2 (L0A), %l0b, %l0b2 (L0B), %l0c, and %e, an ND to NZ copy engine.
Both have %z (i32 0), the index constants %c0, %c1, %c2 and %s, %d as an
i64.

The twin of a kernel has every `dma_gm2ub`, `dma_gm2l1`, `dma_ub2l1`,
`ub_copy`, `cube_load_a` and `cube_load_b` written as the `velkir.mem_copy`
that `decompose-mem-copy` turns into it. For each kernel it prints

  kernel <name>: compiles | refused: <first error>
  kernel <name>: lowered as its mem_copy twin | NOT lowered as its twin
  kernel <name>: write <instruction> [into the tile at byte <b> or <b>]
                 under get_buf <PIPE> <selected|fixed>, ...
  kernel <name>: translates | does NOT translate
  kernel <name>: lock model ok (<rows> rows) | lock model: <row verdicts>

The write lines name each lowered copy whose destination is chosen at run
time (an `arith.select` of buffers, whose candidates' byte offsets are
named, or a buffer bound at a carried address) with the Buffer locks taken
just before it: `selected` where the Buffer ID
is computed (the chosen tile's ID), `fixed` where it is a constant. The
lock model runs every kernel for %d in {0, 1} and %n in {0, ..., 4}.
"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "sync", "crosscore", "Inputs"))
from counter_model_table import first_error, lower, read_table, run  # noqa: E402

sys.path.pop(0)

TYPES = {
    "vector": """\
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
""",
    "cube": """\
!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
""",
}

ALLOCS = {
    "vector": [("a", "!ub"), ("b", "!ub"), ("c", "!ub"), ("e", "!ub")],
    "cube": [("l1a", "!l1a"), ("l1b", "!l1a"), ("l0a", "!l0a"),
             ("l0a2", "!l0a"), ("l0b", "!l0b"), ("l0b2", "!l0b"),
             ("l0c", "!l0c")],
}

SHAPES = {"vector": ("(64)", "(1)"), "cube": ("(16, 16)", "(16, 1)")}
ARGS = {"vector": ("!gm", "!gm"), "cube": ("!gma", "!gmc")}


def template(kind, name, body):
    shape, stride = SHAPES[kind]
    layout = f"!velkir.layout<<{shape}>, <{stride}>>"
    gx, gy = ARGS[kind]
    lines = [TYPES[kind],
             f"func.func @{name}(%x: {gx}, %y: {gy}, %d: i1, %n: index) "
             "attributes {velkir.device} {",
             f"  %sh = velkir.make_shape() : <{shape}>",
             f"  %st = velkir.make_stride() : <{stride}>",
             f"  %l = velkir.make_layout %sh, %st : <{shape}>, <{stride}> -> "
             f"<<{shape}>, <{stride}>>"]
    for value, type_ in ALLOCS[kind]:
        lines.append(f'  %{value} = "velkir.onchip_alloc"(%l) : ({layout}) '
                     f"-> {type_}")
    if kind == "cube":
        lines.append("  %e = velkir.make_copy_engine : <nd2nz>")
    lines += ["  %z = arith.constant 0 : i32",
              "  %c0 = arith.constant 0 : index",
              "  %c1 = arith.constant 1 : index",
              "  %c2 = arith.constant 2 : index",
              "  %s = arith.extui %d : i1 to i64",
              body,
              "  return",
              "}",
              "",
              f"func.func @{name}_host(%x: {gx}, %y: {gy}, %d: i1, %n: index) "
              "attributes {velkir.host} {",
              "  %blocks = arith.constant 1 : i64",
              f"  velkir.kernel_launch @{name}(%blocks) [%x, %y, %d, %n] : "
              f"{gx}, {gy}, i1, index",
              "  return",
              "}"]
    return "\n".join(lines) + "\n"


DIRECT = re.compile(r"velkir\.(dma_gm2ub|dma_gm2l1|dma_ub2l1|ub_copy|"
                    r"cube_load_a|cube_load_b) ")


def twin(text):
    """The kernel with each direction-specific copy as its mem_copy."""
    out = []
    for line in text.split("\n"):
        match = DIRECT.search(line)
        if match:
            head, types = line.rsplit(" : ", 1)
            head = re.sub(r" l2_cache_ctl %\w+", "", head)
            head = head[:match.start()] + "velkir.mem_copy " + head[match.end():]
            line = f"{head} l2_cache_ctl %z unit_flag %z : {types}"
        out.append(line)
    return "\n".join(out)


def strip_locations(text):
    lines = [l for l in text.splitlines() if not l.startswith("#loc")]
    return "\n".join(re.sub(r" ?loc\([^()]*(\([^()]*\))?[^()]*\)", "", l)
                     for l in lines)


DEFINITION = re.compile(r"^\s*(%[\w#]+)(?::\d+)? = (.*)$")
# A copy's destination is its first operand; so is a lowered UB copy's, a
# vector function.
COPY = re.compile(r"^\s*(orv(?:vec|cube)\.(?:copy\w*|load\w*|vf)) ?\(?(%\w+)")
LOCK = re.compile(r"^\s*orv(?:vec|cube)\.get_buf (\w+), (%\w+)")


def chosen_writes(lowered):
    """(instruction, [(PIPE, selected|fixed)]) per copy into a chosen tile."""
    lines = strip_locations(lowered).splitlines()
    definitions = {}
    for line in lines:
        match = DEFINITION.match(line)
        if match:
            definitions[match.group(1)] = match.group(2)
        # A loop's iteration arguments stand for their initial values.
        for argument, init in re.findall(r"(%arg\d+) = (%\w+)", line):
            definitions.setdefault(argument, "init " + init)

    def constant(name):
        value = re.match(r"arith\.constant (-?\d+)",
                         definitions.get(name, ""))
        return value.group(1) if value else "?"
    result = []
    for i, line in enumerate(lines):
        match = COPY.match(line)
        if not match:
            continue
        definition = definitions.get(match.group(2), "")
        chosen = (definition.startswith("arith.select") and "memref" in
                  definition) or definition.startswith("orvscalar.bind_local_ptr")
        if not chosen:
            continue
        tiles = []
        if definition.startswith("arith.select"):
            for candidate in re.findall(r"%\w+", definition)[1:3]:
                offset = re.search(r"velkir\.byte_offset = (\d+)",
                                   definitions.get(candidate, ""))
                tiles.append(offset.group(1) if offset else "?")
        else:
            # The address bound: a select of two, or a carried one whose
            # first value is given.
            address = re.findall(r"%\w+", definition)[0]
            bound = definitions.get(address, "")
            if bound.startswith("arith.select"):
                tiles = [constant(c) for c in re.findall(r"%\w+", bound)[1:3]]
            elif bound.startswith("init "):
                tiles = [constant(bound.split()[1]) + " in the first iteration"]
        locks = []
        j = i - 1
        while j >= 0 and LOCK.match(lines[j]):
            pipe, ident = LOCK.match(lines[j]).groups()
            fixed = definitions.get(ident, "").startswith("arith.constant")
            locks.insert(0, (pipe, "fixed" if fixed else "selected"))
            j -= 1
        result.append((match.group(1), locks, tiles))
    return result


def main():
    opt, translate, pipeline, table = sys.argv[1:5]
    syntax = sys.argv[5].split() if len(sys.argv) > 5 and sys.argv[5] else []
    for words, body in read_table(table):
        name, kind = words[:2]
        source = template(kind, name, body)
        lowered = lower(opt, pipeline, source)
        if lowered.returncode != 0:
            first, _ = first_error(lowered)
            print(f"kernel {name}: refused: {first}")
            continue
        print(f"kernel {name}: compiles")
        paired = lower(opt, pipeline, twin(source))
        same = (paired.returncode == 0 and strip_locations(paired.stdout) ==
                strip_locations(lowered.stdout))
        print(f"kernel {name}: " + ("lowered as its mem_copy twin" if same
                                    else "NOT lowered as its twin"))
        for instruction, locks, tiles in chosen_writes(lowered.stdout):
            described = ", ".join(f"{pipe} {how}" for pipe, how in locks)
            among = (f" into the tile at byte {' or '.join(tiles)}"
                     if tiles else "")
            print(f"kernel {name}: write {instruction}{among} under get_buf "
                  f"{described or 'nothing'}")
        emitted = run([translate, "--mlir-to-orvanec"], stdin=lowered.stdout)
        checked = emitted.returncode == 0
        if checked and syntax:
            with tempfile.NamedTemporaryFile("w", suffix=".cpp") as text:
                text.write(emitted.stdout)
                text.flush()
                checked = run(syntax + [text.name]).returncode == 0
        print(f"kernel {name}: " + ("translates" if checked
                                    else "does NOT translate"))
        model = run([opt, "--test-velkir-buffer-lock-model=args="
                     "2=0,1;3=0,1,2,3,4", "-o", "/dev/null"],
                    stdin=lowered.stdout)
        rows = [l for l in model.stdout.splitlines() if l.startswith("row ")]
        bad = [l for l in model.stdout.splitlines() if not l.endswith(": ok")]
        if model.returncode == 0 and rows and not bad:
            print(f"kernel {name}: lock model ok ({len(rows)} rows)")
        else:
            print(f"kernel {name}: lock model:")
            sys.stdout.write(model.stdout + model.stderr)


if __name__ == "__main__":
    main()
