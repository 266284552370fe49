# Prints a function with a chain of N conjunctions used as a condition and
# a chain of N additions whose availability is asked at the loop before it.
import sys

count = int(sys.argv[1])
print("func.func private @sink1(i1)")
print("func.func @chains(%c: i1, %d: i1, %x: index, %n: index) {")
print("  %c0 = arith.constant 0 : index")
print("  %c1 = arith.constant 1 : index")
print("  %a0 = arith.andi %c, %d : i1")
for k in range(1, count):
    print(f"  %a{k} = arith.andi %a{k - 1}, %d : i1")
print(f"  func.call @sink1(%a{count - 1}) {{test.condition}} : (i1) -> ()")
print("  scf.for %i = %c0 to %n step %c1 {")
print("    %s0 = arith.addi %x, %c1 : index")
for k in range(1, count):
    print(f"    %s{k} = arith.addi %s{k - 1}, %c1 : index")
print(f"    %last = arith.addi %s{count - 1}, %c1 {{test.available}} : index")
print("  } {test.at}")
print("  return")
print("}")
