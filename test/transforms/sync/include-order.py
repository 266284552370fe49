# Checks the folder order of transforms/sync/: each subsystem folder includes
# only itself and the folders below it, no two files of it include each
# other's headers in a circle, and no source file lies outside the folders.
#
# RUN: %python %s %velkir_src_root/transforms/sync
# RUN: not %python %s %S/Inputs/include-order 2>&1 | FileCheck %s
#
# CHECK-DAG: error: Stray.cpp: source file outside the subsystem folders
# CHECK-DAG: error: misc/Odd.h: 'misc' is not a subsystem folder
# CHECK-DAG: error: crosscore/: no README.md
# CHECK-DAG: error: proofs/Low.h: upward include of verify/High.h (proofs may include only proofs)
# CHECK-DAG: error: proofs/Flat.cpp: include "transforms/sync/High.h" names no subsystem folder
# CHECK-DAG: error: proofs/Flat.cpp: include "transforms/sync/proofs/Gone.h" names no file
# CHECK-DAG: error: include cycle: verify/Left -> verify/Right -> verify/Left
# CHECK: 7 errors

import os
import re
import sys

# The subsystem folders, lowest first: a folder may include the ones before
# it. insert/ and alloc/ use nothing of each other; alloc/ comes last as its
# passes run after the insertion passes.
FOLDERS = ["proofs", "crosscore", "verify", "insert", "alloc"]
SOURCE_SUFFIXES = (".h", ".cpp", ".inc", ".def")
INCLUDE = re.compile(r'^\s*#\s*include\s+"transforms/sync/([^"]+)"', re.M)


def unit_of(path):
    """`folder/Name` for `folder/Name.h` and `folder/Name.cpp`."""
    return os.path.splitext(path)[0]


def find_cycles(edges):
    """The strongly connected components of more than one unit, each as a
    cycle through its units."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(start):
        # Iterative Tarjan: deep include chains must not hit the recursion
        # limit.
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter[0]
                    counter[0] += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(edges.get(succ, ())))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    result.append(component)

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return [cycle_through(sorted(c), edges) for c in result]


def cycle_through(component, edges):
    """One cycle from the first unit of `component` back to it."""
    members = set(component)
    start = component[0]
    # Breadth-first search for the shortest way back to `start`.
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for succ in sorted(edges.get(node, ())):
            if succ not in members:
                continue
            if succ == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if succ not in previous:
                previous[succ] = node
                queue.append(succ)
    return component + [start]


def check(root):
    errors = []
    files = []
    for directory, subdirs, names in os.walk(root):
        subdirs.sort()
        for name in sorted(names):
            path = os.path.relpath(os.path.join(directory, name), root)
            files.append(path.replace(os.sep, "/"))

    sources = []
    for path in files:
        parts = path.split("/")
        if len(parts) == 1:
            if path != "README.md":
                errors.append(f"{path}: source file outside the subsystem folders")
            continue
        if parts[0] not in FOLDERS:
            errors.append(f"{path}: '{parts[0]}' is not a subsystem folder")
            continue
        if path.endswith(SOURCE_SUFFIXES):
            sources.append(path)
    for folder in FOLDERS:
        if os.path.isdir(os.path.join(root, folder)) and not os.path.isfile(
            os.path.join(root, folder, "README.md")
        ):
            errors.append(f"{folder}/: no README.md")

    edges = {}
    count = 0
    for path in sources:
        folder = path.split("/")[0]
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            count += 1
            target_parts = target.split("/")
            if len(target_parts) != 2 or target_parts[0] not in FOLDERS:
                errors.append(
                    f'{path}: include "transforms/sync/{target}" names no subsystem folder'
                )
                continue
            if not os.path.isfile(os.path.join(root, target)):
                errors.append(
                    f'{path}: include "transforms/sync/{target}" names no file'
                )
                continue
            if FOLDERS.index(target_parts[0]) > FOLDERS.index(folder):
                allowed = " and ".join(FOLDERS[: FOLDERS.index(folder) + 1])
                errors.append(
                    f"{path}: upward include of {target} ({folder} may include only {allowed})"
                )
            source_unit, target_unit = unit_of(path), unit_of(target)
            if source_unit != target_unit:
                edges.setdefault(source_unit, set()).add(target_unit)

    for cycle in find_cycles(edges):
        errors.append("include cycle: " + " -> ".join(cycle))

    for error in errors:
        print(f"error: {error}", file=sys.stderr)
    if errors:
        print(f"{len(errors)} errors", file=sys.stderr)
        return 1
    print(f"ok: {len(sources)} files, {count} includes")
    return 0


if __name__ == "__main__":
    sys.exit(check(sys.argv[1]))
