// A small pool of threads that take a share of a job's parts, beside the
// thread that hands the job over: the drawing paints a frame's bands of rows
// with it (draw_record.cpp).
//
// The threads are started once and sleep between jobs on a condition
// variable: they never spin. A job's parts are claimed one at a time from a
// shared counter, the handing thread claiming its own share too, so a thread
// that the system keeps waiting holds up no more than the part it has taken.
// run returns once every part is done; whatever a part wrote is then seen by
// the thread that handed the job over. The threads are joined by stop, and
// by the pool's destructor.
//
// Relies on: the standard library's threads, and sched_getaffinity to count
// the cores this process may run on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform_internal {

// How many threads it pays to draw on: the cores this process may run on
// (held to its affinity mask, so `taskset -c 0` gives 1), at most `cap`.
int machineThreads(int cap);

class WorkerPool {
public:
    using Job = void (*)(void* context, int part);

    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool() { stop(); }

    // Starts threads - 1 threads beside the handing one, if none run yet;
    // fewer when the system refuses some. Called by the handing thread only,
    // like stop and run.
    void start(int threads);
    // Wakes the threads to end and joins them.
    void stop();
    // The threads started, the handing one not counted.
    int workers() const { return static_cast<int>(threads_.size()); }

    // Runs job(context, part) for every part from 0 to parts - 1 on the
    // pool's threads and this one, and returns when all are done.
    void run(int parts, Job job, void* context);

private:
    // A thread's loop; `seen` is the last job handed out before it started.
    void work(std::uint32_t seen);
    // The next part of the job `generation`, if it has one left.
    bool claim(std::uint32_t generation, int parts, int& part);
    // Counts `count` parts done; the one that completes the job wakes run.
    void finished(int count, int parts);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a new job, or the end
    std::condition_variable done_;  // the job's last part done
    // The job in hand, set under the mutex.
    bool stopping_ = false;
    std::uint32_t generation_ = 0;
    Job job_ = nullptr;
    void* context_ = nullptr;
    int parts_ = 0;
    // The job's generation in the high half, its next unclaimed part in the
    // low half: a thread that wakes late for an earlier job finds it gone.
    std::atomic<std::uint64_t> ticket_{0};
    std::atomic<int> partsDone_{0};
};

}  // namespace platform_internal
