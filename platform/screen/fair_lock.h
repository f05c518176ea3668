#pragma once
// The screen lock's kind: a lock that serves its takers in the order they asked. Internal to the
// platform layer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A plain mutex lets the drawing thread, which unlocks and locks again at once, take it back
// before the waiting window thread wakes, and can starve the window for good; tickets make every
// waiter's turn come.
class FairLock {
public:
    using Ticket = std::uint64_t;

    void lock() {
        std::unique_lock guard(mutex_);
        const Ticket ticket = next_ticket_++;
        turn_.wait(guard, [&] { return now_serving_ == ticket; });
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    // Takes a place in the queue without waiting. The taker must then wait_turn for that place
    // until it gets the lock: a place given up would stop the queue for good.
    Ticket join_queue() {
        std::lock_guard guard(mutex_);
        return next_ticket_++;
    }
    // Waits for the ticket's turn until `until`; true once the lock is the caller's, false when
    // the time came first (the place is kept, and the taker waits again later).
    bool wait_turn(Ticket ticket, std::chrono::steady_clock::time_point until) {
        std::unique_lock guard(mutex_);
        if (!turn_.wait_until(guard, until, [&] { return now_serving_ == ticket; })) return false;
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    // The same without waiting at all, for a thread that must never block for long (a
    // browser's main thread): asked again at its next chance while it answers false.
    bool try_turn(Ticket ticket) {
        std::lock_guard guard(mutex_);
        if (now_serving_ != ticket) return false;
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock() {
        {
            std::lock_guard guard(mutex_);
            owner_.store(std::thread::id(), std::memory_order_relaxed);
            ++now_serving_;
        }
        turn_.notify_all();
    }
    // Tickets taken whose turn has not ended: the holder (or the taker whose turn it now is)
    // and everyone queued behind it. For tests that must know a taker waits before they go on.
    std::uint64_t queue_length() {
        std::lock_guard guard(mutex_);
        return next_ticket_ - now_serving_;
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
