# Prints a function holding N logical counters, each with a complete
# protocol: a cube producer on fixpipe (one vector sub-core) and a vector
# consumer on mte2.
#   overlap N: every protocol in phase 0, the cube's halves of all N
#              before the vector's, so all N lifetimes overlap;
#   sequence N: every protocol in phase 0, each after the one before;
#   phases N:  protocol i in phase i, the phases separated by cross-core
#              barriers, so no two lifetimes overlap.
import sys

mode = sys.argv[1]
count = int(sys.argv[2])


def cube_half(name):
    banks = "velkir.sync.banks = 1 : i32"
    print(f'  orvcube.sync_intra_wait fixpipe, {name} {{velkir.sync.role = "wait_free", {banks}}}')
    print(f'  orvcube.sync_intra_arrive fixpipe, {name} {{velkir.sync.role = "signal_ready", {banks}}}')


def vector_half(name):
    print(f'  orvvec.sync_intra_wait mte2, {name} {{velkir.sync.role = "wait_ready"}}')
    print(f'  orvvec.sync_intra_arrive mte2, {name} {{velkir.sync.role = "signal_free"}}')


def barrier():
    print("  orvcube.sync_all")
    print("  orvvec.sync_all")
    print("  orvvec.sync_block_arrive mte3, %f")
    print("  orvcube.sync_block_wait s, %f")
    print("  orvcube.sync_block_arrive fixpipe, %x {mode = 0 : i32}")
    print("  orvcube.sync_block_wait s, %x {mode = 0 : i32}")
    print("  orvcube.sync_block_arrive mte3, %g")
    print("  orvvec.sync_block_wait s, %g")


print(f"func.func @{mode}() {{")
print("  %f = arith.constant 0 : i64")
print("  %x = arith.constant 1 : i64")
print("  %g = arith.constant 2 : i64")
for i in range(count):
    print(f"  %s{i} = velkir.sync_resource")
if mode == "overlap":
    for i in range(count):
        cube_half(f"%s{i}")
    for i in range(count):
        vector_half(f"%s{i}")
else:
    for i in range(count):
        if mode == "phases" and i > 0:
            barrier()
        cube_half(f"%s{i}")
        vector_half(f"%s{i}")
print("  return")
print("}")
