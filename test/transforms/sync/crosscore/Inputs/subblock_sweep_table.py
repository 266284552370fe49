"""Prints a counter-model table (see counter_model_table.py) of sub-block
handoffs: a version the cube stores (or one sub-block hands to the cube)
and copies out by both sub-blocks and by one, in sequence, under a
branch or in a loop, with the test of the sub-block id in each of its
spellings, alone or joined with the run-time flag %d.

Usage: subblock_sweep_table.py [all]
Without `all` it prints the lit test's sixty kernels: twelve shapes under each
join with %d, the spelling of the sub-block test turning from row to row,
rather than every combination (924 kernels). The kernels marked `compile`
come first, then those refused because both sub-blocks may write the L1
tile they hand to the cube.
"""

import itertools
import sys

# Spellings of "the sub-block running is sub-block 1" and "... is 0": lines
# defining %g from %sb (the id, i64) and %sb0 (`%sb == 0`).
FIRST = {
    "eq0": "%g = arith.cmpi eq, %sb, %at0 : i64",
    "ule0": "%g = arith.cmpi ule, %sb, %at0 : i64",
    "ult1": "%k1 = arith.constant 1 : i64\n  %g = arith.cmpi ult, %sb, %k1 : i64",
    "not_trunci": "%tb = arith.trunci %sb : i64 to i1\n"
                  "  %g = arith.xori %tb, %true : i1",
}
SECOND = {
    "xori": "%g = arith.xori %sb0, %true : i1",
    "ne0": "%g = arith.cmpi ne, %sb, %at0 : i64",
    "ugt0": "%g = arith.cmpi ugt, %sb, %at0 : i64",
    "sgt0": "%g = arith.cmpi sgt, %sb, %at0 : i64",
    "uge1": "%k1 = arith.constant 1 : i64\n  %g = arith.cmpi uge, %sb, %k1 : i64",
    "eq1": "%k1 = arith.constant 1 : i64\n  %g = arith.cmpi eq, %sb, %k1 : i64",
    "trunci": "%g = arith.trunci %sb : i64 to i1",
}
# The guard %h of the one-sub-block copy-out: %g alone or joined with %d.
JOINS = {
    "alone": "%h = arith.andi %g, %true : i1",
    "and": "%h = arith.andi %g, %d : i1",
    "and_rev": "%h = arith.andi %d, %g : i1",
    "and_not": "%nd = arith.xori %d, %true : i1\n  %h = arith.andi %g, %nd : i1",
    "or": "%h = arith.ori %g, %d : i1",
    "or_not": "%nd = arith.xori %d, %true : i1\n  %h = arith.ori %g, %nd : i1",
}

STORE = "velkir.cube_store_ub %ubc, %l0c unit_flag %z : !ubc, !l0c"
BOTH = "velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc"
ONE = "scf.if %h {\n    " + BOTH + "\n  }"
# Vector -> cube: the sub-blocks under %h hand an L1 tile to the cube.
TO_CUBE = ("scf.if %h {\n"
           "    velkir.dma_gm2ub %ubn, %a using %e : !velkir.copy_engine<nd2nz>"
           " l2_cache_ctl %z : !ubnz, !gma\n"
           "    velkir.dma_ub2l1 %l1a, %ubn : !l1a, !ubnz\n  }\n"
           "  velkir.cube_load_a %l0a, %l1a : !l0a, !l1a")


# The shapes of the lit test's table.
LIT_SHAPES = ("both_one", "one_both", "both_one_if", "both_one_loop",
              "one_both_loop", "store_before_loop", "if_else", "one_one",
              "both_one_while", "both_one_iv_join", "to_cube",
              "to_cube_then_out")


# A loop counting %w from 0 to %n, BODY its body.
WHILE = ("%r = scf.while (%w = %c0) : (index) -> index {\n"
         "  %go = arith.cmpi slt, %w, %n : index\n"
         "  scf.condition(%go) %w : index\n"
         "} do {\n"
         "^bb0(%x: index):\n"
         "BODY\n"
         "  %x1 = arith.addi %x, %c1 : index\n"
         "  scf.yield %x1 : index\n"
         "}")
# The copy-out by one sub-block in the first two iterations of the loop on %i
# alone: %h joined once more with a test of the induction variable.
ONE_EARLY = ("%early = arith.cmpi ult, %i, %c2 : index\n"
             "%he = arith.andi %h, %early : i1\n"
             "scf.if %he {\n  " + BOTH + "\n}")


def indent(text, by):
    return "\n".join(by + l if l else l for l in text.split("\n"))


def shapes():
    """Kernel bodies by shape name, each using the guard %h."""
    both_one = "\n".join([STORE, BOTH, ONE])
    one_both = "\n".join([STORE, ONE, BOTH])
    return {
        "both_one": both_one,
        "one_both": one_both,
        "both_one_if": "scf.if %d {\n" + indent(both_one, "  ") + "\n}",
        "both_one_loop": "scf.for %i = %c0 to %n step %c1 {\n"
                         + indent(both_one, "  ") + "\n}",
        "one_both_loop": "scf.for %i = %c0 to %n step %c1 {\n"
                         + indent(one_both, "  ") + "\n}",
        "store_before_loop": STORE + "\nscf.for %i = %c0 to %n step %c1 {\n"
                             + indent("\n".join([BOTH, ONE]), "  ") + "\n}",
        "store_before_loop_one_both": STORE
                                      + "\nscf.for %i = %c0 to %n step %c1 {\n"
                                      + indent("\n".join([ONE, BOTH]), "  ")
                                      + "\n}",
        "one_one": "\n".join([STORE, ONE, ONE]),
        "if_else": "scf.if %d {\n" + indent(both_one, "  ") + "\n} else {\n"
                   + indent("\n".join([STORE, ONE]), "  ") + "\n}",
        "both_one_while": WHILE.replace("BODY", indent(both_one, "  ")),
        "both_one_iv_join": "scf.for %i = %c0 to %n step %c1 {\n"
                            + indent("\n".join([STORE, BOTH, ONE_EARLY]), "  ")
                            + "\n}",
        "to_cube": TO_CUBE,
        "to_cube_then_out": "\n".join([TO_CUBE, both_one]),
        "to_cube_loop": "scf.for %i = %c0 to %n step %c1 {\n"
                        + indent(TO_CUBE, "  ") + "\n}",
    }


# The vector -> cube handoffs whose L1 tile both sub-blocks may write (the
# test joined by `ori`): refused, nothing orders the two writes.
def refused(join, shape):
    return join.startswith("or") and shape.startswith("to_cube")


def kernel(name, test, join, body, must_compile):
    header = f"// KERNEL: {name}{' compile' if must_compile else ''}"
    lines = [header + " rows=2=0,1;3=0,1,2,3,4,5,6",
             "  %true = arith.constant true", "  " + test, "  " + join]
    lines.append(indent(body, "  "))
    return "\n".join(lines)


def main():
    every = sys.argv[1:] == ["all"]
    tests = {**{"sb1_" + k: v for k, v in SECOND.items()},
             **{"sb0_" + k: v for k, v in FIRST.items()}}
    bodies = shapes()
    if every:
        rows = list(itertools.product(tests, JOINS, bodies))
    else:
        # Every shape under every join of the test with %d, the spelling of
        # the test turning with each row; the kernels refused last.
        names = list(tests)
        pairs = [(j, b) for j in JOINS if j != "alone" for b in bodies
                 if b in LIT_SHAPES]
        rows = [(names[k % len(names)], j, b) for k, (j, b) in enumerate(pairs)]
    rows.sort(key=lambda row: refused(row[1], row[2]))
    chunks = [kernel(f"{t}_{j}_{s}", tests[t], JOINS[j], bodies[s],
                     not refused(j, s))
              for t, j, s in rows]
    print("\n// -----\n".join(chunks))


if __name__ == "__main__":
    main()
