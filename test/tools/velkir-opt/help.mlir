// velkir-opt --help lists every pass of the system with its summary, and no
// other pass under the system's flag prefixes.
// RUN: velkir-opt --help | FileCheck %s
// RUN: velkir-opt --help | grep -cE '^ +--(velkir-|convert-velkir|split-mix|decompose-mem|orvcube-|orvvec-)' | FileCheck %s --check-prefix=COUNT
// COUNT: {{^}}26{{$}}

// CHECK-DAG: {{^ *}}--convert-velkir-host-ops - Simplify VELKIR metadata ops in host functions{{$}}
// CHECK-DAG: {{^ *}}--convert-velkir-to-orv - Convert VELKIR dialect to OrvVec/OrvCube/OrvScalar dialects{{$}}
// CHECK-DAG: {{^ *}}--decompose-mem-copy - Decompose MemCopyOp into direction-specific VELKIR ops{{$}}
// CHECK-DAG: {{^ *}}--orvcube-plan-state - Plan persistent Cube control-state transitions for managed MMADs{{$}}
// CHECK-DAG: {{^ *}}--orvvec-legalize-two-address - Legalize functional vector ops to destructive two-address forms{{$}}
// CHECK-DAG: {{^ *}}--split-mix-kernel - Split mix kernel into separate AIC and AIV functions{{$}}
// CHECK-DAG: {{^ *}}--velkir-allocate-buffer-ids - Allocate physical Buffer IDs after automatic synchronization{{$}}
// CHECK-DAG: {{^ *}}--velkir-allocate-local-events - Allocate local pipeline events and lower pending completion dependencies{{$}}
// CHECK-DAG: {{^ *}}--velkir-allocate-sync-ids - Analyze lowered counter endpoints, place prime/drain and allocate sync IDs{{$}}
// CHECK-DAG: {{^ *}}--velkir-auto-buffer-sync - Insert Buffer synchronization for shared and overlapping accesses{{$}}
// CHECK-DAG: {{^ *}}--velkir-eliminate-buffer-sync - Remove acyclic redundant tickets with actual dependency coverage proofs{{$}}
// CHECK-DAG: {{^ *}}--velkir-expand-buffer-accesses - Expose composite resource effects before Buffer synchronization{{$}}
// CHECK-DAG: {{^ *}}--velkir-form-vf-regions - Form VF regions for tagged raw register code and UB copies{{$}}
// CHECK-DAG: {{^ *}}--velkir-infer-layout - Insert tail views for typed cube buffers/channels from their writing ops{{$}}
// CHECK-DAG: {{^ *}}--velkir-insert-debug-orv-sync - Insert orv_sync after Orv dialect ops for synchronization debugging{{$}}
// CHECK-DAG: {{^ *}}--velkir-intra-block-sync - Match explicit intra-block sync ops with init/drain pairs{{$}}
// CHECK-DAG: {{^ *}}--velkir-lower-ub-copy - Expand ordinary UB copies into raw register VF bodies{{$}}
// CHECK-DAG: {{^ *}}--velkir-normalize-channel-state - Validate Channel interface isolation and preserve automatic Buffer selection state{{$}}
// CHECK-DAG: {{^ *}}--velkir-normalize-reinterpret - Normalize public access windows and internal storage casts{{$}}
// CHECK-DAG: {{^ *}}--velkir-optimize-buffer-sync - Coalesce adjacent same-PIPE scopes with identical ordered Buffer resources{{$}}
// CHECK-DAG: {{^ *}}--velkir-plan-onchip-memory - Plan and materialize statically bounded on-chip allocations{{$}}
// CHECK-DAG: {{^ *}}--velkir-refresh-vf-effects - Recompute VF storage effects after body transformations{{$}}
// CHECK-DAG: {{^ *}}--velkir-simplify-layout - Simplify VELKIR Layout types based on certain conditions{{$}}
// CHECK-DAG: {{^ *}}--velkir-validate-formatted-gm-uses - Validate the closed consumer set for private-format GM arguments{{$}}
// CHECK-DAG: {{^ *}}--velkir-verify-buffer-sync - Verify actual Buffer mutex scopes and completion instructions{{$}}
// CHECK-DAG: {{^ *}}--velkir-verify-target-buffer-sync - Verify target Buffer effects and synchronization after late lowering and MIX split{{$}}
