#include "platform/fair_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A ticket taken without waiting keeps its place: its turn comes only once the holder unlocks,
// and a thread that asks after it waits until the ticket's holder has had its turn.
TEST(FairLock, TicketTakenWithoutWaitingKeepsItsPlace) {
    FairLock lock;
    lock.lock();
    const FairLock::Ticket ticket = lock.join_queue();
    EXPECT_FALSE(lock.try_turn(ticket)) << "the lock is still held";

    std::atomic<bool> later_has_lock{false};
    std::thread later([&] {
        lock.lock();
        later_has_lock.store(true);
        lock.unlock();
    });
    lock.unlock();
    // The ticket is next in line whatever the other thread does meanwhile.
    while (!lock.try_turn(ticket)) std::this_thread::yield();
    EXPECT_TRUE(lock.held_by_this_thread());
    EXPECT_FALSE(later_has_lock.load()) << "a taker behind the ticket got in before it";
    lock.unlock();
    later.join();
    EXPECT_TRUE(later_has_lock.load());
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
