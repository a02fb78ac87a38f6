/*
 * Implements the auto-reset event with a mutex, a condition variable and one flag, and the thread
 * wrapper's start and join on std::thread.
 */
#include "platform/sync.h"

#include <system_error>

namespace varlok {

void AutoResetEvent::set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is set under the lock, so a waiter testing it cannot miss the signal between
        // its test and its sleep.
        set_ = true;
    }
    signalled_.notify_one();
}

void AutoResetEvent::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    signalled_.wait(lock, [this] { return set_; });
    // Clearing the flag while the lock is held consumes the signal, so one set releases one wait.
    set_ = false;
}

bool AutoResetEvent::waitFor(int64_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!signalled_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return set_; }))
        return false;
    set_ = false;
    return true;
}

bool OsThread::start(std::function<void()> body) {
    try {
        thread_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void OsThread::join() {
    if (thread_.joinable())
        thread_.join();
}

}  // namespace varlok
