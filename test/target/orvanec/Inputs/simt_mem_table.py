"""Runs SIMT element loads and stores through tensors of many layouts on
the host and compares every byte of the memories they touch with what the
types and the index expressions say.

Usage:
  simt_mem_table.py <dir> <velkir-opt> <velkir-translate> <pipeline> \\
      <c++ compiler> <include>...

Each row is a kernel whose SIMT VF (7 or 40 threads a block) walks the
elements of a view v of an input tensor x with a grid-stride loop: the
thread of global id g = block * threads + thread handles the linear indices
i = g, g + blocks * threads, ... below the view's element count, computes
the coordinate q of i in the view (row-major over its extents, signed i32
division), reads v at p(q) and writes the element, or for integer types the
element plus one, at q of an output tensor y of the view's extents. p is q
("id"), the mirrored coordinate extent - 1 - q on every axis ("flip", i32
arithmetic sign-extended to i64) or q - extent sign-extended plus the
extent in i64 ("shift", through negative values). x and y are GM tensors
made from addresses (run-time extents and strides where the row says) of a
vector kernel or of a pure-SIMT one ("sgm_" rows, the VF run by the
launch's threads), or UB tensors of a vector kernel, filled from and
copied back to dense GM tensors by SIMT VFs of their own (thread ids only:
each block's UB is its own); x's layout and y's differ (packed, padded
rows, column-major, other strides, rank 3), and v is x, a tile of it at a
static or run-time tile coordinate (a partial tile's extents read from its
layout), a memref_slice interval at a static or run-time start, or a UB
local_slice window at a static or run-time byte offset.

Every kernel goes through the default pipeline and the translator; the
device bodies are compiled against the executable SIMT and copy stand-ins
(one host program, under the undefined-behaviour sanitizer) and run for
grids of 1 and 3 blocks and each run-time value. GM (input, output and the
guard bytes around them) and all of UB start as distinct bytes; the
expected bytes come from the row's strides alone: y's element at q takes
x's at view offset + p(q) . strides, and no other byte changes.

Prints one line per row, grid and run and a summary; exits non-zero on a
mismatch or a refusal.
"""

from concurrent.futures import ThreadPoolExecutor
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import copy_exec_table as cet  # noqa: E402

TYPES = {"i8": ("int8_t", 1), "f16": ("half", 2), "bf16": ("bfloat16_t", 2),
         "f32": ("float", 4), "i32": ("int32_t", 4), "i64": ("int64_t", 8)}
THREADS = (7, 40)
BLOCKS = (1, 3)


class Layout:
    """A tensor's extents and strides; -1 extents are %n (the first axis),
    -1 strides %n times the stride's `scale`."""

    def __init__(self, name, shape, strides, scale=1):
        self.name, self.shape, self.strides, self.scale = \
            name, shape, strides, scale


def layouts():
    return {
        "packed": Layout("packed", (5, 6), (6, 1)),
        "padded": Layout("padded", (5, 6), (9, 1)),
        "colmajor": Layout("colmajor", (5, 6), (1, 5)),
        "strided": Layout("strided", (5, 6), (2, 13)),
        "rank3": Layout("rank3", (2, 3, 4), (20, 6, 1)),
        "rank3_perm": Layout("rank3_perm", (2, 3, 4), (1, 2, 6)),
        "big_padded": Layout("big_padded", (10, 12), (15, 1)),
        "big_colmajor": Layout("big_colmajor", (10, 12), (1, 11)),
        # Run-time rows: padded rows, and column-major columns of n.
        "rt_padded": Layout("rt_padded", (-1, 6), (9, 1)),
        "rt_colmajor": Layout("rt_colmajor", (-1, 6), (1, -1)),
    }


def dense(shape, order):
    """Strides of `shape` packed with axis order[0] fastest."""
    strides, step = [0] * len(shape), 1
    for axis in order:
        strides[axis] = step
        step *= shape[axis]
    return tuple(strides)


class Row:
    def __init__(self, name, dtype, mem, src, dst_order, index="id",
                 tile=None, coord=None, runs=((0, 0),), view=None,
                 slice_=None, window=None, pure=False, partial=False):
        self.name, self.dtype, self.mem = name, dtype, mem
        self.src, self.index = src, index
        self.tile, self.coord = tile, coord  # coord: -1 is %o
        # `slice_`: a memref_slice interval of extents `view` at `coord`;
        # `window`: a local_slice of extents `view` of a packed UB x, given as
        # (offset bytes, -1 for %o * 32 bytes; the window's strides).
        self.slice, self.window, self.pure = slice_, window, pure
        # A tile at a run-time coordinate that the tile does not divide:
        # its extents are run-time values (the tile's, or what is left of
        # the axis), which the walk reads from the view's layout.
        self.partial = partial
        self.view = view or tile or src.shape
        # The output: the view's extents, packed in `dst_order`, or
        # column-major with padded columns ("colpad").
        rank = len(self.view)
        if dst_order == "colpad":
            dst = (1, self.view[0] + 3) if rank == 2 else dense(self.view, range(rank))
            self.dst = Layout("colpad", self.view, dst)
        elif dst_order == "rowpad":
            self.dst = Layout("rowpad", self.view,
                              dense(self.view[:-1] + (self.view[-1] + 2,),
                                    reversed(range(rank))))
        elif dst_order == "rowmajor":
            self.dst = Layout("rowmajor", self.view,
                              dense(self.view, reversed(range(rank))))
        else:
            self.dst = Layout("colmajor", self.view,
                              dense(self.view, range(rank)))
        if -1 in self.view:
            # y's rows are %n too: dense strides with %n where they need it.
            self.dst = Layout("rt_rowmajor", self.view,
                              dense((1,) + self.view[1:], reversed(range(rank))))
        self.runs = runs  # (n, o) per run


def rows():
    ls = layouts()
    out = []
    dtypes = ("i8", "f16", "bf16", "f32", "i32", "i64")
    pairs = (("packed", "colmajor"), ("padded", "colmajor"),
             ("colmajor", "rowpad"), ("strided", "rowmajor"),
             ("rank3", "colmajor"), ("rank3_perm", "rowpad"))
    for mem in ("gm", "ub"):
        for dtype in dtypes:
            for src, dst in pairs:
                for index in ("id", "flip"):
                    out.append(Row(f"{mem}_{src}_{dst}_{index}_{dtype}", dtype,
                                   mem, ls[src], dst, index))
            # Tiles at a static and a run-time tile coordinate.
            for src in ("big_padded", "big_colmajor"):
                out.append(Row(f"{mem}_{src}_tile_{dtype}", dtype, mem, ls[src],
                               "colpad", "flip", tile=(5, 6), coord=(1, 1)))
                out.append(Row(f"{mem}_{src}_tile_rt_{dtype}", dtype, mem,
                               ls[src], "rowmajor", "flip", tile=(5, 4),
                               coord=(-1, 2), runs=((0, 0), (0, 1))))
    # Run-time extents of GM tensors.
    for dtype in dtypes:
        for src in ("rt_padded", "rt_colmajor"):
            for index in ("id", "flip"):
                out.append(Row(f"gm_{src}_{index}_{dtype}", dtype, "gm",
                               ls[src], "rowmajor", index,
                               runs=((0, 0), (1, 0), (5, 0), (7, 0))))
    # Coordinates through negative i32 values widened with their sign.
    for mem in ("gm", "ub"):
        for dtype in dtypes:
            out.append(Row(f"{mem}_padded_colmajor_shift_{dtype}", dtype, mem,
                           ls["padded"], "colmajor", "shift"))
            out.append(Row(f"{mem}_rank3_rowpad_shift_{dtype}", dtype, mem,
                           ls["rank3"], "rowpad", "shift"))
    # Partial tiles at run-time coordinates, extents queried.
    for mem in ("gm", "ub"):
        for dtype in ("i8", "bf16", "f32", "i64"):
            for src in ("big_padded", "big_colmajor"):
                out.append(Row(f"{mem}_{src}_tile_partial_{dtype}", dtype, mem,
                               ls[src], "rowpad", "flip", tile=(4, 5),
                               coord=(-1, -1), partial=True,
                               runs=((0, 0), (0, 1), (0, 2))))
    # Intervals of memref_slice at a static and a run-time start.
    for mem in ("gm", "ub"):
        for dtype in ("i8", "f16", "i64"):
            for src in ("big_padded", "big_colmajor"):
                out.append(Row(f"{mem}_{src}_slice_{dtype}", dtype, mem, ls[src],
                               "rowmajor", "flip", coord=(2, 3), view=(5, 6),
                               slice_=True))
                out.append(Row(f"{mem}_{src}_slice_rt_{dtype}", dtype, mem,
                               ls[src], "colmajor", "id", coord=(-1, 3),
                               view=(4, 6), slice_=True,
                               runs=((0, 0), (0, 1), (0, 6))))
    # UB windows of a packed buffer: rows padded to 32 bytes or given
    # strides, at a static and a run-time byte offset.
    flat = Layout("flat", (16, 32), (32, 1))
    for dtype in dtypes:
        eb = TYPES[dtype][1]
        pitch = -(-6 * eb // 32) * 32 // eb
        for offset, tag, runs in ((64, "", ((0, 0),)),
                                  (-1, "_rt", ((0, 0), (0, 1), (0, 3)))):
            out.append(Row(f"ub_window{tag}_{dtype}", dtype, "ub", flat,
                           "colmajor", "flip", view=(5, 6),
                           window=(offset, (pitch, 1)), runs=runs))
            out.append(Row(f"ub_window_strided{tag}_{dtype}", dtype, "ub",
                           flat, "rowmajor", "id", view=(5, 6),
                           window=(offset, (1, 7)), runs=runs))
    # Pure-SIMT kernels on GM tensors: the VF is the kernel's body, run by
    # the launch's threads.
    for row in [r for r in out if r.mem == "gm" and r.dtype in ("i8", "bf16", "i64")]:
        out.append(Row("s" + row.name, row.dtype, "gm", row.src, "rowmajor",
                       row.index, row.tile, row.coord, row.runs,
                       view=row.view if row.slice else None,
                       slice_=row.slice, pure=True, partial=row.partial))
        out[-1].dst = row.dst
    return out


def tup(xs):
    return "(" + ", ".join(str(x) for x in xs) + ")"


def layout_text(lay):
    return f"<<{tup(lay.shape)}>, <{tup(lay.strides)}>>"


def make_layout(lines, name, lay):
    """Appends the layout's construction; its run-time leaves are %n."""
    shape_args = ", ".join("%n" for e in lay.shape if e == -1)
    stride_args = ", ".join("%n" for s in lay.strides if s == -1)
    lines += [
        f"  %{name}_s = velkir.make_shape({shape_args}) : <{tup(lay.shape)}>",
        f"  %{name}_st = velkir.make_stride({stride_args}) : <{tup(lay.strides)}>",
        f"  %{name}_l = velkir.make_layout %{name}_s, %{name}_st : "
        f"<{tup(lay.shape)}>, <{tup(lay.strides)}> -> {layout_text(lay)}",
    ]


def walk_vf(src, src_type, dst, dst_type, view, index, add_one, threads,
            blocks=True, queried=False):
    """A SIMT VF whose threads walk the elements of `view` (extents, -1 the
    run-time %n) with a grid-stride loop and store at each coordinate q of
    `dst` the element of `src` at q ("id", "shift") or mirrored ("flip"), plus one
    when `add_one` names the integer type. Without `blocks` every block
    walks all elements (a block's UB is its own). With `queried` the
    extents are those of `src`'s layout, all run-time."""
    rank = len(view)
    dyn = tup([-1] * rank)
    body = [
        f"  velkir.vf({src}, {dst}, %n : {src_type}, {dst_type}, i64) {{",
        f"  ^bb0(%vx: {src_type}, %vy: {dst_type}, %m: i64):",
        "    %tid = orvsimt.thread_idx {axis = \"x\"} : i32",
        "    %nt = orvsimt.thread_dim {axis = \"x\"} : i32",
        "    %bid = orvsimt.block_idx {axis = \"x\"} : i32",
        "    %nb = orvsimt.block_dim {axis = \"x\"} : i32",
        "    %c0 = arith.constant 0 : i32",
        *(["    %g0 = arith.muli %bid, %nt : i32",
           "    %g = arith.addi %g0, %tid : i32",
           "    %step = arith.muli %nb, %nt : i32"] if blocks else
          ["    %g = arith.addi %tid, %c0 : i32",
           "    %step = arith.addi %nt, %c0 : i32"]),
        "    %c1 = arith.constant 1 : i32",
    ]
    # The view's extents as i32 values, %m's where run-time.
    if queried:
        layout = src_type.split(", ", 2)[2].rsplit(", <<", 1)[0]
        shape = layout.split(">, <")[0][2:]
        body += [f"    %lay = velkir.extract_layout %vx : {src_type}",
                 f"    %shp = velkir.extract_shape %lay : {layout} -> <{shape}>"]
    for a, e in enumerate(view):
        if queried:
            body += [f"    %d{a} = velkir.extract_dim %shp[{a}] : "
                     f"!velkir.shape<{shape}>",
                     f"    %e{a} = arith.trunci %d{a} : i64 to i32"]
        elif e == -1:
            body.append(f"    %e{a} = arith.trunci %m : i64 to i32")
        else:
            body.append(f"    %e{a} = arith.constant {e} : i32")
    body.append("    %total0 = arith.muli %e0, %e1 : i32")
    total = "%total0"
    if rank == 3:
        body.append("    %total1 = arith.muli %total0, %e2 : i32")
        total = "%total1"
    body.append(f"    scf.for %i = %g to {total} step %step : i32 {{")
    # q: the coordinate of %i, last axis fastest.
    rest = "%i"
    for a in reversed(range(rank)):
        if a:
            body.append(f"      %q{a} = arith.remsi {rest}, %e{a} : i32")
            body.append(f"      %r{a} = arith.divsi {rest}, %e{a} : i32")
            rest = f"%r{a}"
        else:
            body.append(f"      %q{a} = arith.addi {rest}, %c0 : i32")
    for a in range(rank):
        if index == "flip":
            body.append(f"      %l{a} = arith.subi %e{a}, %c1 : i32")
            body.append(f"      %p{a} = arith.subi %l{a}, %q{a} : i32")
        else:
            body.append(f"      %p{a} = arith.addi %q{a}, %c0 : i32")
        if index == "shift":
            # q - extent, negative, widened, plus the extent again in i64.
            body.append(f"      %s{a} = arith.subi %q{a}, %e{a} : i32")
            body.append(f"      %s{a}w = arith.extsi %s{a} : i32 to i64")
            body.append(f"      %e{a}w = arith.extsi %e{a} : i32 to i64")
            body.append(f"      %p{a}w = arith.addi %s{a}w, %e{a}w : i64")
        else:
            body.append(f"      %p{a}w = arith.extsi %p{a} : i32 to i64")
        body.append(f"      %q{a}w = arith.extsi %q{a} : i32 to i64")
    ps = ", ".join(f"%p{a}w" for a in range(rank))
    qs = ", ".join(f"%q{a}w" for a in range(rank))
    body += [
        f"      %src = velkir.make_coord({ps}) : <{dyn}>",
        f"      %dst = velkir.make_coord({qs}) : <{dyn}>",
        f"      %e = velkir.memref_load %vx, %src : {src_type}, !velkir.coord<{dyn}>",
    ]
    value = "%e"
    if add_one:
        body += [f"      %one = arith.constant 1 : {add_one}",
                 f"      %f = arith.addi %e, %one : {add_one}"]
        value = "%f"
    ety = src_type.split(", ")[1].rstrip(">")
    body += [
        f"      velkir.memref_store {value}, %vy, %dst : {ety}, {dst_type}, <{dyn}>",
        "    }",
        "    velkir.vf_yield",
        f"  }} {{velkir.vf_mode = \"simt\", velkir.vf_threads = {threads} : i64}}",
    ]
    return body


def kernel(row, threads):
    ty, mem = row.dtype, row.mem
    name = f"{row.name}_t{threads}"
    xt = f"!velkir.tensor<<{mem}, {ty}>, {layout_text(row.src)}, {layout_text(row.src)}, identity>"
    yt = f"!velkir.tensor<<{mem}, {ty}>, {layout_text(row.dst)}, {layout_text(row.dst)}, identity>"
    marker = ", velkir.pure_simt" if row.pure else ""
    lines = [f"func.func @{name}(%a: i64, %b: i64, %n: i64, %o: i64) "
             f"attributes {{velkir.device{marker}}} {{"]
    make_layout(lines, "x", row.src)
    make_layout(lines, "y", row.dst)
    for v, lay, t in (("x", row.src, xt), ("y", row.dst, yt)):
        if mem == "gm":
            addr = "%a" if v == "x" else "%b"
            lines += [
                f"  %{v}_p = velkir.make_pointer {addr} : <gm, {ty}>",
                f"  %{v} = velkir.make_memref %{v}_p, %{v}_l : <gm, {ty}>, "
                f"{layout_text(lay)} -> {t}",
            ]
        else:
            lines.append(f"  %{v} = \"velkir.onchip_alloc\"(%{v}_l) : "
                         f"(!velkir.layout{layout_text(lay)}) -> {t}")
    vt, vx = xt, "%x"
    def view_at(extents, size_line, view_line):
        """The view %v of x at row.coord (run-time axes at %o) through the
        size built by `size_line` and the view op `view_line`; its type."""
        vl = f"<<{tup(extents)}>, <{tup(row.src.strides)}>>"
        coord_args = ", ".join("%o" for c in row.coord if c == -1)
        lines.extend([
            size_line,
            f"  %at = velkir.make_coord({coord_args}) : <{tup(row.coord)}>",
            view_line,
        ])
        return f"!velkir.tensor<<{mem}, {ty}>, {vl}, {vl}, identity>"

    if row.slice:
        vt = view_at(row.view,
                     f"  %sz = velkir.make_shape() : <{tup(row.view)}>",
                     f"  %v = velkir.memref_slice %x, %at, %sz : {xt}, "
                     f"<{tup(row.coord)}>, !velkir.shape<{tup(row.view)}>")
        vx = "%v"
    if row.window:
        offset, strides = row.window
        vl = f"<<{tup(row.view)}>, <{tup(strides)}>>"
        # The window's storage: its rows padded to 32 bytes.
        eb = TYPES[ty][1]
        pitch = -(-row.view[1] * eb // 32) * 32 // eb
        vp = f"<<({row.view[0]}, {pitch})>, <{tup(strides)}>>"
        vt = f"!velkir.tensor<<{mem}, {ty}>, {vl}, {vp}, identity>"
        attrs = []
        if offset > 0:
            attrs.append(f"offset_bytes = {offset}")
        if strides[1] != 1:
            attrs.append(f"user_stride = [{strides[0]}, {strides[1]}]")
        where = ""
        lines.append(f"  %tile = velkir.make_tile() : <{tup(row.view)}>")
        if offset == -1:
            lines += ["  %c32 = arith.constant 32 : i64",
                      "  %ob = arith.muli %o, %c32 : i64",
                      "  %opos = velkir.assume_positive %ob : i64"]
            where = " offset(%opos)"
        attr = " {" + ", ".join(attrs) + "}" if attrs else ""
        lines.append(f"  %v = velkir.local_slice %x, %tile{where}{attr} : {xt}, "
                     f"<{tup(row.view)}>")
        vx = "%v"
    if row.tile:
        vt = view_at(tuple(-1 if row.partial else e for e in row.tile),
                     f"  %tile = velkir.make_tile() : <{tup(row.tile)}>",
                     f"  %v = velkir.tile_slice %x, %tile, %at : {xt}, "
                     f"<{tup(row.tile)}>, <{tup(row.coord)}>")
        vx = "%v"
    body = []
    if mem == "ub":
        # UB x starts as the dense GM tensor at %a, and y ends in the dense
        # GM tensor at %b, through SIMT VFs of the same walk.
        xg = Layout("xg", row.src.shape,
                    dense(row.src.shape, reversed(range(len(row.src.shape)))))
        yg = Layout("yg", row.view,
                    dense(row.view, reversed(range(len(row.view)))))
        xgt = f"!velkir.tensor<<gm, {ty}>, {layout_text(xg)}, {layout_text(xg)}, identity>"
        ygt = f"!velkir.tensor<<gm, {ty}>, {layout_text(yg)}, {layout_text(yg)}, identity>"
        for v, lay, addr in (("xg", xg, "%a"), ("yg", yg, "%b")):
            make_layout(lines, v, lay)
            lines += [
                f"  %{v}_p = velkir.make_pointer {addr} : <gm, {ty}>",
                f"  %{v} = velkir.make_memref %{v}_p, %{v}_l : <gm, {ty}>, "
                f"{layout_text(lay)} -> !velkir.tensor<<gm, {ty}>, "
                f"{layout_text(lay)}, {layout_text(lay)}, identity>",
            ]
        body += walk_vf("%xg", xgt, "%x", xt, row.src.shape, "id", None,
                        threads, False)
    body += walk_vf(vx, vt, "%y", yt, row.view, row.index,
                    ty if ty.startswith("i") else None, threads, mem == "gm",
                    row.partial)
    if mem == "ub":
        body += walk_vf("%y", yt, "%yg", ygt, row.view, "id", None, threads,
                        False)
    launch = (f" {{simt_kernel = true, thread_dim = {threads} : i64}}"
              if row.pure else "")
    body += [
        "  return",
        "}",
        f"func.func @h_{name}(%a: i64, %b: i64, %n: i64, %o: i64) attributes {{velkir.host}} {{",
        "  %k = arith.constant 1 : i64",
        f"  velkir.kernel_launch @{name}(%k) [%a, %b, %n, %o]{launch} : "
        "i64, i64, i64, i64",
        "  return",
        "}",
    ]
    return "\n".join(lines + body) + "\n"


UB_ARRAY = re.compile(r"__ubuf__ (\w+) (buf\d+)\[\d+\];")
UB_DERIVED = re.compile(
    r"__ubuf__ \w+\* (buf\d+) = reinterpret_cast<.*>\("
    r"reinterpret_cast<__ubuf__ uint8_t\*>\((buf\d+)\) \+ (\d+)\);")
UB_DECLARED = re.compile(r"__ubuf__ \w+\* (buf\d+) = ")
VF_UB_ARGS = re.compile(r"\(__ubuf__ \w+\*\)(buf\d+)")
# Where the host program places a kernel's UB pool array.
POOL_BASE = 4096


def extract(text, name):
    """The SIMT VFs and the device kernel `name` without its prologue of
    device settings, its UB pool array and placed UB buffers made host
    addresses in copies.h's UB; and the UB byte offsets of x and y (the
    destination of the first VF call and of the second)."""
    lines = text.split("\n")
    out, offsets, calls = [], {}, []
    i = 0
    while i < len(lines):
        line = lines[i]
        if (("__global__" in line and f" {name}(" in line) or
                ("__simt_vf__" in line and f" {name}_vf" in line)):
            out.append(line.replace("__global__ __aicore__ ", "")
                       .replace("__vector__ ", ""))
            i += 1
            while lines[i] != "}":
                if lines[i].strip() == "orv_init();":
                    while lines[i].strip():
                        i += 1
                cur, memory, offset = cet.host_addresses(lines[i])
                array = UB_ARRAY.search(cur)
                derived = UB_DERIVED.search(cur)
                if array:
                    ty, buf = array.groups()
                    cur = (f"    __ubuf__ {ty}* {buf} = (__ubuf__ {ty}*)"
                           f"copies_ub_address({POOL_BASE});")
                    offsets[buf] = POOL_BASE
                elif derived:
                    buf, of, plus = derived.groups()
                    offsets[buf] = offsets[of] + int(plus)
                elif memory == "ub":
                    offsets[UB_DECLARED.search(cur).group(1)] = offset
                if "orv_vf_call<" in cur:
                    calls.append(VF_UB_ARGS.findall(cur))
                out.append(cur)
                i += 1
            out.append("}")
        i += 1
    bases = []
    if len(calls) == 3:
        bases = [offsets.get(calls[0][-1]), offsets.get(calls[1][-1])]
    return "\n".join(out) + "\n", bases


def pad3(xs, fill):
    return (fill,) * (3 - len(xs)) + tuple(xs)


def cxx_row(row, threads, bases):
    """The row's driver entry; axes padded to rank 3 with a leading extent 1."""
    eb = TYPES[row.dtype][1]
    arr = lambda xs: "{" + ", ".join(f"{x}LL" for x in xs) + "}"
    coord = pad3(row.coord or (0,) * len(row.view), 0)
    tile = pad3(row.tile or ((1,) if row.slice else (0,)) * len(row.view), 0)
    # A window: x's element voff + o * oscale + p . wstrides.
    voff, oscale, wstrides = 0, 0, (0, 0, 0)
    if row.window:
        offset, strides = row.window
        eb_ = TYPES[row.dtype][1]
        voff, oscale = (0, 32 // eb_) if offset == -1 else (offset // eb_, 0)
        wstrides = pad3(strides, 0)
    ub = bases if row.mem == "ub" else [0, 0]
    if row.mem == "ub" and (len(bases) != 2 or None in bases):
        sys.exit(f"{row.name}: {len(bases)} UB buffers in the emitted text")
    runs = ", ".join(arr(r) for r in row.runs)
    rank = len(row.view)
    return (f'  {{"{row.name}_t{threads}", {row.name}_t{threads}, {threads}, '
            f'{eb}, {int(row.mem == "ub")}, {int(row.dtype.startswith("i"))}, '
            f'{int(row.index == "flip")}, {arr(pad3(row.src.shape, 1))}, '
            f'{arr(pad3(row.src.strides, 0))}, {arr(pad3(row.view, 1))}, '
            f'{arr(tile)}, {arr(coord)}, {arr(pad3(row.dst.strides, 0))}, '
            f'{ub[0]}, {ub[1]}, '
            f'{arr(pad3(dense(row.src.shape, reversed(range(rank))), 0))}, '
            f'{arr(pad3(dense(row.view, reversed(range(rank))), 0))}, '
            f'{int(bool(row.window))}, {voff}, {oscale}, {arr(wstrides)}, '
            f'{int(row.pure)}, {int(row.partial)}, {len(row.runs)}, {{{runs}}}}},')


DRIVER = r"""
#include <algorithm>
#include <cstdio>
#include <vector>

struct Row {
  const char *name;
  void (*kernel)(int64_t, int64_t, int64_t, int64_t);
  unsigned threads;
  int64_t eb;
  int ub, integer, flip;
  // x's extents and strides (-1: the run's n), the view's extents, the
  // tile's extents and coordinate (-1: the run's o), y's strides.
  long long shape[3], strides[3], view[3], tile[3], coord[3], out[3];
  int64_t ubX, ubY;
  // UB rows: the dense row-major strides of x's GM source and y's GM copy.
  long long xDense[3], yDense[3];
  // A window of a flat x: element voff + o * oScale + p . wStrides.
  int window;
  long long voff, oScale, wStrides[3];
  // A pure-SIMT kernel, launched with `threads` a block.
  int pure;
  // A tile at a run-time coordinate: each axis what is left of x's.
  int partial;
  int runCount;
  long long runs[MAX_RUNS][2];
};

static const Row kRows[] = {
ROWS
};

static uint8_t pattern(uint64_t k, unsigned salt) {
  return static_cast<uint8_t>((k * 2654435761u >> 7) ^ (k >> 11) ^ salt);
}

static int64_t lastOffset(const int64_t *ext, const int64_t *st) {
  int64_t last = 0;
  for (int a = 0; a < 3; ++a) {
    if (ext[a] == 0)
      return -1;
    last += (ext[a] - 1) * st[a];
  }
  return last;
}

int main() {
  unsigned total = 0, good = 0;
  for (const Row &row : kRows)
    for (int r = 0; r < row.runCount; ++r)
      for (unsigned blocks : {BLOCKS}) {
        long long n = row.runs[r][0], o = row.runs[r][1];
        int64_t ext[3], st[3], view[3], out[3], yext[3];
        for (int a = 0; a < 3; ++a) {
          ext[a] = row.shape[a] == -1 ? n : row.shape[a];
          st[a] = row.strides[a] == -1 ? n : row.strides[a];
          view[a] = row.view[a] == -1 ? n : row.view[a];
          out[a] = row.out[a];
          yext[a] = view[a];
          if (row.partial && row.tile[a]) {
            int64_t start = (row.coord[a] == -1 ? o : row.coord[a]) * row.tile[a];
            view[a] = std::max<int64_t>(0, std::min<int64_t>(row.tile[a], ext[a] - start));
          }
        }
        // GM: x and y at their strides, or (UB rows) x's dense source and
        // y's dense copy; guard bytes around each.
        int64_t xg[3], yg[3];
        for (int a = 0; a < 3; ++a)
          xg[a] = row.ub ? row.xDense[a] : st[a], yg[a] = row.ub ? row.yDense[a] : out[a];
        uint64_t xBytes = (lastOffset(ext, xg) + 1) * row.eb;
        uint64_t yBytes = (lastOffset(yext, yg) + 1) * row.eb;
        const uint64_t guard = 64;
        std::vector<uint8_t> arena(3 * guard + xBytes + yBytes);
        for (uint64_t k = 0; k < arena.size(); ++k)
          arena[k] = pattern(k, 0x5A);
        for (uint64_t k = 0; k < kCopiesUbBytes; ++k)
          copies_ub[k] = pattern(k, 0xC3);
        uint8_t *gm = arena.data();
        const uint64_t xAt = guard, yAt = 2 * guard + xBytes;
        std::vector<uint8_t> gmWant(arena),
            ubWant(copies_ub, copies_ub + kCopiesUbBytes);
        // UB x holds its GM source's elements.
        if (row.ub)
          for (int64_t h = 0; h < ext[0]; ++h)
            for (int64_t i = 0; i < ext[1]; ++i)
              for (int64_t j = 0; j < ext[2]; ++j)
                std::memcpy(&ubWant[row.ubX + (h * st[0] + i * st[1] + j * st[2]) * row.eb],
                            gm + xAt + (h * xg[0] + i * xg[1] + j * xg[2]) * row.eb,
                            row.eb);
        for (int64_t h = 0; h < view[0]; ++h)
          for (int64_t i = 0; i < view[1]; ++i)
            for (int64_t j = 0; j < view[2]; ++j) {
              int64_t q[3] = {h, i, j}, from = 0, to = 0, toGm = 0;
              // y's element at q: in GM, or in UB (which reaches GM below).
              for (int a = 0; a < 3; ++a) {
                int64_t p = row.flip ? view[a] - 1 - q[a] : q[a];
                int64_t c = (row.coord[a] == -1 ? o : row.coord[a]) * row.tile[a] + p;
                from += row.window ? p * row.wStrides[a] : c * xg[a];
                to += q[a] * out[a];
                toGm += q[a] * yg[a];
              }
              if (row.window)
                from += row.voff + o * row.oScale;
              unsigned long long value = 0;
              std::memcpy(&value, gm + xAt + from * row.eb, row.eb);
              if (row.integer)
                value += 1;
              std::memcpy(&(row.ub ? ubWant : gmWant)[(row.ub ? row.ubY : yAt) +
                                                      (row.ub ? to : toGm) * row.eb],
                          &value, row.eb);
            }
        // UB y, all of it, ends in its dense GM copy.
        if (row.ub)
          for (int64_t h = 0; h < yext[0]; ++h)
            for (int64_t i = 0; i < yext[1]; ++i)
              for (int64_t j = 0; j < yext[2]; ++j)
                std::memcpy(&gmWant[yAt + (h * yg[0] + i * yg[1] + j * yg[2]) * row.eb],
                            &ubWant[row.ubY + (h * out[0] + i * out[1] + j * out[2]) * row.eb],
                            row.eb);
        copies_gm = arena.data();
        copies_gm_bytes = arena.size();
        gridDim = {blocks, 1, 1};
        int64_t a = static_cast<int64_t>(reinterpret_cast<uintptr_t>(gm + xAt));
        int64_t b = static_cast<int64_t>(reinterpret_cast<uintptr_t>(gm + yAt));
        if (row.pure)
          simt_exec::launch(row.kernel, dim3(blocks), dim3(row.threads), a, b,
                            (int64_t)n, (int64_t)o);
        else
          // A vector kernel runs once per block.
          for (unsigned k = 0; k < blocks; ++k) {
            blockIdx = {k, 0, 0};
            row.kernel(a, b, n, o);
          }
        uint64_t wrong = 0, ubWrong = 0;
        long long first = 0, firstUb = 0;
        for (uint64_t k = 0; k < arena.size(); ++k)
          if (arena[k] != gmWant[k] && !wrong++)
            first = (long long)k - (long long)yAt;
        for (uint64_t k = 0; k < kCopiesUbBytes; ++k)
          if (copies_ub[k] != ubWant[k] && !ubWrong++)
            firstUb = (long long)k - row.ubY;
        ++total;
        if (!wrong && !ubWrong) {
          ++good;
          std::printf("%s blocks %u (n %lld, o %lld): ok\n", row.name, blocks,
                      n, o);
        } else {
          std::printf("%s blocks %u (n %lld, o %lld): wrong: %llu GM bytes "
                      "(first at y%+lld), %llu UB bytes (first at y%+lld)\n",
                      row.name, blocks, n, o, (unsigned long long)wrong, first,
                      (unsigned long long)ubWrong, firstUb);
        }
      }
  std::printf("%u of %u runs store exactly their elements\n", good, total);
  return good == total ? 0 : 1;
}
"""


def main():
    out, opt, translate, pipeline, cxx, *includes = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    bodies, table, failed = [], [], False
    jobs = [(row, threads) for row in rows() for threads in THREADS]
    # Each kernel is lowered on its own, four at a time.
    with ThreadPoolExecutor(4) as pool:
        lowered = list(pool.map(
            lambda job: cet.lower(out, f"{job[0].name}_t{job[1]}",
                                  kernel(*job), opt, translate, pipeline),
            jobs))
    for (row, threads), (text, message) in zip(jobs, lowered):
        name = f"{row.name}_t{threads}"
        if text is None:
            print(f"{name}: refused: {message}")
            failed = True
            continue
        body, bases = extract(text, name)
        bodies.append(body)
        table.append(cxx_row(row, threads, bases))
    driver = (DRIVER.replace("ROWS", "\n".join(table))
              .replace("MAX_RUNS", str(max(len(r.runs) for r in rows())))
              .replace("{BLOCKS}", "{" + ", ".join(map(str, BLOCKS)) + "}"))
    # Some 800 kernel bodies: at -O1 the compile takes four times as long as
    # the whole run at -O0.
    good = cet.build_and_run(out, "\n".join(bodies) + driver, cxx, includes,
                             optimize="-O0")
    sys.exit(1 if failed or not good else 0)


if __name__ == "__main__":
    main()
