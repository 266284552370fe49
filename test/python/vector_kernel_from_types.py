# RUN: velkir-opt %velkir_src_root/examples/vector_kernel.mlir --pass-pipeline='%velkir_pipeline' | velkir-translate --mlir-to-orvanec -o %t.cpp
# RUN: %python -u %s %velkir_src_root/examples %t.cpp | FileCheck %s
#
# The road's vector kernel as a Python front end writes it: every velkir type
# made by the _velkir type classes, the module text assembled from their
# printed forms, parsed and lowered through the bindings. Its OrvaneC text is
# that of examples/vector_kernel.mlir through the tools, byte for byte.

import sys

sys.path.insert(0, sys.argv[1])

from tolverndsl._mlir import ir  # noqa: E402
from _velkir import (LayoutType, PointerType, ShapeType, StrideType,  # noqa: E402
                     TensorType, derive_physical_layout)
import compile_kernel  # noqa: E402

GM, UB = 0, 1
IDENTITY = 0
ELEMENTS = 64

context = compile_kernel.make_context()
with context:
    f32 = ir.Type.parse("f32")
    shape = ShapeType.get([ShapeType.get([], ELEMENTS)])
    stride = StrideType.get([StrideType.get([], 1)])
    layout = LayoutType.get(shape, stride)

    def tensor(memloc):
        pointer = PointerType.get(memloc, f32)
        physical = derive_physical_layout(pointer, layout, IDENTITY)
        return pointer, TensorType.get(pointer, layout, physical, IDENTITY)

    _, gm = tensor(GM)
    _, ub = tensor(UB)


def place(index):
    """The UB tensor `index`: an on-chip allocation the pipeline places."""
    return f"""
  %u{index} = "velkir.onchip_alloc"(%l) : ({layout}) -> {ub}"""


KERNEL = f"""
func.func @vadd(%x: {gm}, %y: {gm}, %z: {gm}) attributes {{velkir.device}} {{
  %s = velkir.make_shape() : {shape}
  %st = velkir.make_stride() : {stride}
  %l = velkir.make_layout %s, %st : {shape}, {stride} -> {layout}
  {"".join(place(i) for i in range(3))}
  %c = arith.constant 0 : i32
  velkir.dma_gm2ub %u0, %x l2_cache_ctl %c : {ub}, {gm}
  velkir.dma_gm2ub %u1, %y l2_cache_ctl %c : {ub}, {gm}
  velkir.vf(%u0, %u1, %u2 : {ub}, {ub}, {ub}) {{
  ^bb0(%va: {ub}, %vb: {ub}, %vc: {ub}):
    %i = arith.constant 0 : index
    %all = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %ra = velkir.raw_reg.load %va[%i] : {ub}, index -> !orvvec.vreg<{f32}>
    %rb = velkir.raw_reg.load %vb[%i] : {ub}, index -> !orvvec.vreg<{f32}>
    %sum = orvvec.add %ra, %rb, %all : !orvvec.vreg<{f32}>
    velkir.raw_reg.store %vc[%i], %sum, %all : {ub}, index, !orvvec.vreg<{f32}>, !orvvec.mask
    velkir.vf_yield
  }} {{velkir.vf_mode = "simd"}}
  velkir.dma_ub2gm %z, %u2 l2_cache_ctl %c : {gm}, {ub}
  return
}}

func.func @vadd_host(%x: {gm}, %y: {gm}, %z: {gm}) attributes {{velkir.host}} {{
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @vadd(%blocks) [%x, %y, %z] : {gm}, {gm}, {gm}
  return
}}
"""

text = compile_kernel.compile_to_orvanec(KERNEL, context=context)
with open(sys.argv[2], encoding="utf-8", newline="") as file:
    expected = file.read()
assert text == expected
print(f"identical: {text.count(chr(10))} lines")
# CHECK: identical: {{[1-9][0-9]*}} lines
