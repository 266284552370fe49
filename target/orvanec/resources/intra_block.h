// Synchronization between the cube half and the vector half of a mixed
// kernel. Each element pairs a forward flag (producer to consumer) and a
// backward flag (consumer to producer). The half that runs a step calls the
// method on its pipe; the other half's program calls the `_clone` form,
// which only counts, so that both halves agree on how many flags are
// pending. On the cube core every flag is raised and awaited for both
// vector sub-blocks (the second one at the flag number + 16).
struct IntraBlock {
    int forward_id;
    int backward_id;
    int forward_cnt;
    int backward_cnt;

    __aicore__ inline void set_id(int id0, int id1)
    {
        forward_id = id0;
        backward_id = id1;
        forward_cnt = 0;
        backward_cnt = 0;
    }

    template <pipe_t pipe>
    __aicore__ inline void producer_acquire() { wait_pending<pipe>(backward_id, backward_cnt); }

    template <pipe_t pipe>
    __aicore__ inline void producer_commit() { arrive<pipe>(forward_id); }

    template <pipe_t pipe>
    __aicore__ inline void consumer_wait() { wait_pending<pipe>(forward_id, forward_cnt); }

    template <pipe_t pipe>
    __aicore__ inline void consumer_release() { arrive<pipe>(backward_id); }

    __aicore__ inline void producer_acquire_clone() {}
    __aicore__ inline void producer_commit_clone() { ++forward_cnt; }
    __aicore__ inline void consumer_wait_clone() {}
    __aicore__ inline void consumer_release_clone() { ++backward_cnt; }

    // Waits for the `count` flags pending on `id` and clears the count.
    template <pipe_t pipe>
    __aicore__ inline void wait_pending(int id, int& count)
    {
        for (int i = 0; i < count; ++i) {
            orv_sync_intra_wait(pipe, id);
            if ORVANE_IS_AIC {
                orv_sync_intra_wait(pipe, id + 16);
            }
        }
        count = 0;
    }

    // Raises the flag `id`.
    template <pipe_t pipe>
    __aicore__ inline void arrive(int id)
    {
        orv_sync_intra_arrive(pipe, id);
        if ORVANE_IS_AIC {
            orv_sync_intra_arrive(pipe, id + 16);
        }
    }
};

