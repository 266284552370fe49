"""Runs a table of mixed kernels through the default pipeline and the
executable counter model.

Usage: counter_model_table.py <velkir-opt> <pipeline> <table.mlir>

The table holds kernel bodies separated by `// -----`. Each starts with a
line `// KERNEL: <name> [compile]`; the body is placed into one kernel
template (16 x 16 tiles, the cube computing %l0c from %a through %l1a
before the body) whose integer arguments are %d: i1 (argument 2) and
%n: index (argument 3). Besides the tiles (%l1a, %l1b, %l0a, %l0b, %l0c,
the f32 UB tiles %ubc and %ubd, the f16 UB tiles %uba and %ubn, the latter
in the NZ layout a UB -> L1 copy needs) the template declares %e (an ND to
NZ copy engine), %tile and %coord (a whole-tile view), the index constants
%c0, %c1, %c2 and %sb0, whether the vector sub-block running is the first.
Every kernel is run for %d in {0, 1} and %n in {0, 1, 4}.

For each kernel it prints the model's rows when the pipeline compiles it,
or the first error when the pipeline refuses it, then one verdict line:
  kernel <name>: acceptable (runs) | acceptable (refused)
  kernel <name>: NOT acceptable (<why>)
A kernel is acceptable when it compiles and every row runs to the end with
balanced counters and no stale read, or when it is refused with a
diagnostic (a crash is not a refusal); a kernel marked `compile` must
compile. The environment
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


def main():
    opt, pipeline, table = sys.argv[1:4]
    pipeline_opt = os.environ.get("VELKIR_PIPELINE_OPT", opt)
    with open(table) as f:
        chunks = f.read().split("// -----")
    for chunk in chunks:
        lines = chunk.strip("\n").splitlines()
        header = [l for l in lines if l.startswith("// KERNEL:")]
        if not header:
            continue
        words = header[0].split()[2:]
        name, must_compile = words[0], "compile" in words[1:]
        values = ROWS
        for word in words[1:]:
            if word.startswith("rows="):
                values = word[len("rows="):]
        body = "\n".join(l for l in lines if not l.startswith("//"))
        source = TEMPLATE.replace("NAME", name).replace("BODY", body)
        with tempfile.NamedTemporaryFile("w", suffix=".mlir") as src:
            src.write(source)
            src.flush()
            lowered = run([pipeline_opt, "--pass-pipeline=" + pipeline,
                           "-mlir-print-debuginfo", src.name])
        if lowered.returncode != 0:
            errors = [l for l in lowered.stderr.splitlines() if "error:" in l]
            first = errors[0].split("error:", 1)[1].strip() if errors else "?"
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
        if model.returncode != 0 or not rows:
            print(f"kernel {name}: NOT acceptable (model failed)")
        elif bad:
            print(f"kernel {name}: NOT acceptable ({len(bad)} of {len(rows)} "
                  "rows fail)")
        else:
            print(f"kernel {name}: acceptable (runs)")


if __name__ == "__main__":
    main()
