/*
 * Checks that NotificationCenter posts synchronously: observers of a name run in the order they
 * were added and get the posted name, object and user info, while observers of other names are not
 * called. Removal is covered four ways: by the token addObserver returns, by owner across every
 * name or for one name, by a weak owner that has expired, and from inside a delivery that is still
 * running. Each test builds its own center, so the tests share no state.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversSynchronouslyInRegistrationOrderWithObjectAndUserInfo)
{
    NotificationCenter center;
    std::vector<int> calls;
    int sender = 0;
    center.addObserver("Locate", [&](const Notification& n) {
        calls.push_back(1);
        EXPECT_EQ(n.name, "Locate");
        EXPECT_EQ(n.object, &sender);
        EXPECT_EQ(n.userInfo.value("floor").toInt(), 3);
    });
    // The "Other" observer sits between the two "Locate" ones. So the expected {1, 2} shows that
    // it is skipped and that order follows registration, not grouping by name.
    center.addObserver("Other", [&](const Notification&) { calls.push_back(99); });
    center.addObserver("Locate", [&](const Notification&) { calls.push_back(2); });

    center.post("Locate", &sender, {{"floor", 3}});
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST(NotificationCenter, RemovalByTokenAndByOwner)
{
    NotificationCenter center;
    int ownerA = 0;
    int ownerB = 0;
    int hits = 0;
    // This observer has no owner, so only its token can remove it.
    const auto token = center.addObserver("N", [&](const Notification&) { hits += 1; });
    center.addObserver("N", [&](const Notification&) { hits += 10; }, &ownerA);
    center.addObserver("M", [&](const Notification&) { hits += 100; }, &ownerA);
    center.addObserver("N", [&](const Notification&) { hits += 1000; }, &ownerB);

    center.removeObserver(token);
    // Removing by owner alone drops both of ownerA's observers, under "N" and under "M". Only
    // ownerB's 1000 is left to count.
    center.removeObserver(&ownerA);
    center.post("N");
    center.post("M");
    EXPECT_EQ(hits, 1000);

    // Removing by owner and name drops the last observer, so the total count is zero.
    center.removeObserver(&ownerB, "N");
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, ObserverOfAnExpiredOwnerIsSkippedAndDropped)
{
    NotificationCenter center;
    int hits = 0;
    auto owner = std::make_shared<int>(7);
    // The center holds the owner only weakly, so resetting the shared_ptr below expires it.
    center.addObserver("N", [&](const Notification&) { ++hits; }, std::weak_ptr<const void>(owner));
    center.post("N");
    EXPECT_EQ(hits, 1);

    owner.reset();
    center.post("N");
    EXPECT_EQ(hits, 1);
    // The post that found the owner expired also dropped the observer, with no removeObserver
    // call.
    EXPECT_EQ(center.observerCount("N"), 0);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalledAfterwards)
{
    NotificationCenter center;
    std::vector<int> calls;
    // Both tokens are declared before the lambdas because the first observer captures them by
    // reference. second is filled in before any post runs.
    NotificationCenter::Token second = 0;
    NotificationCenter::Token first = 0;
    first = center.addObserver("N", [&](const Notification&) {
        calls.push_back(1);
        center.removeObserver(first);  // itself
        center.removeObserver(second); // a later one of the same post
        // Added now: waits for the next post.
        center.addObserver("N", [&](const Notification&) { calls.push_back(3); });
    });
    second = center.addObserver("N", [&](const Notification&) { calls.push_back(2); });

    center.post("N");
    // second was removed during this post, so it is not reached. The observer added during the
    // post is not called either.
    EXPECT_EQ(calls, (std::vector<int>{1}));
    center.post("N");
    // first removed itself, so the second post calls only the observer added during the first
    // post.
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}
