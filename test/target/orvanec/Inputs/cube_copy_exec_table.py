"""Runs generated cube-side copy kernels on the host and compares every byte
of GM and of the on-chip memories with what the tensors' types say.

Usage:
  cube_copy_exec_table.py <dir> <velkir-opt> <velkir-translate> <pipeline> \\
      <c++ compiler> <include>...

Rows are device kernels of three kinds:
- load: a GM matrix x goes GM -> L1 through the nd2nz engine and then
  L1 -> L0A or L0B with `velkir.cube_load_a` / `cube_load_b`, plain or
  transposed; element (r, c) of x must land at its NZ place in L1 and at its
  NZ place (plain) or ZN place (transposed) in L0;
- store: the L0C accumulators, filled by the harness (the multiply that
  would fill them stands behind a run-time condition no run meets), go
  through `velkir.cube_store_gm` into a GM matrix y or `cube_store_ub` into
  a UB matrix, NZ to ND (accumulator (r, c) must land at row-major element
  (r, c)), or through `cube_store_l1` into NZ fractals of L1;
- l1ub: x goes GM -> L1 (nd2nz) and then L1 -> UB into an NZ UB tensor with
  `velkir.mem_copy`; the fractals must arrive unchanged;
- bias: a GM vector goes GM -> L1 -> BIAS in whole 32-byte blocks, f16
  widened to f32;
- dn: x goes GM -> L1 through the dn2nz engine; element (r, c) must land at
  its ZN place (the NZ place of (c, r) in the transpose);
- fmap: a channel-major feature map x goes GM -> L1 with
  `velkir.conv_fmap_gm2l1`, the kernel's run-time rows (of `input_width`
  positions) and channels clipped to the positions x channels L1 tensor;
  position p of channel c must land at (c / C0) * P * C0 + p * C0 + c % C0,
  P the positions copied (the copy's C0 stride).
The expected places come from the types alone (the NZ rule: element (r, c)
of a matrix with C0 elements per 32-byte fractal row sits at
(c / C0) * S + r * C0 + c % C0, S the fractal-column stride of the physical
layout; ZN the same rule for the transpose). Every byte of the memories
that is neither a data element nor inside a destination tensor's physical
span (fractal padding) must keep its value. The machinery (lowering,
extraction of device bodies, build and run) is copy_exec_table.py's.

Prints one line per row and run and a summary; exits non-zero on a mismatch.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from copy_exec_table import (build_and_run, extract, layout, lower, tup,  # noqa: E402
                             with_zero_extents)

TYPES = {"f32": 4, "f16": 2, "bf16": 2, "i8": 1, "i32": 4}
# Memory ids of the driver.
X, Y, UB, L1, L0A, L0B, L0C, BIAS = range(8)
BIAS_BASE = re.compile(r"uint64_t buf\d+ = static_cast<uint64_t>\((\d+)\);")
# An on-chip buffer of the extracted body at its byte offset.
BUFFER = re.compile(r"copies_(\w+)_address\(\(uint64_t\)\((\d+)\)\)")
MEMORY_NAMES = {"ub": UB, "l1": L1, "l0a": L0A, "l0b": L0B, "l0c": L0C}


def cdiv(a, b):
    return -(-a // b)


def nz(rows, cols, c0):
    """The canonical NZ physical layout of a rows x cols matrix: fractals of
    16 rows by C0 elements, column of fractals after column."""
    groups = cdiv(rows, 16)
    return ((cdiv(cols, c0), groups, 16, c0), (groups * 16 * c0, 16 * c0, c0, 1))


def dn(rows, cols, c0):
    """The canonical dn2nz physical layout of a rows x cols matrix: ZN
    fractals (C0 rows by 16 columns, stored as the transpose's NZ
    fractals), row block after row block."""
    groups = cdiv(cols, 16)
    return ((cdiv(rows, c0), groups, 16, c0), (groups * 16 * c0, 16 * c0, c0, 1))


def nz_place(r, c, c0, column_stride):
    return (c // c0) * column_stride + r * c0 + c % c0


def span(phys):
    shape, stride = phys
    return sum((e - 1) * s for e, s in zip(shape, stride)) + 1


class Row:
    def __init__(self, name, kind, dtype, shape, to=None, transpose=False,
                 pitch=None, runtime=False, runs=((0, 0),), gm=None,
                 root=None, coord=None, width=None):
        self.name, self.kind, self.dtype = name, kind, dtype
        self.shape = shape          # the on-chip matrix (rows, cols)
        self.to = to                # l0a / l0b (load), gm / ub (store)
        self.transpose = transpose
        self.pitch = pitch or shape[-1]  # row stride of the ND matrix x / y
        self.runtime = runtime      # the GM matrix's extents are %n x %m
        self.gm = gm                # static GM extents other than `shape`
        self.runs = with_zero_extents(runs, (0, 1) if runtime else ())
        # A view row: the tile `shape` of an L1 tensor of shape `root` at
        # tile coordinate `coord`, or at (%n, %m) (each run's) when None.
        self.root, self.coord = root, coord
        self.width = width          # fmap: the map's input_width
        self.eb = TYPES[dtype]
        self.c0 = 16 if kind == "store" else 32 // self.eb


def runtime_runs(r, c):
    """Run-time extents around an r x c tile: 0 (added by
    with_zero_extents), 1, a tile less one, a tile, a tile and one, and rows
    past 32 bits (the columns stay small: they set the GM pitch)."""
    return ((r, c), (1, 1), (r - 1, c - 1), (r + 1, c + 1), (1, c),
            (r, 1), (2**32 + 3, c - 1), (2**32 + r, c + 1))


def rows():
    out = []
    # L1 -> L0A / L0B: at, below and above a fractal, 8-bit pairs of
    # fractals, transposes.
    for dtype, shapes in (("f16", ((16, 16), (8, 16), (32, 48), (20, 40))),
                          ("bf16", ((16, 16), (48, 32))),
                          ("f32", ((16, 8), (32, 24), (8, 8))),
                          ("i8", ((32, 64), (16, 128), (32, 32)))):
        for r, c in shapes:
            for to in ("l0a", "l0b"):
                out.append(Row(f"load_{to}_{dtype}_{r}x{c}", "load", dtype,
                               (r, c), to))
    for dtype, r, c in (("f16", 16, 16), ("f16", 32, 48), ("bf16", 48, 32),
                        ("i8", 32, 64), ("i8", 64, 64)):
        for to in ("l0a", "l0b"):
            out.append(Row(f"load_{to}_t_{dtype}_{r}x{c}", "load", dtype,
                           (r, c), to, transpose=True))
    out.append(Row("load_l0a_runtime_f16", "load", "f16", (32, 32), "l0a",
                   runtime=True, runs=((32, 32), (16, 16), (5, 20), (0, 3))))
    # L0C -> GM / UB, NZ to ND.
    for dtype in ("f32", "i32"):
        for r, c, pitch in ((16, 16, 16), (32, 48, 48), (8, 8, 8),
                            (20, 40, 64)):
            for to in ("gm", "ub", "l1"):
                if to == "l1" and pitch != c:
                    continue
                out.append(Row(f"store_{to}_{dtype}_{r}x{c}_{pitch}", "store",
                               dtype, (r, c), to, pitch=pitch))
    out.append(Row("store_gm_runtime_f32", "store", "f32", (32, 32), "gm",
                   runtime=True, runs=((32, 32), (16, 16), (5, 20), (0, 3),
                                       (1, 1), (40, 40), (33, 5),
                                       (2**32 + 3, 7))))
    # GM -> L1 through the dn2nz engine: the rows of a row-major matrix in
    # ZN fractals.
    for dtype, r, c in (("f16", 16, 32), ("f16", 8, 20), ("f16", 48, 16),
                        ("f32", 16, 16), ("bf16", 32, 32), ("i8", 64, 32)):
        out.append(Row(f"dn2nz_{dtype}_{r}x{c}", "dn", dtype, (r, c)))
    # A static GM matrix larger than the accumulator tile is refused.
    out.append(Row("store_gm_past_tile_f32", "store", "f32", (32, 32), "gm",
                   pitch=40, gm=(40, 40)))
    # L1 -> BIAS: whole 32-byte blocks (an even count for 32-bit
    # elements), f16 widened to f32.
    for src, dst, n in (("f16", "f32", 40), ("f16", "f32", 16),
                        ("f16", "f32", 100), ("f32", "f32", 20),
                        ("f32", "f32", 8), ("i32", "i32", 5)):
        out.append(Row(f"bias_{src}_{n}", "bias", src, (n,), dst))
    # L1 -> UB, NZ fractals unchanged.
    for dtype, r, c in (("f16", 32, 32), ("f32", 16, 24), ("i8", 32, 64)):
        out.append(Row(f"l1ub_{dtype}_{r}x{c}", "l1ub", dtype, (r, c)))
    # Run-time GM extents of 0, 1, a tile less one, a tile, a tile and one
    # and past 32 bits, clipped to the L1 tensor: loads and dn2nz copies.
    for kind, to, dtype, r, c in (("load", "l0a", "f16", 32, 48),
                                  ("load", "l0b", "bf16", 16, 32),
                                  ("load", "l0b", "f32", 32, 16),
                                  ("load", "l0a", "i8", 32, 64),
                                  ("dn", None, "f16", 32, 32),
                                  ("dn", None, "f32", 16, 24),
                                  ("dn", None, "i8", 64, 32)):
        name = f"{kind}_{to + '_' if to else ''}runtime_{dtype}_{r}x{c}"
        out.append(Row(name, kind, dtype, (r, c), to, runtime=True,
                       runs=runtime_runs(r, c)))
    # L1 -> L0A / L0B / UB from a tile_slice of a larger L1 tensor, at
    # static coordinates and at run-time ones (%n, %m), every tile of the
    # tensor in turn.
    for to, dtype, tile, root, transpose in (
            ("l0a", "f16", (16, 16), (32, 48), False),
            ("l0b", "f16", (32, 16), (64, 32), False),
            ("l0a", "bf16", (16, 32), (32, 64), False),
            ("l0b", "f32", (16, 8), (48, 16), False),
            ("l0a", "i8", (32, 64), (64, 128), False),
            ("l0b", "f16", (16, 16), (32, 32), True),
            ("l0a", "i8", (32, 64), (64, 128), True),
            ("ub", "f16", (16, 32), (48, 64), False),
            ("ub", "f32", (16, 16), (32, 32), False)):
        grid = [(i, j) for i in range(root[0] // tile[0])
                for j in range(root[1] // tile[1])]
        tag = f"{to}{'_t' if transpose else ''}_{dtype}_{tile[0]}x{tile[1]}_of_{root[0]}x{root[1]}"
        kind = "view" if to != "ub" else "viewub"
        for at in (grid[-1], grid[len(grid) // 2]):
            out.append(Row(f"view_{tag}_at_{at[0]}_{at[1]}", kind, dtype,
                           tile, to, transpose=transpose, root=root,
                           coord=at))
        out.append(Row(f"view_{tag}_at_runtime", kind, dtype, tile, to,
                       transpose=transpose, root=root, runs=tuple(grid)))
    # Raw copies with the kernel's own run-time counts: L1 -> UB bursts
    # (count %n, length %m blocks), L1 -> L0A / L0B fractals (%n rows by %m
    # columns of fractals), and the convolution's zero matrix into L0A
    # (%n rows by %m columns, rounded up to fractals). A count of 0 moves
    # nothing and issues no instruction.
    for op, dtype in (("raw_l12ub", "f16"), ("raw_l12ub", "i8"),
                      ("raw_l1_to_l0a", "f16"), ("raw_l1_to_l0b", "f32"),
                      ("conv_zero_l1_to_l0a", "f16")):
        runs = ((0, 2), (2, 0), (1, 1), (2, 2), (4, 3))
        if op == "conv_zero_l1_to_l0a":
            runs = ((0, 32), (17, 0), (1, 1), (17, 32), (64, 48))
        elif op != "raw_l12ub":
            runs = ((0, 2), (2, 0), (1, 1), (2, 1), (4, 4))
        out.append(Row(f"{op}_{dtype}", "raw", dtype, (64, 64), op,
                       runs=runs))
    # Feature maps into L1 with run-time rows and channels of 0, 1, what the
    # L1 tensor holds, one more and past 32 bits: f16 in two C0 groups, bf16
    # in one, f16 in rows of 16 positions.
    for dtype, p, c, w in (("f16", 64, 32, 8), ("bf16", 32, 16, 4),
                           ("f16", 48, 16, 16)):
        r = p // w
        out.append(Row(f"fmap_{dtype}_{p}x{c}_w{w}", "fmap", dtype, (p, c),
                       width=w,
                       runs=((0, c), (r, 0), (1, 1), (r, c), (r + 1, c + 1),
                             (2**32 + 3, c), (1, 2**32 + 3))))
    return out


def fmap_kernel(row):
    """A channel-major GM feature map of the L1 tensor's channels by
    (positions / input_width) rows of input_width, its run-time rows %n
    and channels %m copied into a positions x channels L1 tensor."""
    ty, k, (p, c), w = row.dtype, row.name, row.shape, row.width
    h = p // w
    gl = layout((c, h * w), (h * w, 1))
    gmt = f"!velkir.tensor<<gm, {ty}>, {gl}, {gl}, identity>"
    ll = layout((p, c), (c, 1))
    l1t = f"!velkir.tensor<<l1, {ty}>, {ll}, {ll}, identity>"
    lines = [
        f"func.func @{k}(%a: i64, %b: i64, %n: i64, %m: i64) attributes {{velkir.device}} {{",
        f"  %gs = velkir.make_shape() : <{tup((c, h * w))}>",
        f"  %gst = velkir.make_stride() : <{tup((h * w, 1))}>",
        f"  %gl = velkir.make_layout %gs, %gst : <{tup((c, h * w))}>, <{tup((h * w, 1))}> -> {gl}",
        f"  %s = velkir.make_shape() : <{tup((p, c))}>",
        f"  %st = velkir.make_stride() : <{tup((c, 1))}>",
        f"  %l = velkir.make_layout %s, %st : <{tup((p, c))}>, <{tup((c, 1))}> -> {ll}",
        f"  %pa = velkir.make_pointer %a : <gm, {ty}>",
        f"  %x = velkir.make_memref %pa, %gl : <gm, {ty}>, {gl} -> {gmt}",
        f"  %w = \"velkir.onchip_alloc\"(%l) : (!velkir.layout{ll}) -> {l1t}",
        "  %ni = arith.index_cast %n : i64 to index",
        "  %mi = arith.index_cast %m : i64 to index",
        "  %zi = arith.constant 0 : index",
        f"  velkir.conv_fmap_gm2l1 %w, %x[%zi], %ni, %mi {{input_height = {h} : i32, input_width = {w} : i32}} : {l1t}, {gmt}",
        "  return",
        "}",
    ] + launcher(k)
    return "\n".join(lines) + "\n"


def fmap_expectation(row, run):
    """Rows and channels clipped to the L1 tensor: position q < rows *
    input_width of channel c < channels, GM element c * H * W + q, lands at
    (c / C0) * positions * C0 + q * C0 + c % C0."""
    (p, c), w, c0 = row.shape, row.width, row.c0
    positions = min(run[0], p // w) * w
    channels = min(run[1], c)
    stride = positions * c0
    moves = [(L1, (j // c0) * stride + q * c0 + j % c0, X, j * p + q, 0)
             for j in range(channels) for q in range(positions)]
    return moves, [(L1, p * c * row.eb)], p * c * row.eb


def view_kernel(row):
    """GM x (the root's shape) to L1 through nd2nz, then a tile_slice of L1
    at the row's coordinate loaded into L0 (or copied into UB)."""
    ty, k, (r, c), (R, C) = row.dtype, row.name, row.shape, row.root
    rl = layout((R, C), (C, 1))
    gmt = f"!velkir.tensor<<gm, {ty}>, {rl}, {rl}, identity>"
    l1t = tensor("l1", ty, (R, C), nz(R, C, row.c0))
    tile_phys = (nz(r, c, row.c0)[0], nz(R, C, row.c0)[1])
    vt = (f"!velkir.tensor<<l1, {ty}>, {layout((r, c), (C, 1))}, "
          f"{layout(*tile_phys)}, nd2nz>")
    ll = layout((r, c), (c, 1))
    memory = "ub" if row.kind == "viewub" else row.to
    dt = tensor(memory, ty, (r, c), nz(r, c, row.c0))
    coord = tup(row.coord) if row.coord else "(-1, -1)"
    lines = [
        f"func.func @{k}(%a: i64, %b: i64, %n: i64, %m: i64) attributes {{velkir.device}} {{",
        f"  %rs = velkir.make_shape() : <{tup((R, C))}>",
        f"  %rst = velkir.make_stride() : <{tup((C, 1))}>",
        f"  %rl = velkir.make_layout %rs, %rst : <{tup((R, C))}>, <{tup((C, 1))}> -> {rl}",
        f"  %s = velkir.make_shape() : <{tup((r, c))}>",
        f"  %st = velkir.make_stride() : <{tup((c, 1))}>",
        f"  %l = velkir.make_layout %s, %st : <{tup((r, c))}>, <{tup((c, 1))}> -> {ll}",
        f"  %pa = velkir.make_pointer %a : <gm, {ty}>",
        f"  %x = velkir.make_memref %pa, %rl : <gm, {ty}>, {rl} -> {gmt}",
        "  %z = arith.constant 0 : i32",
        f"  %l1 = \"velkir.onchip_alloc\"(%rl) : (!velkir.layout{rl}) -> {l1t}",
        f"  %d = \"velkir.onchip_alloc\"(%l) : (!velkir.layout{ll}) -> {dt}",
        "  %e = velkir.make_copy_engine : <nd2nz>",
        f"  velkir.dma_gm2l1 %l1, %x using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : {l1t}, {gmt}",
        f"  %t = velkir.make_tile() : <{tup((r, c))}>",
        f"  %o = velkir.make_coord({'' if row.coord else '%n, %m'}) : <{coord}>",
        f"  %v = velkir.tile_slice %l1, %t, %o : {l1t}, <{tup((r, c))}>, <{coord}>",
    ]
    if row.kind == "viewub":
        lines.append(f"  velkir.mem_copy %d, %v l2_cache_ctl %z unit_flag %z : {dt}, {vt}")
    else:
        op = "cube_load_a" if row.to == "l0a" else "cube_load_b"
        attr = " {transpose = true}" if row.transpose else ""
        lines.append(f"  velkir.{op} %d, %v{attr} : {dt}, {vt}")
    lines += ["  return", "}"] + launcher(k)
    return "\n".join(lines) + "\n"


def view_expectation(row, run):
    """x lands in L1 whole (NZ); tile element (i, j) of the tile at (a, b),
    x element ((a * r + i), (b * c + j)), lands at its NZ place (ZN
    transposed) of the destination."""
    (r, c), (R, C) = row.shape, row.root
    a, b = row.coord or run
    l1_stride = nz(R, C, row.c0)[1][0]
    moves = [(L1, nz_place(i, j, row.c0, l1_stride), X, i * C + j, 0)
             for i in range(R) for j in range(C)]
    memory = UB if row.kind == "viewub" else MEMORY_NAMES[row.to]
    phys = nz(r, c, row.c0)
    for i in range(r):
        for j in range(c):
            there = (nz_place(j, i, row.c0, cdiv(c, 16) * 16 * row.c0)
                     if row.transpose else nz_place(i, j, row.c0, phys[1][0]))
            moves.append((memory, there, X, (a * r + i) * C + b * c + j, 0))
    free = [(L1, span(nz(R, C, row.c0)) * row.eb),
            (memory, span(phys) * row.eb)]
    return moves, free, R * C * row.eb


def raw_kernel(row):
    """A raw copy of the kernel's own run-time counts between an L1 tensor
    and a UB or L0 tensor of 64 x 64 elements in identity layout."""
    ty, k = row.dtype, row.name
    ll = layout((64, 64), (64, 1))
    dst = {"raw_l12ub": "ub", "raw_l1_to_l0a": "l0a", "raw_l1_to_l0b": "l0b",
           "conv_zero_l1_to_l0a": "l0a"}[row.to]
    l1t = f"!velkir.tensor<<l1, {ty}>, {ll}, {ll}, identity>"
    dt = f"!velkir.tensor<<{dst}, {ty}>, {ll}, {ll}, identity>"
    if row.to == "conv_zero_l1_to_l0a":
        dt = tensor("l0a", ty, (64, 64), nz(64, 64, 32 // row.eb))
    gmt = f"!velkir.tensor<<gm, {ty}>, {ll}, {ll}, identity>"
    lines = [
        f"func.func @{k}(%a: i64, %b: i64, %n: i64, %m: i64) attributes {{velkir.device}} {{",
        "  %s = velkir.make_shape() : <(64, 64)>",
        "  %st = velkir.make_stride() : <(64, 1)>",
        f"  %l = velkir.make_layout %s, %st : <(64, 64)>, <(64, 1)> -> {ll}",
        f"  %w = \"velkir.onchip_alloc\"(%l) : (!velkir.layout{ll}) -> {l1t}",
        f"  %d = \"velkir.onchip_alloc\"(%l) : (!velkir.layout{ll}) -> {dt}",
        "  %n32 = arith.trunci %n : i64 to i32",
        "  %m32 = arith.trunci %m : i64 to i32",
        "  %ni = arith.index_cast %n : i64 to index",
        "  %mi = arith.index_cast %m : i64 to index",
        "  %z = arith.constant 0 : i32",
        "  %one = arith.constant 1 : i32",
        "  %four = arith.constant 4 : i32",
        "  %zi = arith.constant 0 : index",
        f"  %pa = velkir.make_pointer %a : <gm, {ty}>",
        f"  %x = velkir.make_memref %pa, %l : <gm, {ty}>, {ll} -> {gmt}",
        f"  velkir.mem_copy %w, %x l2_cache_ctl %z unit_flag %z : {l1t}, {gmt}",
    ]
    if row.to == "raw_l12ub":
        lines.append(f"  velkir.raw_l12ub %d, %w, %z, %n32, %m32, %z, %z : {dt}, {l1t}")
    elif row.to == "conv_zero_l1_to_l0a":
        lines.append(f"  velkir.conv_zero_l1_to_l0a %d, %w, %ni, %mi : {dt}, {l1t}")
    else:
        # Fractal columns four fractals apart on both sides.
        lines.append(f"  velkir.{row.to} %d, %w[%zi], %z, %z, %n32, %m32, %four, %four : {dt}, {l1t}")
    lines += ["  return", "}"] + launcher(k)
    return "\n".join(lines) + "\n"


def raw_expectation(row, run):
    """The moves of a raw copy's run, from the instruction's definition:
    bursts of 32-byte blocks back to back (L1 -> UB), or whole fractals of
    16 x C0 elements, fractal (i, j) at j * stride + i on both sides (L1 ->
    L0, stride 4; the zero matrix at stride ceil(rows / 16))."""
    n, m = run
    eb = row.eb
    # x, 64 x 64 elements, lands in L1 unchanged first.
    whole = [(L1, e, X, e, 0) for e in range(64 * 64)]
    if row.to == "raw_l12ub":
        return whole + [(UB, e, X, e, 0) for e in range(n * m * 32 // eb)], \
            [], 64 * 64 * eb
    f = 512 // eb
    memory = L0B if row.to == "raw_l1_to_l0b" else L0A
    if row.to == "conv_zero_l1_to_l0a":
        rows, cols, stride = cdiv(n, 16), cdiv(m, 16), cdiv(n, 16)
    else:
        rows, cols, stride = n, m, 4
    moves = []
    for i in range(rows):
        for j in range(cols):
            base = (j * stride + i) * f
            moves += [(memory, base + e, X, base + e, 0) for e in range(f)]
    return whole + moves, [], 64 * 64 * eb


def tensor(memory, dtype, shape, phys, kind="nd2nz"):
    return (f"!velkir.tensor<<{memory}, {dtype}>, {layout(shape, (shape[1], 1))}, "
            f"{layout(*phys)}, {kind}>")


def bias_blocks(row):
    """The physical elements of the bias load's source and destination:
    the source's whole 32-byte blocks, an even count for 32-bit elements."""
    per = 32 // row.eb
    blocks = cdiv(row.shape[0], per)
    if row.eb == 4:
        blocks += blocks % 2
    return blocks * per


def launcher(k):
    return [
        f"func.func @h_{k}(%a: i64, %b: i64, %n: i64, %m: i64) attributes {{velkir.host}} {{",
        "  %k = arith.constant 1 : i64",
        f"  velkir.kernel_launch @{k}(%k) [%a, %b, %n, %m] : i64, i64, i64, i64",
        "  return",
        "}",
    ]


def bias_kernel(row):
    (n,), ty, k = row.shape, row.dtype, row.name
    phys = bias_blocks(row)
    ll = layout((n,), (1,))
    gmt = f"!velkir.tensor<<gm, {ty}>, {ll}, {ll}, identity>"
    l1t = f"!velkir.tensor<<l1, {ty}>, {ll}, {layout((phys,), (1,))}, identity>"
    btt = f"!velkir.tensor<<bias, {row.to}>, {ll}, {layout((phys,), (1,))}, identity>"
    lines = [
        f"func.func @{k}(%a: i64, %b: i64, %n: i64, %m: i64) attributes {{velkir.device}} {{",
        f"  %s = velkir.make_shape() : <({n})>",
        "  %st = velkir.make_stride() : <(1)>",
        f"  %l = velkir.make_layout %s, %st : <({n})>, <(1)> -> {ll}",
        f"  %pa = velkir.make_pointer %a : <gm, {ty}>",
        f"  %x = velkir.make_memref %pa, %l : <gm, {ty}>, {ll} -> {gmt}",
        f"  %w = \"velkir.onchip_alloc\"(%l) : (!velkir.layout{ll}) -> {l1t}",
        f"  %t = \"velkir.onchip_alloc\"(%l) : (!velkir.layout{ll}) -> {btt}",
        "  %z = arith.constant 0 : i32",
        f"  velkir.mem_copy %w, %x l2_cache_ctl %z unit_flag %z : {l1t}, {gmt}",
        f"  velkir.mem_copy %t, %w l2_cache_ctl %z unit_flag %z : {btt}, {l1t}",
        "  return",
        "}",
    ] + launcher(k)
    return "\n".join(lines) + "\n"


def kernel(row):
    if row.kind == "bias":
        return bias_kernel(row)
    if row.kind == "raw":
        return raw_kernel(row)
    if row.kind == "fmap":
        return fmap_kernel(row)
    if row.kind in ("view", "viewub"):
        return view_kernel(row)
    ty, (r, c) = row.dtype, row.shape
    k = row.name
    gm_shape = (-1, -1) if row.runtime else row.gm or (r, c)
    gm_stride = (-1, 1) if row.runtime else (row.pitch, 1)
    gml = layout(gm_shape, gm_stride)
    gmt = f"!velkir.tensor<<gm, {ty}>, {gml}, {gml}, identity>"
    ll = layout((r, c), (c, 1))
    lines = [
        f"func.func @{k}(%a: i64, %b: i64, %n: i64, %m: i64) attributes {{velkir.device}} {{",
        f"  %s = velkir.make_shape() : <{tup((r, c))}>",
        f"  %st = velkir.make_stride() : <{tup((c, 1))}>",
        f"  %l = velkir.make_layout %s, %st : <{tup((r, c))}>, <{tup((c, 1))}> -> {ll}",
        f"  %gs = velkir.make_shape({'%n, %m' if row.runtime else ''}) : <{tup(gm_shape)}>",
        f"  %gst = velkir.make_stride({'%m' if row.runtime else ''}) : <{tup(gm_stride)}>",
        f"  %gl = velkir.make_layout %gs, %gst : <{tup(gm_shape)}>, <{tup(gm_stride)}> -> {gml}",
        f"  %pa = velkir.make_pointer %a : <gm, {ty}>",
        f"  %x = velkir.make_memref %pa, %gl : <gm, {ty}>, {gml} -> {gmt}",
        "  %z = arith.constant 0 : i32",
    ]

    def alloc(name, t):
        lines.append(f"  {name} = \"velkir.onchip_alloc\"(%l) : (!velkir.layout{ll}) -> {t}")

    l1t = tensor("l1", ty, (r, c), nz(r, c, row.c0))
    if row.kind == "dn":
        l1t = tensor("l1", ty, (r, c), dn(r, c, row.c0), "dn2nz")
        alloc("%l1", l1t)
        lines += [
            "  %e = velkir.make_copy_engine : <dn2nz>",
            f"  velkir.dma_gm2l1 %l1, %x using %e : !velkir.copy_engine<dn2nz> l2_cache_ctl %z : {l1t}, {gmt}",
        ]
    if row.kind in ("load", "l1ub"):
        alloc("%l1", l1t)
        lines += [
            "  %e = velkir.make_copy_engine : <nd2nz>",
            f"  velkir.dma_gm2l1 %l1, %x using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : {l1t}, {gmt}",
        ]
    if row.kind == "load":
        l0t = tensor(row.to, ty, (r, c), nz(r, c, row.c0))
        alloc("%l0", l0t)
        op = "cube_load_a" if row.to == "l0a" else "cube_load_b"
        attr = " {transpose = true}" if row.transpose else ""
        lines.append(f"  velkir.{op} %l0, %l1{attr} : {l0t}, {l1t}")
    elif row.kind == "l1ub":
        ubt = tensor("ub", ty, (r, c), nz(r, c, row.c0))
        alloc("%u", ubt)
        lines.append(f"  velkir.mem_copy %u, %l1 l2_cache_ctl %z unit_flag %z : {ubt}, {l1t}")
    elif row.kind == "store":
        # The accumulators the harness fills; the multiply that would fill
        # them on the device runs only when %m equals %a, which no run
        # meets.
        src = "f16" if ty == "f32" else "i8"
        a_c0 = 32 // TYPES[src]
        l0c = tensor("l0c", ty, (r, c), nz(r, c, 16))
        ka = 32 if src == "f16" else 64
        la = f"!velkir.tensor<<l0a, {src}>, {layout((r, ka), (ka, 1))}, {layout(*nz(r, ka, a_c0))}, nd2nz>"
        lb = f"!velkir.tensor<<l0b, {src}>, {layout((c, ka), (ka, 1))}, {layout(*nz(c, ka, a_c0))}, nd2nz>"
        lines += [
            f"  %sa = velkir.make_shape() : <{tup((r, ka))}>",
            f"  %sta = velkir.make_stride() : <{tup((ka, 1))}>",
            f"  %la = velkir.make_layout %sa, %sta : <{tup((r, ka))}>, <{tup((ka, 1))}> -> {layout((r, ka), (ka, 1))}",
            f"  %sb = velkir.make_shape() : <{tup((c, ka))}>",
            f"  %lb = velkir.make_layout %sb, %sta : <{tup((c, ka))}>, <{tup((ka, 1))}> -> {layout((c, ka), (ka, 1))}",
            f"  %l0a = \"velkir.onchip_alloc\"(%la) : (!velkir.layout{layout((r, ka), (ka, 1))}) -> {la}",
            f"  %l0b = \"velkir.onchip_alloc\"(%lb) : (!velkir.layout{layout((c, ka), (ka, 1))}) -> {lb}",
        ]
        alloc("%acc", l0c)
        lines += [
            "  %never = arith.cmpi eq, %m, %a : i64",
            "  scf.if %never {",
        ]
        for side, rows_, lt in (("a", r, la), ("b", c, lb)):
            gl = layout((rows_, ka), (ka, 1))
            gt = f"!velkir.tensor<<gm, {src}>, {gl}, {gl}, identity>"
            l1 = f"!velkir.tensor<<l1, {src}>, {gl}, {layout(*nz(rows_, ka, a_c0))}, nd2nz>"
            lines += [
                f"    %q{side} = velkir.make_pointer %a : <gm, {src}>",
                f"    %g{side} = velkir.make_memref %q{side}, %l{side} : <gm, {src}>, {gl} -> {gt}",
                f"    %k{side} = \"velkir.onchip_alloc\"(%l{side}) : (!velkir.layout{gl}) -> {l1}",
                f"    velkir.mem_copy %k{side}, %g{side} l2_cache_ctl %z unit_flag %z : {l1}, {gt}",
                f"    velkir.mem_copy %l0{side}, %k{side} l2_cache_ctl %z unit_flag %z : {lt}, {l1}",
            ]
        lines += [
            f"    velkir.matmul %acc, %l0a, %l0b : {l0c}, {la}, {lb}",
            "  }",
        ]
        if row.to == "l1":
            l1o = tensor("l1", ty, (r, c), nz(r, c, 32 // row.eb))
            alloc("%w", l1o)
            lines.append(f"  velkir.cube_store_l1 %w, %acc unit_flag %z : {l1o}, {l0c}")
        elif row.to == "gm":
            lines += [
                f"  %pb = velkir.make_pointer %b : <gm, {ty}>",
                f"  %y = velkir.make_memref %pb, %gl : <gm, {ty}>, {gml} -> {gmt}",
                f"  velkir.cube_store_gm %y, %acc l2_cache_ctl %z unit_flag %z : {gmt}, {l0c}",
            ]
        else:
            ul = layout((r, c), (row.pitch, 1))
            up = layout((r, row.pitch), (row.pitch, 1))
            ubt = f"!velkir.tensor<<ub, {ty}>, {ul}, {up}, identity>"
            lines += [
                f"  %ust = velkir.make_stride() : <{tup((row.pitch, 1))}>",
                f"  %ul = velkir.make_layout %s, %ust : <{tup((r, c))}>, <{tup((row.pitch, 1))}> -> {ul}",
                f"  %u = \"velkir.onchip_alloc\"(%ul) : (!velkir.layout{ul}) -> {ubt}",
                f"  velkir.cube_store_ub %u, %acc unit_flag %z : {ubt}, {l0c}",
            ]
    lines += ["  return", "}"] + launcher(k)
    return "\n".join(l for l in lines if l) + "\n"


def expectation(row, run):
    """The element moves (destination memory, element, source memory,
    element; elements counted from each tensor's base) and the destination
    spans whose other bytes are free (memory, bytes) of one run, and the GM
    bytes x and y need."""
    if row.kind == "raw":
        return raw_expectation(row, run)
    if row.kind == "fmap":
        return fmap_expectation(row, run)
    if row.kind in ("view", "viewub"):
        return view_expectation(row, run)
    if row.kind == "bias":
        (n,) = row.shape
        phys = bias_blocks(row)
        widen = int(row.dtype == "f16")
        return ([(BIAS, i, X, i, widen) for i in range(n)],
                [(L1, phys * row.eb), (BIAS, phys * 4)], n * row.eb)
    r, c = row.shape
    er, ec = (min(run[0], r), min(run[1], c)) if row.runtime else (r, c)
    moves, free = [], []
    gm_rows, gm_cols = (run if row.runtime else (r, c))
    pitch = gm_cols if row.runtime else row.pitch
    gm_bytes = ((min(gm_rows, 64) - 1) * pitch + min(gm_cols, 512)) * row.eb \
        if gm_rows and gm_cols else 0
    phys = nz(r, c, row.c0)
    column_stride = phys[1][0]
    for i in range(er):
        for j in range(ec):
            g = i * pitch + j
            here = nz_place(i, j, row.c0, column_stride)
            if row.kind == "dn":
                moves.append((L1, nz_place(j, i, row.c0, dn(r, c, row.c0)[1][0]),
                              X, g, 0))
            if row.kind in ("load", "l1ub"):
                moves.append((L1, here, X, g, 0))
            if row.kind == "load":
                # ZN: the transpose's NZ place, its fractal columns
                # ceil(cols / 16) fractals of 16 rows apart.
                there = (nz_place(j, i, row.c0, cdiv(c, 16) * 16 * row.c0)
                         if row.transpose else here)
                moves.append((MEMORY_NAMES[row.to], there, X, g, 0))
            elif row.kind == "l1ub":
                moves.append((UB, here, X, g, 0))
            elif row.kind != "store":
                continue
            elif row.to == "gm":
                moves.append((Y, g, L0C, nz_place(i, j, 16, column_stride), 0))
            elif row.to == "l1":
                c0 = 32 // row.eb
                moves.append((L1, nz_place(i, j, c0, nz(r, c, c0)[1][0]), L0C,
                              nz_place(i, j, 16, column_stride), 0))
            else:
                moves.append((UB, i * row.pitch + j, L0C,
                              nz_place(i, j, 16, column_stride), 0))
    if row.kind in ("load", "l1ub"):
        free.append((L1, span(phys) * row.eb))
    if row.kind == "dn":
        free.append((L1, span(dn(r, c, row.c0)) * row.eb))
    if row.kind == "load":
        free.append((MEMORY_NAMES[row.to], span(phys) * row.eb))
    if row.kind == "l1ub":
        free.append((UB, span(phys) * row.eb))
    if row.kind == "store" and row.to == "l1":
        free.append((L1, span(nz(r, c, 32 // row.eb)) * row.eb))
    if row.kind == "store" and row.to == "ub":
        free.append((UB, r * row.pitch * row.eb))
    return moves, free, gm_bytes


DRIVER = r"""
#include <vector>

// widen: an f16 source element lands as the f32 of its value.
struct Move { int dstMemory; int64_t dst; int srcMemory; int64_t src; int widen; };
struct Free { int memory; int64_t bytes; };
struct Run {
  long long n, m;
  const Move *moves; int64_t moveCount;
  const Free *frees; int64_t freeCount;
  int64_t gmBytes;
};
struct Row {
  const char *name;
  void (*kernel)(int64_t, int64_t, int64_t, int64_t);
  int64_t eb;
  int64_t bases[8];
  int mixed;
  const Run *runs; int runCount;
};

RUNS

static const Row kRows[] = {
ROWS
};

static uint8_t pattern(uint64_t k, unsigned salt) {
  return static_cast<uint8_t>((k * 2654435761u >> 7) ^ (k >> 11) ^ salt);
}

int main() {
  const char *names[8] = {"x", "y", "UB", "L1", "L0A", "L0B", "L0C", "BIAS"};
  unsigned total = 0, good = 0;
  for (const Row &row : kRows) {
    for (int r = 0; r < row.runCount; ++r) {
      const Run &run = row.runs[r];
      const uint64_t guard = 256, bytes = run.gmBytes;
      std::vector<uint8_t> arena(3 * guard + 2 * bytes);
      uint8_t *mem[8] = {arena.data() + guard, arena.data() + 2 * guard + bytes,
                         copies_ub, copies_l1, copies_l0a, copies_l0b,
                         copies_l0c, copies_bias};
      uint64_t size[8] = {arena.size(), 0, kCopiesUbBytes, kCopiesL1Bytes,
                          kCopiesL0ABytes, kCopiesL0BBytes, kCopiesL0CBytes,
                          kCopiesBiasBytes};
      for (uint64_t k = 0; k < arena.size(); ++k)
        arena[k] = pattern(k, 0x5A);
      for (int m = 2; m < 8; ++m)
        for (uint64_t k = 0; k < size[m]; ++k)
          mem[m][k] = pattern(k, 0x21 * m);
      // The bytes each memory must hold afterwards (GM as the arena), and
      // the bytes free to change.
      std::vector<std::vector<uint8_t>> want(8), loose(8);
      want[0] = arena;
      for (int m = 2; m < 8; ++m)
        want[m].assign(mem[m], mem[m] + size[m]);
      for (int m = 0; m < 8; ++m)
        loose[m].assign(m == 0 ? arena.size() : size[m], 0);
      auto at = [&](int memory) -> int64_t {
        return memory == 0 ? guard : memory == 1 ? 2 * guard + bytes
                                                 : row.bases[memory];
      };
      auto store = [&](int memory) { return memory < 2 ? 0 : memory; };
      for (int64_t f = 0; f < run.freeCount; ++f)
        for (int64_t b = 0; b < run.frees[f].bytes; ++b)
          loose[store(run.frees[f].memory)][at(run.frees[f].memory) + b] = 1;
      for (int64_t i = 0; i < run.moveCount; ++i) {
        const Move &mv = run.moves[i];
        const uint8_t *src = (mv.srcMemory < 2 ? arena.data() : mem[mv.srcMemory]) +
                             at(mv.srcMemory) + mv.src * row.eb;
        uint8_t value[8];
        int64_t eb = row.eb;
        std::memcpy(value, src, eb);
        if (mv.widen) {
          uint16_t h;
          std::memcpy(&h, src, 2);
          uint32_t f = copies_widen_f16(h);
          std::memcpy(value, &f, 4);
          eb = 4;
        }
        for (int64_t b = 0; b < eb; ++b) {
          uint64_t to = at(mv.dstMemory) + mv.dst * eb + b;
          want[store(mv.dstMemory)][to] = value[b];
          loose[store(mv.dstMemory)][to] = 0;
        }
      }
      copies_gm = arena.data();
      copies_gm_bytes = arena.size();
      copies_reports = 0;
      for (int core : {2, 1}) {
        copies_core = core;
        if (core == 1 || row.mixed)
          row.kernel(static_cast<int64_t>(reinterpret_cast<uintptr_t>(mem[0])),
                     static_cast<int64_t>(reinterpret_cast<uintptr_t>(mem[1])),
                     run.n, run.m);
      }
      uint64_t wrong = 0;
      int firstMemory = -1;
      int64_t firstByte = 0;
      for (int m = 0; m < 8; ++m) {
        if (m == 1)
          continue;
        const uint8_t *have = m == 0 ? arena.data() : mem[m];
        for (uint64_t k = 0; k < want[m].size(); ++k)
          if (!loose[m][k] && have[k] != want[m][k] && !wrong++) {
            firstMemory = m;
            firstByte = k;
          }
      }
      ++total;
      if (!wrong && !copies_reports) {
        ++good;
        std::printf("%s (%lld, %lld): ok\n", row.name, run.n, run.m);
      } else {
        if (firstMemory == 0)
          firstByte -= 2 * guard + bytes;
        std::printf("%s (%lld, %lld): wrong: %llu bytes (first at %s%+lld), "
                    "%u copy errors\n",
                    row.name, run.n, run.m, (unsigned long long)wrong,
                    firstMemory == 0 ? "y" : firstMemory < 0 ? "-" : names[firstMemory],
                    (long long)firstByte, copies_reports);
      }
    }
  }
  std::printf("%u of %u runs move exactly their tensors' bytes\n", good, total);
  return good == total ? 0 : 1;
}
"""


def main():
    out, opt, translate, pipeline, cxx, *includes = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    bodies, runs, table, failed = [], [], [], False
    for row in rows():
        text, message = lower(out, row.name, kernel(row), opt, translate,
                              pipeline)
        if text is None:
            print(f"{row.name}: refused: {message}")
            continue
        body, _, mixed = extract(text, row.name)
        # The tensors a row checks are each its memory's last allocation
        # (the multiply's operands of a store kernel come first).
        base = {m.group(1): int(m.group(2)) for m in BUFFER.finditer(body)}
        bodies.append(body)
        entries = []
        for i, run in enumerate(row.runs):
            moves, free, gm_bytes = expectation(row, run)
            tag = f"{row.name}_{i}"
            runs.append(f"static const Move kMoves_{tag}[] = {{" +
                        ", ".join(f"{{{a}, {b}, {c}, {d}, {w}}}"
                                  for a, b, c, d, w in
                                  moves or [(0, 0, 0, 0, 0)]) +
                        "};")
            runs.append(f"static const Free kFree_{tag}[] = {{" +
                        ", ".join(f"{{{a}, {b}}}" for a, b in free or [(0, 0)])
                        + "};")
            entries.append(f"{{{run[0]}LL, {run[1]}LL, kMoves_{tag}, "
                           f"{len(moves)}, kFree_{tag}, {len(free)}, "
                           f"{gm_bytes}}}")
        runs.append(f"static const Run kRuns_{row.name}[] = {{" +
                    ", ".join(entries) + "};")
        bias = BIAS_BASE.search(body)
        bases = [0, 0] + [base.get(m, 0) for m in ("ub", "l1", "l0a", "l0b",
                                                  "l0c")] + [
            int(bias.group(1)) if bias else 0]
        table.append(f'  {{"{row.name}", {row.name}, {row.eb}, '
                     f'{{{", ".join(str(b) for b in bases)}}}, {int(mixed)}, '
                     f'kRuns_{row.name}, {len(row.runs)}}},')
    good = build_and_run(out, "\n".join(bodies) +
                         DRIVER.replace("RUNS", "\n".join(runs))
                         .replace("ROWS", "\n".join(table)), cxx, includes)
    sys.exit(1 if failed or not good else 0)


if __name__ == "__main__":
    main()
