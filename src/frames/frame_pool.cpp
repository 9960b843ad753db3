/*
 * Runs queued tasks on a fixed set of threads. One mutex guards the queue and counters, and one
 * condition variable serves workers, submitters and drain_pool, hence notify_all throughout.
 */
#include "frames/frame_pool.hpp"

namespace {

void work(frame_pool& pool) {
    std::unique_lock lock(pool.mutex);
    while (true) {
        pool.changed.wait(lock, [&] { return pool.stopping || !pool.tasks.empty(); });
        // Tested on the queue and not on stopping, so tasks still queued at stop_pool are run
        // first.
        if (pool.tasks.empty()) {
            return;
        }
        std::function<void()> task = std::move(pool.tasks.front());
        pool.tasks.pop_front();
        // Raised under the same lock as the pop, or drain_pool could see an idle pool while this
        // task is about to start.
        ++pool.running;
        lock.unlock();
        // A queue place is free, which a blocked submit_task may be waiting for.
        pool.changed.notify_all();
        task();
        lock.lock();
        --pool.running;
        pool.changed.notify_all();
    }
}

}  // namespace

void start_pool(frame_pool& pool, std::size_t threads) {
    pool.limit = threads * 2;
    for (std::size_t i = 0; i < threads; ++i) {
        pool.workers.emplace_back([&pool] { work(pool); });
    }
}

void submit_task(frame_pool& pool, std::function<void()> task) {
    if (pool.workers.empty()) {
        task();
        return;
    }
    std::unique_lock lock(pool.mutex);
    pool.changed.wait(lock, [&] { return pool.tasks.size() < pool.limit; });
    pool.tasks.push_back(std::move(task));
    lock.unlock();
    pool.changed.notify_all();
}

void drain_pool(frame_pool& pool) {
    std::unique_lock lock(pool.mutex);
    pool.changed.wait(lock, [&] { return pool.tasks.empty() && pool.running == 0; });
}

void stop_pool(frame_pool& pool) {
    {
        const std::lock_guard lock(pool.mutex);
        pool.stopping = true;
    }
    pool.changed.notify_all();
    for (std::thread& worker : pool.workers) {
        worker.join();
    }
    pool.workers.clear();
}
