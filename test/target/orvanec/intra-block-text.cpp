// The IntraBlock structure of mixed kernels parses at both check levels,
// every method instantiated as the mixed kernel's branches call it.
//
// REQUIRES: orvanec-syntax-check
// RUN: %orvanec-syntax-check -include c_api/orv_simd.h -include %S/../../../target/orvanec/resources/intra_block.h %s
// RUN: %orvanec-syntax-check -D__NPU_ARCH__=3510 -include c_api/orv_simd.h -include %S/../../../target/orvanec/resources/intra_block.h %s

__global__ void use_every_method(int64_t index)
{
    IntraBlock blocks[2];
    blocks[0].set_id(1, 2);
    blocks[index].producer_acquire<PIPE_MTE2>();
    blocks[index].producer_commit<PIPE_FIX>();
    blocks[index].consumer_wait<P_NULL>();
    blocks[index].consumer_release<PIPE_ALL>();
    blocks[index].producer_acquire_clone();
    blocks[index].producer_commit_clone();
    blocks[index].consumer_wait_clone();
    blocks[index].consumer_release_clone();
}
