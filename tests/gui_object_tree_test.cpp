// The object tree and its events, played through scripted headless passes:
// clicks and double clicks, presses through transparent objects, releases
// elsewhere, focus, tooltips, deferred destruction, save-unders, drag and
// drop, linking order and the frame rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "gui/dispatch.h"
#include "gui/drag_drop.h"
#include "gui/gui_object.h"
#include "gui/gui_step.h"
#include "gui/label.h"
#include "platform/screen.h"
#include "files/settings.h"
#include "support/gui_session.h"

namespace {

// Every test in this document runs on this fixture. A GuiSession is a local of the test body, so
// it is already gone when TearDown runs. An object that a test unlinks, or never links, is
// therefore the test's own to destroy, or the memory check fails.
class ObjectTreeTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }
};

// Only the button messages, in order.
std::string buttons_only(const EventLog& log) {
    std::string s;
    for (const std::string& e : log.events) {
        // Each entry is a message name, a space and a number. The name is cut at the first space,
        // so "enter 0, down 1" gives "down 1". An entry without a space is taken whole, because
        // substr accepts npos as a length.
        const std::string name = e.substr(0, e.find(' '));
        if (name == "down" || name == "up" || name == "click" || name == "double")
            s += (s.empty() ? "" : ", ") + e;
    }
    return s;
}

// A plain object of one solid colour, and one that floats with a save-under.
GuiObject* solid(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    GuiObject* obj = object_new(x1, y1, x2, y2);
    obj->colour = colour;
    // The pixel tests compare against the exact colour value, so the area must be filled with the
    // plain colour and not a texture.
    obj->textured_fill = 0;
    return obj;
}

// Sets both flags: save_under lets the covered pixels be put back on erasing, and on_top keeps the
// object above ordinary siblings when it is linked.
GuiObject* floating(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    GuiObject* obj = solid(x1, y1, x2, y2, colour);
    obj->save_under = 1;
    obj->on_top = 1;
    return obj;
}

TEST_F(ObjectTreeTest, ClicksAndDoubleClicksFollowTheTimingAndMovementRules) {
    struct Case {
        const char* what;
        bool want_double_click;
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"press and release in place", false, "move 50 50\nwait 7\ndown left\nup left\nwait 20", "down 1, up 1, click 1"},
        {"a one-pixel move in between", false, "move 50 50\nwait 7\ndown left\nmove 51 50\nup left\nwait 20",
         "down 1, up 1"},
        {"the right button", false, "move 50 50\nwait 7\ndown right\nup right", "down 2, up 2, click 2"},
        {"200 ms apart", true, "move 50 50\nwait 7\ndown left\nup left\nwait 196\ndown left\nup left\nwait 400",
         "down 1, up 1, down 1, double 1, up 1"},
        {"300 ms apart", true, "move 50 50\nwait 7\ndown left\nup left\nwait 294\ndown left\nup left\nwait 400",
         "down 1, up 1, click 0, down 1, up 1, click 0"},
        {"held past the limit", true, "move 50 50\nwait 7\ndown left\nwait 300\nup left\nwait 7",
         "down 1, up 1, click 0"},
        {"a press and its release arriving together", false, "move 50 50\nwait 7\nclick", "down 1, up 1, click 1"},
        {"two such clicks 120 ms apart", true, "move 50 50\nwait 7\nclick\nwait 120\nclick\nwait 400",
         "down 1, up 1, down 1, double 1, up 1"},
        {"a right click arriving together", false, "move 50 50\nwait 7\nclick right", "down 2, up 2, click 2"},
        {"200 ms apart without double clicks", false,
         "move 50 50\nwait 7\ndown left\nup left\nwait 196\ndown left\nup left", "down 1, up 1, click 1, down 1, up 1, click 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiSession session;
        EventLog log;
        GuiObject* obj = recording_object(20, 20, 100, 100, &log);
        obj->want_double_click = c.want_double_click;
        desktop_add(obj);
        session.play(c.script);
        EXPECT_EQ(buttons_only(log), c.expected);
    }
}

// With want_double_click the click arrives on the first pass at which the
// 250 ms since the press have passed, carrying the button's current bit.
TEST_F(ObjectTreeTest, AWaitingClickArrivesOnTheFirstPassAfterTheLimit) {
    GuiSession session;
    EventLog log;
    GuiObject* obj = recording_object(20, 20, 100, 100, &log);
    obj->want_double_click = 1;
    desktop_add(obj);
    session.play("move 50 50\nwait 7");
    // Read before the press is played, so the differences below count from the press itself.
    const uint32_t pressed_at = clock_ms();
    // Passes are 7 ms apart, so the limit falls between two of them: the waits add up to 238, then
    // 245, then 252 ms. Only the last is past 250, and only then may the click be in the log.
    session.play("down left\nup left\nwait 238");
    EXPECT_EQ(buttons_only(log), "down 1, up 1");
    EXPECT_LT(clock_ms() - pressed_at, 250u);
    session.play("wait 7");
    EXPECT_EQ(buttons_only(log), "down 1, up 1");
    session.play("wait 7");
    EXPECT_GE(clock_ms() - pressed_at, 250u);
    EXPECT_EQ(buttons_only(log), "down 1, up 1, click 0");
}

TEST_F(ObjectTreeTest, PressesFallThroughTransparentObjectsAndReleasesReachThePressedOne) {
    GuiSession session;
    EventLog below, glass, other;
    GuiObject* under = recording_object(20, 20, 100, 100, &below);
    GuiObject* over = recording_object(30, 30, 90, 90, &glass);
    over->mouse_transparent = 1;
    GuiObject* elsewhere = recording_object(200, 20, 300, 100, &other);
    desktop_add(under);
    add_child_top(over, under); // a child of it, at (50, 50)-(110, 110)
    desktop_add(elsewhere);
    // (60, 60) lies inside both objects. The transparent one is higher but must receive nothing at
    // all, not even an enter message, while the one below gets the full click.
    session.play("move 60 60\nwait 7\ndown left\nup left");
    EXPECT_EQ(buttons_only(below), "down 1, up 1, click 1");
    EXPECT_EQ(glass.joined(), "");

    // The second press starts on the lower object and is released over the other one. The up
    // message still goes to the object that was pressed, and the one under the pointer sees no
    // button message.
    below.clear();
    session.play("down left\nmove 250 50\nup left");
    EXPECT_EQ(buttons_only(below), "down 1, up 1"); // released elsewhere: no click
    EXPECT_EQ(buttons_only(other), "");
}

TEST_F(ObjectTreeTest, HoverEnterAndLeaveGoToTheHighestObjectUnderThePointer) {
    GuiSession session;
    EventLog low_log, high_log;
    GuiObject* low = recording_object(10, 10, 100, 100, &low_log);
    GuiObject* high = recording_object(50, 50, 150, 150, &high_log);
    desktop_add(low);
    desktop_add(high);
    // The four stops lie in low only, in both, in high only and in neither. At (60, 60) low gets
    // its leave although the pointer is still within its rectangle, because high covers it. The
    // step to (120, 120) stays in high and sends nothing new.
    session.play("move 20 20\nmove 60 60\nmove 120 120\nmove 300 300");
    EXPECT_EQ(low_log.joined(), "enter 0, leave 0");
    EXPECT_EQ(high_log.joined(), "enter 0, leave 0");
    EXPECT_EQ(low->hovered, 0);
    EXPECT_EQ(desktop->hovered, 1);
    session.play("move 60 60");
    EXPECT_EQ(high->hovered, 1);
    EXPECT_EQ(low->hovered, 0);
    EXPECT_EQ(desktop->child_hovered, 1);
}

TEST_F(ObjectTreeTest, FocusMovesWithPressesAndHidingClearsItSilently) {
    GuiSession session;
    EventLog a_log, b_log, child_log;
    GuiObject* a = recording_object(10, 10, 100, 100, &a_log);
    GuiObject* b = recording_object(200, 10, 300, 100, &b_log);
    GuiObject* child = recording_object(10, 10, 40, 40, &child_log);
    desktop_add(a);
    desktop_add(b);
    add_child_top(child, a); // (20, 20)-(50, 50)
    // The press lands on the child, so only the child gets button messages. Its parent is told of
    // the focus as well, and the focused flag is set on the whole chain up to the desktop.
    session.play("move 30 30\ndown left\nup left");
    EXPECT_EQ(focused_object, child);
    EXPECT_EQ(child_log.joined(), "enter 0, gained 1, down 1, up 1, click 1");
    EXPECT_EQ(a_log.joined(), "gained 1");
    EXPECT_TRUE(a->focused && child->focused && desktop->focused);

    // Pressing the right button moves the focus too, and the lost message carries that button's
    // bit, 2. The logs are searched rather than compared whole, since leaving the child can record
    // other messages as well.
    session.play("move 250 50\ndown right\nup right");
    EXPECT_EQ(focused_object, b);
    EXPECT_NE(child_log.joined().find("lost 2"), std::string::npos);
    EXPECT_NE(a_log.joined().find("lost 2"), std::string::npos);
    EXPECT_FALSE(a->focused || child->focused);

    // Cleared so that the check below sees only what hiding causes. The flag is dropped by the
    // next pass, not by the assignment to hidden.
    b_log.clear();
    b->hidden = 1;
    session.passes(1);
    EXPECT_EQ(b->focused, 0);
    EXPECT_EQ(b_log.joined(), ""); // no focus-lost message
}

TEST_F(ObjectTreeTest, TooltipsAppearAfterTheDelayAndArePlacedOnTheScreen) {
    struct Case {
        const char* what;
        int32_t x, y;       // where the pointer rests
        int32_t obj_x1, obj_y1;
        bool pushed_left;   // ends at the last column
        bool above;         // opens above the pointer
    };
    // The object is 40 pixels square, so in the last two cases it ends at column 639 or row 479. A
    // tooltip 8 rows below pointer row 475 would start at 483, so it opens upward instead, with
    // its lower edge at 469.
    const Case cases[] = {
        {"in the open", 100, 100, 80, 80, false, false},
        {"at the right edge", 635, 100, 600, 80, true, false},
        {"at the bottom", 100, 475, 80, 440, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiSession session;
        EventLog log;
        GuiObject* obj = recording_object(c.obj_x1, c.obj_y1, c.obj_x1 + 39, c.obj_y1 + 39, &log);
        obj->tooltip_text = "Exit TARN";
        desktop_add(obj);
        // The tooltip must be absent after 490 ms of rest and present 14 ms later, which pins the
        // delay between the two.
        session.play("move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nwait 490");
        EXPECT_EQ(obj->tooltip_shown, 0);
        session.play("wait 14");
        // Must stop the test on failure, because tooltip_object is dereferenced next.
        ASSERT_EQ(obj->tooltip_shown, 1);
        const GuiObject* tip = obj->tooltip_object;
        // A copy, because the rectangle is still needed after the pointer has moved off and the
        // tooltip is gone.
        const Rect r = tip->outer;
        // Corners are inclusive, so these differences are one less than the number of columns and
        // rows.
        const int32_t w = r.x2 - r.x1, h = r.y2 - r.y1;
        EXPECT_EQ(w, text_width("Exit TARN") + 2);
        if (c.pushed_left) EXPECT_EQ(r.x2, 639);
        else EXPECT_EQ(r.x1, c.x);
        if (c.above) {
            EXPECT_EQ(r.y2, c.y - 6);
        } else {
            EXPECT_EQ(r.y1, c.y + 8);
        }
        EXPECT_EQ(h, 14 + 2);
        // The tooltip is drawn: its bevelled frame is on the screen.
        EXPECT_NE(session.pixel(r.x1, r.y1), 0);
        // Moving off the object must take the tooltip down and bring back the black background,
        // checked along the tooltip's top row.
        session.play("move 5 5");
        EXPECT_EQ(obj->tooltip_shown, 0);
        for (int32_t x = r.x1; x <= r.x2; ++x) EXPECT_EQ(session.pixel(x, r.y1), 0) << x;
    }
}

TEST_F(ObjectTreeTest, DestroyingAnObjectTakesItsTooltipAway) {
    GuiSession session;
    EventLog log;
    GuiObject* obj = recording_object(80, 80, 120, 120, &log);
    obj->tooltip_text = "Help";
    desktop_add(obj);
    session.play("move 100 100\nwait 520");
    ASSERT_EQ(obj->tooltip_shown, 1);
    // Copied now, since the tooltip is gone after the next pass, when its area is checked.
    const Rect r = obj->tooltip_object->outer;
    obj->destroy_pending = 1;
    session.passes(1);
    // An empty desktop list shows that one pass removed both the object and its tooltip, which is
    // a separate child of the desktop.
    EXPECT_EQ(desktop->first_child, nullptr);
    for (int32_t y = r.y1; y <= r.y2; ++y)
        for (int32_t x = r.x1; x <= r.x2; ++x) ASSERT_EQ(session.pixel(x, y), 0) << x << "," << y;
}

// A tooltip is a desktop object of its own, so destroying what owns it
// destroys a sibling of something higher up: neither the update walk nor the
// shutdown may step onto the freed tooltip.
TEST_F(ObjectTreeTest, DestroyingAParentWhoseChildShowsATooltipIsSafe) {
    for (const bool at_shutdown : {false, true}) {
        SCOPED_TRACE(at_shutdown ? "at shutdown" : "deferred");
        GuiSession session;
        GuiObject* panel = object_new(50, 50, 200, 200);
        // An ordinary sibling linked after the panel. It gives the update walk somewhere to go
        // once the panel is destroyed, and it must be the only object left.
        GuiObject* later = object_new(300, 300, 310, 310);
        EventLog log;
        GuiObject* child = recording_object(10, 10, 60, 60, &log);
        child->tooltip_text = "Close";
        add_child_top(child, panel);
        desktop_add(panel);
        desktop_add(later);
        // The child is at (60, 60)-(110, 110) once linked, so the pointer rests on it long enough
        // for its tooltip to open.
        session.play("move 80 80\nwait 520");
        ASSERT_EQ(child->tooltip_shown, 1);
        // Leaving the iteration here ends the session with the tooltip still open, which is the
        // shutdown case.
        if (at_shutdown) continue; // the session's end destroys everything
        panel->destroy_pending = 1;
        // The first pass carries out the destruction and the second walks the list that remains.
        session.passes(2);
        ASSERT_EQ(desktop->first_child, later);
        EXPECT_EQ(later->next_sibling, nullptr);
    }
}

TEST_F(ObjectTreeTest, DeferredDestructionPutsTheSavedBackgroundBack) {
    GuiSession session;
    GuiObject* ground = solid(0, 0, 300, 300, 40);
    desktop_add(ground);
    refresh_object(ground);
    const std::vector<uint8_t> before = session.back_buffer();
    GuiObject* above = floating(50, 50, 120, 90, 200);
    desktop_add(above);
    refresh_object(above);
    EXPECT_EQ(session.pixel(60, 60), 200);
    above->destroy_pending = 1;
    EXPECT_EQ(session.pixel(60, 60), 200); // still there until the next pass
    session.passes(1);
    // The whole buffer is compared, so a stray pixel outside the floating object's rectangle fails
    // as well.
    EXPECT_EQ(session.back_buffer(), before);
}

// Repainting an object under two overlapping floating objects leaves every
// pixel as a full redraw would, and the floating objects' saved pixels still
// hold what lies under them.
TEST_F(ObjectTreeTest, RefreshingBelowOverlappingFloatingObjectsKeepsTheirSaveUnders) {
    GuiSession session;
    GuiObject* ground = solid(0, 0, 300, 300, 40);
    desktop_add(ground);
    GuiObject* lower = floating(40, 40, 90, 90, 100);
    GuiObject* upper = floating(60, 60, 110, 110, 150);
    desktop_add(lower);
    desktop_add(upper);
    // Draws everything once, so both floating objects have saved pixels of the old colour 40
    // before the ground changes to 41.
    draw_object(desktop);
    ground->colour = 41;
    refresh_object(ground);
    EXPECT_EQ(session.pixel(10, 10), 41);
    EXPECT_EQ(session.pixel(45, 45), 100);
    EXPECT_EQ(session.pixel(70, 70), 150);
    // The topmost object is erased first, because its saved pixels include part of the lower one:
    // (70, 70) goes back to 100, while (105, 105), outside the lower one, goes back to 41. Erasing
    // in the other order would put ground pixels over the upper object.
    erase_object(upper);
    unlink_object(upper);
    EXPECT_EQ(session.pixel(70, 70), 100);
    EXPECT_EQ(session.pixel(105, 105), 41);
    erase_object(lower);
    unlink_object(lower);
    for (int32_t y = 0; y <= 300; y += 3)
        for (int32_t x = 0; x <= 300; x += 3) ASSERT_EQ(session.pixel(x, y), 41) << x << "," << y;
    // Unlinked objects no longer belong to the desktop's tree, so the test destroys them itself.
    object_destroy(upper);
    object_destroy(lower);
}

// A change repaints the changed object and what floats above it, nothing else.
TEST_F(ObjectTreeTest, ARefreshWritesOnlyTheObjectAndWhatFloatsAboveIt) {
    GuiSession session;
    GuiObject* a = solid(10, 10, 60, 60, 30);
    desktop_add(a);
    desktop_add(solid(200, 200, 260, 260, 31));
    desktop_add(floating(40, 40, 90, 90, 32));
    draw_object(desktop);
    // Poison the whole back buffer, then repaint a: only a's rectangle may change.
    std::vector<uint8_t> poisoned = session.back_buffer();
    Image* back = draw_context.back_buffer;
    // The value 7 is none of the colours in use, so any pixel that still holds it was not written.
    for (size_t i = 0; i < poisoned.size(); ++i) back->pixels[i] = 7;
    a->colour = 33;
    refresh_object(a);
    for (int32_t y = 0; y < screen_height; ++y)
        for (int32_t x = 0; x < screen_width; ++x) {
            // The floating object covers (40, 40)-(90, 90), so within a's rectangle it must show
            // from (40, 40) on. Its part beyond a, such as (80, 80), must still hold 7: it is
            // repainted only where the two overlap.
            const bool in_a = x >= 10 && x <= 60 && y >= 10 && y <= 60;
            const uint8_t p = session.pixel(x, y);
            if (!in_a) {
                ASSERT_EQ(p, 7) << x << "," << y;
            } else {
                ASSERT_EQ(p, (x >= 40 && y >= 40) ? 32 : 33) << x << "," << y;
            }
        }
}

// A child repainting itself is cut off where a draw of the whole tree would
// cut it: at its ancestors' client areas; under a hidden ancestor, or not yet
// on the desktop, it draws nothing.
TEST_F(ObjectTreeTest, ARefreshDrawsOnlyWhatIsExposed) {
    GuiSession session;
    GuiObject* parent = solid(100, 100, 199, 199, 20);
    parent->client = Rect{102, 102, 197, 197};
    desktop_add(parent);
    // Linking adds the client origin of 102, so the child spans (152, 152)-(252, 252) and must be
    // cut off at 197.
    GuiObject* child = solid(50, 50, 150, 150, 21); // reaches past the client area
    add_child_top(child, parent);
    draw_object(desktop);
    child->colour = 22;
    refresh_object(child);
    EXPECT_EQ(session.pixel(160, 160), 22);
    EXPECT_EQ(session.pixel(197, 197), 22);
    EXPECT_EQ(session.pixel(198, 198), 20); // the parent's frame is kept
    EXPECT_EQ(session.pixel(250, 250), 0);  // beyond the parent nothing is drawn

    // Hiding alone repaints nothing, so the old 22 stays on the screen. Were the refresh to ignore
    // the hidden parent, the pixel would turn 23.
    parent->hidden = 1;
    child->colour = 23;
    refresh_object(child);
    EXPECT_EQ(session.pixel(160, 160), 22);

    // Never linked, so it has no place on the screen to draw to, and the test must destroy it
    // itself.
    GuiObject* loose = solid(300, 300, 320, 320, 24);
    refresh_object(loose);
    EXPECT_EQ(session.pixel(310, 310), 0);
    object_destroy(loose);
}

TEST_F(ObjectTreeTest, LinkingKeepsOnTopObjectsAboveAndThePointerHighest) {
    GuiSession session;
    GuiObject* window1 = object_new(0, 0, 10, 10);
    GuiObject* bar = object_new(0, 0, 10, 10);
    bar->on_top = 1;
    GuiObject* pointer = object_new(0, 0, 15, 15);
    pointer->on_top = 1;
    // Set before anything is linked, since linking has to recognise the pointer to keep later
    // on_top objects, such as tip, below it.
    pointer_object = pointer;
    GuiObject* window2 = object_new(0, 0, 10, 10);
    GuiObject* tip = object_new(0, 0, 10, 10);
    tip->on_top = 1;
    desktop_add(window1);
    desktop_add(bar);
    desktop_add(pointer);
    desktop_add(window2);
    desktop_add(tip);
    std::vector<GuiObject*> order;
    // The child list runs from lowest to highest. window2 is linked after bar and pointer but
    // lands beneath both, as it is not on_top.
    for (GuiObject* c = desktop->first_child; c; c = c->next_sibling) order.push_back(c);
    EXPECT_EQ(order, (std::vector<GuiObject*>{window1, window2, bar, tip, pointer}));
    add_child_bottom(object_new(0, 0, 1, 1), desktop);
    EXPECT_NE(desktop->first_child, window1);
    bring_to_front(window1);
    order.clear();
    for (GuiObject* c = desktop->first_child; c; c = c->next_sibling) order.push_back(c);
    // The order is now the new bottom object, window2, window1, bar, tip, pointer. Bringing an
    // ordinary object to the front stops below the on_top ones, hence index 2.
    EXPECT_EQ(order[2], window1);
    EXPECT_EQ(window1->outer.x1, 0); // linked again where it was
}

TEST_F(ObjectTreeTest, LinkingAndMovingCarryTheWholeSubtree) {
    GuiSession session;
    GuiObject* parent = object_new(100, 50, 300, 250);
    parent->client = Rect{102, 52, 298, 248};
    desktop_add(parent);
    GuiObject* child = object_new(10, 10, 20, 20);
    GuiObject* grandchild = object_new(1, 1, 3, 3);
    // The grandchild is linked first, while its parent is still loose, so linking the child must
    // shift it too: x is 1 + 10 + 102 = 113 and y is 1 + 10 + 52 = 63.
    add_child_top(grandchild, child);
    add_child_top(child, parent);
    EXPECT_EQ(child->outer.x1, 112);
    EXPECT_EQ(child->outer.y1, 62);
    EXPECT_EQ(grandchild->outer.x1, 113);
    // The top left corner moves by 10 and the right edge by 30. The client area keeps its inset of
    // 2, so its right edge is 330 - 2 = 328. Children follow the corner only: the child goes from
    // 112 to 122 and the grandchild's y from 63 to 73.
    set_rect(parent, 110, 60, 330, 290);
    EXPECT_EQ(parent->client.x1, 112);
    EXPECT_EQ(parent->client.x2, 328);  // grown by 30 with the inset kept
    EXPECT_EQ(parent->client.y2, 288);
    EXPECT_EQ(child->outer.x1, 122);
    EXPECT_EQ(grandchild->outer.y1, 73);
    move_by(parent, -10, -10);
    EXPECT_EQ(grandchild->outer.x1, 113);
}

// Global because the done routine takes no arguments and so cannot be handed a log. The test
// clears it before use.
std::vector<std::string> drop_log;
void note_done() { drop_log.push_back("done"); }

// Accepts any drag on entering and gives up the target on leaving. The payload is read as text,
// which holds only because the source below passes a C string.
void drop_target_event(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t) {
    if (message == msg_drag_enter) {
        drop_log.push_back("drag-enter");
        drag_accept(obj);
    } else if (message == msg_drag_leave) {
        drop_log.push_back("drag-leave");
        drag_release_target(obj);
    } else if (message == msg_drop) {
        drop_log.push_back(std::string("drop ") + static_cast<const char*>(drag_state.payload));
    }
}

void drag_source_event(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t button) {
    // Starts a drag once the pointer moves with the left button held after a press on this object.
    // The check on active keeps further moves from starting it again. The payload is a string
    // literal, so the pointer stays valid until the drop, and it must not be written through.
    if (message == msg_pointer_moved && (obj->pressed_inside & 1) && (button & 1) && !drag_state.active)
        drag_start(nullptr, drag_kind_file_path, const_cast<char*>("progs/player.mdl"), note_done);
}

TEST_F(ObjectTreeTest, DragEnterLeaveAndDropWithTheDoneRoutine) {
    GuiSession session;
    drop_log.clear();
    GuiObject* source = object_new(10, 10, 100, 100);
    source->on_event = drag_source_event;
    GuiObject* target = object_new(200, 10, 300, 100);
    target->on_event = drop_target_event;
    desktop_add(source);
    desktop_add(target);
    // The press alone starts nothing; the move to (60, 60), still inside the source, does.
    session.play("move 50 50\ndown left\nmove 60 60");
    ASSERT_TRUE(drag_state.active);
    session.play("move 250 50");
    EXPECT_EQ(drag_state.target, target);
    EXPECT_EQ(drag_state.target_accepts, 1);
    session.play("move 400 50");
    EXPECT_EQ(drag_state.target, nullptr);
    EXPECT_EQ(drag_state.target_accepts, 0);
    // The target was let go at (400, 50), so coming back must send a second enter before the drop.
    // The done routine runs after the drop message, and no leave follows the drop.
    session.play("move 250 60\nup left");
    EXPECT_FALSE(drag_state.active);
    EXPECT_EQ(drag_state.target_accepts, 0);
    const std::vector<std::string> expected = {"drag-enter", "drag-leave", "drag-enter", "drop progs/player.mdl",
                                               "done"};
    EXPECT_EQ(drop_log, expected);
}

// What a still screen waits for: each timer of the toolkit asks for the pass
// it needs, and nothing else does.
TEST_F(ObjectTreeTest, AStillScreenAsksOnlyForThePassesItsTimersNeed) {
    GuiSession session;
    EventLog log;
    GuiObject* tipped = recording_object(100, 100, 199, 149, &log);
    tipped->tooltip_text = "A tip";
    desktop_add(tipped);
    GuiObject* waiting = recording_object(300, 100, 399, 149, &log);
    waiting->want_double_click = 1;
    desktop_add(waiting);
    draw_object(desktop);

    // Nothing moves: the readout's next half second is all.
    session.play("move 10 10\nwait 70");
    const uint32_t window_end = ((clock_ms() / frame_rate_window_ms) + 1) * frame_rate_window_ms;
    EXPECT_LE(gui_wait_ms(), int32_t(window_end - clock_ms()) + 7);
    EXPECT_GT(gui_wait_ms(), 0);

    // The tooltip's time, 500 ms after entering.
    session.play("move 150 120");
    const uint32_t entered = clock_ms();
    EXPECT_EQ(gui_wait_ms(), 500 < int32_t(window_end - entered) ? 500 : int32_t(window_end - entered));
    session.play("wait 200");
    EXPECT_LE(gui_wait_ms(), 300);
    session.play("wait 301");
    EXPECT_TRUE(tipped->tooltip_shown);

    // A click that waits out the double-click time asks for that moment.
    session.play("move 350 120\ndown left\nup left");
    EXPECT_LE(gui_wait_ms(), 250);
    EXPECT_GT(gui_wait_ms(), 0);
    session.play("wait 252");
    EXPECT_NE(log.joined().find("click 0"), std::string::npos) << log.joined();
}

// An animated plasma asks for the next frame every pass; a pass that showed
// something new asks for the next pass at once.
TEST_F(ObjectTreeTest, AMovingPlasmaAsksForEveryFrame) {
    GuiSession session;
    animateplasma = 1;
    GuiObject* moving = object_new(10, 10, 59, 29);
    moving->colour = 72;
    moving->animated_fill = 1;
    desktop_add(moving);
    draw_object(desktop);
    session.play("wait 7");
    EXPECT_GT(screen_pixels_sent(), 0);
    EXPECT_EQ(gui_wait_ms(), 0);
    session.play("wait 7");
    EXPECT_LE(gui_wait_ms(), int32_t(gui_frame_ms));
    animateplasma = 0;
}

} // namespace
