# Prints an analyzed function whose N Buffer declarations are locked on the
# vector unit in one of these shapes:
#   overlap    all acquired before any is released;
#   sequential each acquired and released in turn;
#   bounded    the same with a `velkir.resource_boundary` after each release;
#   mutex      bounded, the first declaration being a mutex resource;
#   branches   N - 2 held around an scf.if that locks one declaration in its
#              then region and one in its else region;
#   loop       N - 2 locked in turn, then an scf.for whose body locks one
#              declaration, completes its pipe with `orvvec.sync_pipe v` and
#              locks the last one.
# Further arguments: "marked" marks the function `velkir.buffer.auto_sync`;
# "barriers" puts an `orvvec.sync_pipe v` after each release of the
# sequential shapes and at the end of the loop body.
# With the single argument "ids" it instead reads a printed function and
# prints the values of its i64 constants on one line.
import re
import sys

if sys.argv[1:] == ["ids"]:
    print(" ".join(re.findall(r"arith\.constant (-?\d+) : i64", sys.stdin.read())))
    sys.exit(0)



def lock_pair(i, indent="  "):
    print("%sorvvec.get_buf v, %%r%d, 0" % (indent, i))
    print("%sorvvec.release_buf v, %%r%d, 0" % (indent, i))


mode, count = sys.argv[1], int(sys.argv[2])
marks = "velkir.buffer.sync_analyzed"
flags = sys.argv[3:]
if "marked" in flags:
    marks = "velkir.buffer.auto_sync, " + marks
print("!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>")
print("func.func @%s(%%t: !ub, %%c: i1) attributes {%s} {" % (mode, marks))
for i in range(count):
    kind = "velkir.sync_mutex_resource" if mode == "mutex" and i == 0 else \
        "velkir.buffer_resource %t : !ub"
    print("  %%r%d = %s" % (i, kind))
if mode == "overlap":
    for i in range(count):
        print("  orvvec.get_buf v, %%r%d, 0" % i)
    for i in range(count):
        print("  orvvec.release_buf v, %%r%d, 0" % i)
elif mode in ("sequential", "bounded", "mutex"):
    for i in range(count):
        lock_pair(i)
        if "barriers" in flags:
            print("  orvvec.sync_pipe v")
        if mode != "sequential":
            print("  velkir.resource_boundary")
elif mode == "branches":
    held = count - 2
    for i in range(held):
        print("  orvvec.get_buf v, %%r%d, 0" % i)
    print("  scf.if %c {")
    lock_pair(held, "    ")
    print("  } else {")
    lock_pair(held + 1, "    ")
    print("  }")
    for i in range(held):
        print("  orvvec.release_buf v, %%r%d, 0" % i)
elif mode == "loop":
    before = count - 2
    for i in range(before):
        lock_pair(i)
    print("  %lb = arith.constant 0 : index")
    print("  %ub = arith.constant 4 : index")
    print("  %step = arith.constant 1 : index")
    print("  scf.for %i = %lb to %ub step %step {")
    lock_pair(before, "    ")
    print("    orvvec.sync_pipe v")
    lock_pair(before + 1, "    ")
    if "barriers" in flags:
        print("    orvvec.sync_pipe v")
    print("  }")
else:
    sys.exit("unknown shape " + mode)
print("  return")
print("}")
