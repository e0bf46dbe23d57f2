#include "game/common/events.h"

#include <gtest/gtest.h>

#include <string>

namespace game {
namespace {

// Own event types: each test starts with an empty channel.
struct Ping {
    int depth = 0;
};
struct Nest {
    int depth = 0;
};

TEST(EventsTest, HandlersChangingTheListMidPublishSeeTheListAsItWasAtPublish) {
    std::string log;
    int second = 0, late = 0;
    int first = Events<Ping>::subscribe([&](const Ping&) {
        log += "a";
        Events<Ping>::unsubscribe(first);   // itself, while it runs
        Events<Ping>::unsubscribe(second);  // one still to come in this publish
        late = Events<Ping>::subscribe([&](const Ping&) {
            log += "c";
            return false;
        });
        return false;
    });
    second = Events<Ping>::subscribe([&](const Ping&) {
        log += "b";
        return true;
    });
    EXPECT_TRUE(Events<Ping>::publish({}));
    EXPECT_EQ(log, "ab");
    EXPECT_FALSE(Events<Ping>::publish({}));  // only the late one is left, and it declines
    EXPECT_EQ(log, "abc");
    Events<Ping>::unsubscribe(late);
    EXPECT_FALSE(Events<Ping>::hasSubscribers());
}

TEST(EventsTest, NestedPublishesReachEveryHandlerAtEachDepth) {
    // Deeper than the kept buffers, so both ways of copying the list are used.
    std::string log;
    int a = Events<Nest>::subscribe([&](const Nest& e) {
        log += "a" + std::to_string(e.depth);
        if (e.depth < 6) Events<Nest>::publish({e.depth + 1});
        return true;
    });
    int b = Events<Nest>::subscribe([&](const Nest& e) {
        log += "b" + std::to_string(e.depth);
        return false;
    });
    EXPECT_TRUE(Events<Nest>::publish({0}));
    EXPECT_EQ(log, "a0a1a2a3a4a5a6b6b5b4b3b2b1b0");
    log.clear();
    EXPECT_TRUE(Events<Nest>::publish({5}));
    EXPECT_EQ(log, "a5a6b6b5");
    Events<Nest>::unsubscribe(a);
    Events<Nest>::unsubscribe(b);
}

}  // namespace
}  // namespace game
