/*
 * A fixed pool of threads, each of which runs setUp once, then takes jobs from one shared queue in
 * the order they were posted, and runs tearDown when it leaves. The constructor returns only after
 * every thread has finished its setUp. If any setUp throws, the first exception is kept, the pool
 * is stopped and that exception is rethrown. Stop sets the flag under the mutex and joins every
 * thread, and jobs still queued at that point are run before the threads leave.
 */
#include "server/Workers.h"

namespace server {

Workers::Workers(int count, std::function<void()> setUp, std::function<void()> tearDown)
    : setUp_(std::move(setUp)), tearDown_(std::move(tearDown)) {
    starting_ = count;
    threads_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { Main(); });
    std::unique_lock<std::mutex> lock(mutex_);
    // Every thread lowers starting_ whether its setUp worked or not, so this wait always ends once
    // all of them have tried.
    started_.wait(lock, [this] { return starting_ == 0; });
    const std::exception_ptr failure = startFailure_;
    lock.unlock();
    if (failure) {
        Stop();
        std::rethrow_exception(failure);
    }
}

Workers::~Workers() {
    Stop();
}

void Workers::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
}

void Workers::Post(std::function<void()> job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void Workers::Main() {
    bool ready = true;
    try {
        setUp_();
    } catch (...) {
        ready = false;
        const std::lock_guard<std::mutex> lock(mutex_);
        // Only the first failure is kept when several threads fail; the later ones are dropped.
        if (!startFailure_)
            startFailure_ = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        --starting_;
    }
    started_.notify_all();
    if (ready) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty())
                    break;  // stopping, and nothing is left to answer
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();  // a packaged task: what it throws goes to the waiting thread
        }
    }
    // This also runs on a thread whose setUp threw, so tearDown must cope with a setUp that did
    // not finish.
    tearDown_();
}

}  // namespace server
