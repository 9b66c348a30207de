#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

// The threads that run the catalogue logic. Each sets up what the logic needs on its thread
// once, when it starts (a catalogue connection and headless services of its own), and then
// runs one piece of work after another, in the order they came; the thread that hands work over
// waits for its result. The logic runs on as many threads as there are workers, without a lock
// between them, however many connections wait.
class Workers final {
public:
    // Starts `count` threads, each running `setUp` first and `tearDown` when it stops. Throws
    // what a setUp threw (after stopping the others).
    Workers(int count, std::function<void()> setUp, std::function<void()> tearDown);
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Runs work on a worker and returns its result (or throws what it threw).
    template <typename F>
    auto Run(F&& work) -> decltype(work()) {
        std::packaged_task<decltype(work())()> task(std::forward<F>(work));
        auto result = task.get_future();
        Post([&task] { task(); });
        return result.get();
    }

private:
    void Post(std::function<void()> job);
    void Main();
    void Stop();

    std::function<void()> setUp_;
    std::function<void()> tearDown_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable started_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    int starting_ = 0;
    std::exception_ptr startFailure_;
    std::vector<std::thread> threads_;
};

}  // namespace server
