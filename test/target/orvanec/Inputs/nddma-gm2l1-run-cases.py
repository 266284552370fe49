"""Writes the kernels and the host driver of nddma-gm2l1-run.mlir.

Usage: nddma-gm2l1-run-cases.py <dir>

Each row of CASES is a copy of a GM tensor into an on-chip slot: through
the NDDMA engine into UB, or into L1 without a format engine. The GM side
may have one run-time extent; the driver runs the kernel for each value of
RUNTIME_VALUES (relative to the slot's extent on that axis, and past 32
bits), with distinct bytes in the GM tensor and guard bytes in the whole
on-chip memory. What must land where is computed here from the two
tensors' types alone:
  - equal ranks: element (i0, ...) with every i below both extents goes
    from the GM element the source strides address to the on-chip element
    the slot's strides address (packed or at a wider row pitch);
  - other ranks: the source's elements in row-major order land on the
    slot's elements in its row-major order (a packed slot), as many as it
    holds;
  - into a window of run-time extent of the slot's outer axis: as into a
    slot of that extent.
The GM tensor holds exactly the elements the copy should read (a read past
them is reported by the stand-in); every other on-chip byte must keep its
guard value.

Writes into <dir>: kernels.mlir (a device kernel and its host launch per
case and element type) and driver.cpp, which runs the kernels' bodies over
the host memories of test/orvanec-host-exec/copies.h.

Usage: nddma-gm2l1-run-cases.py rebase <bodies.cpp> <out.cpp>

Places the on-chip buffers the extracted bodies declare in copies.h's host
arrays (as copy_exec_table.py does).
"""

import itertools
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from copy_exec_table import host_addresses  # noqa: E402

# name, memory, GM shape (-1: run-time), GM strides, slot shape, slot
# strides (packed when none), and the run-time extent of a window of the
# slot's outer axis the copy fills instead (a `velkir.local_slice` of a
# kernel argument; the whole slot when none)
CASES = [
    ("vec_to_rows", "ub", [32], [1], [4, 8], None, None),
    ("vec_to_rows_rt", "ub", [-1], [1], [4, 8], None, None),
    ("rows_rt", "ub", [-1, 8], [8, 1], [4, 8], None, None),
    ("pitched_rt", "ub", [-1, 8], [16, 1], [4, 8], None, None),
    ("rows_into_pitch_rt", "ub", [-1, 8], [8, 1], [4, 8], [16, 1], None),
    ("vec_rt", "ub", [-1], [1], [64], None, None),
    ("pitched_rows_to_vec_rt", "ub", [-1, 8], [16, 1], [32], None, None),
    ("l1_rows_rt", "l1", [-1, 8], [8, 1], [4, 8], None, None),
    ("l1_pitched_rt", "l1", [-1, 8], [16, 1], [4, 8], None, None),
    ("l1_rows_into_pitch_rt", "l1", [-1, 8], [8, 1], [4, 8], [16, 1], None),
    ("l1_vec_rt", "l1", [-1], [1], [64], None, None),
    ("vec_into_window_rt", "ub", [-1], [1], [64], None, 48),
    ("l1_vec_into_window_rt", "l1", [-1], [1], [64], None, 48),
]
# The host arrays of copies.h standing for each on-chip memory: their bytes.
CAPACITY = {"ub": "kCopiesUbBytes", "l1": "kCopiesL1Bytes"}
# Element types and their sizes in bytes.
TYPES = {"f32": 4, "f16": 2, "bf16": 2, "i8": 1}
# Relative to the slot's extent n on the run-time axis; absolute otherwise.
RUNTIME_VALUES = ["0", "1", "n-1", "n", "n+1", str(2**31), str(2**32 + 3)]


def packed_strides(shape):
    strides, inner = [], 1
    for extent in reversed(shape):
        strides.insert(0, inner)
        inner *= extent
    return strides


def leaves(values):
    return ", ".join(str(v) for v in values)


def runtime_values(gm_shape, slot):
    """The run-time extents tried: around the slot's extent on that axis (for
    a source of another rank, the source rows the slot holds)."""
    if -1 not in gm_shape:
        return [None]
    axis = gm_shape.index(-1)
    n = (slot[axis] if len(slot) == len(gm_shape)
         else math.prod(slot) // math.prod(gm_shape[1:]))
    return [eval(v, {"n": n}) for v in RUNTIME_VALUES]


def placement(gm_shape, gm_strides, slot, slot_strides, value):
    """(slot element, GM element) pairs the copy must move."""
    shape = [value if e == -1 else e for e in gm_shape]
    pairs = []
    if len(shape) == len(slot):
        moved = [min(a, b) for a, b in zip(shape, slot)]
        for index in itertools.product(*[range(m) for m in moved]):
            pairs.append((sum(i * s for i, s in zip(index, slot_strides)),
                          sum(i * s for i, s in zip(index, gm_strides))))
        return pairs
    capacity, inner = math.prod(slot), math.prod(shape[1:])
    moved = [min(shape[0], capacity // inner)] + shape[1:]
    for e, index in enumerate(itertools.product(*[range(m) for m in moved])):
        pairs.append((e, sum(i * s for i, s in zip(index, gm_strides))))
    return pairs


def kernel_text(name, memory, dtype, gm_shape, gm_strides, slot,
                slot_strides, window):
    gm = (f"!velkir.tensor<<gm, {dtype}>, <<({leaves(gm_shape)})>, "
          f"<({leaves(gm_strides)})>>, <<({leaves(gm_shape)})>, "
          f"<({leaves(gm_strides)})>>, identity>")
    layout = f"<({leaves(slot)})>, <({leaves(slot_strides)})>"
    chip = f"!velkir.tensor<<{memory}, {dtype}>, <{layout}>, <{layout}>, identity>"
    into, params, args, types, fill = chip, "", "", "", "%u"
    if window:
        wshape = [-1] + slot[1:]
        wlayout = f"<({leaves(wshape)})>, <({leaves(slot_strides)})>"
        into = (f"!velkir.tensor<<{memory}, {dtype}>, <{wlayout}>, "
                f"<{wlayout}>, identity>")
        params, args, types, fill = ", %w: i64", ", %w", ", i64", "%v"
    copy = (f"velkir.dma_gm2ub {fill}, %x using %e : "
            f"!velkir.copy_engine<identity, kind = nddma> l2_cache_ctl %c : "
            f"{into}, {gm}")
    engine = ("    %e = velkir.make_copy_engine : "
              "!velkir.copy_engine<identity, kind = nddma>\n")
    if memory == "l1":
        copy = f"velkir.dma_gm2l1 {fill}, %x l2_cache_ctl %c : {into}, {gm}"
        engine = ""
    if window:
        copy = (f"%wp = velkir.assume_positive %w : i64\n"
                f"    %t = velkir.make_tile(%wp) : <({leaves(wshape)})>\n"
                f"    %v = velkir.local_slice %u, %t : {chip}, "
                f"<({leaves(wshape)})>\n    " + copy)
    return f"""  func.func @{name}(%x: {gm}{params}) attributes {{velkir.device}} {{
    %s = velkir.make_shape() : <({leaves(slot)})>
    %st = velkir.make_stride() : <({leaves(slot_strides)})>
    %l = velkir.make_layout %s, %st : <({leaves(slot)})>, <({leaves(slot_strides)})> -> <{layout}>
    %u = "velkir.onchip_alloc"(%l) : (!velkir.layout<{layout}>) -> {chip}
{engine}    %c = arith.constant 0 : i32
    {copy}
    return
  }}
  func.func @{name}_host(%x: {gm}{params}) attributes {{velkir.host}} {{
    %n = arith.constant 1 : i64
    velkir.kernel_launch @{name}(%n) [%x{args}] : {gm}{types}
    return
  }}
"""


def main(directory):
    os.makedirs(directory, exist_ok=True)
    kernels, runs = ["module {"], []
    for (case, memory, gm_shape, gm_strides, slot, slot_strides, window), \
            (dtype, size) in itertools.product(CASES, TYPES.items()):
        name = f"{case}_{dtype}"
        slot_strides = slot_strides or packed_strides(slot)
        kernels.append(kernel_text(name, memory, dtype, gm_shape, gm_strides,
                                   slot, slot_strides, window))
        held_slot = [window] + slot[1:] if window else slot
        for value in runtime_values(gm_shape, held_slot):
            pairs = placement(gm_shape, gm_strides, held_slot, slot_strides,
                              value)
            held = max([g for _, g in pairs], default=-1) + 1
            shape = [value if e == -1 else e for e in gm_shape]
            flat = ", ".join(f"{c}, {g}" for c, g in pairs) or "-1, -1"
            runs.append(
                f"  {{ static const int64_t pairs[] = {{{flat}}};\n"
                f"    run(&{name}, \"{name} {value}\", copies_{memory}, "
                f"{CAPACITY[memory]}, {size}, {held}, {{{leaves(shape)}}}, "
                f"{{{leaves(gm_strides)}}}, pairs, {len(pairs)}"
                + (f", int64_t({window})" if window else "") + "); }")
    kernels.append("}")
    with open(os.path.join(directory, "kernels.mlir"), "w") as f:
        f.write("\n".join(kernels) + "\n")
    with open(os.path.join(directory, "driver.cpp"), "w") as f:
        f.write(DRIVER.replace("@RUNS@", "\n".join(runs)))


DRIVER = r"""
// Runs every kernel for each run-time extent and compares every on-chip byte.
#include <vector>

static int runs = 0, exact = 0;

template <class Tensor, size_t R, class... Extra>
void run(void (*kernel)(Tensor, Extra...), const char *name,
         unsigned char *memory, uint64_t capacity, int size, int64_t held,
         const int64_t (&shape)[R], const int64_t (&stride)[R],
         const int64_t *pairs, int count, Extra... extra) {
  ++runs;
  std::vector<unsigned char> gm(held * size + 1);
  for (size_t b = 0; b < gm.size(); ++b) {
    unsigned char v = static_cast<unsigned char>((b * 29 + 11 + runs) % 251 + 1);
    gm[b] = v == 0xA5 ? 0x5A : v;
  }
  // GM is the tensor's bytes alone: a read past them is reported.
  copies_gm = gm.data();
  copies_gm_bytes = static_cast<uint64_t>(held * size);
  copies_reports = 0;
  std::memset(memory, 0xA5, capacity);
  std::vector<unsigned char> want(memory, memory + capacity);
  for (int i = 0; i < count; ++i)
    if (pairs[2 * i] >= 0)
      std::memcpy(&want[pairs[2 * i] * size], &gm[pairs[2 * i + 1] * size], size);
  Tensor t{};
  t.ptr = reinterpret_cast<decltype(t.ptr)>(gm.data());
  for (size_t i = 0; i < R; ++i) {
    t.shape[i] = shape[i];
    t.stride[i] = stride[i];
  }
  std::printf("%s\n", name);
  kernel(t, extra...);
  int wrong = 0;
  for (uint64_t b = 0; b < capacity; ++b)
    if (memory[b] != want[b] && wrong++ == 0)
      std::printf("  wrong byte at %llu: %u, want %u\n",
                  (unsigned long long)b, memory[b], want[b]);
  if (wrong)
    std::printf("  %d wrong bytes\n", wrong);
  if (!wrong && !copies_reports)
    ++exact;
}

int main() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
@RUNS@
  std::printf("%d of %d runs move exactly their bytes\n", exact, runs);
  return 0;
}
"""

def rebase(bodies, out):
    with open(bodies) as f:
        lines = f.read().split("\n")
    with open(out, "w") as f:
        f.write("\n".join(host_addresses(line)[0] for line in lines))


if __name__ == "__main__":
    if sys.argv[1] == "rebase":
        rebase(sys.argv[2], sys.argv[3])
    else:
        main(sys.argv[1])
