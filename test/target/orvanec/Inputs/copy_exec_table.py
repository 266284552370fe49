"""Runs generated GM<->UB copy kernels on the host and compares every byte of
GM and UB with what the tensors' types say.

Usage:
  copy_exec_table.py <dir> <velkir-opt> <velkir-translate> <pipeline> \\
      <c++ compiler> <include>...

Each row is one device kernel: a GM tensor x (or a tile of it) goes into a
UB tensor with `velkir.dma_gm2ub` and back into a GM tensor y of the same
type with `velkir.dma_ub2gm`. Rows cross element types, UB pitches (packed,
padded, a physical layout wider than the logical one), static and run-time
extents, tile views at offsets and refusals. Every kernel goes through the
default pipeline and `velkir-translate --mlir-to-orvanec`; its device body is
compiled against the executable copy stand-in (one host program for all
rows, under the undefined-behaviour sanitizer) and run for each row's
run-time values, with distinct bytes in GM and UB before the run. The
expected bytes come from the types alone: element (i, j) of the moved window
(each axis the smaller of the GM view's and the UB tensor's extent) is read at
GM element offset + i * row stride + j and written at UB i * pitch + j (a
dense GM view moved flat into padded rows: GM element k at UB row k / C,
column k % C), and
y's element (i, j) equals x's; no other GM or UB byte changes. A row whose
kernel the pipeline refuses prints its message, and must be one expected to
be refused (and the other way round). Rows in PENDING are generated, listed
and skipped.

Prints one line per row and run and a summary; exits non-zero on a mismatch.
"""

import os
import re
from math import prod
import subprocess
import sys

# Rows whose fault is known and not yet mended: generated, listed and skipped.
PENDING = set()

BIG = 2**32 + 3
TYPES = {"f32": ("float", 4), "f16": ("half", 2), "bf16": ("bfloat16_t", 2),
         "i8": ("int8_t", 1), "!velkir.int4x2": ("int8_t", 1)}


def with_zero_extents(runs, axes):
    """`runs` and, for each run-time axis in `axes` (positions in a run)
    without one yet, a run of the first's values with that axis 0: a copy
    of nothing must issue nothing."""
    runs = tuple(runs)
    for axis in axes:
        if not any(run[axis] == 0 for run in runs):
            zero = list(runs[0])
            zero[axis] = 0
            runs += (tuple(zero),)
    return runs


class Row:
    def __init__(self, name, dtype, gm, ub, pitch=None, phys=None, stride=None,
                 tile=None, coord=None, runs=((0, 0),), refuse=None,
                 padding=False, pending=None, engine=None, lp=None, rp=None,
                 l1=None, ub2l1=None, flat=False):
        self.name, self.dtype = name, dtype
        # A dense GM view of another shape than the padded UB rows, moved
        # flat: GM element e is UB element e % C of row e / C.
        self.flat = flat
        # Then UB->L1 into an L1 tensor of the UB tensor's shape with rows
        # at this pitch.
        self.ub2l1 = ub2l1
        # An L1 destination instead of UB: "plain" rows at `pitch`, or
        # "nd2nz" through that engine into NZ fractals. GM->L1 only.
        self.l1 = l1
        # "nddma" or "nearest" (the NDDMA engine, padding with the nearest
        # element); constant paddings per axis, for the NDDMA engine. A
        # padded copy only goes GM->UB.
        self.engine = engine
        self.lp = lp or (0,) * len(gm)
        self.rp = rp or (0,) * len(gm)
        self.back = not (lp or rp or l1 or ub2l1)
        self.gm = gm            # GM tensor extents, -1 for %p / %n / %m
        self.ub = ub            # UB logical extents
        rank = len(gm)
        # UB strides: rows at `pitch`, outer axes packed over them.
        self.pitch = pitch or ub[-1]
        self.ub_strides = [1, self.pitch]
        for e in reversed(ub[1:-1]):
            self.ub_strides.append(self.ub_strides[-1] * e)
        self.ub_strides = tuple(reversed(self.ub_strides[:len(ub)]))
        self.phys = phys or ub[-1]  # UB physical row length
        # GM strides: dense over the extents (run-time where they are), or
        # the row stride given.
        if stride is None:
            strides, inner = [1], gm[-1]
            for e in reversed(gm[1:]):
                strides.append(inner)
                inner = -1 if inner == -1 or e == -1 else inner * e
            self.strides = tuple(reversed(strides))[-rank:]
            if rank == 3 and self.strides[0] != -1:
                self.strides = (gm[1] * gm[2],) + self.strides[1:]
        else:
            self.strides = (stride, 1)
        if rank == 1:
            self.strides = (1,)
        self.tile, self.coord = tile, coord
        # Run-time values (p, n, m); rank-2 rows give (n, m).
        self.runs = with_zero_extents(
            tuple(r if len(r) == 3 else (0,) + tuple(r) for r in runs),
            [3 - rank + a for a, e in enumerate(gm) if e == -1])
        self.refuse = refuse    # expected refusal text, or None
        self.padding = padding
        self.pending = pending


def rows():
    out = []
    small = [(4, 8), (4, 8, 16), (8, 16, 24)]  # UB rows, cols, pitch
    for dtype in ("f32", "f16", "bf16", "i8"):
        for r, c, *p in small:
            pitch = p[0] if p else c
            kind = "padded" if pitch > c else "packed"
            tag = f"{dtype}_{r}x{c}_{kind}"
            out.append(Row(f"static_{tag}", dtype, (r, c), (r, c), pitch))
            out.append(Row(f"rows_{tag}", dtype, (-1, c), (r, c), pitch,
                           runs=tuple((n, 0) for n in
                                      (0, 1, r - 1, r, r + 1, BIG))))
            out.append(Row(f"both_{tag}", dtype, (-1, -1), (r, c), pitch,
                           stride=-1,
                           runs=((3, 5), (0, 5), (3, 0), (r, c), (r + 1, c + 1),
                                 (1, c - 1), (1, BIG), (2**31, 1))))
            out.append(Row(f"tile_{tag}", dtype, (2 * r, 2 * c), (r, c),
                           pitch, tile=(r, c), coord=(1, 1)))
            out.append(Row(f"tile_row_{tag}", dtype, (r, 2 * c), (r, c),
                           pitch, tile=(r, c), coord=(0, 1)))
    # Rank 3: run-time extents into packed and padded UB rows.
    for dtype in ("f32", "f16", "i8"):
        for pitch in (8, 16):
            kind = "padded" if pitch > 8 else "packed"
            out.append(Row(f"rank3_{dtype}_2x4x8_{kind}", dtype, (-1, -1, -1),
                           (2, 4, 8), pitch,
                           runs=((2, 3, 5), (1, 4, 8), (3, 5, 9), (2, 0, 3),
                                 (0, 2, 2), (1, 1, BIG))))
    # The NDDMA engine: static and run-time extents, ranks 2 and 3, and
    # constant paddings with the pad value or the nearest element.
    for dtype in ("f32", "f16", "i8"):
        out.append(Row(f"nddma_static_{dtype}", dtype, (4, 16), (4, 16),
                       engine="nddma"))
        out.append(Row(f"nddma_both_{dtype}", dtype, (-1, -1), (4, 16),
                       engine="nddma", stride=-1,
                       runs=((3, 5), (0, 5), (4, 16), (5, 17), (1, BIG))))
        out.append(Row(f"nddma_rank3_{dtype}", dtype, (2, 3, 4), (2, 3, 4),
                       engine="nddma"))
        out.append(Row(f"nddma_pad_{dtype}", dtype, (3, 13), (4, 16),
                       engine="nddma", lp=(1, 2), rp=(0, 1)))
        out.append(Row(f"nddma_nearest_{dtype}", dtype, (2, 5), (4, 8),
                       engine="nearest", lp=(1, 1), rp=(1, 2)))
    # A vector into a matrix slot; a run-time extent with paddings, held to
    # what the paddings leave of the UB tensor.
    out.append(Row("nddma_vector_into_rows_f32", "f32", (32,), (4, 8),
                   engine="nddma", pending="nddma-rank-change"))
    out.append(Row("nddma_pad_runtime_f32", "f32", (-1, -1), (4, 16),
                   stride=-1, engine="nddma", lp=(1, 2), rp=(0, 1),
                   runs=((3, 13), (4, 16), (2, 5))))
    # Dense GM views of another shape into padded UB rows, moved flat in
    # row-major order: whole rows, a last partial row, a run-time length.
    for dtype, pitch in (("f32", 16), ("f16", 12), ("i8", 40)):
        out.append(Row(f"flat_vector_{dtype}", dtype, (32,), (4, 8), pitch,
                       flat=True))
        out.append(Row(f"flat_vector_part_{dtype}", dtype, (20,), (4, 8),
                       pitch, flat=True))
        out.append(Row(f"flat_vector_runtime_{dtype}", dtype, (-1,), (4, 8),
                       pitch, flat=True,
                       runs=tuple((0, n) for n in
                                  (0, 1, 7, 8, 13, 31, 32, 33, BIG))))
        out.append(Row(f"flat_reshape_{dtype}", dtype, (2, 16), (4, 8), pitch,
                       flat=True))
        out.append(Row(f"flat_rank3_{dtype}", dtype, (2, 2, 8), (4, 8), pitch,
                       flat=True))
        out.append(Row(f"flat_rank3_part_{dtype}", dtype, (3, 1, 9), (4, 8),
                       pitch, flat=True))
    # GM->L1: ND rows into NZ fractals through the nd2nz engine, and rows
    # moved unchanged.
    for dtype, rows, cols in (("f16", 32, 32), ("f16", 16, 48), ("f32", 16, 16),
                              ("i8", 32, 64), ("bf16", 20, 16)):
        out.append(Row(f"l1_nd2nz_{dtype}_{rows}x{cols}", dtype, (rows, cols),
                       (rows, cols), l1="nd2nz"))
    for dtype in ("f16", "f32"):
        out.append(Row(f"l1_plain_{dtype}", dtype, (8, 16), (8, 16), 32,
                       l1="plain"))
    out.append(Row("l1_nd2nz_runtime_f16", "f16", (-1, -1), (32, 32),
                   stride=-1, l1="nd2nz",
                   runs=((16, 16), (32, 32), (1, 5), (0, 3), (33, 40),
                         (BIG, 3))))
    out.append(Row("l1_plain_runtime_f16", "f16", (-1, -1), (16, 32),
                   stride=-1, l1="plain",
                   runs=((16, 32), (3, 5), (17, 33), (2**31, 1)),
                   pending="gm2l1-runtime-extent"))
    # GM->UB, then UB->L1 at the L1 tensor's pitch.
    for dtype, rows, cols, ub_pitch, l1_pitch in (
            ("f16", 16, 32, 32, 32), ("f16", 16, 32, 48, 64),
            ("f32", 8, 16, 16, 24), ("i8", 8, 64, 96, 64),
            ("bf16", 4, 16, 16, 32)):
        out.append(Row(f"ub2l1_{dtype}_{ub_pitch}_{l1_pitch}", dtype,
                       (rows, cols), (rows, cols), ub_pitch, ub2l1=l1_pitch))
    # A physical layout wider than the logical rows.
    for dtype, c in (("f32", 100), ("f16", 100), ("i8", 100), ("f32", 20)):
        out.append(Row(f"wide_phys_{dtype}_8x{c}", dtype, (8, c), (8, c), 128,
                       phys=128))
    out.append(Row("wide_phys_rows_f32", "f32", (-1, 100), (8, 100), 128,
                   phys=128, runs=((0, 0), (3, 0), (8, 0), (9, 0))))
    # Padded GM rows into packed and padded UB rows (the strided road).
    out.append(Row("gm_pitch_f32_packed", "f32", (4, 8), (4, 8), stride=12))
    out.append(Row("gm_pitch_f16_padded", "f16", (4, 8), (4, 8), 16,
                   stride=24))
    # Refused: a tile past the tensor, paddings without the engine.
    out.append(Row("tile_past_f32", "f32", (4, 8), (4, 8), tile=(4, 8),
                   coord=(0, 1), refuse="selects a tile past the GM extent 8"))
    out.append(Row("tile_past_rows_f16", "f16", (8, 16), (4, 16),
                   tile=(4, 16), coord=(2, 0),
                   refuse="write a coordinate from 0 to 1 on that axis"))
    out.append(Row("tile_past_l1_nd2nz_f16", "f16", (16, 16), (16, 16),
                   tile=(16, 16), coord=(1, 0), l1="nd2nz",
                   refuse="formatted GM->L1 source tile_slice coordinate 1"))
    out.append(Row("wide_tile_rows_f32", "f32", (4, 16), (8, 8),
                   tile=(2, 16), coord=(0, 0),
                   refuse="moves GM rows of 16 elements into UB rows of 8"))
    # Packed 4-bit values do not move GM<->UB.
    out.append(Row("packed_4bit", "!velkir.int4x2", (4, 64), (4, 64),
                   refuse="requires byte-addressable elements"))
    out.append(Row("padding_f32", "f32", (4, 8), (4, 8), padding=True,
                   refuse="left_padding and right_padding need the NDDMA engine"))
    return out


def layout(shape, stride):
    fmt = lambda xs: "(" + ", ".join(str(x) for x in xs) + ")"
    return f"<<{fmt(shape)}>, <{fmt(stride)}>>"


def nz(row):
    """The NZ physical layout of the row's rank-2 L1 tensor: fractals of 16
    rows by C0 = 32 bytes, column of fractals after column."""
    rows, cols = row.ub
    c0 = 32 // TYPES[row.dtype][1]
    groups = -(-rows // 16)
    return ((cols // c0, groups, 16, c0), (groups * 16 * c0, 16 * c0, c0, 1))


def tup(xs):
    return "(" + ", ".join(str(x) for x in xs) + ")"


def kernel(row):
    ty = row.dtype
    rank = len(row.gm)
    ubl = layout(row.ub, row.ub_strides)
    ubp = layout(row.ub[:-1] + (row.phys,), row.ub_strides)
    ubt = f"!velkir.tensor<<ub, {ty}>, {ubl}, {ubp}, identity>"
    if row.l1 == "plain":
        ubt = f"!velkir.tensor<<l1, {ty}>, {ubl}, {ubp}, identity>"
    elif row.l1 == "nd2nz":
        ubt = f"!velkir.tensor<<l1, {ty}>, {ubl}, {layout(*nz(row))}, nd2nz>"
    gml = layout(row.gm, row.strides)
    gmt = f"!velkir.tensor<<gm, {ty}>, {gml}, {gml}, identity>"
    names = ("%p", "%n", "%m")[3 - rank:]
    shape_args = ", ".join(v for v, e in zip(names, row.gm) if e == -1)
    stride_names = {1: [], 2: ["%m"], 3: ["%nm", "%m"]}[rank]
    stride_args = ", ".join(v for v, e in zip(stride_names, row.strides)
                            if e == -1)
    k = row.name
    lines = [
        f"func.func @{k}(%a: i64, %b: i64, %p: i64, %n: i64, %m: i64) attributes {{velkir.device}} {{",
        f"  %s = velkir.make_shape() : <{tup(row.ub)}>",
        f"  %st = velkir.make_stride() : <{tup(row.ub_strides)}>",
        f"  %l = velkir.make_layout %s, %st : <{tup(row.ub)}>, <{tup(row.ub_strides)}> -> {ubl}",
        f"  %u = \"velkir.onchip_alloc\"(%l) : (!velkir.layout{ubl}) -> {ubt}",
        "  %nm = arith.muli %n, %m : i64",
        f"  %gs = velkir.make_shape({shape_args}) : <{tup(row.gm)}>",
        f"  %gst = velkir.make_stride({stride_args}) : <{tup(row.strides)}>",
        f"  %gl = velkir.make_layout %gs, %gst : <{tup(row.gm)}>, <{tup(row.strides)}> -> {gml}",
        f"  %pa = velkir.make_pointer %a : <gm, {ty}>",
        f"  %x = velkir.make_memref %pa, %gl : <gm, {ty}>, {gml} -> {gmt}",
        f"  %pb = velkir.make_pointer %b : <gm, {ty}>",
        f"  %y = velkir.make_memref %pb, %gl : <gm, {ty}>, {gml} -> {gmt}",
        "  %c = arith.constant 0 : i32",
    ]
    vx, vy, vt = "%x", "%y", gmt
    if row.tile:
        vl = layout(row.tile, row.strides)
        vt = f"!velkir.tensor<<gm, {ty}>, {vl}, {vl}, identity>"
        t, o = tup(row.tile), tup(row.coord)
        lines += [
            f"  %t = velkir.make_tile() : <{t}>",
            f"  %o = velkir.make_coord() : <{o}>",
            f"  %vx = velkir.tile_slice %x, %t, %o : {gmt}, <{t}>, <{o}>",
            f"  %vy = velkir.tile_slice %y, %t, %o : {gmt}, <{t}>, <{o}>",
        ]
        vx, vy = "%vx", "%vy"
    pad = " left_padding(%c, %c) right_padding(%c, %c)" if row.padding else ""
    using = ""
    if row.engine:
        mode = ", padding_mode = nearest" if row.engine == "nearest" else ""
        et = f"!velkir.copy_engine<identity, kind = nddma{mode}>"
        lines.append(f"  %e = velkir.make_copy_engine : {et}")
        using = f" using %e : {et}"
        if row.lp != (0,) * rank or row.rp != (0,) * rank:
            values = sorted(set(row.lp + row.rp))
            for v in values:
                lines.append(f"  %c{v}_i32 = arith.constant {v} : i32")
            pad = (" left_padding(" + ", ".join(f"%c{v}_i32" for v in row.lp)
                   + ") right_padding("
                   + ", ".join(f"%c{v}_i32" for v in row.rp) + ")")
    if row.l1:
        if row.l1 == "nd2nz":
            lines.append("  %e = velkir.make_copy_engine : <nd2nz>")
            using = " using %e : !velkir.copy_engine<nd2nz>"
        lines.append(f"  velkir.dma_gm2l1 %u, {vx}{using} l2_cache_ctl %c : "
                     f"{ubt}, {vt}")
    else:
        lines.append(f"  velkir.dma_gm2ub %u, {vx}{using} l2_cache_ctl %c{pad} : "
                     f"{ubt}, {vt}")
    if row.ub2l1:
        l1s = (row.ub2l1, 1)
        l1l = layout(row.ub, l1s)
        l1t = f"!velkir.tensor<<l1, {ty}>, {l1l}, {l1l}, identity>"
        lines += [
            f"  %wst = velkir.make_stride() : <{tup(l1s)}>",
            f"  %wl = velkir.make_layout %s, %wst : <{tup(row.ub)}>, <{tup(l1s)}> -> {l1l}",
            f"  %w = \"velkir.onchip_alloc\"(%wl) : (!velkir.layout{l1l}) -> {l1t}",
            f"  velkir.dma_ub2l1 %w, %u : {l1t}, {ubt}",
        ]
    if row.back:
        lines.append(f"  velkir.dma_ub2gm {vy}, %u l2_cache_ctl %c : {vt}, {ubt}")
    lines += [
        "  return",
        "}",
        f"func.func @h_{k}(%a: i64, %b: i64, %p: i64, %n: i64, %m: i64) attributes {{velkir.host}} {{",
        "  %k = arith.constant 1 : i64",
        f"  velkir.kernel_launch @{k}(%k) [%a, %b, %p, %n, %m] : i64, i64, i64, i64, i64",
        "  return",
        "}",
    ]
    return "\n".join(lines) + "\n"


UB_ADDRESS = re.compile(r"\(uintptr_t\)\(uint64_t\)\(([^()]*)\)")
ONCHIP_BASE = re.compile(
    r"__(ubuf|cbuf|ca|cb|cc)__ \w+\* buf\d+ = .*\(uint64_t\)\((\d+)\)")
# The stand-in's name of each on-chip memory qualifier.
MEMORIES = {"ubuf": "ub", "cbuf": "l1", "ca": "l0a", "cb": "l0b", "cc": "l0c"}


def host_addresses(line):
    """The emitted line with the on-chip buffer it declares at a UB or L1
    byte offset placed in copies.h's host array of that memory; with the
    memory (a value of MEMORIES) and the offset, or None and 0 for other
    lines."""
    m = ONCHIP_BASE.search(line)
    if not m:
        return line, None, 0
    memory = MEMORIES[m.group(1)]
    return (UB_ADDRESS.sub(f"copies_{memory}_address((uint64_t)(\\1))", line),
            memory, int(m.group(2)))


def extract(text, name):
    """The device kernel `name` without its prologue of device settings, its
    UB addresses made host addresses; and the UB byte offset of its tensor."""
    lines = text.split("\n")
    out, base = [], {}
    for i, line in enumerate(lines):
        if "__global__" in line and f" {name}(" in line:
            out.append(line.replace("__global__ __aicore__ ", "")
                       .replace("__vector__ ", "").replace("__cube__ ", ""))
            j = i + 1
            while lines[j] != "}":
                if lines[j].strip() == "orv_init();":
                    while lines[j].strip():
                        j += 1
                cur, memory, offset = host_addresses(lines[j])
                if memory:
                    base.setdefault(memory, offset)
                out.append(cur)
                j += 1
            out.append("}")
            return "\n".join(out) + "\n", base, "ORVANE_IS_AIV" in text
    sys.exit(f"no device kernel {name} in the emitted text")


def cxx_row(row, bases, mixed):
    """The row's entry of the driver's table: every axis padded to rank 3
    with a leading axis of extent 1; -1 extents and strides name %p, %n, %m
    (by axis) or n * m (the dense outer stride of rank 3)."""
    eb = TYPES[row.dtype][1]
    pad = 3 - len(row.gm)
    gm = (1,) * pad + tuple(row.gm)
    strides = (0,) * pad + tuple(row.strides)
    ub, ub_strides = tuple(row.ub), tuple(row.ub_strides)
    flat_cols = ub[-1] if row.flat else 0
    if len(ub) > len(row.gm) and not row.flat:
        # A vector into packed rows: the rows in row-major order.
        ub, ub_strides = (prod(ub),), (1,)
    ub = (1,) * (3 - len(ub)) + ub
    ub_strides = (0,) * (3 - len(ub_strides)) + ub_strides
    off, view = 0, gm
    if row.tile:
        tile = (1,) * pad + tuple(row.tile)
        coord = (0,) * pad + tuple(row.coord)
        off = sum(c * t * s for c, t, s in zip(coord, tile, strides))
        view = tile
    arr = lambda xs: "{" + ", ".join(f"{x}LL" for x in xs) + "}"
    runs = ", ".join(arr(r) for r in row.runs)
    nz_c0, nz_stride = 0, 0
    if row.l1 == "nd2nz":
        shape, strides_nz = nz(row)
        nz_c0, nz_stride = shape[3], strides_nz[0]
    # The L1 tensor's strides: the UB ones for GM->L1, its own after UB.
    l1_strides = ub_strides
    if row.ub2l1:
        l1_strides = (0,) * (3 - len(row.ub)) + (row.ub2l1, 1)
    ub_used = not row.l1
    lp = (0,) * (3 - len(row.lp)) + tuple(row.lp)
    rp = (0,) * (3 - len(row.rp)) + tuple(row.rp)
    return (f'  {{"{row.name}", {row.name}, {eb}, {arr(gm)}, {arr(strides)}, '
            f'{off}, {arr(view)}, {arr(ub)}, {arr(ub_strides)}, '
            f'{bases.get("ub", 0)}, {arr(lp)}, {arr(rp)}, '
            f'{int(row.engine == "nearest")}, {int(row.back)}, {int(ub_used)}, '
            f'{int(bool(row.l1 or row.ub2l1))}, {arr(l1_strides)}, '
            f'{bases.get("l1", 0)}, {nz_c0}, {nz_stride}, {int(mixed)}, '
            f'{flat_cols}, {len(row.runs)}, {{{runs}}}}},')


DRIVER = r"""
#include <algorithm>
#include <cstdlib>
#include <vector>

struct Row {
  const char *name;
  void (*kernel)(int64_t, int64_t, int64_t, int64_t, int64_t);
  int64_t eb;
  long long extents[3], strides[3];
  int64_t offset;
  long long view[3], ubExtents[3], ubStrides[3];
  int64_t ubBase;
  long long lp[3], rp[3];
  int nearest, back, ub, l1;
  long long l1Strides[3];
  int64_t l1Base;
  // NZ fractals: C0 and the stride of a fractal column, in elements.
  int64_t nzC0, nzColumnStride;
  int mixed;
  // Moved flat into padded rows of this length (0: axis by axis).
  int64_t flatCols;
  int runCount;
  long long runs[MAX_RUNS][3];
};

static const Row kRows[] = {
ROWS
};

static uint8_t pattern(uint64_t k, unsigned salt) {
  return static_cast<uint8_t>((k * 2654435761u >> 7) ^ (k >> 11) ^ salt);
}

int main() {
  unsigned total = 0, good = 0;
  for (const Row &row : kRows) {
    for (int r = 0; r < row.runCount; ++r) {
      const long long *v = row.runs[r];
      // A -1 extent is the run-time value of its axis; a -1 stride the
      // extent product inside it.
      int64_t ext[3], view[3], st[3], e[3];
      for (int a = 0; a < 3; ++a) {
        ext[a] = row.extents[a] == -1 ? v[a] : row.extents[a];
        view[a] = row.view[a] == -1 ? v[a] : row.view[a];
      }
      for (int a = 0; a < 3; ++a)
        st[a] = row.strides[a] != -1 ? row.strides[a]
                : a == 2            ? 1
                : a == 1            ? ext[2]
                                    : ext[1] * ext[2];
      // The data window: each axis the smaller of the view's extent and
      // what the UB tensor holds besides the axis' paddings.
      for (int a = 0; a < 3; ++a)
        e[a] = std::min<int64_t>(view[a],
                                 row.ubExtents[a] - row.lp[a] - row.rp[a]);
      // The GM bytes of each tensor a copy may touch near the window.
      int64_t alloc[3] = {std::min<int64_t>(ext[0], 16),
                          std::min<int64_t>(ext[1], 64),
                          std::min<int64_t>(ext[2], 512)};
      uint64_t bytes = alloc[0] && alloc[1] && alloc[2]
                           ? ((alloc[0] - 1) * st[0] + (alloc[1] - 1) * st[1] +
                              alloc[2]) * row.eb
                           : 0;
      const uint64_t guard = 256;
      std::vector<uint8_t> arena(3 * guard + 2 * bytes);
      for (uint64_t k = 0; k < arena.size(); ++k)
        arena[k] = pattern(k, 0x5A);
      for (uint64_t k = 0; k < kCopiesUbBytes; ++k)
        copies_ub[k] = pattern(k, 0xC3);
      for (uint64_t k = 0; k < kCopiesL1Bytes; ++k)
        copies_l1[k] = pattern(k, 0x96);
      std::vector<uint8_t> gmWant(arena),
          ubWant(copies_ub, copies_ub + kCopiesUbBytes),
          l1Want(copies_l1, copies_l1 + kCopiesL1Bytes);
      uint8_t *x = arena.data() + guard, *y = x + bytes + guard;
      // UB position q of an axis holds data element q - lp, a padded one
      // the pad value 0 or (nearest) the closest data element.
      int64_t span[3];
      for (int a = 0; a < 3; ++a)
        span[a] = e[a] > 0 ? row.lp[a] + e[a] + row.rp[a] : 0;
      // Flat into padded rows: the dense GM view's elements in row-major
      // order, as many as the UB rows hold, element k at row k / C.
      if (row.flatCols) {
        int64_t count = std::min<int64_t>(
            view[0] * view[1] * view[2],
            row.ubExtents[1] * row.ubExtents[2]);
        for (int64_t k = 0; k < count; ++k)
          for (int64_t b = 0; b < row.eb; ++b) {
            uint64_t g = (row.offset + k) * row.eb + b;
            uint64_t u = ((k / row.flatCols) * row.ubStrides[1] +
                          k % row.flatCols) * row.eb + b;
            ubWant[row.ubBase + u] = x[g];
            gmWant[(y - arena.data()) + g] = x[g];
          }
        span[0] = 0;
      }
      for (int64_t h = 0; h < span[0]; ++h)
        for (int64_t i = 0; i < span[1]; ++i)
          for (int64_t j = 0; j < span[2]; ++j) {
            int64_t q[3] = {h, i, j}, d[3];
            bool data = true;
            for (int a = 0; a < 3; ++a) {
              int64_t at = q[a] - row.lp[a];
              data = data && at >= 0 && at < e[a];
              d[a] = std::max<int64_t>(0, std::min<int64_t>(at, e[a] - 1));
            }
            for (int64_t b = 0; b < row.eb; ++b) {
              uint64_t g = (row.offset + d[0] * st[0] + d[1] * st[1] + d[2]) *
                               row.eb + b;
              uint8_t value = data || row.nearest ? x[g] : 0;
              uint64_t u = (h * row.ubStrides[0] + i * row.ubStrides[1] + j) *
                               row.eb + b;
              if (row.ub)
                ubWant[row.ubBase + u] = value;
              // L1 rows at its strides, or NZ: fractal column j / C0, row
              // i, element j % C0.
              uint64_t l =
                  (row.nzC0 ? (j / row.nzC0) * row.nzColumnStride +
                                  i * row.nzC0 + j % row.nzC0
                            : h * row.l1Strides[0] + i * row.l1Strides[1] + j) *
                      row.eb + b;
              if (row.l1)
                l1Want[row.l1Base + l] = value;
              if (row.back)
                gmWant[(y - arena.data()) + g] = x[g];
            }
          }
      long long n = v[1], m = v[2];
      copies_gm = arena.data();
      copies_gm_bytes = arena.size();
      copies_reports = 0;
      for (int core : {2, 1}) {
        copies_core = core;
        if (core == 2 || row.mixed)
          row.kernel(static_cast<int64_t>(reinterpret_cast<uintptr_t>(x)),
                     static_cast<int64_t>(reinterpret_cast<uintptr_t>(y)), v[0],
                     n, m);
      }
      uint64_t gmWrong = 0, ubWrong = 0, firstGm = 0, firstUb = 0;
      for (uint64_t k = 0; k < arena.size(); ++k)
        if (arena[k] != gmWant[k] && !gmWrong++)
          firstGm = k;
      for (uint64_t k = 0; k < kCopiesUbBytes; ++k)
        if (copies_ub[k] != ubWant[k] && !ubWrong++)
          firstUb = k;
      for (uint64_t k = 0; k < kCopiesL1Bytes; ++k)
        if (copies_l1[k] != l1Want[k] && !ubWrong++)
          firstUb = kCopiesUbBytes + k;
      ++total;
      if (!gmWrong && !ubWrong && !copies_reports) {
        ++good;
        std::printf("%s (%lld, %lld, %lld): ok\n", row.name, v[0], n, m);
      } else {
        std::printf("%s (%lld, %lld, %lld): wrong: %llu GM bytes (first at "
                    "y%+lld), %llu on-chip bytes (first at %llu, L1 from %llu), "
                    "%u copy errors\n",
                    row.name, v[0], n, m, (unsigned long long)gmWrong,
                    (long long)firstGm - (long long)(y - arena.data()),
                    (unsigned long long)ubWrong, (unsigned long long)firstUb,
                    (unsigned long long)kCopiesUbBytes, copies_reports);
      }
    }
  }
  std::printf("%u of %u runs move exactly their tensors' bytes\n", good, total);
  return good == total ? 0 : 1;
}
"""


def lower(out, name, source, opt, translate, pipeline):
    """The OrvaneC text of the kernel module `source` through the pipeline
    and the translator, and None; or None and the first error message."""
    src = os.path.join(out, name + ".mlir")
    with open(src, "w") as f:
        f.write(source)
    lowered = subprocess.run([opt, src, "--pass-pipeline=" + pipeline],
                             capture_output=True, text=True)
    if lowered.returncode == 0:
        emitted = subprocess.run([translate, "--mlir-to-orvanec"],
                                 input=lowered.stdout, capture_output=True,
                                 text=True)
        if emitted.returncode == 0:
            return emitted.stdout, None
        lowered = emitted
    message = next((l for l in lowered.stderr.split("\n") if "error:" in l),
                   lowered.stderr.strip())
    return None, message.split("error: ", 1)[-1]


def build_and_run(out, program_text, cxx, includes, optimize="-O1"):
    """Compiles the host program (device bodies and driver) against the
    stand-in headers under the undefined-behaviour sanitizer, runs it and
    prints its output; true when it ran clean. A large program with short
    runs compiles faster than it runs at `-O0`."""
    program = os.path.join(out, "run.cpp")
    with open(program, "w") as f:
        f.write(program_text)
    flags = ["-std=c++17", optimize, "-fsanitize=undefined",
             "-fno-sanitize-recover=undefined", "-w"]
    for inc in includes:
        flags += ["-include", inc]
    binary = os.path.join(out, "run")
    subprocess.run([cxx] + flags + [program, "-o", binary], check=True)
    run = subprocess.run([binary], capture_output=True, text=True)
    sys.stdout.write(run.stdout)
    if run.stderr:
        sys.stdout.write("run errors:\n" + run.stderr)
    return run.returncode == 0 and not run.stderr


def main():
    out, opt, translate, pipeline, cxx, *includes = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    bodies, table, failed = [], [], False
    for row in rows():
        if row.pending in PENDING:
            print(f"{row.name}: pending ({row.pending})")
            continue
        text, message = lower(out, row.name, kernel(row), opt, translate,
                              pipeline)
        if text is None:
            print(f"{row.name}: refused: {message}")
            if not row.refuse or row.refuse not in message:
                print(f"{row.name}: unexpected refusal")
                failed = True
            continue
        if row.refuse:
            print(f"{row.name}: accepted, expected a refusal ({row.refuse})")
            failed = True
            continue
        body, base, mixed = extract(text, row.name)
        bodies.append(body)
        table.append(cxx_row(row, base, mixed))
    driver = DRIVER.replace("ROWS", "\n".join(table)).replace(
        "MAX_RUNS", str(max(len(row.runs) for row in rows())))
    good = build_and_run(out, "\n".join(bodies) + driver, cxx, includes)
    sys.exit(1 if failed or not good else 0)


if __name__ == "__main__":
    main()
