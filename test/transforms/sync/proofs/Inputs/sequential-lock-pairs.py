# Prints a function holding N sequential acquire/release pairs on one
# Buffer handle.
import sys

count = int(sys.argv[1])
print("!ub = !velkir.tensor<<ub, f32>, <<(64)>, <(1)>>, <<(64)>, <(1)>>, identity>")
print("func.func @pairs(%t: !ub) {")
print("  %r = velkir.buffer_resource %t : !ub")
for _ in range(count):
    print("  orvvec.get_buf mte2, %r, 0")
    print("  orvvec.release_buf mte2, %r, 0")
print("  return")
print("}")
