// The worker threads: made once, asleep on a condition variable between
// batches of jobs, and joined when the program ends.
#include "render/worker_pool.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Shares numbered jobs out between the calling thread and a few sleeping ones. run() publishes a
// batch under mutex_ and wakes the workers; caller and workers then draw indexes from the same
// counter in work_on_batch() until it reaches count_. The mutex guards the batch state but is
// released while a job runs, so jobs overlap.
class WorkerPool {
public:
    WorkerPool() {
        const unsigned cores = std::thread::hardware_concurrency();
        // Leaves one core to the caller and stops at three: 2 cores give 1 worker, 16 give 3. An
        // unknown core count is reported as 0 and gives none.
        const int32_t count = cores > 1 ? int32_t(cores - 1 < 3 ? cores - 1 : 3) : 0;
        // A thread that cannot be made leaves the work to fewer.
        try {
            for (int32_t i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
        }
    }
    ~WorkerPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the lock, or a worker about to sleep could miss the wake-up and join()
            // would never return.
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    int32_t size() const { return int32_t(threads_.size()); }

    void run(WorkerJob job, void* context, int32_t count) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = job;
            context_ = context;
            count_ = count;
            next_ = 0;
            unfinished_ = count;
            ++batch_;
        }
        wake_.notify_all();
        work_on_batch();
        std::unique_lock<std::mutex> lock(mutex_);
        // Running out of indexes is not the end: a worker may still be inside its last job.
        finished_.wait(lock, [this] { return unfinished_ == 0; });
    }

private:
    // Takes jobs of the current batch until none is left.
    void work_on_batch() {
        for (;;) {
            WorkerJob job;
            void* context;
            int32_t index;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ >= count_) return;
                index = next_++;
                job = job_;
                context = context_;
            }
            job(context, index);
            std::lock_guard<std::mutex> lock(mutex_);
            if (--unfinished_ == 0) finished_.notify_all();
        }
    }

    void serve() {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The batch number tells a new batch from a spurious wake-up. A worker arriving
                // after the indexes are used up takes nothing and sleeps again.
                wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
                if (stopping_) return;
                seen = batch_;
            }
            work_on_batch();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> threads_;
    WorkerJob job_ = nullptr;
    void* context_ = nullptr;
    int32_t count_ = 0, next_ = 0, unfinished_ = 0;
    uint64_t batch_ = 0;
    bool stopping_ = false;
};

WorkerPool& pool() {
    static WorkerPool workers;
    return workers;
}

} // namespace

void run_jobs(WorkerJob job, void* context, int32_t count) {
    if (count <= 0) return;
    // The count is tested first, so a single job does not create the threads.
    if (count == 1 || pool().size() == 0) {
        for (int32_t i = 0; i < count; ++i) job(context, i);
        return;
    }
    pool().run(job, context, count);
}

int32_t worker_count() { return pool().size(); }
