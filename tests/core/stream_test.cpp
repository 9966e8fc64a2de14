/*
 * Pins down how Stream delivers values while its set of listeners changes. A listener lives as
 * long as the Subscription that listen returns, so the tests keep these in named variables and end
 * them by cancel or by scope. Callbacks run inside add, which is why results can be checked right
 * after it. Derived streams hold on to their source only while they are listened to themselves.
 */
#include <gtest/gtest.h>

#include "core/async/stream.h"

using marvo::Stream;
using marvo::Subscription;

TEST(Stream, deliversInOrderToEveryListener) {
    Stream<int> s;
    std::vector<std::string> seen;
    auto a = s.listen([&](const int& v) { seen.push_back("a" + std::to_string(v)); });
    auto b = s.listen([&](const int& v) { seen.push_back("b" + std::to_string(v)); });
    s.add(1);
    s.add(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

TEST(Stream, listenerCancelledDuringDeliveryGetsNothingMore) {
    Stream<int> s;
    std::vector<int> second;
    // Declared before both listeners so that the first can capture it; it is assigned only once
    // the second is registered.
    Subscription b;
    auto a = s.listen([&](const int&) { b.cancel(); });
    b = s.listen([&](const int& v) { second.push_back(v); });
    s.add(1);
    s.add(2);
    EXPECT_TRUE(second.empty()) << "a listener cancelled by an earlier one still received a value";
}

TEST(Stream, listenerCancellingItselfDuringDeliveryIsSafe) {
    Stream<int> s;
    int calls = 0;
    Subscription self;
    self = s.listen([&](const int&) {
        ++calls;
        self.cancel();
    });
    auto other = s.listen([&](const int&) { ++calls; });
    s.add(1);
    s.add(2);
    // One call from the listener that cancelled itself, plus two from the other, which must not be
    // skipped when its neighbour leaves during delivery.
    EXPECT_EQ(calls, 3);
}

TEST(Stream, listenerAddedDuringDeliveryWaitsForNextValue) {
    Stream<int> s;
    std::vector<int> late;
    Subscription lateSub;
    auto a = s.listen([&](const int&) {
        // The active check keeps the second value from replacing the subscription made during the
        // first.
        if (!lateSub.active()) lateSub = s.listen([&](const int& v) { late.push_back(v); });
    });
    s.add(1);
    s.add(2);
    EXPECT_EQ(late, std::vector<int>{2});
}

TEST(Stream, destroyedSubscriptionStopsDelivery) {
    Stream<int> s;
    int calls = 0;
    {
        auto sub = s.listen([&](const int&) { ++calls; });
        s.add(1);
    }
    s.add(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.hasListeners());
}

TEST(Stream, firstListenAndLastCancelHooks) {
    Stream<int> s;
    int started = 0, stopped = 0;
    s.setOnFirstListen([&] { ++started; });
    s.setOnLastCancel([&] { ++stopped; });
    auto a = s.listen([](const int&) {});
    auto b = s.listen([](const int&) {});
    EXPECT_EQ(started, 1);
    a.cancel();
    EXPECT_EQ(stopped, 0);
    b.cancel();
    EXPECT_EQ(stopped, 1);
}

TEST(Stream, mapAndDistinctFollowTheSourceOnlyWhileListened) {
    Stream<int> s;
    auto doubledDistinct = s.map([](const int& v) { return v * 2; }).distinct();
    std::vector<int> seen;
    {
        auto sub = doubledDistinct.listen([&](const int& v) { seen.push_back(v); });
        // Doubling gives 2, 2, 4, 4, 2; distinct drops only repeats of the value just before, so
        // the last 2 stays.
        for (int v : {1, 1, 2, 2, 1}) s.add(v);
        EXPECT_TRUE(s.hasListeners());
    }
    EXPECT_FALSE(s.hasListeners()) << "a derived stream kept its source subscription after its last listener left";
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 2}));
}
