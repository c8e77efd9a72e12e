#include "platform/input_backend.h"

void pointer_feed_move(PointerFeed* feed, int32_t x, int32_t y) { pointer_place(&feed->live, x, y); }

void pointer_feed_button(PointerFeed* feed, int32_t x, int32_t y, uint32_t bit, bool down) {
    pointer_place(&feed->live, x, y);
    feed->live.buttons = down ? (feed->live.buttons | bit) : (feed->live.buttons & ~bit);
    if (feed->count == pointer_feed_size) {
        feed->waiting[(feed->head + feed->count - 1) % pointer_feed_size] = feed->live;
        return;
    }
    feed->waiting[(feed->head + feed->count) % pointer_feed_size] = feed->live;
    ++feed->count;
}

void pointer_feed_deliver(PointerFeed* feed) {
    if (feed->count == 0) {
        feed->delivered = feed->live;
        return;
    }
    feed->delivered = feed->waiting[feed->head];
    feed->head = (feed->head + 1) % pointer_feed_size;
    --feed->count;
}

bool pointer_feed_pending(const PointerFeed* feed) { return feed->count > 0; }

void pointer_feed_set_range(PointerFeed* feed, int32_t x_max, int32_t y_max) {
    pointer_set_range(&feed->live, x_max, y_max);
    pointer_set_range(&feed->delivered, x_max, y_max);
    for (int i = 0; i < feed->count; ++i)
        pointer_set_range(&feed->waiting[(feed->head + i) % pointer_feed_size], x_max, y_max);
}

void pointer_feed_place(PointerFeed* feed, int32_t x, int32_t y) {
    pointer_place(&feed->live, x, y);
    pointer_place(&feed->delivered, x, y);
}

void pointer_feed_clear(PointerFeed* feed) {
    feed->head = feed->count = 0;
    feed->delivered = feed->live;
}
