#include "platform/screen/fair_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

void wait_for_queue_length(FairLock& lock, std::uint64_t length) {
    while (lock.queue_length() < length) std::this_thread::yield();
}

// A ticket taken without waiting keeps its place: its turn comes only once the holder unlocks,
// and a thread that asks after it waits until the ticket's holder has had its turn.
TEST(FairLock, TicketTakenWithoutWaitingKeepsItsPlace) {
    FairLock lock;
    lock.lock();
    const FairLock::Ticket ticket = lock.join_queue();
    EXPECT_FALSE(lock.try_turn(ticket)) << "the lock is still held";
    EXPECT_EQ(lock.queue_length(), 2u);

    std::atomic<bool> later_has_lock{false};
    std::thread later([&] {
        lock.lock();
        later_has_lock.store(true);
        lock.unlock();
    });
    // The later taker must be queued behind the ticket before the unlock, or an unfair lock
    // would pass whenever that thread starts late.
    wait_for_queue_length(lock, 3);
    lock.unlock();
    // The ticket is next in line whatever the other thread does meanwhile.
    while (!lock.try_turn(ticket)) std::this_thread::yield();
    EXPECT_TRUE(lock.held_by_this_thread());
    EXPECT_FALSE(later_has_lock.load()) << "a taker behind the ticket got in before it";
    lock.unlock();
    later.join();
    EXPECT_TRUE(later_has_lock.load());
    EXPECT_EQ(lock.queue_length(), 0u);
}

// Takers queued behind a holder get the lock in the order they asked, whoever wakes first.
TEST(FairLock, WaitersAreServedInTheOrderTheyQueued) {
    constexpr int TAKERS = 4;
    FairLock lock;
    lock.lock();
    std::atomic<int> next_turn{0};
    std::atomic<int> out_of_order{0};
    std::vector<std::thread> takers;
    for (int place = 0; place < TAKERS; ++place) {
        takers.emplace_back([&, place] {
            lock.lock();
            if (next_turn.fetch_add(1) != place) out_of_order.fetch_add(1);
            lock.unlock();
        });
        // Each taker is queued before the next one starts, so `place` is its place in line.
        wait_for_queue_length(lock, static_cast<std::uint64_t>(place) + 2);
    }
    lock.unlock();
    for (std::thread& taker : takers) taker.join();
    EXPECT_EQ(next_turn.load(), TAKERS);
    EXPECT_EQ(out_of_order.load(), 0);
}

TEST(FairLock, TicketOfAFreeLockHasItsTurnAtOnce) {
    FairLock lock;
    const FairLock::Ticket ticket = lock.join_queue();
    EXPECT_TRUE(lock.try_turn(ticket));
    EXPECT_TRUE(lock.held_by_this_thread());
    lock.unlock();
    EXPECT_FALSE(lock.held_by_this_thread());
    lock.lock();
    lock.unlock();
}

}  // namespace
