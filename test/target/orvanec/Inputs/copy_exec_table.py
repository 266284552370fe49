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
GM element offset + i * row stride + j and written at UB i * pitch + j, and
y's element (i, j) equals x's; no other GM or UB byte changes. A row whose
kernel the pipeline refuses prints its message, and must be one expected to
be refused (and the other way round). Rows in PENDING are generated, listed
and skipped.

Prints one line per row and run and a summary; exits non-zero on a mismatch.
"""

import os
import re
import subprocess
import sys

# Faults mended on other branches; their rows are skipped until merged.
PENDING = {"nddma-rank-change", "gm2l1-runtime-extent"}

BIG = 2**32 + 3
TYPES = {"f32": ("float", 4), "f16": ("half", 2), "bf16": ("bfloat16_t", 2),
         "i8": ("int8_t", 1)}


class Row:
    def __init__(self, name, dtype, gm, ub, pitch=None, phys=None, stride=None,
                 tile=None, coord=None, runs=((0, 0),), refuse=None,
                 padding=False, pending=None):
        self.name, self.dtype = name, dtype
        self.gm = gm            # GM tensor extents, -1 for %n / %m
        self.stride = stride    # GM row stride, None: dense (-1 when %m)
        self.ub = ub            # UB logical extents
        self.pitch = pitch or ub[1]
        self.phys = phys or ub[1]  # UB physical row length
        self.tile, self.coord = tile, coord
        self.runs = runs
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
    out.append(Row("padding_f32", "f32", (4, 8), (4, 8), padding=True,
                   refuse="left_padding and right_padding need the NDDMA engine"))
    return out


def layout(shape, stride):
    fmt = lambda xs: "(" + ", ".join(str(x) for x in xs) + ")"
    return f"<<{fmt(shape)}>, <{fmt(stride)}>>"


def kernel(row):
    ty = row.dtype
    r, c = row.ub
    ubl = layout((r, c), (row.pitch, 1))
    ubp = layout((r, row.phys), (row.pitch, 1))
    ubt = f"!velkir.tensor<<ub, {ty}>, {ubl}, {ubp}, identity>"
    gr, gc = row.gm
    gs = row.stride if row.stride is not None else gc
    gml = layout((gr, gc), (gs, 1))
    gmt = f"!velkir.tensor<<gm, {ty}>, {gml}, {gml}, identity>"
    shape_args = ", ".join(v for v, e in (("%n", gr), ("%m", gc)) if e == -1)
    stride_args = "%m" if gs == -1 else ""
    k = row.name
    lines = [
        f"func.func @{k}(%a: i64, %b: i64, %n: i64, %m: i64) attributes {{velkir.device}} {{",
        f"  %s = velkir.make_shape() : <({r}, {c})>",
        f"  %st = velkir.make_stride() : <({row.pitch}, 1)>",
        f"  %l = velkir.make_layout %s, %st : <({r}, {c})>, <({row.pitch}, 1)> -> {ubl}",
        f"  %u = \"velkir.onchip_alloc\"(%l) : (!velkir.layout{ubl}) -> {ubt}",
        f"  %gs = velkir.make_shape({shape_args}) : <({gr}, {gc})>",
        f"  %gst = velkir.make_stride({stride_args}) : <({gs}, 1)>",
        f"  %gl = velkir.make_layout %gs, %gst : <({gr}, {gc})>, <({gs}, 1)> -> {gml}",
        f"  %pa = velkir.make_pointer %a : <gm, {ty}>",
        f"  %x = velkir.make_memref %pa, %gl : <gm, {ty}>, {gml} -> {gmt}",
        f"  %pb = velkir.make_pointer %b : <gm, {ty}>",
        f"  %y = velkir.make_memref %pb, %gl : <gm, {ty}>, {gml} -> {gmt}",
        "  %c = arith.constant 0 : i32",
    ]
    vx, vy, vt = "%x", "%y", gmt
    if row.tile:
        tr, tc = row.tile
        cr, cc = row.coord
        vl = layout((tr, tc), (gs, 1))
        vt = f"!velkir.tensor<<gm, {ty}>, {vl}, {vl}, identity>"
        lines += [
            f"  %t = velkir.make_tile() : <({tr}, {tc})>",
            f"  %o = velkir.make_coord() : <({cr}, {cc})>",
            f"  %vx = velkir.tile_slice %x, %t, %o : {gmt}, <({tr}, {tc})>, <({cr}, {cc})>",
            f"  %vy = velkir.tile_slice %y, %t, %o : {gmt}, <({tr}, {tc})>, <({cr}, {cc})>",
        ]
        vx, vy = "%vx", "%vy"
    pad = " left_padding(%c, %c) right_padding(%c, %c)" if row.padding else ""
    lines += [
        f"  velkir.dma_gm2ub %u, {vx} l2_cache_ctl %c{pad} : {ubt}, {vt}",
        f"  velkir.dma_ub2gm {vy}, %u l2_cache_ctl %c : {vt}, {ubt}",
        "  return",
        "}",
        f"func.func @h_{k}(%a: i64, %b: i64, %n: i64, %m: i64) attributes {{velkir.host}} {{",
        "  %k = arith.constant 1 : i64",
        f"  velkir.kernel_launch @{k}(%k) [%a, %b, %n, %m] : i64, i64, i64, i64",
        "  return",
        "}",
    ]
    return "\n".join(lines) + "\n"


UB_ADDRESS = re.compile(r"\(uintptr_t\)\(uint64_t\)\(([^()]*)\)")
UB_BASE = re.compile(r"__ubuf__ \w+\* buf\d+ = .*\(uint64_t\)\((\d+)\)")


def extract(text, name):
    """The device kernel `name` without its prologue of device settings, its
    UB addresses made host addresses; and the UB byte offset of its tensor."""
    lines = text.split("\n")
    out, base = [], 0
    for i, line in enumerate(lines):
        if "__global__" in line and f" {name}(" in line:
            out.append(line.replace("__vector__ __global__ __aicore__ ", ""))
            j = i + 1
            while lines[j] != "}":
                if lines[j].strip() == "orv_init();":
                    while lines[j].strip():
                        j += 1
                cur = lines[j]
                if "__ubuf__" in cur and "(uintptr_t)(uint64_t)(" in cur:
                    m = UB_BASE.search(cur)
                    if m:
                        base = int(m.group(1))
                    cur = UB_ADDRESS.sub(r"copies_ub_address((uint64_t)(\1))",
                                         cur)
                out.append(cur)
                j += 1
            out.append("}")
            return "\n".join(out) + "\n", base
    sys.exit(f"no device kernel {name} in the emitted text")


def cxx_row(row, base):
    eb = TYPES[row.dtype][1]
    gr, gc = row.gm
    gs = row.stride if row.stride is not None else gc
    if row.tile:
        tr, tc = row.tile
        off = row.coord[0] * tr * gs + row.coord[1] * tc
        vr, vc = tr, tc
    else:
        off, vr, vc = 0, gr, gc
    runs = ", ".join(f"{{{n}LL, {m}LL}}" for n, m in row.runs)
    return (f'  {{"{row.name}", {row.name}, {eb}, {gr}, {gc}, {gs}, {off}, '
            f'{vr}, {vc}, {row.ub[0]}, {row.ub[1]}, {row.pitch}, {base}, '
            f'{len(row.runs)}, {{{runs}}}}},')


DRIVER = r"""
#include <algorithm>
#include <cstdlib>
#include <vector>

struct Row {
  const char *name;
  void (*kernel)(int64_t, int64_t, int64_t, int64_t);
  int64_t eb, rows, cols, stride, offset, viewRows, viewCols;
  int64_t ubRows, ubCols, ubPitch, ubBase;
  int runCount;
  long long runs[8][2];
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
      int64_t n = row.runs[r][0], m = row.runs[r][1];
      auto pick = [&](int64_t v, int64_t dyn) { return v == -1 ? dyn : v; };
      int64_t rows = pick(row.rows, n), cols = pick(row.cols, m),
              stride = pick(row.stride, m);
      int64_t vr = pick(row.viewRows, n), vc = pick(row.viewCols, m);
      int64_t e0 = std::min(vr, row.ubRows), e1 = std::min(vc, row.ubCols);
      // The GM bytes of each tensor that a copy may touch near the window.
      int64_t allocRows = std::min<int64_t>(rows, 64);
      int64_t allocCols = std::min<int64_t>(cols, 512);
      uint64_t bytes = allocRows ? ((allocRows - 1) * stride + allocCols) * row.eb : 0;
      const uint64_t guard = 256;
      std::vector<uint8_t> arena(3 * guard + 2 * bytes);
      for (uint64_t k = 0; k < arena.size(); ++k)
        arena[k] = pattern(k, 0x5A);
      for (uint64_t k = 0; k < kCopiesUbBytes; ++k)
        copies_ub[k] = pattern(k, 0xC3);
      std::vector<uint8_t> gmWant(arena), ubWant(copies_ub, copies_ub + kCopiesUbBytes);
      uint8_t *x = arena.data() + guard, *y = x + bytes + guard;
      for (int64_t i = 0; i < e0; ++i)
        for (int64_t j = 0; j < e1; ++j)
          for (int64_t b = 0; b < row.eb; ++b) {
            uint64_t g = (row.offset + i * stride + j) * row.eb + b;
            uint8_t v = x[g];
            gmWant[(y - arena.data()) + g] = v;
            ubWant[row.ubBase + (i * row.ubPitch + j) * row.eb + b] = v;
          }
      copies_gm = arena.data();
      copies_gm_bytes = arena.size();
      copies_reports = 0;
      row.kernel(static_cast<int64_t>(reinterpret_cast<uintptr_t>(x)),
                 static_cast<int64_t>(reinterpret_cast<uintptr_t>(y)), n, m);
      uint64_t gmWrong = 0, ubWrong = 0, firstGm = 0, firstUb = 0;
      for (uint64_t k = 0; k < arena.size(); ++k)
        if (arena[k] != gmWant[k] && !gmWrong++)
          firstGm = k;
      for (uint64_t k = 0; k < kCopiesUbBytes; ++k)
        if (copies_ub[k] != ubWant[k] && !ubWrong++)
          firstUb = k;
      ++total;
      if (!gmWrong && !ubWrong && !copies_reports) {
        ++good;
        std::printf("%s (%lld, %lld): ok\n", row.name, n, m);
      } else {
        std::printf("%s (%lld, %lld): wrong: %llu GM bytes (first at y%+lld), "
                    "%llu UB bytes (first at %llu), %u copy errors\n",
                    row.name, n, m, (unsigned long long)gmWrong,
                    (long long)firstGm - (long long)(y - arena.data()),
                    (unsigned long long)ubWrong, (unsigned long long)firstUb,
                    copies_reports);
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
    bodies, table, failed = [], [], False
    for row in rows():
        if row.pending in PENDING:
            print(f"{row.name}: pending ({row.pending})")
            continue
        src = os.path.join(out, row.name + ".mlir")
        with open(src, "w") as f:
            f.write(kernel(row))
        lowered = subprocess.run(
            [opt, src, "--pass-pipeline=" + pipeline], capture_output=True,
            text=True)
        text = None
        if lowered.returncode == 0:
            emitted = subprocess.run([translate, "--mlir-to-orvanec"],
                                     input=lowered.stdout, capture_output=True,
                                     text=True)
            if emitted.returncode == 0:
                text = emitted.stdout
            else:
                lowered = emitted
        if text is None:
            message = next((l for l in lowered.stderr.split("\n")
                            if "error:" in l), lowered.stderr.strip())
            message = message.split("error: ", 1)[-1]
            print(f"{row.name}: refused: {message}")
            if not row.refuse or row.refuse not in message:
                print(f"{row.name}: unexpected refusal")
                failed = True
            continue
        if row.refuse:
            print(f"{row.name}: accepted, expected a refusal ({row.refuse})")
            failed = True
            continue
        body, base = extract(text, row.name)
        bodies.append(body)
        table.append(cxx_row(row, base))
    program = os.path.join(out, "run.cpp")
    with open(program, "w") as f:
        f.write("\n".join(bodies))
        f.write(DRIVER.replace("ROWS", "\n".join(table)))
    flags = ["-std=c++17", "-O1", "-fsanitize=undefined",
             "-fno-sanitize-recover=undefined", "-w"]
    for inc in includes:
        flags += ["-include", inc]
    binary = os.path.join(out, "run")
    subprocess.run([cxx] + flags + [program, "-o", binary], check=True)
    run = subprocess.run([binary], capture_output=True, text=True)
    sys.stdout.write(run.stdout)
    if run.stderr:
        sys.stdout.write("run errors:\n" + run.stderr)
    sys.exit(1 if failed or run.returncode or run.stderr else 0)


if __name__ == "__main__":
    main()
