# The main job's program, examples/compile_kernel.py: the road's vector
# and cube kernels compiled from Python with its default pipeline (automatic
# synchronization) give the very bytes velkir-opt and velkir-translate give;
# --debug-sync adds a full barrier after every step; a kernel that skips
# the synchronization passes is refused and leaves no file; every failing
# step is named; the syntax check's outcome reaches the summary and the exit
# status.
#
# DEFINE: %{compile} = %python %velkir_src_root/examples/compile_kernel.py
# DEFINE: %{vector} = %velkir_src_root/examples/vector_kernel.mlir
# DEFINE: %{cube} = %velkir_src_root/examples/cube_kernel.mlir
# DEFINE: %{unsynced} = builtin.module(func.func(velkir-normalize-reinterpret, velkir-simplify-layout, velkir-plan-onchip-memory, velkir-normalize-channel-state, velkir-infer-layout, decompose-mem-copy, velkir-form-vf-regions, velkir-lower-ub-copy, velkir-expand-buffer-accesses, velkir-refresh-vf-effects, velkir-verify-buffer-sync), velkir-allocate-local-events, func.func(velkir-allocate-buffer-ids, velkir-allocate-sync-ids), convert-velkir-to-orv, split-mix-kernel, velkir-verify-target-buffer-sync)
#
# RUN: rm -rf %t && mkdir %t
#
# The program's own pipeline against the tools: the same bytes (cmp, since
# lit's own diff resets PYTHONPATH for the commands after it).
# RUN: %{compile} %{vector} -o %t/python.cpp | FileCheck %s --check-prefix=SUMMARY -DOUT=%t/python.cpp
# RUN: velkir-opt %{vector} --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t/tools.cpp
# RUN: cmp %t/python.cpp %t/tools.cpp
# RUN: %{compile} %{cube} -o %t/python-cube.cpp | FileCheck %s --check-prefix=CUBE -DOUT=%t/python-cube.cpp
# RUN: velkir-opt %{cube} --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t/tools-cube.cpp
# RUN: cmp %t/python-cube.cpp %t/tools-cube.cpp
#
# The debugging option: a full barrier after every hardware operation, on
# top of the inserted synchronization, and still a text that passes.
# RUN: %{compile} %{vector} -o %t/debug.cpp --debug-sync | FileCheck %s --check-prefix=SUMMARY -DOUT=%t/debug.cpp
# RUN: FileCheck %s --check-prefix=DEBUG < %t/debug.cpp
#
# The host stubs, compiled with the stand-in launch hooks and run: a good
# frame launches, a wrong digest returns 3.
# RUN: %if orvanec-syntax-check %{ %{compile} %{vector} -o %t/host.cpp --run-host-stubs | FileCheck %s --check-prefix=HOST %}
# RUN: %if orvanec-syntax-check %{ %{compile} %{cube} -o %t/host.cpp --run-host-stubs | FileCheck %s --check-prefix=HOST-CUBE %}
#
# Synchronization skipped: the coverage proof refuses the kernel, with a
# failing status and no file (an older one is removed).
# RUN: echo stale > %t/auto.cpp
# RUN: not %{compile} %{vector} -o %t/auto.cpp --pipeline='%{unsynced}' 2>&1 | FileCheck %s --check-prefixes=AUTO,AUTO-PY -DKERNEL=%{vector}
# RUN: not test -e %t/auto.cpp
# RUN: not %{compile} %{cube} -o %t/auto.cpp --pipeline='%{unsynced}' 2>&1 | FileCheck %s --check-prefixes=AUTO,AUTO-PY -DKERNEL=%{cube}
# RUN: not %{compile} %{vector} -o %t/auto.cpp --pipeline='%{unsynced}' 2>&1 | FileCheck %s --check-prefix=PLACE -DKERNEL=%{vector}
# RUN: not test -e %t/auto.cpp
# RUN: echo stale > %t/auto.mlir
# RUN: not velkir-opt %{vector} --pass-pipeline='%{unsynced}' -o %t/auto.mlir 2>&1 | FileCheck %s --check-prefix=AUTO
# RUN: not test -e %t/auto.mlir
#
# The pass that refused the kernel, named as the pipeline names it, with
# the function for a pass on functions: the pass whose error the run
# printed first, recorded as the pipeline ran (each error is reported
# once).
# RUN: split-file %S/Inputs/refused-kernels.mlir %t/refused
# RUN: not %{compile} %t/refused/function-pass.mlir -o %t/out.cpp 2>&1 | FileCheck %s --check-prefix=FUNCTION-PASS -DKERNEL=%t/refused/function-pass.mlir
# RUN: not %{compile} %t/refused/module-pass.mlir -o %t/out.cpp 2>&1 | FileCheck %s --check-prefix=MODULE-PASS -DKERNEL=%t/refused/module-pass.mlir
# RUN: not test -e %t/out.cpp
#
# Each failing step, named.
# RUN: not %{compile} %t/missing.mlir -o %t/out.cpp 2>&1 | FileCheck %s --check-prefix=UNREADABLE -DKERNEL=%t/missing.mlir
# RUN: echo 'func.func @k(' > %t/broken.mlir
# RUN: not %{compile} %t/broken.mlir -o %t/out.cpp 2>&1 | FileCheck %s --check-prefix=SYNTAX -DKERNEL=%t/broken.mlir
# RUN: echo 'func.func @k() -> i32 { return }' > %t/invalid.mlir
# RUN: not %{compile} %t/invalid.mlir -o %t/out.cpp 2>&1 | FileCheck %s --check-prefix=VERIFY -DKERNEL=%t/invalid.mlir
# RUN: not %{compile} %{vector} -o %t/out.cpp --pipeline='builtin.module(no-such-pass)' 2>&1 | FileCheck %s --check-prefix=PIPELINE -DKERNEL=%{vector}
# RUN: not %{compile} %{vector} -o %t/out.cpp --pipeline='builtin.module()' 2>&1 | FileCheck %s --check-prefix=TRANSLATE -DKERNEL=%{vector}
# RUN: not %{compile} %{vector} -o %t/out.cpp --pipeline='builtin.module()' --debug-sync 2>&1 | FileCheck %s --check-prefix=NOSPLIT -DKERNEL=%{vector}
# RUN: not test -e %t/out.cpp
# RUN: not %{compile} %{vector} -o %t/no-such-folder/out.cpp 2>&1 | FileCheck %s --check-prefix=WRITE -DKERNEL=%{vector} -DOUT=%t/no-such-folder/out.cpp
#
# The syntax check and the summary, in process.
# RUN: %python -u %s %velkir_src_root/examples %t 2>&1 | FileCheck %s

# SUMMARY: kernel: vadd (vector), launched by vadd_host
# SUMMARY-NEXT: sync: 12 inserted: orvvec.get_buf 6, orvvec.release_buf 6
# SUMMARY-NEXT: output: [[OUT]] ({{syntax-checked against the stand-in headers|not syntax-checked \(no clang\+\+-19\)}})
# SUMMARY-NEXT: lines: {{ *[1-9][0-9]*$}}

# CUBE: kernel: mm (cube), launched by mm_host
# CUBE-NEXT: sync: 20 inserted: orvcube.get_buf 10, orvcube.release_buf 10
# CUBE-NEXT: output: [[OUT]] ({{syntax-checked against the stand-in headers|not syntax-checked \(no clang\+\+-19\)}})
# CUBE-NEXT: lines: {{ *[1-9][0-9]*$}}

# HOST: host: vadd_host: good frame -> 0, 1 launch on 8 blocks, stream passed, first tensor passed; bad digest -> 3, 0 launches
# HOST-CUBE: host: mm_host: good frame -> 0, 1 launch on 1 block, stream passed, first tensor passed; bad digest -> 3, 0 launches

# DEBUG: void vadd(
# DEBUG: orv_lock(PIPE_MTE2,
# DEBUG-NEXT: orv_sync();
# DEBUG-NEXT: orv_set_gm2ub_loop_size(1, 1);
# DEBUG-NEXT: tolverndsl_copy_gm2ub_align(
# DEBUG-NEXT: orv_sync();
# DEBUG-NEXT: orv_unlock(PIPE_MTE2,

# AUTO: error: uncovered Buffer access: no actual completion path for RAW/WAR/WAW
# AUTO-PY: compile_kernel: error: [[KERNEL]]: the pass pipeline failed in velkir-verify-buffer-sync on @{{vadd|mm}}; no OrvaneC text written

# FUNCTION-PASS: [[KERNEL]]:{{[0-9]+}}:{{[0-9]+}}: error: provably uninitialized local Tensor read: nothing writes this buffer before this read
# FUNCTION-PASS-NOT: error:
# FUNCTION-PASS: compile_kernel: error: [[KERNEL]]: the pass pipeline failed in velkir-auto-buffer-sync on @vadd; no OrvaneC text written
# MODULE-PASS-COUNT-2: [[KERNEL]]:{{[0-9]+}}:3: error: the paired-fractal 8-bit L1->L0 coverage
# MODULE-PASS-NOT: error: the paired-fractal
# MODULE-PASS: compile_kernel: error: [[KERNEL]]: the pass pipeline failed in convert-velkir-to-orv; no OrvaneC text written

# UNREADABLE: compile_kernel: error: [[KERNEL]]: cannot read the kernel ([Errno 2] No such file or directory: '[[KERNEL]]'); no OrvaneC text written
# Diagnostics name the kernel file, as velkir-opt's do: parse and verifier
# errors, and those of the passes.
# SYNTAX: [[KERNEL]]:1:14: error: expected non-function type
# SYNTAX: compile_kernel: error: [[KERNEL]]: the kernel does not parse; no OrvaneC text written
# VERIFY: [[KERNEL]]:1:25: error: 'func.return' op has 0 operands, but enclosing function (@k) returns 1
# VERIFY-NEXT: [[KERNEL]]:1:25: note: see current operation: "func.return"() : () -> ()
# VERIFY: compile_kernel: error: [[KERNEL]]: the kernel does not parse; no OrvaneC text written
# PLACE: [[KERNEL]]:{{[0-9]+}}:{{[0-9]+}}: error: uncovered Buffer access
# PIPELINE: 'no-such-pass' does not refer to a registered pass or pass pipeline
# PIPELINE: compile_kernel: error: [[KERNEL]]: the pass pipeline does not parse; no OrvaneC text written
# TRANSLATE: error: unsupported device op in OrvaneC translation: 'velkir.onchip_alloc'
# NOSPLIT: compile_kernel: error: [[KERNEL]]: the pipeline has no 'split-mix-kernel' to place velkir-insert-debug-orv-sync after; no OrvaneC text written
# TRANSLATE: compile_kernel: error: [[KERNEL]]: the translation to OrvaneC failed; no OrvaneC text written
# WRITE: compile_kernel: error: [[KERNEL]]: cannot write the output ([Errno 2] No such file or directory: '[[OUT]].tmp'); no OrvaneC text written

import contextlib
import io
import os
import shutil
import sys

examples, scratch = sys.argv[1], sys.argv[2]
sys.path.insert(0, examples)
import compile_kernel  # noqa: E402

good = os.path.join(scratch, "python.cpp")
bad = os.path.join(scratch, "bad.cpp")
with open(bad, "w") as file:
    file.write(open(good).read() + "\nint broken = ;\n")

# The Python entry point names the refusing pass (and function) in its
# exception, its diagnostics going to the context's handlers (here one that
# holds them back).


def quiet_context():
    context = compile_kernel.make_context()
    context.attach_diagnostic_handler(lambda diagnostic: True)
    return context


for name, failing in [("function-pass", ("velkir-auto-buffer-sync", "@vadd")),
                      ("module-pass", ("convert-velkir-to-orv", None))]:
    with open(os.path.join(scratch, "refused", name + ".mlir")) as file:
        refused = file.read()
    try:
        compile_kernel.compile_to_orvanec(refused, context=quiet_context())
        raise AssertionError(f"{name} compiled")
    except compile_kernel.CompileError as error:
        assert (error.failing_pass, error.failing_function) == failing, \
            (name, error.failing_pass, error.failing_function)
        where = f" on {failing[1]}" if failing[1] else ""
        assert str(error) == \
            f"the pass pipeline failed in {failing[0]}{where}", str(error)
# A pipeline of its own: the pass is named as that pipeline names it.
try:
    compile_kernel.lower(refused, "builtin.module(func.func("
                         "velkir-normalize-reinterpret), convert-velkir-to-orv)",
                         context=quiet_context())
    raise AssertionError("module-pass compiled")
except compile_kernel.CompileError as error:
    assert error.failing_pass == "convert-velkir-to-orv", error.failing_pass
# Of two kernels refused by different passes, the pass whose error the run
# printed is named, not the pass earlier in the pipeline. On one thread the
# functions run in order and the run stops at the first that fails, so
# only @vadd's error is printed.
with open(os.path.join(scratch, "refused", "order.mlir")) as file:
    order = file.read()
context = compile_kernel.make_context()
context.enable_multithreading(False)
errors = []
context.attach_diagnostic_handler(
    lambda diagnostic: errors.append(diagnostic.message) or True)
try:
    compile_kernel.lower(order, context=context)
    raise AssertionError("order compiled")
except compile_kernel.CompileError as error:
    assert (error.failing_pass, error.failing_function) == (
        "velkir-auto-buffer-sync", "@vadd"), \
        (error.failing_pass, error.failing_function)
assert len(errors) == 1 and errors[0].startswith(
    "provably uninitialized local Tensor read"), errors

# A pipeline that succeeds names no pass (the last pass needs what the
# lowering cached for it); one anchored on another operation fails without
# a pass to name.
context = quiet_context()
with open(os.path.join(examples, "vector_kernel.mlir")) as file:
    module = compile_kernel.ir.Module.parse(file.read(), context)
run = compile_kernel._velkir.run_pass_manager
parse = compile_kernel.PassManager.parse
assert run(parse(compile_kernel.PIPELINE, context), module.operation) is None
assert run(parse("func.func(canonicalize)", context),
           module.operation) == (None, None)

# The real compiler accepts the program's text and rejects a broken one.
clang = compile_kernel.find_clang()
if clang:
    with contextlib.redirect_stderr(io.StringIO()):
        assert compile_kernel.syntax_check(good, clang)
        assert not compile_kernel.syntax_check(bad, clang)

# The host-stub run fails a stub that launches on a wrong digest.
if clang:
    with open(good) as file:
        text = file.read()
    with contextlib.redirect_stderr(io.StringIO()):
        [(host, passed, said)] = compile_kernel.run_host_stubs(text, clang)
    assert (host, passed) == ("vadd_host", True), said
    broken = text.replace("!= 0) return 3;", "!= 0) return 0;")
    assert broken != text
    with contextlib.redirect_stderr(io.StringIO()):
        [(host, passed, said)] = compile_kernel.run_host_stubs(broken, clang)
    assert not passed and said.endswith("bad digest -> 0, 0 launches"), said

# Inserted synchronization, counted by operation from the printed module.
assert compile_kernel.count_inserted_sync(
    '  orvvec.get_buf mte2, %c0, 0 {velkir.buffer.generated_sync}\n'
    '  orvvec.get_buf v, %c0, 0 {velkir.buffer.generated_sync}\n'
    '  %t = "orvcube.wait_flag"(%a) {velkir.buffer.generated_sync} : () -> ()\n'
    '  orvvec.sync_pipe all\n'
    '  orvvec.release_buf v, %c0, 0 {velkir.buffer.generated_sync}\n'
    '  orvcube.sync_intra_wait fixpipe, %c0_i64 {velkir.sync.banks = 1 : i32}\n'
    '  orvvec.sync_intra_arrive mte3, %c0_i64 {velkir.sync.banks = 1 : i32}\n'
    '  orvvec.sync_intra_arrive v, %c1_i64\n') == {
        "orvcube.sync_intra_wait": 1, "orvcube.wait_flag": 1,
        "orvvec.get_buf": 2, "orvvec.release_buf": 1,
        "orvvec.sync_intra_arrive": 1}
assert compile_kernel.describe_sync({}) == "none inserted"


def run_main(clang, *options):
    """main's status and output with `clang` standing for the compiler."""
    compile_kernel.find_clang = lambda: clang
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = compile_kernel.main(
            [*options, os.path.join(examples, "vector_kernel.mlir"), "-o",
             good])
    return status, out.getvalue(), err.getvalue()


# A compiler that refuses the text fails the run after the text is written;
# without a compiler the summary says the text went unchecked.
status, out, err = run_main(shutil.which("false"))
assert (status, out) == (1, ""), (status, out)
assert err == f"compile_kernel: error: {good}: the OrvaneC text fails the " \
    "syntax check\n", err
assert os.path.exists(good)
status, out, err = run_main(None)
assert (status, err) == (0, ""), (status, err)
assert out.splitlines()[2] == f"output: {good} (not syntax-checked (no " \
    "clang++-19))", out
# The main job asks for the check: without a compiler it fails and leaves
# no text.
status, out, err = run_main(None, "--require-syntax-check")
assert (status, out) == (1, ""), (status, out)
assert err == "compile_kernel: error: " \
    f"{os.path.join(examples, 'vector_kernel.mlir')}: clang++-19 is not " \
    "installed, so the text cannot be syntax-checked; no OrvaneC text " \
    "written\n", err
assert not os.path.exists(good)
# So does the run of the host stubs.
status, out, err = run_main(None, "--run-host-stubs")
assert (status, out) == (1, ""), (status, out)
assert "clang++-19 is not installed" in err, err
assert not os.path.exists(good)

# The first summary line: every kernel with its kind, then the host
# functions.
for text, expected in [
        ("__cube__ __global__ __aicore__ void mm_aic(int a)\n"
         "__vector__ __global__ __aicore__ void mm_aiv(int a)\n"
         'extern "C" int32_t mm_host__tolvern_invoke_v9(qdlrtStream s)\n',
         "mm_aic (cube), mm_aiv (vector), launched by mm_host"),
        ("__global__ __launch_bounds__(2048) void t(int a)\n", "t (simt)"),
        ("__global__ __aicore__ void mm(int a)\n", "mm (mixed)"),
        ("int x;\n", "none")]:
    assert compile_kernel.describe(text) == expected, (text, expected)
print("checked")
# CHECK: checked
