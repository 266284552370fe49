// Test-only: what the stand-in launch hooks (launch_hooks.cpp) record of
// each kernel launch, for compile-and-run tests of emitted host stubs. Never
// shipped.

#ifndef TOLVERNDSL_STANDIN_LAUNCH_HOOKS_H
#define TOLVERNDSL_STANDIN_LAUNCH_HOOKS_H

struct TolvernStandinLaunch {
    // The launch configuration arguments in order, <<<c1, c2, c3, c4>>>:
    // OrvaneC writes <<<blocks, dynamic UB bytes, stream>>> for SIMD and
    // cube kernels and <<<dim3 blocks, dim3 threads, dynamic UB bytes,
    // stream>>> for SIMT kernels. An omitted argument reads 0.
    unsigned config1[3];
    unsigned config2[3];
    unsigned long long config3;
    unsigned long long config4;
    // The first eight bytes of the kernel's first argument (the data
    // pointer of a tensor structure); tests launch kernels whose first
    // argument is at least that wide.
    unsigned long long firstArgumentBits;
};

extern "C" unsigned tolverndsl_standin_launch_count();
// Null past the last recorded launch.
extern "C" const TolvernStandinLaunch* tolverndsl_standin_launch(unsigned index);
extern "C" void tolverndsl_standin_reset_launches();

#endif // TOLVERNDSL_STANDIN_LAUNCH_HOOKS_H
