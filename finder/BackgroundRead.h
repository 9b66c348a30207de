#pragma once

#include "catalogue/DBEngine.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace finder {

// A read from the catalogue on a thread of its own, through a connection of its own (the
// window's connection stays free). The read is given the connection and a check to call now
// and then, which throws once the read is to stop; a read that throws ends without a result.
// Destroying the reader stops the read and waits for the thread.
template <typename T>
class BackgroundRead final {
public:
    using Read = std::function<std::shared_ptr<const T>(catalogue::Database& database,
                                                        const std::function<void()>& checkStop)>;

    BackgroundRead(std::shared_ptr<catalogue::Workspace> workspace, QString cataloguePath,
                   Read read) {
        thread_ = std::thread([this, workspace = std::move(workspace),
                               path = std::move(cataloguePath), read = std::move(read)] {
            try {
                const std::shared_ptr<catalogue::Database> database = workspace->OpenDatabase(path);
                result_ = read(*database, [this] {
                    if (stop_.load(std::memory_order_relaxed))
                        throw Stopped{};
                });
            } catch (...) {
                // Stopped, or nothing to be had here: the caller goes on without it.
                result_.reset();
            }
            finished_.store(true, std::memory_order_release);
        });
    }
    ~BackgroundRead() {
        stop_.store(true, std::memory_order_relaxed);
        Wait();
    }
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // True once the read has ended, with a result or without one.
    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Waits for the end of the read.
    void Wait() {
        if (thread_.joinable())
            thread_.join();
    }
    // The result once Finished(); null when the read failed or was stopped.
    std::shared_ptr<const T> Result() const { return Finished() ? result_ : nullptr; }

private:
    struct Stopped {};

    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::shared_ptr<const T> result_;  // set by the thread before finished_
    std::thread thread_;
};

}  // namespace finder
