"""Writes the long kernel shapes whose synchronization proofs grow with one
count: the lit tests of test/transforms/sync and the rows of
`bench/road_kernels_bench.py --shapes` compile the same kernels.

Usage: long_shapes.py <shape> <count>

Shapes:
  guarded    COUNT copy tiles of an unrolled kernel, each GM -> UB -> GM copy
             under its tail guard `if k < %n0` (64-element f32 UB tiles,
             rotating over four)
  unguarded  the same tiles without the guards
  guarded_ne the guarded tiles under `if k != %n0` instead
  iv_guarded one loop `scf.for %i = %c0 to %n0` whose body holds COUNT of the
             guarded tiles, tile k under `if %i == k`
  vector_loops COUNT sequential loops `scf.for %i = %c0 to %n0`, each copying
             one of the four tiles GM -> UB -> GM
  loops      COUNT sequential loops `scf.for %i = %c0 to %n`, each with one
             cube -> vector handoff (the mixed kernel of the counter-model
             tables)
  handoffs   COUNT straight-line vector -> cube handoffs: the first vector
             sub-block copies A GM -> UB -> L1, then the cube loads it and
             multiplies
  slots      double buffering over COUNT UB tiles: the cube stores tile
             `(i + 1) mod COUNT` while the vector core copies out tile
             `i mod COUNT` (the first tile stored before the loop)
  slot_chain a loop choosing tile `i mod COUNT` among COUNT UB tiles by a
             chain of `arith.select`s on `i mod COUNT == k`: the cube stores
             the chosen tile and the vector core copies it out, in the same
             iteration
  channel_loops COUNT sequential loops `scf.for %i = %c0 to %n0`, each
             filling the slot a two-slot Channel produces and copying out the
             slot it consumes, the cursors carried across iterations
  channel_pairs one loop holding COUNT such produce/consume pairs of the one
             Channel
  tile_selects COUNT straight-line copies, each through a `tensor_select` of
             two tiles on its own selector `(%n0 + k) mod 2`
  arith_selects the same choices by `arith.select` on `(%n0 + k) mod 2 == 1`
  bounded_loops COUNT sequential loops, loop k to `%n + k`, each with one
             cube -> vector handoff
  iv_cube_tiles one loop `scf.for %i = %c0 to %n` whose body holds COUNT cube
             -> vector handoffs, handoff k under `if %i == k`
  buffer_loops COUNT sequential double-buffered loops: each copies GM -> UB
             into tile `i mod 2` (`tensor_select`) and out of tile `i mod 2`
             chosen by `arith.select`
  mixed_branches COUNT branches `if k < %n` of the mixed kernel, the cube
             storing one UB tile in the then arm and the other in the else
             arm, the vector core copying it out
  lt_guards  the guarded tiles under `if %n0 < k` (the count on the left)
  vf_regions COUNT straight-line tiles GM -> UB, a SIMD VF from one UB tile
             to another, UB -> GM
  invariant_guards the body of `scf.for %i` holding COUNT guarded tiles, tile
             k under the loop-invariant `if k < %n0`
  drain_nest COUNT nested loops `scf.for`, each level storing a cube tile
             and the vector core copying it out before the next level
  choice_nest COUNT nested loops, each level copying through the tile
             `i mod 2` of its own induction variable
  while_nest COUNT nested loops `while (iv < %n)` around one cube -> vector
             handoff: the cube computes and stores a tile, the vector core
             copies it out
  slice_chain COUNT `tile_slice` views, each of the one before, over one UB
             tile, copied GM -> UB -> GM through the last view
  slice_chain_at the same views at the run-time coordinate %n0 (the offset
             of the last view is a sum of COUNT terms)
  else_if    an else-if chain of COUNT cases `if %n0 == k` whose case k
             copies one of the four tiles GM -> UB -> GM
  mixed_else_if the same chain in the mixed kernel, case k a cube -> vector
             handoff (the cube stores the tile, the vector core copies it
             out)
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "crosscore", "Inputs"))
from counter_model_table import TEMPLATE as MIXED_TEMPLATE  # noqa: E402

sys.path.pop(0)

VECTOR_TEMPLATE = """\
!gm = !velkir.tensor<<gm, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>
!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>

func.func @NAME(%x: !gm, %o: !gm, %n0: index) attributes {velkir.device} {
  %s = velkir.make_shape() : <(64)>
  %st = velkir.make_stride() : <(1)>
  %l = velkir.make_layout %s, %st : <(64)>, <(1)> -> <<(64)>, <(1)>>
ALLOCS  %z = arith.constant 0 : i32
BODY
  return
}

func.func @NAME_host(%x: !gm, %o: !gm, %n0: index) attributes {velkir.host} {
  %blocks = arith.constant 8 : i64
  velkir.kernel_launch @NAME(%blocks) [%x, %o, %n0] : !gm, !gm, index
  return
}
"""
TILES = 4
UB_ALLOC = ('  %u{0} = "velkir.onchip_alloc"(%l) : '
            '(!velkir.layout<<(64)>, <(1)>>) -> !ub\n')
COPY = """\
{pad}velkir.dma_gm2ub %u{t}, %x l2_cache_ctl %z : !ub, !gm
{pad}velkir.dma_ub2gm %o, %u{t} l2_cache_ctl %z : !gm, !ub"""
GUARDED_TILE = """\
  %ck{k} = arith.constant {k} : index
  %q{k} = arith.cmpi slt, %ck{k}, %n0 : index
  scf.if %q{k} {{
{copy}
  }}"""
IV_GUARDED_TILE = """\
    %ck{k} = arith.constant {k} : index
    %q{k} = arith.cmpi eq, %i, %ck{k} : index
    scf.if %q{k} {{
{copy}
    }}"""
VECTOR_LOOP = """\
  scf.for %i{k} = %c0 to %n0 step %c1 {{
{copy}
  }}"""
LOOP_HANDOFF = """\
  scf.for %i{k} = %c0 to %n step %c1 {{
    velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c
    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc
  }}"""
VECTOR_TO_CUBE = """\
  scf.if %sb0 {
    velkir.dma_gm2ub %ubn, %a using %e : !velkir.copy_engine<nd2nz> l2_cache_ctl %z : !ubnz, !gma
    velkir.dma_ub2l1 %l1a, %ubn : !l1a, !ubnz
  }
  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a
  velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b"""
SLOT_ALLOC = ('  %ubs{0} = "velkir.onchip_alloc"(%l) : '
              '(!velkir.layout<<(16, 16)>, <(16, 1)>>) -> !ubc\n')
SLOT_LOOP = """\
  %slots = arith.constant {count} : index
  %v0 = velkir.tile_slice %ubs0, %tile, %coord : !ubc, <(16, 16)>, <(0, 0)>
  velkir.cube_store_ub %v0, %l0c unit_flag %z : !ubc, !l0c
  scf.for %i = %c0 to %n step %c1 {{
    %p = arith.remui %i, %slots : index
    %p64 = arith.index_cast %p : index to i64
    %i1 = arith.addi %i, %c1 : index
    %q = arith.remui %i1, %slots : index
    %q64 = arith.index_cast %q : index to i64
    %tc = velkir.tensor_select %p64, {candidates} : !ubc
    %tn = velkir.tensor_select %q64, {candidates} : !ubc
    %vc = velkir.tile_slice %tc, %tile, %coord : !ubc, <(16, 16)>, <(0, 0)>
    %vn = velkir.tile_slice %tn, %tile, %coord : !ubc, <(16, 16)>, <(0, 0)>
    velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b
    velkir.cube_store_ub %vn, %l0c unit_flag %z : !ubc, !l0c
    velkir.dma_ub2gm %c, %vc l2_cache_ctl %z : !gmc, !ubc
  }}"""

SLOT_CHAIN_CASE = """\
    %e{k} = arith.cmpi eq, %p, %ck{k} : index
    %t{k} = arith.select %e{k}, %ubs{k}, {prev} : !ubc"""
SLOT_CHAIN_LOOP = """\
  %slots = arith.constant {count} : index
{constants}
  scf.for %i = %c0 to %n step %c1 {{
    %p = arith.remui %i, %slots : index
{cases}
    %vc = velkir.tile_slice {chosen}, %tile, %coord : !ubc, <(16, 16)>, <(0, 0)>
    velkir.cube_store_ub %vc, %l0c unit_flag %z : !ubc, !l0c
    velkir.dma_ub2gm %c, %vc l2_cache_ctl %z : !gmc, !ubc
  }}"""


def vector_kernel(name, body):
    allocs = "".join(UB_ALLOC.format(i) for i in range(TILES))
    return (VECTOR_TEMPLATE.replace("ALLOCS", allocs)
            .replace("NAME", name).replace("BODY", body))


def mixed_kernel(name, body):
    return MIXED_TEMPLATE.replace("NAME", name).replace("BODY", body)


def guarded(count):
    return vector_kernel("guarded", "\n".join(
        GUARDED_TILE.format(k=k, copy=COPY.format(pad="    ", t=k % TILES))
        for k in range(count)))


def guarded_ne(count):
    return guarded(count).replace("arith.cmpi slt, %ck", "arith.cmpi ne, %ck")


def iv_guarded(count):
    return vector_kernel("iv_guarded", "\n".join(
        ["  %c0 = arith.constant 0 : index",
         "  %c1 = arith.constant 1 : index",
         "  scf.for %i = %c0 to %n0 step %c1 {"] +
        [IV_GUARDED_TILE.format(k=k, copy=COPY.format(pad="      ",
                                                      t=k % TILES))
         for k in range(count)] + ["  }"]))


def vector_loops(count):
    return vector_kernel("vector_loops", "\n".join(
        ["  %c0 = arith.constant 0 : index",
         "  %c1 = arith.constant 1 : index"] +
        [VECTOR_LOOP.format(k=k, copy=COPY.format(pad="    ", t=k % TILES))
         for k in range(count)]))


def unguarded(count):
    return vector_kernel("unguarded", "\n".join(
        COPY.format(pad="  ", t=k % TILES) for k in range(count)))


def loops(count):
    return mixed_kernel("loops", "\n".join(
        LOOP_HANDOFF.format(k=k) for k in range(count)))


def handoffs(count):
    return mixed_kernel("handoffs", "\n".join([VECTOR_TO_CUBE] * count))


def with_slot_allocs(text, count):
    allocs = "".join(SLOT_ALLOC.format(i) for i in range(count))
    return text.replace("  %e = velkir.make_copy_engine",
                        allocs + "  %e = velkir.make_copy_engine", 1)


def slots(count):
    return with_slot_allocs(mixed_kernel("slots", SLOT_LOOP.format(
        count=count,
        candidates=", ".join(f"%ubs{i}" for i in range(count)))), count)


def slot_chain(count):
    cases = [SLOT_CHAIN_CASE.format(k=k, prev="%ubs0" if k == 1 else
                                    f"%t{k - 1}") for k in range(1, count)]
    return with_slot_allocs(mixed_kernel("slot_chain", SLOT_CHAIN_LOOP.format(
        count=count,
        constants="\n".join(f"  %ck{k} = arith.constant {k} : index"
                            for k in range(1, count)),
        cases="\n".join(cases),
        chosen=f"%t{count - 1}" if count > 1 else "%ubs0")), count)


def slice_chain(count, at_run_time=False):
    views = ["  %tile = velkir.make_tile() : <(64)>"]
    if at_run_time:
        coord = "<(-1)>"
        views += ["  %at = arith.index_cast %n0 : index to i64",
                  f"  %coord = velkir.make_coord(%at) : {coord}"]
    else:
        coord = "<(0)>"
        views.append(f"  %coord = velkir.make_coord() : {coord}")
    for k in range(count):
        source = f"%v{k - 1}" if k else "%u0"
        views.append(f"  %v{k} = velkir.tile_slice {source}, %tile, %coord : "
                     f"!ub, <(64)>, {coord}")
    last = f"%v{count - 1}" if count else "%u0"
    return vector_kernel("slice_chain", "\n".join(views) + "\n" +
                         COPY.format(pad="  ", t=0).replace("%u0", last))


def slice_chain_at(count):
    return slice_chain(count, at_run_time=True)


def else_if_chain(count, pad, case_body):
    """`if %n0 == 0 {case 0} else {if %n0 == 1 ...}`, COUNT cases deep."""
    lines, closing = [], []
    for k in range(count):
        inner = pad + "  " * k
        lines += [f"{inner}%ck{k} = arith.constant {k} : index",
                  f"{inner}%q{k} = arith.cmpi eq, %n0, %ck{k} : index",
                  f"{inner}scf.if %q{k} {{", case_body(k, inner + "  ")]
        lines.append(f"{inner}}} else {{" if k + 1 < count else f"{inner}}}")
        if k + 1 < count:
            closing.insert(0, f"{inner}}}")
    return "\n".join(lines + closing)


def else_if(count):
    return vector_kernel("else_if", else_if_chain(
        count, "  ", lambda k, pad: COPY.format(pad=pad, t=k % TILES)))


def mixed_else_if(count):
    def case(k, pad):
        return (f"{pad}velkir.cube_store_ub %ubc, %l0c unit_flag %z : "
                f"!ubc, !l0c\n"
                f"{pad}velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc")
    return mixed_kernel("mixed_else_if",
                        else_if_chain(count, "  ", case)).replace("%n0", "%n")


def while_nest(count):
    opened, closed = [], []
    for k in range(count):
        pad = "  " * (k + 1)
        opened.append(
            f"{pad}%w{k} = scf.while (%iv{k} = %c0) : (index) -> index {{\n"
            f"{pad}  %t{k} = arith.cmpi slt, %iv{k}, %n : index\n"
            f"{pad}  scf.condition(%t{k}) %iv{k} : index\n"
            f"{pad}}} do {{\n"
            f"{pad}^bb0(%j{k}: index):")
        closed.insert(0, f"{pad}  %nx{k} = arith.addi %j{k}, %c1 : index\n"
                         f"{pad}  scf.yield %nx{k} : index\n"
                         f"{pad}}}")
    pad = "  " * (count + 1)
    body = [f"{pad}velkir.matmul %l0c, %l0a, %l0b : !l0c, !l0a, !l0b",
            f"{pad}velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c",
            f"{pad}velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc"]
    return mixed_kernel("while_nest", "\n".join(opened + body + closed))


CHANNEL_TYPE = "<!ub, 2, same_core>"
CHANNEL_PAIR = """\
{pad}%w{k} = velkir.channel_produce %ch : {ty} -> !ub
{pad}velkir.mem_copy %w{k}, %x l2_cache_ctl %z unit_flag %z : !ub, !gm
{pad}%r{k} = velkir.channel_consume %ch : {ty} -> !ub
{pad}velkir.mem_copy %o, %r{k} l2_cache_ctl %z unit_flag %z : !gm, !ub"""
LOOP_PROLOGUE = ["  %c0 = arith.constant 0 : index",
                 "  %c1 = arith.constant 1 : index",
                 "  %c2 = arith.constant 2 : index"]
CHANNEL_PROLOGUE = LOOP_PROLOGUE + [
    f"  %ch = velkir.make_channel(%u0, %u1) : !ub, !ub -> {CHANNEL_TYPE}"]
SELECTOR = """\
  %ck{k} = arith.constant {k} : index
  %a{k} = arith.addi %n0, %ck{k} : index
  %p{k} = arith.remui %a{k}, %c2 : index"""
COPY_THROUGH = """\
{pad}velkir.dma_gm2ub {t}, %x l2_cache_ctl %z : !ub, !gm
{pad}velkir.dma_ub2gm %o, {t} l2_cache_ctl %z : !gm, !ub"""
BUFFER_LOOP = """\
  scf.for %i{k} = %c0 to %n0 step %c1 {{
    %p{k} = arith.remui %i{k}, %c2 : index
    %s{k} = arith.index_cast %p{k} : index to i64
    %in{k} = velkir.tensor_select %s{k}, %u0, %u1 : !ub
    %odd{k} = arith.cmpi eq, %p{k}, %c1 : index
    %out{k} = arith.select %odd{k}, %u3, %u2 : !ub
    velkir.dma_gm2ub %in{k}, %x l2_cache_ctl %z : !ub, !gm
    velkir.dma_gm2ub %out{k}, %x l2_cache_ctl %z : !ub, !gm
    velkir.dma_ub2gm %o, %in{k} l2_cache_ctl %z : !gm, !ub
    velkir.dma_ub2gm %o, %out{k} l2_cache_ctl %z : !gm, !ub
  }}"""
CUBE_HANDOFF = """\
{pad}velkir.cube_store_ub {u}, %l0c unit_flag %z : !ubc, !l0c
{pad}velkir.dma_ub2gm %c, {u} l2_cache_ctl %z : !gmc, !ubc"""
VF_TILE = """\
  velkir.dma_gm2ub %u{t}, %x l2_cache_ctl %z : !ub, !gm
  velkir.vf(%u{t}, %u{r} : !ub, !ub) {{
  ^bb0(%vi{k}: !ub, %vo{k}: !ub):
    %v0{k} = arith.constant 0 : index
    %all{k} = orvvec.create_mask elem_bits 32 : !orvvec.mask
    %v{k} = velkir.raw_reg.load %vi{k}[%v0{k}] : !ub, index -> <f32>
    %m{k} = orvvec.relu %v{k}, %all{k} : <f32>
    velkir.raw_reg.store %vo{k}[%v0{k}], %m{k}, %all{k} : !ub, index, <f32>, !orvvec.mask
    velkir.vf_yield
  }} {{velkir.vf_mode = "simd"}}
  velkir.dma_ub2gm %o, %u{r} l2_cache_ctl %z : !gm, !ub"""


def channel_loops(count):
    return vector_kernel("channel_loops", "\n".join(
        CHANNEL_PROLOGUE +
        [f"  scf.for %i{k} = %c0 to %n0 step %c1 {{\n" +
         CHANNEL_PAIR.format(pad="    ", k=k, ty=CHANNEL_TYPE) + "\n  }"
         for k in range(count)]))


def channel_pairs(count):
    return vector_kernel("channel_pairs", "\n".join(
        CHANNEL_PROLOGUE + ["  scf.for %i = %c0 to %n0 step %c1 {"] +
        [CHANNEL_PAIR.format(pad="    ", k=k, ty=CHANNEL_TYPE)
         for k in range(count)] + ["  }"]))


def straight_choices(name, count, choose):
    """COUNT straight-line copies through `%t{k}`, which `choose` (two lines
    of IR) picks between %u0 and %u1 by the selector `%p{k}`."""
    return vector_kernel(name, "\n".join(
        LOOP_PROLOGUE +
        [SELECTOR.format(k=k) + "\n" + choose.format(k=k) + "\n" +
         COPY_THROUGH.format(pad="  ", t=f"%t{k}") for k in range(count)]))


def tile_selects(count):
    return straight_choices("tile_selects", count, """\
  %s{k} = arith.index_cast %p{k} : index to i64
  %t{k} = velkir.tensor_select %s{k}, %u0, %u1 : !ub""")


def arith_selects(count):
    return straight_choices("arith_selects", count, """\
  %e{k} = arith.cmpi eq, %p{k}, %c1 : index
  %t{k} = arith.select %e{k}, %u1, %u0 : !ub""")


def bounded_loops(count):
    return mixed_kernel("bounded_loops", "\n".join(
        f"  %ck{k} = arith.constant {k} : index\n"
        f"  %b{k} = arith.addi %n, %ck{k} : index\n" +
        LOOP_HANDOFF.format(k=k).replace(" to %n ", f" to %b{k} ")
        for k in range(count)))


def iv_cube_tiles(count):
    return mixed_kernel("iv_cube_tiles", "\n".join(
        ["  scf.for %i = %c0 to %n step %c1 {"] +
        [f"    %ck{k} = arith.constant {k} : index\n"
         f"    %q{k} = arith.cmpi eq, %i, %ck{k} : index\n"
         f"    scf.if %q{k} {{\n" +
         CUBE_HANDOFF.format(pad="      ", u="%ubc") + "\n    }"
         for k in range(count)] + ["  }"]))


def buffer_loops(count):
    return vector_kernel("buffer_loops", "\n".join(
        LOOP_PROLOGUE + [BUFFER_LOOP.format(k=k) for k in range(count)]))


def mixed_branches(count):
    return mixed_kernel("mixed_branches", "\n".join(
        f"  %ck{k} = arith.constant {k} : index\n"
        f"  %q{k} = arith.cmpi slt, %ck{k}, %n : index\n"
        f"  scf.if %q{k} {{\n" +
        CUBE_HANDOFF.format(pad="    ", u="%ubc") + "\n  } else {\n" +
        CUBE_HANDOFF.format(pad="    ", u="%ubd") + "\n  }"
        for k in range(count)))


def lt_guards(count):
    return re.sub(r"arith\.cmpi slt, (%ck\d+), %n0", r"arith.cmpi slt, %n0, \1",
                  guarded(count))


def vf_regions(count):
    return vector_kernel("vf_regions", "\n".join(
        VF_TILE.format(k=k, t=k % 2, r=2 + k % 2) for k in range(count)))


def invariant_guards(count):
    return re.sub(r"arith\.cmpi eq, %i, (%ck\d+)", r"arith.cmpi slt, \1, %n0",
                  iv_guarded(count))


def nest(kernel, count, level_body):
    lines = LOOP_PROLOGUE if kernel is vector_kernel else []
    for k in range(count):
        pad = "  " * (k + 1)
        lines = lines + [f"{pad}scf.for %i{k} = %c0 to "
                         f"{'%n0' if kernel is vector_kernel else '%n'} "
                         f"step %c1 {{"] + level_body(k, pad + "  ")
    lines += ["  " * (k + 1) + "}" for k in reversed(range(count))]
    return "\n".join(lines)


def drain_nest(count):
    return mixed_kernel("drain_nest", nest(
        mixed_kernel, count,
        lambda k, pad: [f"{pad}velkir.matmul %l0c, %l0a, %l0b : "
                        "!l0c, !l0a, !l0b",
                        CUBE_HANDOFF.format(pad=pad, u="%ubc")]))


def choice_nest(count):
    return vector_kernel("choice_nest", nest(
        vector_kernel, count,
        lambda k, pad: [f"{pad}%p{k} = arith.remui %i{k}, %c2 : index",
                        f"{pad}%s{k} = arith.index_cast %p{k} : index to i64",
                        f"{pad}%t{k} = velkir.tensor_select %s{k}, "
                        "%u0, %u1 : !ub",
                        COPY_THROUGH.format(pad=pad, t=f"%t{k}")]))


SHAPES = {"guarded": guarded, "unguarded": unguarded,
          "guarded_ne": guarded_ne, "iv_guarded": iv_guarded,
          "vector_loops": vector_loops, "loops": loops,
          "handoffs": handoffs, "slots": slots, "slot_chain": slot_chain,
          "while_nest": while_nest, "slice_chain": slice_chain,
          "slice_chain_at": slice_chain_at,
          "else_if": else_if, "mixed_else_if": mixed_else_if,
          "channel_loops": channel_loops,
          "channel_pairs": channel_pairs, "tile_selects": tile_selects,
          "arith_selects": arith_selects, "bounded_loops": bounded_loops,
          "iv_cube_tiles": iv_cube_tiles, "buffer_loops": buffer_loops,
          "mixed_branches": mixed_branches, "lt_guards": lt_guards,
          "vf_regions": vf_regions, "invariant_guards": invariant_guards,
          "drain_nest": drain_nest, "choice_nest": choice_nest}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in SHAPES:
        sys.exit(f"usage: long_shapes.py {{{'|'.join(SHAPES)}}} <count>")
    sys.stdout.write(SHAPES[sys.argv[1]](int(sys.argv[2])))


if __name__ == "__main__":
    main()
