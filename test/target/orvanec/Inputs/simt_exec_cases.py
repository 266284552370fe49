"""Runs operations on SIMT thread-geometry values in emitted pure-SIMT
kernels on the host, over several grids, and compares every thread's
result, bit for bit, with MLIR's folding of the same operation on the same
constants.

Usage:
  simt_exec_cases.py generate <case file> <dir>
  simt_exec_cases.py compare <folded.mlir> <run output> <run errors>

The run output and errors are those of both drivers, one after the other.

The case file holds the CASE lines of scalar_arith_cases.py (parsed by it)
with one operand, %a, given per tuple, while %b stands for the thread's
geometry value that the case's name starts with: "tid" (thread_idx, i32),
"tid64" (thread_idx extended to i64), "lane" (lane_id), "dim" (thread_dim), "block"
(block_idx), "blocks" (block_dim), all i32 but tid64. The operation may be
written "<kernel text> ~ <text for MLIR to fold>", where the kernel's
operation has no folder (`orvsimt.cast`).

`generate` writes into <dir>:
  - kernels_s.mlir: per case a pure-SIMT kernel `s_<name>` whose threads
    compute every tuple from `arith.constant` operands and their geometry
    value and store tuple i of thread t of block b to element
    (i * BLOCKS + b) * MAX_THREADS + t of a GM buffer, launched by a host
    function;
  - kernels_v.mlir: the same per case and grid as a vector kernel
    `v_<name>_<threads>` calling a SIMT VF of that many threads (a module
    holds pure-SIMT kernels or SIMD ones, not both);
  - expected.mlir: per case, tuple and geometry value a function of the
    constants returning the result's bits;
  - driver_s.cpp, driver_v.cpp: run the kernels of each module over each
    grid of GRIDS and print one line per thread and tuple, "<s|v> <name>
    <threads> <tuple> <block> <thread> <bits in hex>".
`compare` reads the folded functions (each must have folded to one
constant) and the run's lines, prints every result that differs and a
summary, and fails when a result differs or is missing or the run wrote
anything to its error stream.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scalar_arith_cases as sac  # noqa: E402

# Threads per block of the runs (a block of more than a warp among them)
# and the blocks of every grid.
GRIDS = (7, 40)
BLOCKS = 3
MAX_THREADS = 64
WARP = 32

GEOMETRY = {
    "tid": ("orvsimt.thread_idx {axis = \"x\"}", "i32"),
    "tid64": ("orvsimt.thread_idx {axis = \"x\"}", "i64"),
    "lane": ("orvsimt.lane_id", "i32"),
    "dim": ("orvsimt.thread_dim {axis = \"x\"}", "i32"),
    "block": ("orvsimt.block_idx {axis = \"x\"}", "i32"),
    "blocks": ("orvsimt.block_dim {axis = \"x\"}", "i32"),
}


def geometry(case):
    kind = case.name.split("_")[0]
    if kind not in GEOMETRY:
        sys.exit(f"case {case.name}: no geometry value '{kind}'")
    return kind


def geometry_value(kind, threads, block, thread):
    return {"tid": thread, "tid64": thread, "lane": thread % WARP,
            "dim": threads, "block": block, "blocks": BLOCKS}[kind]


def geometry_values(kind):
    return sorted({geometry_value(kind, n, b, t) for n in GRIDS
                   for b in range(BLOCKS) for t in range(n)})


def texts(case):
    """The kernel's and the folded operation of the case."""
    kernel, _, folded = case.op.partition("~")
    return kernel.strip(), (folded or kernel).strip()


def with_op(case, text):
    clone = sac.Case(case.name, case.operand_types, case.result_type, text,
                     case.tuples, case.given)
    return clone


def generate(case_file, directory):
    cases = sac.parse_cases(case_file)
    os.makedirs(directory, exist_ok=True)
    # A module holds pure-SIMT kernels or SIMD ones, not both.
    modules = {"s": ["module {"], "v": ["module {"]}
    expected = ["module {"]
    calls = {"s": [], "v": []}
    for case in cases:
        kind = geometry(case)
        op, geom_type = GEOMETRY[kind]
        kernel_text, folded_text = texts(case)
        elem = sac.stored_type(case.result_type)
        slots = len(case.tuples) * BLOCKS * MAX_THREADS
        gm = f"memref<{slots}x{elem}>"
        tensor = (f"!velkir.tensor<<gm, {elem}>, <<({slots})>, <(1)>>, "
                  f"<<({slots})>, <(1)>>, identity>")
        kernel_case = with_op(case, kernel_text)
        # The pure-SIMT kernel, launched with its threads, and per grid a
        # vector kernel calling a SIMT VF of that many threads.
        forms = [("s", None)] + [("v", n) for n in GRIDS]
        for form, vf_threads in forms:
            symbol = f"{form}_{case.name}" + (f"_{vf_threads}" if vf_threads else "")
            marker = ", velkir.pure_simt" if form == "s" else ""
            kernels = modules[form]
            kernels += [
                f"  func.func @{symbol}(%t: {tensor}) attributes "
                f"{{velkir.core = \"aiv\", velkir.device{marker}}} {{",
                f"    %g = memref.alloc() {{velkir.arg_index = 0 : i64}} : {gm}",
                f"    orvsimt.vf(%g : {gm}) {{",
                f"    ^bb0(%buf: {gm}):",
                *([f"    %geom = {op} : i32"] if geom_type == "i32" else
                  [f"    %geom32 = {op} : i32",
                   f"    %geom = arith.extui %geom32 : i32 to {geom_type}"]),
                "    %tx = orvsimt.thread_idx {axis = \"x\"} : i32",
                "    %bx = orvsimt.block_idx {axis = \"x\"} : i32",
                "    %txi = arith.index_castui %tx : i32 to index",
                "    %bxi = arith.index_castui %bx : i32 to index",
                f"    %cmax = arith.constant {MAX_THREADS} : index",
                "    %row = arith.muli %bxi, %cmax : index",
                "    %slot = arith.addi %row, %txi : index",
            ]
            for i, values in enumerate(case.tuples):
                kernels.append(f"    %v{i} = {sac.mlir_constant(case.operand_types[0], values[0])}")
                kernels.append(f"    %o{i} = arith.constant {i * BLOCKS * MAX_THREADS} : index")
                kernels.append(f"    %i{i} = arith.addi %slot, %o{i} : index")
                kernels.extend(sac.operation_lines(kernel_case, [f"%v{i}", "%geom"],
                                                   f"%r{i}", f"_{i}"))
                kernels.extend(line.replace(f"memref<{sac.SLOTS}x", f"memref<{slots}x")
                               for line in sac.store(f"%r{i}", case.result_type,
                                                     f"%i{i}", "%buf"))
            launch = (f" {{simt_kernel = true, thread_dim = {MAX_THREADS} : i64}}"
                      if form == "s" else "")
            kernels += [
                "      orvsimt.vf_yield",
                f"    }} {{threads = {vf_threads or MAX_THREADS} : i64}}",
                "    return",
                "  }",
                f"  func.func @h_{symbol}(%t: {tensor}) attributes {{velkir.host}} {{",
                "    %n = arith.constant 1 : i64",
                f"    velkir.kernel_launch @{symbol}(%n) [%t]{launch} : {tensor}",
                "    return",
                "  }",
            ]
        # MLIR's folding of each tuple at each geometry value.
        folded_case = with_op(case, folded_text)
        bits_type = "index" if case.result_type == "index" else \
            f"i{sac.width(case.result_type)}"
        for i, values in enumerate(case.tuples):
            for v in geometry_values(kind):
                expected.append(f"  func.func @e_{case.name}_{i}_{v}() -> {bits_type} {{")
                expected.append(f"    %v0 = {sac.mlir_constant(case.operand_types[0], values[0])}")
                expected.append(f"    %geom = arith.constant {v} : {geom_type}")
                expected.extend(sac.operation_lines(folded_case, ["%v0", "%geom"], "%r"))
                result = "%r"
                if case.result_type in sac.FLOAT_BITS:
                    expected.append(f"    %bits = arith.bitcast %r : {case.result_type} to {bits_type}")
                    result = "%bits"
                expected.append(f"    return {result} : {bits_type}")
                expected.append("  }")
        out_type = sac.c_type(elem)
        if case.result_type == "i1":
            out_type = "int8_t"
        for threads in GRIDS:
            common = (f"\"{case.name}\", {threads}, {len(case.tuples)}, "
                      f"{sac.width(case.result_type)}")
            calls["s"].append(f"    run<{out_type}>(s_{case.name}, \"s\", {common}, {threads});")
            calls["v"].append(f"    run<{out_type}>(v_{case.name}_{threads}, \"v\", {common}, 1);")
    expected.append("}")
    for form, kernels in modules.items():
        with open(os.path.join(directory, f"kernels_{form}.mlir"), "w") as f:
            f.write("\n".join(kernels + ["}"]) + "\n")
    with open(os.path.join(directory, "expected.mlir"), "w") as f:
        f.write("\n".join(expected) + "\n")
    for form, form_calls in calls.items():
        write_driver(os.path.join(directory, f"driver_{form}.cpp"), form_calls)


def write_driver(path, calls):
    with open(path, "w") as f:
        f.write(f"""// Runs every kernel over each grid and prints the bits of each thread's
// results.
#include <cstdio>
#include <vector>

// Runs `kernel` over the grid, `launched` threads a block (a pure-SIMT
// kernel's `threads`, one for a kernel that calls a VF of `threads`).
template <class T, class Tensor>
void run(void (*kernel)(Tensor), const char* form, const char* name,
         unsigned threads, int tuples, int bits, unsigned launched) {{
    std::vector<T> out(tuples * {BLOCKS} * {MAX_THREADS});
    // A thread that stores nothing leaves these bytes.
    std::memset(out.data(), 0xA5, out.size() * sizeof(T));
    Tensor tensor{{}};
    tensor.ptr = static_cast<decltype(tensor.ptr)>(static_cast<void*>(out.data()));
    tensor.shape[0] = (int64_t)out.size();
    tensor.stride[0] = 1;
    simt_exec::launch(kernel, dim3({BLOCKS}), dim3(launched), tensor);
    for (int i = 0; i < tuples; ++i)
        for (int b = 0; b < {BLOCKS}; ++b)
            for (unsigned t = 0; t < threads; ++t) {{
                unsigned long long raw = 0;
                std::memcpy(&raw, &out[(i * {BLOCKS} + b) * {MAX_THREADS} + t], sizeof(T));
                if (bits < 64) raw &= (1ULL << bits) - 1;
                std::printf("%s %s %u %d %d %u %llx\\n", form, name, threads, i, b, t, raw);
            }}
}}

int main() {{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
""")
        f.write("\n".join(calls) + "\n")
        f.write("    return 0;\n}\n")


def compare(folded_path, run_path, errors_path):
    with open(folded_path) as f:
        folded = f.read()
    expected = {}
    function = re.compile(
        r"func\.func @e_(\w+)_(\d+)_(\d+)\(\) -> (\w+) \{(.*?)\n\s*\}", re.S)
    for name, tuple_index, value, result_type, body in function.findall(folded):
        expected[(name, int(tuple_index), int(value))] = sac.folded_bits(
            f"e_{name}_{tuple_index}_{value}", body, result_type)
    if not expected:
        sys.exit(f"no folded function in {folded_path}")
    names = {name for name, _, _ in expected}
    seen = set()
    results = differ = 0
    totals = {}
    with open(run_path) as f:
        for line in f:
            form, name, threads, tuple_index, block, thread, bits = line.split()
            threads, tuple_index = int(threads), int(tuple_index)
            block, thread = int(block), int(thread)
            value = geometry_value(name.split("_")[0], threads, block, thread)
            key = (name, tuple_index, value)
            if key not in expected:
                sys.exit(f"no folded value for {line.strip()}")
            seen.add((form, name, threads))
            results += 1
            total = totals.setdefault(name, [0, 0])
            total[0] += 1
            got, want = int(bits, 16), expected[key]
            if got != want:
                differ += 1
                total[1] += 1
                print(f"{form} {name} threads {threads} tuple {tuple_index} block "
                      f"{block} thread {thread}: got 0x{got:x}, MLIR folds "
                      f"to 0x{want:x}")
    missing = [(f, n, t) for f in "sv" for n in sorted(names) for t in GRIDS
               if (f, n, t) not in seen]
    for form, name, threads in missing:
        print(f"{form} {name} threads {threads}: no result")
    return sac.summarize(totals, errors_path, results, differ, missing)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "generate":
        generate(sys.argv[2], sys.argv[3])
    elif command == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4]))
    else:
        sys.exit(f"unknown command {command}")
