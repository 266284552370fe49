"""Prints a counter-model table (see counter_model_table.py) of one kernel
whose vector core copies a tile out COUNT times under !%d and COUNT times
under %d; the mixed-kernel split merges the two branches into one
scf.if %d {..} else {..}.

Usage: merged_branches_table.py COUNT
"""

import sys


def main():
    count = int(sys.argv[1])
    copy = "    velkir.dma_ub2gm %c, %ubc l2_cache_ctl %z : !gmc, !ubc"
    lines = [
        "// KERNEL: merged_branches compile",
        "  %tr = arith.constant true",
        "  %nd = arith.xori %d, %tr : i1",
        "  velkir.cube_store_ub %ubd, %l0c unit_flag %z : !ubc, !l0c",
        "  velkir.dma_gm2ub %ubc, %c l2_cache_ctl %z : !ubc, !gmc",
    ]
    for condition in ("%nd", "%d"):
        lines.append(f"  scf.if {condition} {{")
        lines.extend([copy] * count)
        lines.append("  }")
    lines.append("  velkir.dma_ub2gm %c, %ubd l2_cache_ctl %z : !gmc, !ubc")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
