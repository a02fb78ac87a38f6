#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/sync.h"

using namespace varlok;

TEST(AutoResetEvent, KeepsASignalGivenBeforeTheWait) {
    AutoResetEvent event;
    event.set();
    EXPECT_TRUE(event.waitFor(0));
    // The one wait consumed it: the next one times out.
    EXPECT_FALSE(event.waitFor(10));
}

TEST(AutoResetEvent, SeveralSetsBeforeAWaitAreOneSignal) {
    AutoResetEvent event;
    event.set();
    event.set();
    event.wait();
    EXPECT_FALSE(event.waitFor(10));
}

TEST(AutoResetEvent, WakesAWaitingThread) {
    AutoResetEvent event;
    std::atomic<bool> woke{false};
    OsThread waiter;
    ASSERT_TRUE(waiter.start([&] {
        event.wait();
        woke = true;
    }));
    event.set();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(waiter.running());
}

TEST(CriticalSection, ExcludesOtherThreads) {
    CriticalSection lock;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            lock.enter();
            ++counter;
            lock.leave();
        }
    };
    OsThread a, b;
    ASSERT_TRUE(a.start(work));
    ASSERT_TRUE(b.start(work));
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}

TEST(Platform, ReportsAtLeastOneProcessor) { EXPECT_GE(processorCount(), 1); }
