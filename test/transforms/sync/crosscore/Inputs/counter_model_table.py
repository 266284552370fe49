"""Runs a table of mixed kernels through the default pipeline and the
executable counter model.

Usage: counter_model_table.py <velkir-opt> <pipeline> <table.mlir>

The table holds kernel bodies separated by `// -----`. Each starts with a
line `// KERNEL: <name> [compile] [rows=<values>]`; the body is placed into
one kernel template (16 x 16 tiles, the cube computing %l0c from %a through %l1a
before the body) whose integer arguments are %d: i1 (argument 2) and
%n: index (argument 3). Besides the tiles (%l1a, %l1b, %l0a, %l0b, %l0c,
the f32 UB tiles %ubc and %ubd, the f16 UB tiles %uba and %ubn, the latter
in the NZ layout a UB -> L1 copy needs) the template declares %e (an ND to
NZ copy engine), %tile and %coord (a whole-tile view), the index constants
%c0, %c1, %c2 and %sb0, whether the vector sub-block running is the first.
Every kernel is run for %d in {0, 1} and %n in {0, 1, 4}, or for the
values `rows=` gives in the counter model's `args` form.

For each kernel it prints the model's rows when the pipeline compiles it,
or the first error when the pipeline refuses it, then one verdict line:
  kernel <name>: acceptable (runs) | acceptable (refused)
  kernel <name>: NOT acceptable (<why>)
Each compiled kernel is also run by the Buffer lock model
(--test-velkir-buffer-lock-model) over the same rows; its rows are printed
after "lock model:" when one of them fails.
A kernel is acceptable when it compiles and every row runs to the end with
balanced counters and no stale read, and every row of the lock model is
clean, or when it is refused with a diagnostic (a crash is not a refusal);
a kernel marked `compile` must compile. The environment
variable VELKIR_PIPELINE_OPT names another velkir-opt for the pipeline
alone (the model always runs with the first).
"""

import os
import subprocess
import sys
import tempfile

TEMPLATE = """\
!gma = !velkir.tensor<<gm, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!gmc = !velkir.tensor<<gm, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!l1a = !velkir.tensor<<l1, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0a = !velkir.tensor<<l0a, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0b = !velkir.tensor<<l0b, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!l0c = !velkir.tensor<<l0c, f32>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>
!ubc = !velkir.tensor<<ub, f32>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!uba = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(16, 16)>, <(16, 1)>>, identity>
!ubnz = !velkir.tensor<<ub, f16>, <<(16, 16)>, <(16, 1)>>, <<(1, 1, 16, 16)>, <(256, 256, 16, 1)>>, nd2nz>

func.func @NAME(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(16, 16)>
  %st = velkir.make_stride() : <(16, 1)>
  %l = velkir.make_layout %s, %st : <(16, 16)>, <(16, 1)> -> <<(16, 16)>, <(16, 1)>>
  %l1a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %l0a = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0a
  %l0b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0b
  %l0c = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l0c
  %ubc = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %ubd = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc
  %uba = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !uba
  %ubn = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubnz
  %l1b = "velkir.onchip_alloc"(%l) : (!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !l1a
  %e = velkir.make_copy_engine : <nd2nz>
  %z = arith.constant 0 : i32
  %c0 = arith.constant 0 : index
  %c1 = arith.constant 1 : index
  %c2 = arith.constant 2 : index
  %at0 = arith.constant 0 : i64
  %tile = velkir.make_tile() : <(16, 16)>
  %coord = velkir.make_coord() : <(0, 0)>
  %sb = velkir.get_subblock_id
  %sb0 = arith.cmpi eq, %sb, %at0 : i64
  velkir.dma_gm2l1 %l1a, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !l1a, !gma
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.cube_load_b %l0b, %l1a : !l0b, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
BODY
  return
}

func.func @NAME_host(%a: !gma, %c: !gmc, %d: i1, %n: index) attributes {velkir.host} {
  %blocks = arith.constant 1 : i64
  velkir.kernel_launch @NAME(%blocks) [%a, %c, %d, %n] : !gma, !gmc, i1, index
  return
}
"""

ROWS = "2=0,1;3=0,1,4"


def run(command, stdin=None):
    return subprocess.run(command, input=stdin, capture_output=True, text=True)


def read_table(path):
    """The kernels of a table, in order: the words after `// KERNEL:` of each
    chunk between `// -----` lines, and its body without comment lines."""
    with open(path) as f:
        chunks = f.read().split("// -----")
    for chunk in chunks:
        lines = chunk.strip("\n").splitlines()
        header = [l for l in lines if l.startswith("// KERNEL:")]
        if not header:
            continue
        body = "\n".join(l for l in lines if not l.startswith("//"))
        yield header[0].split()[2:], body


def lower(opt, pipeline, source):
    """`source` through `pipeline`, printed with its source positions."""
    with tempfile.NamedTemporaryFile("w", suffix=".mlir") as src:
        src.write(source)
        src.flush()
        return run([opt, "--pass-pipeline=" + pipeline,
                    "-mlir-print-debuginfo", src.name])


def first_error(result):
    """The first error message of a run, or "?" and no errors."""
    errors = [l for l in result.stderr.splitlines() if "error:" in l]
    return (errors[0].split("error:", 1)[1].strip() if errors else "?"), errors


def main():
    opt, pipeline, table = sys.argv[1:4]
    pipeline_opt = os.environ.get("VELKIR_PIPELINE_OPT", opt)
    for words, body in read_table(table):
        name, must_compile = words[0], "compile" in words[1:]
        values = ROWS
        for word in words[1:]:
            if word.startswith("rows="):
                values = word[len("rows="):]
        source = TEMPLATE.replace("NAME", name).replace("BODY", body)
        lowered = lower(pipeline_opt, pipeline, source)
        if lowered.returncode != 0:
            first, errors = first_error(lowered)
            print(f"kernel {name}: refused: {first}")
            # A crash is no refusal, even after a diagnostic.
            crashed = (lowered.returncode < 0 or "Stack dump" in lowered.stderr
                       or "LLVM ERROR" in lowered.stderr)
            if crashed:
                print(f"kernel {name}: NOT acceptable (crashed)")
            elif must_compile:
                print(f"kernel {name}: NOT acceptable (refused)")
            elif errors:
                print(f"kernel {name}: acceptable (refused)")
            else:
                print(f"kernel {name}: NOT acceptable (failed silently)")
            continue
        model = run([opt, "--test-velkir-cross-core-counter-model=args=" + values,
                     "-o", os.devnull], stdin=lowered.stdout)
        sys.stdout.write(model.stdout)
        rows = [l for l in model.stdout.splitlines() if l.startswith("row ")]
        bad = [l for l in rows if not l.endswith(": ok")]
        locks = run([opt, "--test-velkir-buffer-lock-model=args=" + values,
                     "-o", os.devnull], stdin=lowered.stdout)
        lock_rows = [l for l in locks.stdout.splitlines()
                     if l.startswith("row ")]
        lock_bad = [l for l in lock_rows if not l.endswith(": ok")]
        if lock_bad:
            sys.stdout.write("lock model:\n" + locks.stdout)
        if model.returncode != 0 or not rows:
            print(f"kernel {name}: NOT acceptable (model failed)")
        elif bad:
            print(f"kernel {name}: NOT acceptable ({len(bad)} of {len(rows)} "
                  "rows fail)")
        elif locks.returncode != 0 or not lock_rows or lock_bad:
            print(f"kernel {name}: NOT acceptable (lock model: "
                  f"{len(lock_bad)} of {len(lock_rows)} rows fail)")
        else:
            print(f"kernel {name}: acceptable (runs)")


if __name__ == "__main__":
    main()
