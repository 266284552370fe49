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
    __aicore__ inline void producer_acquire()
    {
        for (int i = 0; i < backward_cnt; ++i) {
            orv_sync_intra_wait(pipe, backward_id);
            if ORVANE_IS_AIC {
                orv_sync_intra_wait(pipe, backward_id + 16);
            }
        }
        backward_cnt = 0;
    }

    template <pipe_t pipe>
    __aicore__ inline void producer_commit()
    {
        orv_sync_intra_arrive(pipe, forward_id);
        if ORVANE_IS_AIC {
            orv_sync_intra_arrive(pipe, forward_id + 16);
        }
    }

    template <pipe_t pipe>
    __aicore__ inline void consumer_wait()
    {
        for (int i = 0; i < forward_cnt; ++i) {
            orv_sync_intra_wait(pipe, forward_id);
            if ORVANE_IS_AIC {
                orv_sync_intra_wait(pipe, forward_id + 16);
            }
        }
        forward_cnt = 0;
    }

    template <pipe_t pipe>
    __aicore__ inline void consumer_release()
    {
        orv_sync_intra_arrive(pipe, backward_id);
        if ORVANE_IS_AIC {
            orv_sync_intra_arrive(pipe, backward_id + 16);
        }
    }

    __aicore__ inline void producer_acquire_clone() {}
    __aicore__ inline void producer_commit_clone() { ++forward_cnt; }
    __aicore__ inline void consumer_wait_clone() {}
    __aicore__ inline void consumer_release_clone() { ++backward_cnt; }
};

