#pragma once
// The screen lock's kind: a lock that serves its takers in the order they asked. Internal to the
// platform layer.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A plain mutex lets the drawing thread, which unlocks and locks again at once, take it back
// before the waiting window thread wakes, and can starve the window for good; tickets make every
// waiter's turn come.
class FairLock {
public:
    void lock() {
        std::unique_lock guard(mutex_);
        const std::uint64_t ticket = next_ticket_++;
        turn_.wait(guard, [&] { return now_serving_ == ticket; });
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void unlock() {
        {
            std::lock_guard guard(mutex_);
            owner_.store(std::thread::id(), std::memory_order_relaxed);
            ++now_serving_;
        }
        turn_.notify_all();
    }
    // A place in the order taken without waiting, for a thread that must never block for long
    // (a browser's main thread): it passes the ticket to try_turn until that answers true, then
    // holds the lock and unlocks as usual. Takers behind it wait until it has had its turn.
    std::uint64_t take_ticket() {
        std::lock_guard guard(mutex_);
        return next_ticket_++;
    }
    bool try_turn(std::uint64_t ticket) {
        std::lock_guard guard(mutex_);
        if (now_serving_ != ticket) return false;
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    // Only the holder's own thread can see its id here, so a relaxed read is exact for it.
    bool held_by_this_thread() const {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t now_serving_ = 0;
    std::atomic<std::thread::id> owner_{};
};
