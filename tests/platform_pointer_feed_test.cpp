#include <gtest/gtest.h>

#include "platform/input_backend.h"

namespace {

PointerFeed fresh_feed() {
    PointerFeed feed{};
    pointer_feed_set_range(&feed, 639, 479);
    return feed;
}

struct Seen {
    int32_t x, y;
    uint32_t buttons;
};

Seen deliver(PointerFeed* feed) {
    pointer_feed_deliver(feed);
    return {feed->delivered.x, feed->delivered.y, feed->delivered.buttons};
}

// A press and its release read in one pass, then motion: the press in this
// pass, the release in the next, each where its own event was, and only
// then the pointer where the motion left it.
TEST(PointerFeed, TransitionsThatArriveTogetherComeOneAPassInOrder) {
    PointerFeed feed = fresh_feed();
    pointer_feed_move(&feed, 5, 5);
    pointer_feed_button(&feed, 10, 20, 1, true);
    pointer_feed_button(&feed, 11, 20, 1, false);
    pointer_feed_button(&feed, 11, 20, 2, true);
    pointer_feed_move(&feed, 700, 30);
    const Seen expected[] = {{10, 20, 1}, {11, 20, 0}, {11, 20, 2}, {639, 30, 2}, {639, 30, 2}};
    for (const Seen& e : expected) {
        const bool was_pending = pointer_feed_pending(&feed);
        const Seen s = deliver(&feed);
        EXPECT_EQ(s.x, e.x);
        EXPECT_EQ(s.y, e.y);
        EXPECT_EQ(s.buttons, e.buttons);
        EXPECT_EQ(was_pending, &e != &expected[3] && &e != &expected[4]);
    }
    EXPECT_FALSE(pointer_feed_pending(&feed));
}

// A flood of transitions keeps the first ones and ends in the host's state.
TEST(PointerFeed, AFullQueueFoldsTheRestIntoItsLastEntry) {
    PointerFeed feed = fresh_feed();
    for (int i = 0; i < pointer_feed_size + 7; ++i) pointer_feed_button(&feed, i, 0, 1, i % 2 == 0);
    int passes = 0;
    uint32_t first = deliver(&feed).buttons;
    ++passes;
    Seen last{};
    while (pointer_feed_pending(&feed)) {
        last = deliver(&feed);
        ++passes;
    }
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(passes, pointer_feed_size);
    EXPECT_EQ(last.buttons, feed.live.buttons);
    EXPECT_EQ(last.x, feed.live.x);
}

// The program's own placing (a new video mode) is seen at once, and a
// cleared feed forgets what waited.
TEST(PointerFeed, PlacingAndClearing) {
    PointerFeed feed = fresh_feed();
    pointer_feed_button(&feed, 3, 4, 1, true);
    pointer_feed_place(&feed, 320, 240);
    EXPECT_EQ(feed.delivered.x, 320);
    pointer_feed_clear(&feed);
    EXPECT_FALSE(pointer_feed_pending(&feed));
    const Seen s = deliver(&feed);
    EXPECT_EQ(s.x, 320);
    EXPECT_EQ(s.buttons, 1u);
}

} // namespace
