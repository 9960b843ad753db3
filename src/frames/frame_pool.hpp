#pragma once
// Worker threads that encode and write frames while the next ones are decoded.
// At most `limit` tasks wait, so the frames in flight stay few however long the
// animation is.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct frame_pool {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    std::size_t running = 0;
    std::size_t limit = 1;
    bool stopping = false;
    std::vector<std::thread> workers;
};

// With 0 threads, every task runs on the caller's thread when submitted.
void start_pool(frame_pool& pool, std::size_t threads);
void submit_task(frame_pool& pool, std::function<void()> task);
// Waits until every task submitted so far is done.
void drain_pool(frame_pool& pool);
void stop_pool(frame_pool& pool);
