// The worker pool: threads started once, asleep between jobs, that share a
// job's parts with the thread handing it over (worker_pool.h says how).
//
// Relies on: worker_pool.h, sched_getaffinity (glibc).
#include "worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace platform_internal {

// The count is the smaller of the hardware's thread count and the threads this process may run on,
// held within 1 to cap; with 8 hardware threads, affinity to 4 and cap 16, it gives 4.
int machineThreads(int cap) {
    int cores = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int mine = CPU_COUNT(&allowed);
        // hardware_concurrency may report 0; then the affinity count alone is used.
        if (mine > 0) cores = cores > 0 ? std::min(cores, mine) : mine;
    }
    return std::clamp(cores, 1, std::max(cap, 1));
}

void WorkerPool::start(int threads) {
    // A pool already started is left as it is.
    if (!threads_.empty()) return;
    std::uint32_t current;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = false;
        // Workers start from the current generation, so they sleep until the next run bumps it
        // instead of taking an earlier job.
        current = generation_;
    }
    // Counting from 1 leaves a place for the thread calling run, which works on the parts too.
    for (int i = 1; i < threads; ++i) {
        try {
            threads_.emplace_back([this, current] { work(current); });
        } catch (const std::system_error&) {
            break;  // as many as the system gives
        }
    }
}

void WorkerPool::stop() {
    if (threads_.empty()) return;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void WorkerPool::run(int parts, Job job, void* context) {
    if (parts <= 0) return;
    // With no workers or a single part, the parts run here, in order, on the calling thread.
    if (threads_.empty() || parts == 1) {
        for (int part = 0; part < parts; ++part) job(context, part);
        return;
    }
    std::uint32_t generation;
    {
        const std::lock_guard lock(mutex_);
        generation = ++generation_;
        job_ = job, context_ = context, parts_ = parts;
        partsDone_.store(0, std::memory_order_relaxed);
        // The ticket packs the generation in its high 32 bits and the next part to hand out in its
        // low 32, so one compare-exchange both checks the job and claims a part.
        ticket_.store(std::uint64_t{generation} << 32, std::memory_order_relaxed);
    }
    wake_.notify_all();
    int mine = 0, part = 0;
    while (claim(generation, parts, part)) {
        job(context, part);
        ++mine;
    }
    // The rest are in the pool's hands: wait for the last of them.
    if (partsDone_.fetch_add(mine, std::memory_order_acq_rel) + mine == parts) return;
    // Reached only while workers still hold parts; the one finishing the last of them notifies
    // done_ under this mutex.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return partsDone_.load(std::memory_order_acquire) == parts; });
}

bool WorkerPool::claim(std::uint32_t generation, int parts, int& part) {
    std::uint64_t ticket = ticket_.load(std::memory_order_relaxed);
    for (;;) {
        const auto next = static_cast<int>(ticket & 0xFFFFFFFFu);
        // A ticket of another generation, or with every part handed out, ends claiming; with parts
        // 4 and generation 3, a low half of 2 gives part 2 and leaves 3.
        if (static_cast<std::uint32_t>(ticket >> 32) != generation || next >= parts) return false;
        if (ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
            part = next;
            return true;
        }
    }
}

void WorkerPool::finished(int count, int parts) {
    // Only the thread whose addition brings the total to parts goes on to wake run.
    if (count == 0 || partsDone_.fetch_add(count, std::memory_order_acq_rel) + count != parts) return;
    // Taken between the count and the wake-up, so that run, which checks the
    // count under the lock, cannot miss it.
    const std::lock_guard lock(mutex_);
    done_.notify_one();
}

void WorkerPool::work(std::uint32_t seen) {
    for (;;) {
        Job job;
        void* context;
        int parts;
        std::uint32_t generation;
        {
            std::unique_lock lock(mutex_);
            // seen is the last generation this worker took, so it does not take the same job
            // twice.
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation = generation_;
            job = job_, context = context_, parts = parts_;
        }
        int done = 0, part = 0;
        while (claim(generation, parts, part)) {
            job(context, part);
            ++done;
        }
        finished(done, parts);
    }
}

}  // namespace platform_internal
