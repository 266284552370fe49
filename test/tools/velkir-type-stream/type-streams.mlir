// The type streams of the fuzz target: every outermost type of the system's
// dialects in a file's bytecode becomes a stream, and each reads back (from
// the stream it writes and from its text).
// RUN: velkir-opt %s --emit-bytecode -o %t.mlirbc
// RUN: rm -rf %t.seeds
// RUN: velkir-type-stream --seeds-out=%t.seeds %t.mlirbc | FileCheck %s --check-prefix=SEEDS
// SEEDS: type streams: 4 from 1 files
// RUN: velkir-type-stream %t.seeds/* | FileCheck %s --check-prefix=CHECKED
// CHECKED: checked 4 streams (0 malformed): {{[1-9][0-9]*}} types read, 0 faults

// Malformed streams read as far as they can: each fault is a diagnostic,
// never a crash. The versions come first (velkir, orvvec, orvcube,
// orvscalar, orvsimt: a length and the bytes), then the entry count, then
// each entry (kind, length, bytes). Entry 0x0d.. is a velkir pointer whose
// element type is a reference to another entry.
// DEFINE: %{write} = %python -c "import sys; sys.stdout.buffer.write(bytes.fromhex(sys.argv[1]))"
// DEFINE: %{v} = 010101010001010101
// RUN: %{write} "%{v} 01 01030d0100" > %t.self
// RUN: velkir-type-stream %t.self 2>&1 | FileCheck %s --check-prefix=SELF
// SELF: error: type stream entry 0 holds itself
// SELF: checked 1 streams (0 malformed): 0 types read, 0 faults
// RUN: %{write} "%{v} 01 01030d0105" > %t.range
// RUN: velkir-type-stream %t.range 2>&1 | FileCheck %s --check-prefix=RANGE
// RANGE: error: type stream entry 5 out of range (1 entries)
// RUN: %{write} "%{v} 02 01040d010100 0003663136" > %t.trailing
// RUN: velkir-type-stream %t.trailing 2>&1 | FileCheck %s --check-prefix=TRAILING
// TRAILING: error: trailing bytes after the type '!velkir.ptr<ub, f16>'
// TRAILING: checked 1 streams (0 malformed): 1 types read, 0 faults
// RUN: %{write} "%{v} 01 010163" > %t.code
// RUN: velkir-type-stream %t.code 2>&1 | FileCheck %s --check-prefix=CODE
// CODE: error: unknown velkir type code 99
// RUN: %{write} "%{v} 01 0700" > %t.kind
// RUN: velkir-type-stream %t.kind 2>&1 | FileCheck %s --check-prefix=KIND
// KIND: error: type stream entry kind 7 is no dialect
// RUN: %{write} "00 0101 00 0101 0101 02 01030d0101 0003663136" > %t.unversioned
// RUN: velkir-type-stream %t.unversioned 2>&1 | FileCheck %s --check-prefix=UNVERSIONED
// UNVERSIONED: error: velkir types encoded in bytecode without an encoding version
// RUN: %{write} "0102 0101 00 0101 0101 02 01030d0101 0003663136" > %t.version
// RUN: velkir-type-stream %t.version 2>&1 | FileCheck %s --check-prefix=VERSION
// VERSION: error: velkir bytecode encoding version 2 is not supported (this reader knows version 1)
// RUN: %{write} "%{v} 01 0003 3f3f3f" > %t.text
// RUN: velkir-type-stream %t.text 2>&1 | FileCheck %s --check-prefix=TEXT
// TEXT: error: expected non-function type
// RUN: %{write} "%{v} 02 01030d" > %t.truncated
// RUN: velkir-type-stream %t.truncated 2>&1 | FileCheck %s --check-prefix=TRUNCATED
// TRUNCATED: malformed stream
// TRUNCATED: checked 1 streams (1 malformed): 0 types read, 0 faults

!tensor = !velkir.tensor<!velkir.ptr<ub, f32>, !velkir.layout<<(64)>, <(1)>>, !velkir.layout<<(64)>, <(1)>>, identity>
func.func private @f(%t: !tensor, %s: !velkir.shape<(4, (2, 8))>,
                     %m: !orvvec.mask, %v: !velkir.simt_vector<"float4">)
