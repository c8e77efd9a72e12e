// Lists, trees, scrollbars and splitters on a headless screen: bars that
// come and go with the content, thumb sizes and places, thumb drags and
// track clicks, list selection by press and drag, tree expansion and its
// row bookkeeping, connector lines and boxes, the splitter's limits and
// layouts, and the mouse wheel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "files/settings.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/listbox.h"
#include "gui/pictures.h"
#include "gui/scrollbar.h"
#include "gui/splitter.h"
#include "gui/tree_view.h"
#include "support/gui_session.h"

namespace {

// Every test here uses this fixture. GuiSession is a local of the test body, so it is destroyed
// before TearDown runs, and the leak check sees what remains once the session has closed.
class ListsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }
};

// The colour table holds one row of 256 entries per light level. Higher levels are darker: the
// bevels below use 8 for lit edges and 56 for shaded ones.
uint8_t shade(int32_t level, uint8_t colour) { return colormap[level * 256 + colour]; }
uint8_t plasma_at(int32_t x, int32_t y, uint8_t colour) {
    // The plasma is looked up by screen position, not by position within an object, so the
    // expected pattern does not move when a widget does. The mask keeps the level in 0 to 63,
    // whatever the plasma holds.
    return shade(screen_plasma->pixels[y * screen_plasma->width + x] & 63, colour);
}
uint8_t window_colour() { return nearest_colour_rgb(gui_colour_window); }
uint8_t dark_colour() { return nearest_colour_rgb(gui_colour_dark); }
uint8_t highlight_colour() { return nearest_colour_rgb(gui_colour_highlight); }

std::string rect_text(const Rect& r) {
    // Rectangles are compared as text so that a failing test prints both sets of corners in full.
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + "-" + std::to_string(r.x2) + "," +
           std::to_string(r.y2);
}
std::string rect_text(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return rect_text(Rect{x1, y1, x2, y2}); }

// Both corners belong to the rectangle: x1 = 289 and x2 = 298 make ten columns. The width and
// height sums in these tests rest on this.
bool inside(const Rect& r, int32_t x, int32_t y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

// The object's field points at the GuiObject that a Scrollbar begins with, so the cast needs base
// to stay the first member. A null field stays null through the cast, which lets callers test the
// result.
Scrollbar* vbar(GuiObject* obj) { return reinterpret_cast<Scrollbar*>(obj->vscrollbar); }
Scrollbar* hbar(GuiObject* obj) { return reinterpret_cast<Scrollbar*>(obj->hscrollbar); }
// A button has no GuiObject of its own: its rectangle sits in the label it is built on.
GuiObject* as_object(Button* b) { return &b->label.base; }

// Releases the buttons and takes the pointer to a free corner, so that no
// press is left held for the next session.
void let_go(GuiSession& session) { session.play("up left\nup right\nmove 639 479"); }

std::string at(int32_t x, int32_t y) { return "move " + std::to_string(x) + " " + std::to_string(y); }

// A list's items: "Item 0", "Item 1", ... and the terminating null.
struct Items {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;
    // The texts are all stored before any pointer is taken, because a growing vector moves its
    // strings, and short strings keep their characters inside themselves. For the same reason a
    // copy of Items would still point into the original.
    explicit Items(int n, const std::string& prefix = "Item ") {
        for (int i = 0; i < n; ++i) texts.push_back(prefix + std::to_string(i));
        for (const std::string& t : texts) pointers.push_back(t.c_str());
        pointers.push_back(nullptr);
    }
    // The pointers are good only while this object lives, so the tests keep it in a named local
    // and do not pass a temporary.
    const char* const* data() const { return pointers.data(); }
};

// The list every list test uses: outer (100, 100)-(299, 199), so the client
// area is (101, 101)-(298, 198), 198 × 98 pixels: exactly seven rows.
ListBox* test_list(const Items& items) {
    // The one-pixel edge on each side leaves 198 × 98 for the rows, and 98 / 14 = 7. An eighth
    // item is therefore the first to need a bar.
    ListBox* list = listbox_new(100, 100, 299, 199);
    desktop_add(&list->base);
    listbox_set_items(list, items.data());
    refresh_object(&list->base);
    return list;
}

// A raised bevel (light top and left, dark bottom and right) around a
// plasma face.
uint8_t raised_pixel(const Rect& r, int32_t x, int32_t y, uint8_t colour) {
    // The dark edges are tested before the light ones, so the top right and bottom left corners,
    // which lie on one of each, count as dark.
    if (y == r.y2 || x == r.x2) return shade(56, colour);
    if (y == r.y1 || x == r.x1) return shade(8, colour);
    return plasma_at(x, y, colour);
}

// A raised arrow button: bevel and plasma face in the window colour, the
// arrow centred in the client area.
uint8_t arrow_button_pixel(const Rect& r, const Image* arrow, int32_t x, int32_t y) {
    // Centres the arrow between the inner edges, rounding down. On a button from 289 to 298 the
    // inner columns are 290 to 297; an arrow 5 wide would start at (290 + 297 - 5 + 1) / 2 = 291,
    // with one column free on its left and two on its right.
    const int32_t ax = (r.x1 + 1 + r.x2 - 1 - arrow->width + 1) / 2;
    const int32_t ay = (r.y1 + 1 + r.y2 - 1 - arrow->height + 1) / 2;
    const int32_t u = x - ax, v = y - ay;
    if (u >= 0 && v >= 0 && u < arrow->width && v < arrow->height) {
        const uint8_t p = arrow->pixels[v * arrow->width + u];
        // Transparent arrow pixels fall through to the button's face, which is worked out below as
        // for a button without an arrow.
        if (p != transparent_index) return p;
    }
    return raised_pixel(r, x, y, window_colour());
}


// Every pixel of a bar: the dark plasma track, the raised thumb, and the
// two arrow buttons.
void expect_bar_drawn(const GuiSession& session, const Scrollbar* bar) {
    // The three parts are read from the bar itself, so this checks only that the picture agrees
    // with the bar's own layout. Whether the layout is right is for the callers to check with
    // numbers. A mismatch ends this helper at the first wrong pixel but not the test that called
    // it.
    const Rect& outer = bar->base.outer;
    const Rect thumb = bar->thumb->outer;
    const Rect dec = as_object(bar->decrease_button)->outer;
    const Rect inc = as_object(bar->increase_button)->outer;
    const Image* dec_arrow = bar->horizontal ? picture_arrow_left : picture_arrow_up;
    const Image* inc_arrow = bar->horizontal ? picture_arrow_right : picture_arrow_down;
    for (int32_t y = outer.y1; y <= outer.y2; ++y)
        for (int32_t x = outer.x1; x <= outer.x2; ++x) {
            // The track colour is the default, and stays wherever no button and no thumb covers
            // the pixel.
            uint8_t want = plasma_at(x, y, dark_colour());
            if (inside(dec, x, y)) want = arrow_button_pixel(dec, dec_arrow, x, y);
            else if (inside(inc, x, y)) want = arrow_button_pixel(inc, inc_arrow, x, y);
            else if (inside(thumb, x, y)) want = raised_pixel(thumb, x, y, window_colour());
            ASSERT_EQ(session.pixel(x, y), want) << "at " << x << "," << y;
        }
}

// --- Scrollbars -----------------------------------------------------------------

TEST_F(ListsTest, AListGetsABarWhenItsItemsOutgrowItAndLosesItWhenTheyShrink) {
    GuiSession session;
    const Items seven(7), eight(8), thirty(30), twenty(20), three(3);
    ListBox* list = test_list(seven);
    GuiObject* obj = &list->base;
    EXPECT_EQ(obj->vscrollbar, nullptr) << "seven rows fill the 98 pixels exactly";
    EXPECT_EQ(obj->scroll_y, 0);
    // Column 293 lies in the strip that a bar would take, 289 to 298.
    EXPECT_EQ(session.pixel(293, 150), 0) << "the list's black background reaches the right edge";

    listbox_set_items(list, eight.data());
    refresh_object(obj);
    ASSERT_NE(obj->vscrollbar, nullptr);
    Scrollbar* bar = vbar(obj);
    EXPECT_EQ(rect_text(bar->base.outer), rect_text(289, 101, 298, 198)) << "10 pixels at the client's right edge";
    EXPECT_EQ(bar->horizontal, 0);
    EXPECT_EQ(bar->minimum, 0);
    // The largest position is the content height less the visible height: 8 rows × 14 = 112, less
    // 98, leaves 14.
    EXPECT_EQ(bar->maximum, 112 - 98);
    EXPECT_EQ(bar->visible, 98);
    // A page is four pixels short of the visible 98, so that two pages in a row overlap a little.
    EXPECT_EQ(bar->page_step, 94);
    EXPECT_EQ(bar->small_step, 14);
    // Track 97 - 18 - 2 = 77; thumb 77 × 98 / 112 = 67; travel 10.
    EXPECT_EQ(bar->travel, 10);
    // The thumb reaches from its top to its top plus 67, both included. At the full travel of 10
    // it ends at 111 + 10 + 67 = 188, right above the lower button at 189.
    EXPECT_EQ(rect_text(bar->thumb->outer), rect_text(289, 111, 298, 178));
    EXPECT_EQ(rect_text(as_object(bar->decrease_button)->outer), rect_text(289, 101, 298, 110));
    EXPECT_EQ(rect_text(as_object(bar->increase_button)->outer), rect_text(289, 189, 298, 198));
    expect_bar_drawn(session, bar);

    // Thirty rows: thumb 77 × 98 / 420 = 17, travel 60.
    listbox_set_items(list, thirty.data());
    refresh_object(obj);
    EXPECT_EQ(obj->vscrollbar, &bar->base) << "the bar stays and is laid out again";
    // 30 rows × 14 = 420, less the visible 98.
    EXPECT_EQ(bar->maximum, 322);
    EXPECT_EQ(bar->travel, 60);
    EXPECT_EQ(rect_text(bar->thumb->outer), rect_text(289, 111, 298, 128));
    // A step far beyond the end is cut to the maximum. The thumb then stands at 111 + 60 = 171 and
    // touches the lower button.
    scrollbar_step(bar, 1000);
    EXPECT_EQ(bar->position, 322);
    EXPECT_EQ(obj->scroll_y, 322);
    EXPECT_EQ(rect_text(bar->thumb->outer), rect_text(289, 171, 298, 188));
    expect_bar_drawn(session, bar);

    // Twenty rows: the position is brought back to the new maximum.
    listbox_set_items(list, twenty.data());
    // This is read without a refresh in between: setting the items lays the bar out by itself, and
    // refresh_object only draws.
    EXPECT_EQ(bar->maximum, 280 - 98);
    EXPECT_EQ(bar->position, 182);
    EXPECT_EQ(obj->scroll_y, 182) << "the clamp reaches the owner through on_change";

    // Three rows take 42 pixels and fit, so the list gives up its bar. From here on the test no
    // longer uses the bar pointer.
    listbox_set_items(list, three.data());
    refresh_object(obj);
    EXPECT_EQ(obj->vscrollbar, nullptr);
    EXPECT_EQ(obj->scroll_y, 0);
    // The whole strip the bar stood on must be black list background again, with nothing of the
    // bar left behind.
    for (int32_t y = 101; y <= 198; ++y)
        for (int32_t x = 289; x <= 298; ++x) ASSERT_EQ(session.pixel(x, y), 0) << x << "," << y;
    let_go(session);
}

TEST_F(ListsTest, ResizingTheOwnerLaysItsBarOutAgain) {
    GuiSession session;
    const Items eight(8);
    ListBox* list = test_list(eight);
    GuiObject* obj = &list->base;
    ASSERT_NE(obj->vscrollbar, nullptr);
    // Only the rectangle changes here. set_rect must therefore lay out the bars on its own,
    // without a call to layout_scrollbars.
    set_rect(obj, 100, 100, 299, 219);
    EXPECT_EQ(obj->vscrollbar, nullptr) << "118 pixels hold the eight rows";
    // The client area is now (101, 101)-(248, 188), 88 pixels high. The eight rows need 112, so a
    // bar comes back at the new right edge.
    set_rect(obj, 100, 100, 249, 189);
    ASSERT_NE(obj->vscrollbar, nullptr);
    EXPECT_EQ(rect_text(obj->vscrollbar->outer), rect_text(239, 101, 248, 188));
    // No refresh_object comes before this check, so set_rect must also have drawn the new bar.
    expect_bar_drawn(session, vbar(obj));
    let_go(session);
}

TEST_F(ListsTest, TwoBarsMeetAtTheCornerWithoutOverlapping) {
    GuiSession session;
    GuiObject* panel = object_new(50, 300, 249, 399);
    // A plain black fill without plasma leaves the bars as the panel's only patterned parts.
    panel->colour = 0;
    panel->textured_fill = 0;
    // A bar appears only on request and when the content needs it, so both directions are asked
    // for here.
    panel->want_hscroll = panel->want_vscroll = 1;
    panel->content_width = 400;
    panel->content_height = 300;
    desktop_add(panel);
    // The content size was written straight into the fields, which moves nothing by itself. The
    // layout has to be asked for.
    layout_scrollbars(panel);
    refresh_object(panel);
    ASSERT_NE(panel->hscrollbar, nullptr);
    ASSERT_NE(panel->vscrollbar, nullptr);
    Scrollbar* h = hbar(panel);
    Scrollbar* v = vbar(panel);
    // Each bar stops ten pixels short of where the other one runs. The square (240, 390)-(249,
    // 399) belongs to neither, and the visible part shrinks from 200 × 100 to 190 × 90.
    EXPECT_EQ(rect_text(h->base.outer), rect_text(50, 390, 239, 399));
    EXPECT_EQ(rect_text(v->base.outer), rect_text(240, 300, 249, 389));
    EXPECT_EQ(h->horizontal, 1);
    EXPECT_EQ(h->maximum, 400 - 190);
    // Track 189 - 18 - 2 = 169; thumb 169 × 190 / 400 = 80.
    EXPECT_EQ(rect_text(h->thumb->outer), rect_text(60, 390, 140, 399));
    EXPECT_EQ(rect_text(as_object(h->increase_button)->outer), rect_text(230, 390, 239, 399));
    // Track 89 - 20 = 69; thumb 69 × 90 / 300 = 20.
    EXPECT_EQ(v->maximum, 300 - 90);
    EXPECT_EQ(rect_text(v->thumb->outer), rect_text(240, 310, 249, 330));
    expect_bar_drawn(session, h);
    expect_bar_drawn(session, v);

    scrollbar_step(h, 50);
    // A step of the horizontal bar reaches scroll_x alone.
    EXPECT_EQ(panel->scroll_x, 50);
    EXPECT_EQ(panel->scroll_y, 0);

    // Narrow content: the horizontal bar goes, the vertical one takes the
    // whole height, and the horizontal offset returns to 0.
    panel->content_width = 150;
    layout_scrollbars(panel);
    refresh_object(panel);
    EXPECT_EQ(panel->hscrollbar, nullptr);
    EXPECT_EQ(panel->scroll_x, 0);
    // The same bar object is kept and made longer. With the full 100 pixels visible again, its
    // maximum falls from 210 to 300 - 100 = 200.
    ASSERT_EQ(panel->vscrollbar, &v->base);
    EXPECT_EQ(rect_text(v->base.outer), rect_text(240, 300, 249, 399));
    EXPECT_EQ(v->maximum, 200);
    expect_bar_drawn(session, v);
    let_go(session);
}

// Content that fits its height only without the horizontal bar gets the
// vertical one too: the bar lies over the content's last rows, which would
// otherwise never come into view. Growing back to fit takes both away.
TEST_F(ListsTest, OneBarOverTheContentsEdgeBringsTheOther) {
    GuiSession session;
    GuiObject* panel = object_new(50, 300, 249, 399); // 200 × 100
    panel->colour = 0;
    panel->textured_fill = 0;
    panel->want_hscroll = panel->want_vscroll = 1;
    panel->content_width = 400;
    // 95 rows of pixels fit in 100 but not in the 90 that the horizontal bar leaves.
    panel->content_height = 95;
    desktop_add(panel);
    layout_scrollbars(panel);
    ASSERT_NE(panel->hscrollbar, nullptr);
    ASSERT_NE(panel->vscrollbar, nullptr);
    EXPECT_EQ(vbar(panel)->maximum, 95 - 90); // the last row can be scrolled above the bar
    // A width of 200 fits exactly, so the horizontal bar goes. The height of 95 then fits too, and
    // the vertical bar must go in the same layout call. A layout that counted the old bars as
    // fixed would keep both.
    panel->content_width = 200;
    layout_scrollbars(panel);
    EXPECT_EQ(panel->hscrollbar, nullptr);
    EXPECT_EQ(panel->vscrollbar, nullptr);
    // Both sizes fit only as long as neither bar takes its ten pixels. Starting without bars, the
    // layout must not bring any in.
    panel->content_height = 100;
    panel->content_width = 195; // fits across only without a vertical bar
    layout_scrollbars(panel);
    EXPECT_EQ(panel->hscrollbar, nullptr);
    EXPECT_EQ(panel->vscrollbar, nullptr);
    // One pixel too many brings the vertical bar, which leaves 190 of the width. The content's 195
    // no longer fit, so the horizontal bar follows.
    panel->content_height = 101;
    layout_scrollbars(panel);
    EXPECT_NE(panel->vscrollbar, nullptr);
    EXPECT_NE(panel->hscrollbar, nullptr);
    let_go(session);
}

TEST_F(ListsTest, AThumbDraggedPastTheEndStopsAtTheMaximumAndTheListFollowsEveryStep) {
    GuiSession session;
    const Items thirty(30);
    ListBox* list = test_list(thirty);
    GuiObject* obj = &list->base;
    Scrollbar* bar = vbar(obj);
    ASSERT_NE(bar, nullptr);
    // The press at y 115 falls on the thumb, which starts out at 111 to 128. The button stays down
    // through the moves below.
    session.play(at(293, 115) + "\ndown left");
    // Each move's pixels along the bar count 322 / 60 positions each.
    const struct {
        int32_t y;
        // Each move adds its own share, rounded towards zero, to the position so far: 10 pixels
        // give 10 × 322 / 60 = 53, the next 10 make 106, and 25 more add 134 to reach 240. Past
        // the end the excess is dropped, so coming back 5 pixels from 470 takes 26 off at once,
        // 322 to 296, though the pointer is still far below the bar.
        int32_t position;
    } steps[] = {{125, 53}, {135, 106}, {160, 240}, {460, 322}, {470, 322}, {465, 296}};
    for (const auto& step : steps) {
        session.play(at(293, step.y));
        EXPECT_EQ(bar->position, step.position) << "pointer at " << step.y;
        EXPECT_EQ(obj->scroll_y, step.position) << "pointer at " << step.y;
        // The thumb is placed from the position, not from the pointer, and both steps round down.
        // At position 53 it has moved 53 × 60 / 322 = 9 pixels although the pointer moved 10.
        const int32_t top = 101 + 10 + step.position * 60 / 322;
        EXPECT_EQ(rect_text(bar->thumb->outer), rect_text(289, top, 298, top + 17)) << "pointer at " << step.y;
    }
    session.play("up left");
    EXPECT_EQ(bar->position, 296);
    EXPECT_EQ(list->current, -1) << "the press went to the thumb, not to the list";
    expect_bar_drawn(session, bar);
    let_go(session);
}

TEST_F(ListsTest, TrackClicksPageTowardsThePointerAndArrowsStepARow) {
    GuiSession session;
    const Items thirty(30);
    ListBox* list = test_list(thirty);
    Scrollbar* bar = vbar(&list->base);
    ASSERT_NE(bar, nullptr);
    const struct {
        int32_t y;
        // The fourth page would reach 376 and is cut to 322. The thumb then covers 171 to 188, and
        // with it y 185, so a fifth click there would take hold of the thumb instead of paging. At
        // 115 a page up gives 322 - 94 = 228.
        int32_t position;
    } clicks[] = {
        {185, 94}, {185, 188}, {185, 282}, {185, 322}, // below the thumb: a page down, up to the end
        {115, 228},                                    // above it: a page up
        {193, 242},                                    // the down arrow: a row
        {105, 228},                                    // the up arrow
    };
    for (const auto& click : clicks) {
        // The arrow buttons cover 101 to 110 and 189 to 198; what lies between is track or thumb.
        const bool on_track = click.y > 110 && click.y < 189;
        // The press and the release are played apart, so that the lit colour can be seen while the
        // button is held.
        session.play(at(293, click.y) + "\ndown left");
        if (on_track) {
            EXPECT_EQ(bar->base.colour, window_colour()) << "a held track is lit";
        }
        session.play("up left");
        // This holds for the arrow clicks as well, which must leave the track's colour dark.
        EXPECT_EQ(bar->base.colour, dark_colour());
        EXPECT_EQ(bar->position, click.position) << "click at " << click.y;
        EXPECT_EQ(list->base.scroll_y, click.position);
    }
    expect_bar_drawn(session, bar);
    let_go(session);
}

// --- Lists ----------------------------------------------------------------------

TEST_F(ListsTest, ListRowsAreDrawnFromTheScrollOffsetWithTheSelectionBar) {
    GuiSession session;
    const Items thirty(30);
    ListBox* list = test_list(thirty);
    // An offset that is no multiple of 14 makes the list draw cut rows at its top and bottom.
    scrollbar_step(vbar(&list->base), 20);
    listbox_select(list, 2);
    // Row 2 was already in view, and selecting it must not move the list.
    EXPECT_EQ(list->base.scroll_y, 20);
    // What the list shows left of its bar, against the same picture drawn
    // by hand: row 1 starts 6 pixels above the client area (20 = 14 + 6).
    std::vector<uint8_t> shown;
    // The shown pixels are copied first, because the drawing by hand below goes over the same
    // place on the screen. Column 288 is the last one left of the bar.
    for (int32_t y = 100; y <= 199; ++y)
        for (int32_t x = 100; x <= 288; ++x) shown.push_back(session.pixel(x, y));
    // The clip cuts off what row 1 has above y 101 and what the rows have beyond the bar's left
    // edge and below y 198.
    clip_push_rect(101, 101, 288, 198);
    fill_rect(101, 101, 288, 198, 0);
    // Row 1 starts at 101 + 14 - 20 = 95. Row 8 starts at 193 and shows six pixels; row 9 would
    // start at 207 and is clipped away whole.
    for (int32_t row = 1, y = 95; row <= 9; ++row, y += 14) {
        if (row == 2) fill_plasma_rect(101, y, 298, y + 13, highlight_colour());
        set_text_colour(row == 2 ? 0 : 14);
        draw_text(thirty.texts[size_t(row)].c_str(), 101, y);
    }
    clip_pop();
    size_t i = 0;
    for (int32_t y = 100; y <= 199; ++y)
        for (int32_t x = 100; x <= 288; ++x, ++i) {
            // The edge lies outside the clip and was not drawn again, so its pixels would only be
            // compared with themselves. Their colours are worked out instead. The right edge at x
            // 299 is beyond the copied columns.
            uint8_t want = session.pixel(x, y);
            if (y == 100 || x == 100) want = shade(56, window_colour()); // sunken: dark top and left
            else if (y == 199) want = shade(8, window_colour());
            ASSERT_EQ(shown[i], want) << "at " << x << "," << y;
        }
    let_go(session);
}

struct ChangeLog {
    std::vector<std::string> entries;
};
// The list's on_change is a plain function without room for a context of its own, so the log is
// reached through this global. While it is null, nothing is recorded.
ChangeLog* change_log = nullptr;
void note_list_change(ListBox*, int32_t row, int32_t message) {
    // Pointer moves are left out, which lets the test name the first entries by their index.
    if (change_log && message != msg_pointer_moved)
        change_log->entries.push_back(std::to_string(row) + " " + message_name(message));
}

TEST_F(ListsTest, DraggingChangesTheSelectionRowByRowAndAReleaseOutsideKeepsIt) {
    GuiSession session;
    const Items five(5);
    ListBox* list = test_list(five);
    ChangeLog log;
    change_log = &log;
    list->on_change = note_list_change;
    const struct {
        const char* command;
        // The row is (y - 101) / 14: y 105 gives 0, 120 gives 1, 134 gives 2 and 148 gives 3. At y
        // 300 there is no row, and the selection stays at the last one the pointer passed.
        int32_t current;
    } passes[] = {
        {"move 150 105", -1}, {"down left", 0},  {"move 150 120", 1}, {"move 150 134", 2},
        {"move 150 148", 3},  {"move 150 300", 3}, // below the last item: no row
        {"up left", 3},       {"move 150 106", 3},  // released: moving selects nothing
        {"down right", 0},    {"move 150 120", 0},  // a right press selects, a right drag does not
        {"up right", 0},
    };
    for (const auto& pass : passes) {
        session.play(pass.command);
        EXPECT_EQ(list->current, pass.current) << pass.command;
        if (pass.current == 3 && std::string(pass.command) == "up left") {
            // The per-row flags must agree with current: the rows passed on the way have been
            // cleared again.
            for (int32_t row = 0; row < 5; ++row) EXPECT_EQ(list->selected[row], row == 3 ? 1 : 0) << row;
            // The bar lies on row 3 alone.
            for (int32_t y = 101; y <= 170; ++y) {
                const bool on_bar = y >= 143 && y <= 156;
                ASSERT_EQ(session.pixel(297, y), on_bar ? plasma_at(297, y, highlight_colour()) : 0) << y;
            }
        }
    }
    // Cleared before let_go sends more messages, and before the log goes away: the log is declared
    // after the session, so it is destroyed first, while the session is still closing.
    change_log = nullptr;
    // A fatal check, because the lines below index the first three entries.
    ASSERT_GE(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0], "-1 enter");
    EXPECT_EQ(log.entries[1], "-1 gained") << "on_change hears every message";
    EXPECT_EQ(log.entries[2], "0 down") << "called after the selection changed";
    let_go(session);
}

TEST_F(ListsTest, SelectingIgnoresTheCurrentRowAndRowsOutsideTheList) {
    GuiSession session;
    const Items five(5);
    ListBox* list = test_list(five);
    listbox_select(list, 2);
    const std::vector<uint8_t> before = session.back_buffer();
    // The current row, the first row past the end, two negative rows and one far out of range.
    for (const int32_t row : {2, 5, -1, -5, 1000}) {
        listbox_select(list, row);
        EXPECT_EQ(list->current, 2) << row;
    }
    // A request that is ignored must not leave a trace on the screen either.
    EXPECT_EQ(session.back_buffer(), before);
    // The very same items are set again, and even so the selection is dropped.
    listbox_set_items(list, five.data());
    EXPECT_EQ(list->current, -1) << "new items clear the selection";
    EXPECT_EQ(list->selected[2], 0);
    // A null list of items stands for an empty list. Row 0 is then out of range, and drawing must
    // cope with no rows at all.
    listbox_set_items(list, nullptr);
    EXPECT_EQ(list->count, 0);
    listbox_select(list, 0);
    EXPECT_EQ(list->current, -1);
    refresh_object(&list->base);
    let_go(session);
}

TEST_F(ListsTest, WithMovingPlasmaOnlyTheSelectedRowIsRedrawnEachPass) {
    GuiSession session;
    const Items thirty(30);
    ListBox* list = test_list(thirty);
    listbox_select(list, 1);
    // A global switch, not part of the session: it has to be turned off again below, or the tests
    // that run later would meet moving plasma.
    animateplasma = 1;
    const std::vector<uint8_t> before = session.back_buffer();
    session.play("wait 70");
    const std::vector<uint8_t> after = session.back_buffer();
    int changed = 0;
    // The whole screen is compared, so a redraw of the scrollbar's plasma or of the desktop would
    // be caught as well.
    for (int32_t y = 0; y < screen_height; ++y)
        for (int32_t x = 0; x < screen_width; ++x) {
            const size_t i = size_t(y) * size_t(screen_width) + size_t(x);
            if (before[i] == after[i]) continue;
            ++changed;
            // Row 1 is y 115 to 128; the bar begins at x 289.
            ASSERT_TRUE(x >= 101 && x <= 288 && y >= 115 && y <= 128) << "changed at " << x << "," << y;
        }
    // Without this the test would also pass if nothing were animated.
    EXPECT_GT(changed, 0) << "the bar moves";
    animateplasma = 0;
    let_go(session);
}

// --- Trees ----------------------------------------------------------------------

int nothing_calls = 0;
// Promises children but adds none; the counter shows how often the tree asked.
void expand_into_nothing(TreeNode*) { ++nothing_calls; }
// Makes the children only when the node is opened, as a node with on_expand may.
void expand_into_two(TreeNode* node) {
    tree_node_add_child(tree_node_new("D1"), node);
    tree_node_add_child(tree_node_new("D2"), node);
}

// With a null parent the node stays loose, and the caller has to place it or free it.
TreeNode* tree_node(const char* text, TreeNode* parent) {
    TreeNode* node = tree_node_new(text);
    node->icon = picture_folder_closed;
    node->icon_selected = picture_folder_open;
    if (parent) tree_node_add_child(node, parent);
    return node;
}

// Every node's rows are 1, plus its children's rows while it is expanded.
int32_t expect_rows_consistent(const TreeNode* node) {
    int32_t sum = 0;
    for (const TreeNode* c = node->first_child; c; c = c->next) sum += expect_rows_consistent(c);
    const int32_t want = 1 + (node->expanded ? sum : 0);
    EXPECT_EQ(node->rows, want) << node->text;
    return node->rows;
}

struct TestTree {
    TreeNode *root, *a, *a1, *a1a, *a2, *b, *c, *d;
    TreeView* view;
};

// Root with A (A1 (A1a), A2), B, C (children on demand: none) and D
// (children on demand: two), the root expanded; the tree from (350, 50) to
// (549, 179): client (351, 51)-(548, 178), nine rows and a bit.
TestTree make_test_tree() {
    TestTree t{};
    t.root = tree_node_new("Root");
    t.root->icon = t.root->icon_selected = picture_computer;
    t.a = tree_node("A", t.root);
    t.a1 = tree_node("A1", t.a);
    t.a1a = tree_node("A1a", t.a1);
    t.a2 = tree_node("A2", t.a);
    t.b = tree_node("B", t.root);
    t.c = tree_node("C", t.root);
    // C and D have no children yet, so the box has to be asked for by hand; other nodes get
    // expandable when a child is added.
    t.c->expandable = 1;
    t.c->on_expand = expand_into_nothing;
    t.d = tree_node("D", t.root);
    t.d->expandable = 1;
    t.d->on_expand = expand_into_two;
    // Opened before the view is made, so that the view starts with five rows and fits them without
    // a bar.
    tree_node_expand(t.root);
    t.view = tree_new(350, 50, 549, 179, t.root);
    desktop_add(&t.view->base);
    refresh_object(&t.view->base);
    return t;
}

// Screen positions of a row: the node's x (351 + 10 per level) and its top.
int32_t row_y(int32_t row) { return 51 + 14 * row; }
int32_t level_x(int32_t level) { return 351 + 10 * level; }

TEST_F(ListsTest, TreeNodesOpenOnADoubleClickAndOnTheirBoxButNotLeftOfIt) {
    GuiSession session;
    nothing_calls = 0;
    TestTree t = make_test_tree();
    GuiObject* obj = &t.view->base;
    EXPECT_EQ(t.root->rows, 5);
    EXPECT_EQ(t.view->selected, t.root);
    EXPECT_EQ(obj->vscrollbar, nullptr);
    // The wait at the end sets one press apart from the next, so that two single presses are not
    // taken for a double click.
    const std::string press = "\ndown left\nup left\nwait 300";
    const std::string double_click = "\ndown left\nup left\ndown left\nup left\nwait 300";
    // 25 pixels in is well past the box, which covers columns 1 to 7, so a single press selects
    // and only a double click opens.
    auto text_of = [](int32_t level, int32_t row) { return at(level_x(level) + 25, row_y(row) + 7); };
    // The middle of the 7 × 7 box, whose top left corner is at (1, 3) within the row.
    auto box_of = [](int32_t level, int32_t row) { return at(level_x(level) + 4, row_y(row) + 7); };

    // Rows: Root, A, B, C, D.
    session.play(text_of(1, 1) + double_click);
    EXPECT_EQ(t.a->expanded, 1);
    EXPECT_EQ(t.view->selected, t.a) << "the first press selected it";
    EXPECT_EQ(t.a->selected, 1);
    EXPECT_EQ(t.root->selected, 0);
    // A1 and A2 come into view: 5 + 2. A1 is still closed, so A1a does not count yet.
    EXPECT_EQ(t.root->rows, 7);
    session.play(text_of(1, 1) + double_click);
    EXPECT_EQ(t.a->expanded, 0);
    EXPECT_EQ(t.root->rows, 5);
    session.play(box_of(1, 1) + press);
    EXPECT_EQ(t.a->expanded, 1) << "one press on the box";
    EXPECT_EQ(t.root->rows, 7);

    // Rows: Root, A, A1, A2, B, C, D. Left of A1's box is A's line column.
    const std::vector<uint8_t> before = session.back_buffer();
    // x 366 is left of where A1's own part begins, 371. The press must neither open nor select,
    // nor change a pixel.
    session.play(at(level_x(2) - 5, row_y(2) + 7) + press);
    EXPECT_EQ(t.a1->expanded, 0);
    EXPECT_EQ(t.view->selected, t.a);
    EXPECT_EQ(session.back_buffer(), before);
    session.play(box_of(2, 2) + press);
    EXPECT_EQ(t.a1->expanded, 1);
    EXPECT_EQ(t.a1->rows, 2);
    EXPECT_EQ(t.a->rows, 4);
    // One more row goes up through every open ancestor: A1 has 2, A has 1 + 2 + 1 = 4, and the
    // root 1 + 4 + 3 = 8.
    EXPECT_EQ(t.root->rows, 8);
    EXPECT_EQ(t.view->selected, t.a) << "the box does not select";

    // Rows: Root, A, A1, A1a, A2, B, C, D. C's on_expand makes nothing.
    const int32_t cx = level_x(1), cy = row_y(6);
    EXPECT_EQ(session.pixel(cx + 1, cy + 3), picture_box_plus->pixels[0]);
    session.play(box_of(1, 6) + press);
    EXPECT_EQ(nothing_calls, 1);
    // Opening asked for children and got none, so the node loses its box and stays closed.
    EXPECT_EQ(t.c->expandable, 0);
    EXPECT_EQ(t.c->expanded, 0);
    EXPECT_EQ(t.root->rows, 8);
    EXPECT_EQ(session.pixel(cx + 1, cy + 3), 0) << "the box is gone";
    // The connector line now runs through the columns that the box used to cover.
    for (int32_t x = cx + 4; x <= cx + 9; ++x) EXPECT_EQ(session.pixel(x, cy + 7), tree_line_colour) << x;
    session.play(box_of(1, 6) + press);
    EXPECT_EQ(nothing_calls, 1) << "a node without a box is not asked again";

    // D makes two children: ten rows, more than the 128 pixels hold.
    session.play(box_of(1, 7) + press);
    EXPECT_EQ(t.d->expanded, 1);
    EXPECT_EQ(t.d->rows, 3);
    EXPECT_EQ(t.root->rows, 10);
    // 10 rows × 14 = 140 against a client height of 128, so the toggle alone has to bring the bar.
    EXPECT_EQ(obj->content_height, 140);
    ASSERT_NE(obj->vscrollbar, nullptr);
    EXPECT_EQ(rect_text(obj->vscrollbar->outer), rect_text(539, 51, 548, 178));

    // A node without children toggles to nothing; its press selects it.
    session.play(text_of(1, 5) + double_click);
    EXPECT_EQ(t.view->selected, t.b);
    EXPECT_EQ(t.b->expanded, 0);
    EXPECT_EQ(t.root->rows, 10);

    // Collapsing A keeps A1 open inside it.
    session.play(box_of(1, 1) + press);
    EXPECT_EQ(t.a->rows, 1);
    EXPECT_EQ(t.a1->expanded, 1);
    EXPECT_EQ(t.root->rows, 7);
    EXPECT_EQ(obj->vscrollbar, nullptr) << "seven rows fit again";
    session.play(box_of(1, 1) + press);
    EXPECT_EQ(t.a->rows, 4);
    EXPECT_EQ(t.root->rows, 10);
    expect_rows_consistent(t.root);
    let_go(session);
}

// One node's drawing at (x, y): connector lines in colour 17h, its picture
// at x + 10 and, when it may have children, the box at x + 1.
void expect_node_drawn(const GuiSession& session, const TreeNode* node, int32_t x, int32_t y, int32_t next_y) {
    const Image* box = node->expandable ? (node->expanded ? picture_box_minus : picture_box_plus) : nullptr;
    // The box is drawn over the lines, so line pixels beneath it are left out of the line checks
    // and compared with the box picture further down.
    auto under_box = [&](int32_t px, int32_t py) { return box && px >= x + 1 && px <= x + 7 && py >= y + 3 && py <= y + 9; };
    for (int32_t px = x + 4; px <= x + 9; ++px)
        if (!under_box(px, y + 7)) {
            EXPECT_EQ(session.pixel(px, y + 7), tree_line_colour) << node->text << " " << px;
        }
    // The vertical line runs on to the next sibling, past the rows of any open children in
    // between: A in row 1 has its line down to row 5. The last sibling's line stops at the middle
    // of its row, and next_y is then not used.
    const int32_t line_end = node->next ? next_y - 1 : y + 7;
    for (int32_t py = y; py <= line_end; ++py)
        if (!under_box(x + 4, py)) {
            EXPECT_EQ(session.pixel(x + 4, py), tree_line_colour) << node->text << " " << py;
        }
    if (!node->next) {
        EXPECT_EQ(session.pixel(x + 4, y + 8), 0) << node->text << ": the last line ends mid-row";
    }
    if (box) {
        for (int32_t v = 0; v < 7; ++v)
            for (int32_t u = 0; u < 7; ++u)
                EXPECT_EQ(session.pixel(x + 1 + u, y + 3 + v), box->pixels[v * 7 + u]) << node->text;
    }
    const Image* picture = node->selected ? node->icon_selected : node->icon;
    for (int32_t v = 0; v < picture->height; ++v)
        for (int32_t u = 0; u < picture->width; ++u) {
            const uint8_t p = picture->pixels[v * picture->width + u];
            // Transparent picture pixels are skipped, because they show whatever lies behind.
            if (p != transparent_index) {
                EXPECT_EQ(session.pixel(x + 10 + u, y + v), p) << node->text;
            }
        }
}

TEST_F(ListsTest, TreeRowsShowLinesBoxesAndPicturesInPlace) {
    GuiSession session;
    TestTree t = make_test_tree();
    tree_node_expand(t.a);
    tree_node_expand(t.a1);
    tree_select(t.view, t.a2);
    tree_layout(t.view);
    refresh_object(&t.view->base);
    // Rows: Root, A, A1, A1a, A2, B, C, D.
    expect_node_drawn(session, t.root, level_x(0), row_y(0), row_y(8));
    expect_node_drawn(session, t.a, level_x(1), row_y(1), row_y(5));
    expect_node_drawn(session, t.a1, level_x(2), row_y(2), row_y(4));
    expect_node_drawn(session, t.a1a, level_x(3), row_y(3), row_y(4));
    expect_node_drawn(session, t.a2, level_x(2), row_y(4), row_y(5));
    expect_node_drawn(session, t.b, level_x(1), row_y(5), row_y(6));
    expect_node_drawn(session, t.d, level_x(1), row_y(7), row_y(8));
    // A2, the selected node, shows its text on the selection bar: the
    // background behind it is the highlight's plasma, B's stays the tree's.
    auto background_behind_text = [&](const TreeNode* node, int32_t x, int32_t y) {
        const int32_t text_x = x + 10 + node->icon->width + 1;
        int32_t plain = 0;
        for (int32_t py = y; py < y + 14; ++py)
            for (int32_t px = text_x; px < text_x + text_width(node->text); ++px) plain += session.pixel(px, py) == 0;
        return plain;
    };
    EXPECT_EQ(background_behind_text(t.a2, level_x(2), row_y(4)), 0);
    EXPECT_GT(background_behind_text(t.b, level_x(1), row_y(5)), 14 * text_width("B") / 2);
    // A2 was checked against its other picture.
    const Image* open = picture_folder_open;
    const Image* closed = picture_folder_closed;
    EXPECT_FALSE(std::equal(open->pixels, open->pixels + 144, closed->pixels));
    let_go(session);
}

TEST_F(ListsTest, TreeRowBookkeepingFollowsExpandCollapseAndFree) {
    TreeNode* root = tree_node_new("r");
    TreeNode* a = tree_node_new("a");
    // A node may have no text; the null is kept as it is.
    TreeNode* b = tree_node_new(nullptr);
    TreeNode* a1 = tree_node_new("a1");
    EXPECT_EQ(b->text, nullptr);
    tree_node_add_child(a, root);
    tree_node_add_child(b, root);
    tree_node_add_child(a1, a);
    // Adding a child is what makes a parent expandable, though the parent stays closed and keeps
    // its one row.
    EXPECT_EQ(root->expandable, 1);
    EXPECT_EQ(a->expandable, 1);
    EXPECT_EQ(b->expandable, 0);
    EXPECT_EQ(root->rows, 1) << "adding changes no row counts";
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(a1->parent, a);
    tree_node_expand(root);
    EXPECT_EQ(root->rows, 3);
    tree_node_expand(root);
    EXPECT_EQ(root->rows, 3) << "an expanded node stays as it is";
    tree_node_expand(a);
    EXPECT_EQ(a->rows, 2);
    // The row that a gains is passed on to the open root: 3 + 1.
    EXPECT_EQ(root->rows, 4);
    tree_node_collapse(root);
    EXPECT_EQ(root->rows, 1);
    tree_node_collapse(a);
    EXPECT_EQ(root->rows, 1) << "a collapsed ancestor keeps its one row";
    // The root is closed, so a's change ends at a. The root catches up when it opens and adds up
    // its children as they are then: 1 + 2 + 1 = 4.
    tree_node_expand(a);
    EXPECT_EQ(a->rows, 2);
    EXPECT_EQ(root->rows, 1);
    tree_node_expand(root);
    EXPECT_EQ(root->rows, 4);
    expect_rows_consistent(root);
    // The data block belongs to its node: nothing here frees it but tree_node_free, and the
    // fixture's check would find it otherwise.
    a1->data = mem_alloc(16);
    tree_node_free(root);
}

// --- Splitters ------------------------------------------------------------------

struct SplitScene {
    GuiObject* left;
    GuiObject* right;
    Splitter* splitter;
};

// Left (100, 300)-(249, 399) at least 50 wide, a 4-pixel bar, right
// (254, 300)-(399, 399) at least 80 wide.
SplitScene make_split(uint8_t keep_right) {
    SplitScene s{};
    s.left = object_new(100, 300, 249, 399);
    // Two different colours let the pixel checks tell the sides apart.
    s.left->colour = 40;
    s.left->min_width = 50;
    s.right = object_new(254, 300, 399, 399);
    s.right->colour = 60;
    s.right->min_width = 80;
    s.splitter = splitter_new(250, 300, 253, 399, s.left, s.right);
    s.splitter->keep_right = keep_right;
    desktop_add(s.left);
    desktop_add(s.right);
    desktop_add(&s.splitter->base);
    // One drawing of the whole desktop, after all three objects are in place.
    draw_object(desktop);
    return s;
}

// The three rectangles in one string, so that a gap or an overlap between neighbours shows at once
// in a failure.
std::string layout_of(const SplitScene& s) {
    return rect_text(s.left->outer) + " | " + rect_text(s.splitter->base.outer) + " | " + rect_text(s.right->outer);
}

TEST_F(ListsTest, DraggingASplitterKeepsBothSidesAtTheirMinimumWidths) {
    GuiSession session;
    SplitScene s = make_split(0);
    // The pointer only rests on the bar here; arming and the changed pointer shape need no press.
    session.play("move 251 350");
    EXPECT_EQ(s.splitter->armed, 1);
    EXPECT_EQ(pointer_shape, &pointer_shape_h_arrows);
    EXPECT_EQ(pointer_shape_owner, &s.splitter->base);
    // Far to the left: the left side stops at 50 pixels.
    session.play("down left\nmove 51 350");
    EXPECT_EQ(layout_of(s), "100,300-149,399 | 150,300-153,399 | 154,300-399,399");
    session.play("up left");
    EXPECT_EQ(s.splitter->armed, 0) << "released away from the bar";
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
    // Far to the right: the right side stops at 80.
    session.play("move 151 350\ndown left\nmove 600 350\nup left");
    EXPECT_EQ(layout_of(s), "100,300-315,399 | 316,300-319,399 | 320,300-399,399");
    // The pixels follow: the bar in its plasma, the sides in theirs.
    for (int32_t x = 314; x <= 321; ++x) {
        const uint8_t colour = x <= 315 ? 40 : x <= 319 ? window_colour() : 60;
        EXPECT_EQ(session.pixel(x, 350), plasma_at(x, 350, colour)) << x;
    }
    // A press beside the bar starts no drag.
    session.play("move 330 350\ndown left\nmove 300 350\nup left");
    EXPECT_EQ(layout_of(s), "100,300-315,399 | 316,300-319,399 | 320,300-399,399");
    let_go(session);
}

TEST_F(ListsTest, WhenBothLimitsWouldApplyTheLeftOneWins) {
    GuiSession session;
    SplitScene s = make_split(0);
    // Left 60 wide (at least 50), right 70 wide and made to want 100.
    set_rect(s.left, 100, 300, 159, 399);
    set_rect(&s.splitter->base, 160, 300, 163, 399);
    set_rect(s.right, 164, 300, 233, 399);
    // The right side is already below its minimum before the drag begins. Moving 30 to the left
    // would leave the left side 30 wide, so both limits have a say, and the right side ends at 80,
    // still short of 100.
    s.right->min_width = 100;
    session.play("move 161 350\ndown left\nmove 131 350\nup left");
    EXPECT_EQ(layout_of(s), "100,300-149,399 | 150,300-153,399 | 154,300-233,399")
        << "the left side lands on its 50 pixels; the right one's limit is not looked at";
    let_go(session);
}

TEST_F(ListsTest, SplitterAreasKeepOneSideAndGiveAHiddenSideAway) {
    const struct {
        const char* what;
        uint8_t keep_right;
        int32_t x2;
        // An example for the fourth case: keeping the left side at 150 would leave 254 to 299, or
        // 46 pixels, for the right one. It gets its 80 instead, 220 to 299, and the left side
        // shrinks to 116.
        const char* layout;
    } cases[] = {
        {"same area", 0, 399, "100,300-249,399 | 250,300-253,399 | 254,300-399,399"},
        {"wider, left kept", 0, 449, "100,300-249,399 | 250,300-253,399 | 254,300-449,399"},
        {"wider, right kept", 1, 449, "100,300-299,399 | 300,300-303,399 | 304,300-449,399"},
        {"narrower, left kept until the right side is at 80", 0, 299,
         "100,300-215,399 | 216,300-219,399 | 220,300-299,399"},
        {"narrower, right kept until the left side is at 50", 1, 279,
         "100,300-149,399 | 150,300-153,399 | 154,300-279,399"},
    };
    for (const auto& c : cases) {
        // Each case has a session of its own, so that it starts from the layout of make_split and
        // not from the case before.
        GuiSession session;
        SplitScene s = make_split(c.keep_right);
        splitter_set_area(s.splitter, 100, 300, c.x2, 399);
        EXPECT_EQ(layout_of(s), c.layout) << c.what;
        EXPECT_EQ(s.splitter->base.hidden, 0) << c.what;
        let_go(session);
    }

    GuiSession session;
    SplitScene s = make_split(0);
    s.right->hidden = 1;
    splitter_set_area(s.splitter, 100, 300, 399, 399);
    EXPECT_EQ(rect_text(s.left->outer), "100,300-399,399") << "the left side fills the area";
    EXPECT_EQ(s.splitter->base.hidden, 1);
    // These columns cross what used to be the left side, the bar and the right side. All of them
    // must now show the left side's colour.
    for (int32_t x = 245; x <= 260; ++x) EXPECT_EQ(session.pixel(x, 350), plasma_at(x, 350, 40)) << x;
    s.right->hidden = 0;
    // The left side filled the whole area a moment ago, yet the split comes back at 250. The width
    // from before the hiding has been kept.
    splitter_set_area(s.splitter, 100, 300, 399, 399);
    EXPECT_EQ(layout_of(s), "100,300-249,399 | 250,300-253,399 | 254,300-399,399") << "back as it was";
    EXPECT_EQ(s.splitter->base.hidden, 0);
    s.left->hidden = 1;
    splitter_set_area(s.splitter, 100, 300, 399, 399);
    EXPECT_EQ(rect_text(s.right->outer), "100,300-399,399");
    EXPECT_EQ(s.splitter->base.hidden, 1);
    let_go(session);
}

// --- The mouse wheel --------------------------------------------------------------

TEST_F(ListsTest, TheWheelScrollsWhatIsUnderThePointerThreeRowsANotch) {
    GuiSession session;
    const Items thirty(30), three(3);
    ListBox* list = test_list(thirty);
    Scrollbar* bar = vbar(&list->base);
    ASSERT_NE(bar, nullptr);
    // A panel that scrolls by itself holding a short list without a bar.
    GuiObject* panel = object_new(400, 300, 599, 399);
    panel->colour = 0;
    panel->textured_fill = 0;
    panel->want_vscroll = 1;
    // The panel's range is 1000 - 100 = 900, so a turn of 42 is nowhere near its end.
    panel->content_height = 1000;
    desktop_add(panel);
    // The place is relative to the panel, so on the screen the list covers (410, 310)-(550, 380).
    // Its three rows take 42 pixels and fit.
    ListBox* inner = listbox_new(10, 10, 150, 80);
    add_child_top(&inner->base, panel);
    listbox_set_items(inner, three.data());
    layout_scrollbars(panel);
    refresh_object(panel);
    ASSERT_NE(panel->vscrollbar, nullptr);
    ASSERT_EQ(inner->base.vscrollbar, nullptr);

    const struct {
        // A script without a move turns the wheel where the turn before left the pointer.
        // Positions carry over too, so the order of the turns matters.
        const char* script;
        int32_t list_scroll;
        // The short list has no bar to take the turn, so it goes to the panel around it: 3 × 14 =
        // 42. Over the bare desktop nothing takes it, and both offsets stay.
        int32_t panel_scroll;
    } turns[] = {
        {"move 200 150\nwheel 2", 84, 0},   // two notches: six rows of 14
        {"wheel -1", 42, 0},                // one back
        {"move 293 150\nwheel 1", 84, 0},   // over the list's own bar
        {"wheel 100", 322, 0},              // no further than the end
        {"wheel -1000000", 0, 0},
        {"move 450 330\nwheel 1", 0, 42},   // the short list's panel scrolls
        {"move 20 20\nwheel 3", 0, 42},     // nothing scrolls the desktop
    };
    for (const auto& turn : turns) {
        session.play(turn.script);
        EXPECT_EQ(list->base.scroll_y, turn.list_scroll) << turn.script;
        EXPECT_EQ(bar->position, turn.list_scroll) << turn.script;
        EXPECT_EQ(panel->scroll_y, turn.panel_scroll) << turn.script;
        // At 84 the thumb has moved 84 × 60 / 322 = 15 pixels, to 126.
        const int32_t top = 111 + turn.list_scroll * 60 / 322;
        EXPECT_EQ(rect_text(bar->thumb->outer), rect_text(289, top, 298, top + 17)) << "the thumb follows";
    }
    let_go(session);
}

TEST_F(ListsTest, TheWheelScrollsATree) {
    GuiSession session;
    TestTree t = make_test_tree();
    tree_node_expand(t.a);
    tree_node_expand(t.a1);
    tree_node_expand(t.d);
    // The nodes were opened directly, so the view learns of its ten rows, and of the need for a
    // bar, only here.
    tree_layout(t.view);
    refresh_object(&t.view->base);
    ASSERT_NE(t.view->base.vscrollbar, nullptr);
    session.play("move 400 100\nwheel 1");
    // One notch asks for 42 pixels, but 140 of content in 128 leaves only 12.
    EXPECT_EQ(t.view->base.scroll_y, 140 - 128) << "three rows, but no further than the end";
    // Moved up by 12 pixels, A's row starts at y 53: a press at y 58 in
    // the box column closes A, and the rows left fit without a bar.
    session.play(at(level_x(1) + 4, 58) + "\ndown left\nup left\nwait 300");
    EXPECT_EQ(t.a->expanded, 0);
    EXPECT_EQ(t.view->base.vscrollbar, nullptr);
    EXPECT_EQ(t.view->base.scroll_y, 0);
    let_go(session);
}

// --- The screen for the documentation ---------------------------------------------

// A raised panel in the window colour with a caption on a dark strip, the
// way windows look, holding one widget.
GuiObject* window_like_panel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption) {
    GuiObject* panel = object_new(x1, y1, x2, y2);
    panel->colour = window_colour();
    panel->border = 2;
    // The client area is set by hand to leave room for the two-pixel border. Children are placed
    // from its corner, so the caption at 0, 0 starts just inside the border.
    panel->client = Rect{x1 + 2, y1 + 2, x2 - 2, y2 - 2};
    desktop_add(panel);
    // Corners are included, so x2 - x1 - 4 is the last client column: a panel from 20 to 259 has
    // columns 0 to 235.
    Label* title = label_new(0, 0, x2 - x1 - 4, 13, caption);
    title->base.colour = highlight_colour();
    title->text_colour = 0;
    title->v_align = align_centre;
    add_child_top(&title->base, panel);
    return panel;
}

TEST_F(ListsTest, ALongListAndADeepTreeOnOneScreen) {
    GuiSession session;
    // A long list of model names, scrolled a little, one selected.
    GuiObject* list_panel = window_like_panel(20, 20, 259, 299, "Models");
    static const char* const names[] = {
        "armor.mdl",  "b_batt0.mdl", "b_batt1.mdl", "b_bh10.mdl", "b_bh100.mdl", "b_bh25.mdl", "b_explob.mdl",
        "b_g_key.mdl", "b_lnail0.mdl", "b_nail0.mdl", "b_rock0.mdl", "b_rock1.mdl", "b_shell0.mdl",
        "b_shell1.mdl", "backpack.mdl", "bolt.mdl",  "bolt2.mdl",  "boss.mdl",  "demon.mdl",  "dog.mdl",
        "enforcer.mdl", "eyes.mdl",   "fish.mdl",  "flame.mdl", "g_light.mdl", "g_nail.mdl", "g_rock.mdl",
        "grenade.mdl", "h_player.mdl", "hknight.mdl", "knight.mdl", "lavaball.mdl", "ogre.mdl",
        "player.mdl", "quaddama.mdl", "shalrath.mdl", "shambler.mdl", "soldier.mdl", "spike.mdl",
        "teleport.mdl", "v_axe.mdl", "v_rock.mdl", "wizard.mdl", "zombie.mdl", nullptr};
    ListBox* list = listbox_new(4, 18, 231, 271);
    add_child_top(&list->base, list_panel);
    listbox_set_items(list, names);
    listbox_select(list, 6);
    // Three rows and five pixels, so that the top row is shown cut. Row 6 starts at 84 and stays
    // in view.
    scrollbar_step(vbar(&list->base), 3 * 14 + 5);
    refresh_object(list_panel);

    // A tree seven levels deep, as a file browser shows a disk.
    GuiObject* tree_panel = window_like_panel(280, 20, 559, 299, "Your computer");
    TreeNode* root = tree_node_new("Your computer");
    root->icon = root->icon_selected = picture_computer;
    TreeNode* floppy = tree_node_new("A:");
    floppy->icon = floppy->icon_selected = picture_floppy;
    tree_node_add_child(floppy, root);
    TreeNode* disk = tree_node_new("C:");
    disk->icon = disk->icon_selected = picture_drive;
    tree_node_add_child(disk, root);
    const char* const path[] = {"QUAKE", "id1", "progs", "models", "monsters", "ogre", "skins"};
    TreeNode* deepest = nullptr;
    TreeNode* parent = disk;
    for (const char* name : path) {
        TreeNode* folder = tree_node(name, parent);
        // Each level gets a second, closed folder beside the one that is followed. It is given a
        // box by hand, as it has no children.
        tree_node(name == path[0] ? "WINDOWS" : "backup", parent)->expandable = 1;
        parent = folder;
        deepest = folder;
    }
    tree_node("pak0.pak", deepest)->icon = picture_archive_closed;
    TreeNode* cd = tree_node_new("D:");
    cd->icon = cd->icon_selected = picture_cdrom;
    cd->expandable = 1;
    tree_node_add_child(cd, root);
    tree_node_expand(root);
    // Follows the first children down from the disk. At each level the path's folder was added
    // before its neighbour, so this opens the whole path. It ends at the file, which has no
    // children and keeps its one row.
    for (TreeNode* n = disk; n; n = n->first_child) tree_node_expand(n);
    TreeView* tree = tree_new(4, 18, 271, 271, root);
    add_child_top(&tree->base, tree_panel);
    tree_select(tree, deepest);
    tree_layout(tree);
    refresh_object(tree_panel);

    EXPECT_NE(list->base.vscrollbar, nullptr);
    EXPECT_NE(tree->base.vscrollbar, nullptr);
    // Root, A: and C: have one row each, the seven levels two each, then the file and D:, together
    // 19. At 14 pixels a row that is 266, more than the tree's 252.
    EXPECT_EQ(root->rows, 1 + 1 + 1 + 2 * 7 + 1 + 1);
    expect_rows_consistent(root);
    // The picture is saved only when the environment names a file for it; the checks are the same
    // either way.
    if (const char* shot = std::getenv("TARN_LISTS_SHOT")) session.save(shot);
    let_go(session);
}

} // namespace
