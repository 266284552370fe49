"""Runs scalar arith operations of emitted device kernels on the host and
compares every result, bit for bit, with MLIR's folding of the same
operation on the same constant operands.

Usage:
  scalar_arith_cases.py generate <case file> <dir>
  scalar_arith_cases.py extract <emitted text> <out.cpp>
  scalar_arith_cases.py compare <folded.mlir> <given.txt> <run output> <run errors>

The case file holds lines
  // CASE: <name> (<operand types>) -> <result type>: <op> | <operands> | ...
where <op> is the operation's text with %a and %b for its operands
(statements before it, separated by "; ", name their results %_<x>) and
each group after a bar is one tuple of operands, comma-separated: integers
in decimal (true and false for i1), floats as Python reads them (inf, nan,
-0.0, 1e10; a bf16 or f16 operand is the nearest value to it) or as their
bits in hexadecimal (0x7FC00001). A tuple may end in "=> <bits>": the
result's bits (or its integer value), for an operation MLIR does not fold (an inexact `truncf`),
or "=> any" for a result MLIR leaves open (poison): it must be computed,
without a sanitizer report, but any bits match.

`generate` writes into <dir>:
  - kernels.mlir: per case a device kernel `a_<name>` that takes a GM
    tensor and the operands as scalar arguments (launched by a host
    function) and stores the result to element 0 of the tensor, and a
    device kernel `c_<name>` that computes every tuple from `arith.constant`
    operands (the emitter's literal folding) and stores result i to element
    i of a GM buffer (an index result is stored as i64);
  - expected.mlir: per case and tuple a function of the constant operands
    returning the result's bits, for MLIR to fold (tuples with a given
    result have none);
  - given.txt: the given results, "<name> <tuple> <bits|any>" a line;
  - driver.cpp: calls the kernels and prints one line per result,
    "<name> <args|folded> <tuple> <bits in hex>".
`extract` keeps of the emitted text the kernel argument structures, the
SIMT VF functions and the device kernels with their scalar body (the prologue of device settings,
from "orv_init();" to its blank line, is left out). `compare` reads the
folded functions (each must have folded to one constant), the given
results and the run's
lines, prints every result that differs and a summary, and fails when a
result differs or is missing or the run wrote anything to its error stream
(the undefined-behaviour sanitizer's reports).

Operand and result types: i1, i8, i16, i32, i64, index, f16, bf16, f32,
f64.
"""

import math
import os
import re
import struct
import sys

# The elements of each kernel's GM buffer: at most this many tuples a case.
SLOTS = 32
FLOAT_BITS = {"f16": 16, "bf16": 16, "f32": 32, "f64": 64}
INT_C_TYPES = {1: "bool", 8: "int8_t", 16: "int16_t", 32: "int32_t", 64: "int64_t"}
FLOAT_C_TYPES = {"f16": "half", "bf16": "bfloat16_t", "f32": "float",
                 "f64": "double"}


class Case:
    def __init__(self, name, operand_types, result_type, op, tuples, given):
        self.name = name
        # Per tuple: None (MLIR folds it), "any" or the result's bits.
        self.given = given
        self.operand_types = operand_types
        self.result_type = result_type
        self.op = op
        self.tuples = tuples


def parse_cases(path):
    pattern = re.compile(
        r"^// CASE:\s*(\w+)\s*\(([^)]*)\)\s*->\s*(\w+)\s*:\s*([^|]+)\|(.*)$")
    cases = []
    with open(path) as f:
        for line in f:
            match = pattern.match(line.strip())
            if not match:
                continue
            name, types, result, op, rest = match.groups()
            operand_types = [t.strip() for t in types.split(",")]
            tuples = []
            given = []
            for group in rest.split("|"):
                result_text = None
                if "=>" in group:
                    group, result_text = group.split("=>")
                    result_text = result_text.strip()
                    if result_text != "any":
                        result_text = int(result_text, 0)
                given.append(result_text)
                values = [v.strip() for v in group.split(",")]
                if len(values) != len(operand_types):
                    sys.exit(f"case {name}: tuple '{group.strip()}' does not "
                             f"match {len(operand_types)} operand types")
                tuples.append(values)
            if len(tuples) > SLOTS:
                sys.exit(f"case {name}: more than {SLOTS} tuples")
            cases.append(Case(name, operand_types, result, op.strip(), tuples,
                              given))
    if not cases:
        sys.exit(f"no CASE lines in {path}")
    return cases


def width(type_name):
    if type_name == "index":
        return 64
    if type_name in FLOAT_BITS:
        return FLOAT_BITS[type_name]
    return int(type_name[1:])


def float_bits(type_name, text):
    """The bits of the float `text` in `type_name` (round to nearest even)."""
    if text.lower().startswith("0x"):
        return int(text, 16)
    value = float(text)
    if type_name == "f64":
        return struct.unpack("<Q", struct.pack("<d", value))[0]
    if type_name == "f16":
        return struct.unpack("<H", struct.pack("<e", value))[0]
    bits = struct.unpack("<I", struct.pack("<f", value))[0]
    if type_name == "f32":
        return bits
    if math.isnan(value):
        return (bits >> 16) | 0x40
    return (bits + 0x7FFF + ((bits >> 16) & 1)) >> 16


def int_value(text):
    if text == "true":
        return 1
    if text == "false":
        return 0
    return int(text)


def mlir_constant(type_name, text):
    if type_name in FLOAT_BITS:
        digits = width(type_name) // 4
        return f"arith.constant 0x{float_bits(type_name, text):0{digits}X} : {type_name}"
    if type_name == "i1":
        return f"arith.constant {'true' if int_value(text) else 'false'}"
    return f"arith.constant {int_value(text)} : {type_name}"


def c_type(type_name):
    if type_name in FLOAT_C_TYPES:
        return FLOAT_C_TYPES[type_name]
    return INT_C_TYPES[width(type_name)]


def c_argument(type_name, text):
    if type_name in FLOAT_BITS:
        return f"from_bits<{c_type(type_name)}>(0x{float_bits(type_name, text):X}ULL)"
    if type_name == "i1":
        return "true" if int_value(text) else "false"
    value = int_value(text)
    if value == -(1 << 63):
        return "(-9223372036854775807LL - 1)"
    return f"({c_type(type_name)}){value}LL"


def stored_type(type_name):
    """The GM element type of a result: index is stored as i64."""
    return "i64" if type_name == "index" else type_name


def operation(case, names, suffix=""):
    """The lines of the case's operation on the operands `names`: statements
    before the last one (separated by "; ") name their results %_<x>, which
    take `suffix` so that every tuple has its own; the last is the result."""
    text = case.op
    for placeholder, name in zip(("%a", "%b"), names):
        text = text.replace(placeholder, name)
    text = re.sub(r"%_(\w+)", lambda m: f"%_{m.group(1)}{suffix}", text)
    *statements, last = [t.strip() for t in text.split(";")]
    return [f"    {t}" for t in statements], last


def operation_lines(case, names, result, suffix=""):
    statements, last = operation(case, names, suffix)
    return statements + [f"    {result} = {last}"]


def store(result, type_name, index_name, buffer):
    lines = []
    if type_name == "index":
        lines.append(f"    {result}_i64 = arith.index_cast {result} : index to i64")
        result += "_i64"
    lines.append(f"    orvscalar.memref_store {result}, {buffer}[{index_name}] : "
                 f"{stored_type(type_name)}, memref<{SLOTS}x{stored_type(type_name)}>")
    return lines


def generate(case_file, directory):
    cases = parse_cases(case_file)
    os.makedirs(directory, exist_ok=True)
    kernels = ["module {"]
    expected = ["module {"]
    given = {}
    calls = []
    for case in cases:
        gm = f"memref<{SLOTS}x{stored_type(case.result_type)}>"
        # The operands as scalar arguments, after the GM tensor of the
        # result.
        tensor = (f"!velkir.tensor<<gm, {stored_type(case.result_type)}>, "
                  f"<<({SLOTS})>, <(1)>>, <<({SLOTS})>, <(1)>>, identity>")
        params = f"%t: {tensor}, " + ", ".join(
            f"%{p}: {t}" for p, t in zip("ab", case.operand_types))
        kernels.append(f"  func.func @a_{case.name}({params}) attributes "
                       "{velkir.core = \"aiv\", velkir.device} {")
        kernels.append(f"    %g = memref.alloc() {{velkir.arg_index = 0 : i64}} : {gm}")
        kernels.append("    %i0 = arith.constant 0 : index")
        kernels.extend(operation_lines(case, ['%a', '%b'], "%r"))
        kernels.extend(store("%r", case.result_type, "%i0", "%g"))
        kernels.append("    return")
        kernels.append("  }")
        types = ", ".join([tensor] + case.operand_types)
        kernels.append(f"  func.func @h_{case.name}({params}, %n: i64) "
                       "attributes {velkir.host} {")
        args = ", ".join(["%t"] + [f"%{p}" for p in "ab"[:len(case.operand_types)]])
        kernels.append(f"    velkir.kernel_launch @a_{case.name}(%n) [{args}] : {types}")
        kernels.append("    return")
        kernels.append("  }")
        # Every tuple from constant operands.
        kernels.append(f"  func.func @c_{case.name}() attributes "
                       "{velkir.core = \"aiv\", velkir.device} {")
        kernels.append(f"    %g = memref.alloc() {{velkir.arg_index = 0 : i64}} : {gm}")
        for i, values in enumerate(case.tuples):
            names = []
            for k, (t, v) in enumerate(zip(case.operand_types, values)):
                kernels.append(f"    %v{i}_{k} = {mlir_constant(t, v)}")
                names.append(f"%v{i}_{k}")
            kernels.append(f"    %i{i} = arith.constant {i} : index")
            kernels.extend(operation_lines(case, names, f"%r{i}", f"_{i}"))
            kernels.extend(store(f"%r{i}", case.result_type, f"%i{i}", "%g"))
        kernels.append("    return")
        kernels.append("  }")
        # MLIR's folding of each tuple, returned as bits.
        bits_type = f"i{width(case.result_type)}"
        if case.result_type == "index":
            bits_type = "index"
        for i, values in enumerate(case.tuples):
            if case.given[i] is not None:
                bits = case.given[i]
                if bits != "any":
                    bits &= (1 << width(case.result_type)) - 1
                given[(case.name, i)] = bits
                continue
            expected.append(f"  func.func @e_{case.name}_{i}() -> {bits_type} {{")
            names = []
            for k, (t, v) in enumerate(zip(case.operand_types, values)):
                expected.append(f"    %v{k} = {mlir_constant(t, v)}")
                names.append(f"%v{k}")
            expected.extend(operation_lines(case, names, "%r"))
            result = "%r"
            if case.result_type in FLOAT_BITS:
                expected.append(f"    %bits = arith.bitcast %r : {case.result_type} to {bits_type}")
                result = "%bits"
            expected.append(f"    return {result} : {bits_type}")
            expected.append("  }")
        # The driver's calls.
        out_type = c_type(stored_type(case.result_type))
        if case.result_type == "i1":
            out_type = "int8_t"
        bits = width(case.result_type)
        for i, values in enumerate(case.tuples):
            args = ", ".join(c_argument(t, v) for t, v in zip(case.operand_types, values))
            calls.append(f"    {{ {out_type} out[{SLOTS}] = {{}}; call(a_{case.name}, out, {args}); "
                         f"report(\"{case.name}\", \"args\", {i}, out[0], {bits}); }}")
        calls.append(f"    {{ {out_type} out[{SLOTS}] = {{}}; c_{case.name}(out);")
        calls.append(f"      for (int i = 0; i < {len(case.tuples)}; ++i) "
                     f"report(\"{case.name}\", \"folded\", i, out[i], {bits}); }}")
    kernels.append("}")
    expected.append("}")
    with open(os.path.join(directory, "kernels.mlir"), "w") as f:
        f.write("\n".join(kernels) + "\n")
    with open(os.path.join(directory, "expected.mlir"), "w") as f:
        f.write("\n".join(expected) + "\n")
    with open(os.path.join(directory, "given.txt"), "w") as f:
        for (name, i), bits in sorted(given.items()):
            f.write(f"{name} {i} {bits}\n")
    with open(os.path.join(directory, "driver.cpp"), "w") as f:
        f.write("// Calls every kernel and prints the bits of its results.\n")
        f.write("#include <cstdio>\n\n")
        f.write("template <class T> void report(const char* name, const char* path, "
                "int tuple, T value, int bits) {\n")
        f.write("    unsigned long long raw = 0;\n")
        f.write("    std::memcpy(&raw, &value, sizeof(T));\n")
        f.write("    if (bits < 64) raw &= (1ULL << bits) - 1;\n")
        f.write("    std::printf(\"%s %s %d %llx\\n\", name, path, tuple, raw);\n")
        f.write("}\n\n")
        f.write("// Calls `kernel` with a tensor of `out` and the operands.\n")
        f.write("template <class Tensor, class... Params, class... Args>\n")
        f.write("void call(void (*kernel)(Tensor, Params...), void* out, Args... args) {\n")
        f.write("    Tensor tensor{};\n")
        f.write("    tensor.ptr = static_cast<decltype(tensor.ptr)>(out);\n")
        f.write(f"    tensor.shape[0] = {SLOTS};\n")
        f.write("    tensor.stride[0] = 1;\n")
        f.write("    kernel(tensor, args...);\n")
        f.write("}\n\n")
        f.write("int main() {\n")
        f.write("    // Every line out before a sanitizer report ends the run.\n")
        f.write("    std::setvbuf(stdout, nullptr, _IONBF, 0);\n")
        f.write("\n".join(calls) + "\n")
        f.write("    return 0;\n}\n")


def extract(emitted, out):
    kept = []
    with open(emitted) as f:
        lines = f.read().split("\n")
    i = 0
    count = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("struct KernelArgTensor_"):
            while lines[i] != "};":
                kept.append(lines[i])
                i += 1
            kept.append("};")
        elif (("__global__" in line or "__simt_vf__" in line)
              and line.rstrip().endswith(")")):
            kept.append(line)
            i += 1
            while i < len(lines) and lines[i] != "}":
                # The prologue of device settings, up to its blank line.
                if lines[i].strip() == "orv_init();":
                    while i < len(lines) and lines[i].strip():
                        i += 1
                kept.append(lines[i])
                i += 1
            kept.append("}")
            count += 1
        i += 1
    if not count:
        sys.exit(f"no device kernel in {emitted}")
    with open(out, "w") as f:
        f.write("\n".join(kept) + "\n")


def compare(folded_path, given_path, run_path, errors_path):
    with open(folded_path) as f:
        folded = f.read()
    expected = {}
    with open(given_path) as f:
        for line in f:
            name, tuple_index, bits = line.split()
            expected[(name, int(tuple_index))] = (
                None if bits == "any" else int(bits))
    function = re.compile(
        r"func\.func @e_(\w+)_(\d+)\(\) -> (\w+) \{(.*?)\n\s*\}", re.S)
    for name, tuple_index, result_type, body in function.findall(folded):
        expected[(name, int(tuple_index))] = folded_bits(
            f"e_{name}_{tuple_index}", body, result_type)
    if not expected:
        sys.exit(f"no folded function in {folded_path} and no given result")
    totals = {}
    seen = set()
    differ = 0
    with open(run_path) as f:
        for line in f:
            name, path, tuple_index, bits = line.split()
            key = (name, int(tuple_index))
            if key not in expected:
                sys.exit(f"no folded value for {name} tuple {tuple_index}")
            seen.add((name, path, int(tuple_index)))
            got = int(bits, 16)
            want = expected[key]
            total = totals.setdefault(name, [0, 0])
            total[0] += 1
            if want is not None and got != want:
                total[1] += 1
                differ += 1
                print(f"{name} {path} tuple {tuple_index}: got 0x{got:x}, "
                      f"MLIR folds to 0x{want:x}")
    missing = 0
    for name, tuple_index in expected:
        for path in ("args", "folded"):
            if (name, path, tuple_index) not in seen:
                missing += 1
                print(f"{name} {path} tuple {tuple_index}: no result")
    return summarize(totals, errors_path, len(seen), differ, missing)


def folded_bits(label, body, result_type):
    """The bits of the constant the folded function `label` (its `body`)
    returns, as the run prints them; exits when MLIR did not fold it."""
    ops = [l.strip() for l in body.strip().split("\n")]
    match = None
    if len(ops) == 2:
        match = re.match(r"%\S+ = arith\.constant (-?\d+|true|false)", ops[0])
    if not match:
        sys.exit(f"MLIR did not fold {label}:\n" + "\n".join(ops))
    return int_value(match.group(1)) & ((1 << width(result_type)) - 1)


def summarize(totals, errors_path, results, differ, missing):
    """Prints each case's count of matching results (`totals`: name to
    [results, differing]), the run's error lines and the summary; returns
    the exit status."""
    for name, (total, bad) in sorted(totals.items()):
        print(f"case {name}: {total - bad} of {total} match")
    with open(errors_path) as f:
        errors = [line.rstrip() for line in f if line.strip()]
    for line in errors:
        print(f"run error: {line}")
    print(f"{results - differ} of {results} results match MLIR's folding")
    return 1 if differ or missing or errors else 0


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "generate":
        generate(sys.argv[2], sys.argv[3])
    elif command == "extract":
        extract(sys.argv[2], sys.argv[3])
    elif command == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]))
    else:
        sys.exit(f"unknown command {command}")
