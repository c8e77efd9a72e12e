// Windows and the taskbar on a headless 640 × 480 screen with the desktop's
// top bar: the cascade, the title bar's layout, moving, edge resizing with
// the minimum sizes and the pointer shapes, maximise and restore, minimise,
// closing, activation colours, the taskbar's buttons and the rule that keeps
// a dragged title bar reachable. Every screen is also checked against a
// fresh draw of the whole desktop, so a stale save-under shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/gui_object.h"
#include "gui/image_widget.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/taskbar.h"
#include "gui/window.h"
#include "support/gui_session.h"

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { window_cascade_reset(); }
    void TearDown() override {
        EXPECT_EQ(active_window, nullptr);
        EXPECT_EQ(taskbar, nullptr);
        EXPECT_TRUE(mem_all_released());
    }
};

// The desktop's top bar (rows 0 to 19, above every window) with the taskbar
// in it, as the desktop lays them out on a 640 × 480 screen: the taskbar
// from (91, 1) to (588, 18), its client area from (92, 2) to (587, 17).
struct Screen {
    GuiSession session; // with the built-in pictures
    GuiObject* top_bar;

    explicit Screen(bool with_taskbar = true) {
        top_bar = object_new(0, 0, screen_width - 1, 19);
        top_bar->colour = gui_colour(gui_colour_window);
        top_bar->border = 2;
        top_bar->on_top = 1;
        desktop_add(top_bar);
        if (with_taskbar) {
            taskbar = taskbar_new(91, 1, screen_width - 52, 18);
            add_child_bottom(&taskbar->base, top_bar);
        }
        refresh_object(top_bar);
    }
};

Window* open_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption = "W") {
    Window* w = window_new(x1, y1, x2, y2, caption, picture_browser);
    desktop_add(&w->base);
    refresh_object(&w->base);
    return w;
}

std::string text(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.x1 << "," << r.y1 << ")-(" << r.x2 << "," << r.y2 << ")";
    return s.str();
}

GuiObject* obj(Button* b) { return &b->label.base; }
GuiObject* obj(TaskbarButton* b) { return &b->button.label.base; }

uint8_t plasma_at(int32_t x, int32_t y, uint8_t colour) {
    return colormap[(screen_plasma->pixels[y * screen_plasma->width + x] & 63) * 256 + colour];
}

// Pixels of r that are not the plasma face of `colour`.
int32_t off_colour(const GuiSession& s, const Rect& r, uint8_t colour) {
    int32_t n = 0;
    for (int32_t y = r.y1; y <= r.y2; ++y)
        for (int32_t x = r.x1; x <= r.x2; ++x) n += s.pixel(x, y) != plasma_at(x, y, colour);
    return n;
}

// The title bar's face between the caption's text and the buttons.
Rect title_face(const Window* w) {
    const GuiObject* bar = w->title_bar;
    const int32_t x1 = w->title_label->base.client.x1 + text_width(w->title_label->text) + 1;
    return Rect{x1, bar->outer.y1, obj(w->minimise_button)->outer.x1 - 1, bar->outer.y2};
}

TaskbarButton* taskbar_button(const Window* w) { return w->taskbar_entry ? w->taskbar_entry->button : nullptr; }

// The two face columns of a taskbar button between its icon and its caption.
Rect taskbar_face(const Window* w) {
    const Rect& r = obj(taskbar_button(w))->outer;
    return Rect{r.x1 + 14, r.y1 + 1, r.x1 + 15, r.y2 - 1};
}

std::string centre_of(const Button* b) {
    const Rect& r = b->label.base.outer;
    return std::to_string((r.x1 + r.x2) / 2) + " " + std::to_string((r.y1 + r.y2) / 2);
}

std::string centre_of(const TaskbarButton* b) {
    const Rect& r = b->button.label.base.outer;
    return std::to_string((r.x1 + r.x2) / 2) + " " + std::to_string((r.y1 + r.y2) / 2);
}

std::string click_at(const std::string& where) { return "move " + where + "\ndown left\nup left\npass 1"; }

TEST_F(WindowTest, WindowsWithoutAPositionOpenAtTheCascadeWhichWrapsAtRow256) {
    Screen screen;
    std::vector<Window*> windows;
    for (int i = 0; i < 16; ++i) {
        windows.push_back(window_new(-1, -1, 199, 99, "Cascade", picture_browser));
        desktop_add(&windows.back()->base);
    }
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Fourteen steps take the cascade from row 32 to 256, and back by 224.
        const int32_t x = i < 14 ? 16 + 16 * i : 16 + 16 * (i - 14);
        const int32_t y = x + 16;
        EXPECT_EQ(text(windows[size_t(i)]->base.outer), text(Rect{x, y, x + 199, y + 99}));
    }
    EXPECT_EQ(window_cascade_x, 48);
    EXPECT_EQ(window_cascade_y, 64);
    EXPECT_EQ(active_window, windows.back());
}

// The cascade starts again from its first place before a new window's
// title bar or close button would leave the screen: wide windows on the
// large screen, and many windows on the 320 × 200 one.
TEST_F(WindowTest, TheCascadeWrapsSoEveryTitleBarIsOnTheScreen) {
    const struct {
        int32_t vidmode, width, height;
    } cases[] = {{0, 600, 100}, {0, 200, 100}, {1, 100, 50}, {1, 300, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.vidmode) + ": " + std::to_string(c.width));
        window_cascade_reset();
        GuiSession session(c.vidmode);
        std::vector<Window*> windows;
        for (int i = 0; i < 30; ++i) {
            Window* w = window_new(-1, -1, c.width - 1, c.height - 1, "Cascade", picture_browser);
            desktop_add(&w->base);
            const Rect& r = w->base.outer;
            EXPECT_GE(r.x1, 0) << i;
            EXPECT_LE(r.x2, screen_width - 1) << i;
            EXPECT_LE(r.y1 + 2 + title_bar_height, screen_height - 1) << i;
            EXPECT_LE(obj(w->close_button)->outer.x2, screen_width - 1) << i;
            if (i > 0) {
                EXPECT_NE(text(r), text(windows.back()->base.outer)) << i;
            }
            windows.push_back(w);
        }
        active_window = nullptr;
    }
}

TEST_F(WindowTest, TheTitleBarIsLaidOutAtCreationAndOnEveryMove) {
    Screen screen;
    Window* w = open_window(100, 100, 299, 199);
    EXPECT_EQ(text(w->base.client), "(102,102)-(297,197)");
    EXPECT_EQ(text(w->title_bar->outer), "(102,102)-(297,116)");
    EXPECT_EQ(text(w->title_label->base.outer), "(116,102)-(297,116)");
    EXPECT_EQ(text(w->icon_widget->base.outer), "(102,102)-(115,116)");
    EXPECT_EQ(text(obj(w->close_button)->outer), "(284,103)-(296,115)");
    EXPECT_EQ(text(obj(w->maximise_button)->outer), "(272,103)-(283,115)");
    EXPECT_EQ(text(obj(w->minimise_button)->outer), "(260,103)-(271,115)");
    EXPECT_TRUE(w->title_label->base.mouse_transparent);
    EXPECT_EQ(w->close_button->icon, picture_close);
    EXPECT_EQ(w->maximise_button->icon, picture_maximise);
    EXPECT_EQ(w->minimise_button->icon, picture_minimise);

    // The first move lays the title bar out: one column wider, the buttons
    // 12 wide and one pixel further right.
    move_by(&w->base, 10, 5);
    EXPECT_EQ(text(w->title_bar->outer), "(112,107)-(308,121)");
    EXPECT_EQ(text(obj(w->close_button)->outer), "(296,108)-(307,120)");
    EXPECT_EQ(text(obj(w->close_button)->client), "(297,109)-(306,119)");
    EXPECT_EQ(text(obj(w->maximise_button)->outer), "(284,108)-(295,120)");
    EXPECT_EQ(text(obj(w->minimise_button)->outer), "(272,108)-(283,120)");
    EXPECT_EQ(text(w->title_label->base.outer), "(126,107)-(307,121)");

    // A resize follows the new width.
    set_rect(&w->base, 110, 105, 359, 204);
    EXPECT_EQ(text(w->title_bar->outer), "(112,107)-(358,121)");
    EXPECT_EQ(text(obj(w->close_button)->outer), "(346,108)-(357,120)");
    EXPECT_EQ(text(obj(w->minimise_button)->outer), "(322,108)-(333,120)");
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);
}

TEST_F(WindowTest, DraggingTheTitleBarMovesTheWindowAndPutsBackWhatWasUnder) {
    Screen screen;
    Window* w = open_window(100, 100, 299, 199);
    screen.session.play("drag 150 108 250 158");
    EXPECT_EQ(text(w->base.outer), "(200,150)-(399,249)");
    EXPECT_EQ(screen.session.pixel(100, 100), 0);
    EXPECT_EQ(screen.session.pixel(199, 149), 0);
    EXPECT_EQ(off_colour(screen.session, title_face(w), gui_colour(title_colour_active)), 0);
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);
}

// Hovering the frame shows the double arrow of the edges under the pointer;
// inside, or off the window, the arrow comes back.
TEST_F(WindowTest, TheFrameShowsTheDoubleArrowOfItsEdges) {
    struct Case {
        int32_t x, y;
        const PointerShape* shape;
    };
    const Case cases[] = {
        {100, 150, &pointer_shape_h_arrows},   {299, 150, &pointer_shape_h_arrows},
        {200, 100, &pointer_shape_v_arrows},   {200, 199, &pointer_shape_v_arrows},
        {101, 101, &pointer_shape_diag_down},  {299, 199, &pointer_shape_diag_down},
        {298, 100, &pointer_shape_diag_up},    {100, 199, &pointer_shape_diag_up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        Screen screen;
        Window* w = open_window(100, 100, 299, 199);
        screen.session.play("move " + std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_EQ(pointer_shape, c.shape);
        EXPECT_EQ(pointer_shape_owner, &w->base);
        // Into the window's empty client area, then off the window.
        screen.session.play("move 200 150");
        EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
        screen.session.play("move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nmove 50 300");
        EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
    }
}

// Drags of an edge or a corner of a window at (100, 100)-(299, 199), whose
// smallest size is 32 × 20.
TEST_F(WindowTest, EdgeDragsResizeDownToTheSmallestSize) {
    struct Case {
        const char* what;
        const char* drag;
        const char* outer;
    };
    const Case cases[] = {
        {"right edge narrowed past the limit", "drag 299 150 0 150", "(100,100)-(131,199)"},
        {"left edge narrowed past the limit: the left edge stops", "drag 100 150 400 150", "(268,100)-(299,199)"},
        {"top edge lowered past the limit: the top edge stops", "drag 200 100 200 400", "(100,180)-(299,199)"},
        {"bottom edge raised past the limit", "drag 200 199 200 30", "(100,100)-(299,119)"},
        {"left edge widened", "drag 100 150 40 150", "(40,100)-(299,199)"},
        {"bottom-right corner", "drag 299 199 349 229", "(100,100)-(349,229)"},
        {"top-left corner", "drag 100 100 60 70", "(60,70)-(299,199)"},
        {"top edge raised into the top bar: the title bar stays below it", "drag 200 100 200 5",
         "(100,18)-(299,199)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        Window* w = open_window(100, 100, 299, 199);
        screen.session.play(c.drag);
        EXPECT_EQ(text(w->base.outer), c.outer);
        EXPECT_EQ(w->title_bar->outer.x2, w->base.outer.x2 - 1);
        EXPECT_EQ(pointer_shape, &pointer_shape_arrow); // the release puts the arrow back
        EXPECT_EQ(screen.session.differs_from_redraw(), 0);
    }
}

TEST_F(WindowTest, AWindowThatIsNotResizableKeepsItsSizeAndTheArrow) {
    Screen screen;
    Window* w = open_window(100, 100, 299, 199);
    w->resizable = 0;
    screen.session.play("move 299 150");
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
    screen.session.play("drag 299 150 400 150");
    EXPECT_EQ(text(w->base.outer), "(100,100)-(299,199)");
}

TEST_F(WindowTest, MaximiseCoversTheScreenBelowTheTopBarAndRestoreBringsBackTheRectangle) {
    Screen screen;
    Window* w = open_window(100, 100, 299, 199);
    screen.session.play(click_at(centre_of(w->maximise_button)));
    EXPECT_EQ(w->maximised, 1);
    EXPECT_EQ(text(w->base.outer), "(-2,18)-(641,481)");
    EXPECT_EQ(text(w->title_bar->outer), "(0,20)-(640,34)");
    EXPECT_EQ(text(obj(w->close_button)->outer), "(628,21)-(639,33)");
    EXPECT_EQ(w->maximise_button->icon, picture_restore);
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);

    // The title bar does not move a maximised window.
    screen.session.play("drag 300 27 400 100");
    EXPECT_EQ(text(w->base.outer), "(-2,18)-(641,481)");

    screen.session.play(click_at(centre_of(w->maximise_button)));
    EXPECT_EQ(w->maximised, 0);
    EXPECT_EQ(text(w->base.outer), "(100,100)-(299,199)");
    EXPECT_EQ(w->maximise_button->icon, picture_maximise);
    EXPECT_EQ(screen.session.pixel(50, 300), 0);
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);
}

bool query_yes(Window*) { return true; }
bool query_no(Window*) { return false; }

TEST_F(WindowTest, TheCloseButtonClosesAtTheNextPassUnlessRefusedOrSlidOff) {
    struct Case {
        const char* what;
        WindowCloseQuery query;
        bool slide_off;
        bool closes;
    };
    const Case cases[] = {
        {"no query", nullptr, false, true},
        {"a query that agrees", query_yes, false, true},
        {"a query that refuses", query_no, false, false},
        {"the press slides off the button", nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        Window* w = open_window(100, 100, 299, 199);
        w->close_query = c.query;
        const std::string at = centre_of(w->close_button);
        screen.session.play(c.slide_off ? "move " + at + "\ndown left\nmove 150 150\nup left\npass 1" : click_at(at));
        ASSERT_EQ(desktop->first_child == &w->base, !c.closes);
        if (c.closes) {
            EXPECT_EQ(active_window, nullptr);
            EXPECT_EQ(taskbar->entries, nullptr);
            EXPECT_EQ(screen.session.pixel(200, 150), 0);
        } else {
            EXPECT_EQ(text(w->base.outer), "(100,100)-(299,199)");
            EXPECT_EQ(active_window, w);
        }
        EXPECT_EQ(screen.session.differs_from_redraw(), 0);
    }
}

TEST_F(WindowTest, ClosingTheActiveWindowLeavesNoneActiveUntilTheNextPress) {
    Screen screen;
    Window* a = open_window(50, 50, 249, 149, "A");
    Window* b = open_window(300, 200, 499, 299, "B");
    ASSERT_EQ(active_window, b);
    screen.session.play(click_at(centre_of(b->close_button)));
    EXPECT_EQ(active_window, nullptr);
    EXPECT_EQ(a->title_bar->colour, gui_colour(title_colour_inactive));
    EXPECT_EQ(off_colour(screen.session, title_face(a), gui_colour(title_colour_inactive)), 0);
    screen.session.play(click_at("150 130"));
    EXPECT_EQ(active_window, a);
    EXPECT_EQ(off_colour(screen.session, title_face(a), gui_colour(title_colour_active)), 0);
}

TEST_F(WindowTest, APressInAWindowActivatesItInTitleBarAndTaskbarButton) {
    Screen screen;
    Window* a = open_window(50, 50, 249, 149, "A");
    Window* b = open_window(300, 200, 499, 299, "B");
    // Laid out by a move, a title bar reaches one column into the frame,
    // where a repaint of the title bar alone must not show.
    move_by(&a->base, 1, 0);
    move_by(&b->base, 1, 0);
    const uint8_t active = gui_colour(title_colour_active), inactive = gui_colour(title_colour_inactive);
    struct Expect {
        Window* w;
        uint8_t colour;
    };
    auto check = [&](std::initializer_list<Expect> expected) {
        for (const Expect& e : expected) {
            SCOPED_TRACE(e.w->title_label->text);
            EXPECT_EQ(e.w->title_bar->colour, e.colour);
            EXPECT_EQ(taskbar_button(e.w)->button.face_colour, e.colour);
            EXPECT_EQ(off_colour(screen.session, title_face(e.w), e.colour), 0);
            EXPECT_EQ(off_colour(screen.session, taskbar_face(e.w), e.colour), 0);
        }
    };
    EXPECT_EQ(active_window, b);
    check({{a, inactive}, {b, active}});
    screen.session.play(click_at("150 130"));
    EXPECT_EQ(active_window, a);
    check({{a, active}, {b, inactive}});
    // The taskbar button activates its window too.
    screen.session.play(click_at(centre_of(taskbar_button(b))));
    EXPECT_EQ(active_window, b);
    check({{a, inactive}, {b, active}});
    EXPECT_EQ(desktop->first_child->next_sibling, &b->base); // brought to the front
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);
}

// A window opened without a press (as a double click in a list opens one)
// takes the focus from the window that had it, so a press there activates
// that one again.
TEST_F(WindowTest, AfterAWindowOpensAPressInTheOldOneActivatesIt) {
    Screen screen;
    Window* a = open_window(50, 50, 249, 149, "A");
    screen.session.play(click_at("150 130"));
    ASSERT_TRUE(a->base.focused);
    Window* b = open_window(300, 200, 499, 299, "B");
    EXPECT_EQ(active_window, b);
    EXPECT_FALSE(a->base.focused);
    screen.session.play(click_at("150 130"));
    EXPECT_EQ(active_window, a);
    EXPECT_EQ(off_colour(screen.session, title_face(a), gui_colour(title_colour_active)), 0);
    EXPECT_EQ(off_colour(screen.session, title_face(b), gui_colour(title_colour_inactive)), 0);
}

// The window made inactive while minimised shows the inactive colour on its
// taskbar button at once, and the active title bar when it comes back.
TEST_F(WindowTest, AMinimisedWindowIsRecolouredWhenAnotherIsActivated) {
    Screen screen;
    Window* a = open_window(50, 50, 249, 149, "A");
    Window* b = open_window(300, 200, 499, 299, "B");
    const uint8_t active = gui_colour(title_colour_active), inactive = gui_colour(title_colour_inactive);
    screen.session.play(click_at(centre_of(b->minimise_button)));
    EXPECT_TRUE(b->base.hidden);
    EXPECT_EQ(active_window, b);
    EXPECT_EQ(off_colour(screen.session, taskbar_face(b), active), 0);
    EXPECT_EQ(screen.session.pixel(400, 250), 0);

    screen.session.play(click_at("150 130"));
    EXPECT_EQ(active_window, a);
    EXPECT_EQ(b->title_bar->colour, inactive);
    EXPECT_EQ(off_colour(screen.session, taskbar_face(b), inactive), 0);
    EXPECT_EQ(off_colour(screen.session, taskbar_face(a), active), 0);
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);

    screen.session.play(click_at(centre_of(taskbar_button(b))));
    EXPECT_FALSE(b->base.hidden);
    EXPECT_EQ(active_window, b);
    EXPECT_EQ(off_colour(screen.session, title_face(b), active), 0);
    EXPECT_EQ(off_colour(screen.session, title_face(a), inactive), 0);
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);
}

// Minimised while the window below it is moved into its place (staying
// below it), a window must not put back what lay under it before.
TEST_F(WindowTest, AWindowBroughtBackDoesNotPutBackAStaleBackground) {
    Screen screen;
    Window* a = open_window(50, 50, 249, 149, "A");
    Window* b = open_window(300, 200, 499, 299, "B");
    screen.session.play(click_at(centre_of(b->minimise_button)));
    move_by(&a->base, 250, 150);
    ASSERT_EQ(text(a->base.outer), "(300,200)-(499,299)");
    screen.session.play(click_at(centre_of(taskbar_button(b))));
    screen.session.play("drag 350 208 100 58");
    EXPECT_EQ(text(b->base.outer), "(50,50)-(249,149)");
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);
}

TEST_F(WindowTest, TaskbarButtonsStandInWindowOrderAndCloseUpWhenOneGoes) {
    Screen screen;
    const char* const captions[] = {"One", "Two", "Three"};
    Window* windows[3];
    for (int i = 0; i < 3; ++i) windows[i] = open_window(40 + 150 * i, 100, 179 + 150 * i, 199, captions[i]);
    int32_t x = 92;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(captions[i]);
        const int32_t right = x + text_width(captions[i]) + 18;
        EXPECT_EQ(text(obj(taskbar_button(windows[i]))->outer), text(Rect{x, 2, right, 17}));
        EXPECT_EQ(taskbar_button(windows[i])->window, windows[i]);
        x = right + 1;
    }
    const TaskbarEntry* e = taskbar->entries;
    for (int i = 0; i < 3; ++i, e = e->next) EXPECT_EQ(e->window, windows[i]);
    EXPECT_EQ(e, nullptr);

    const int32_t two_x1 = obj(taskbar_button(windows[1]))->outer.x1;
    screen.session.play(click_at(centre_of(windows[1]->close_button)));
    ASSERT_EQ(taskbar->entries->next->window, windows[2]);
    EXPECT_EQ(taskbar->entries->next->next, nullptr);
    EXPECT_EQ(text(obj(taskbar_button(windows[2]))->outer),
              text(Rect{two_x1, 2, two_x1 + text_width("Three") + 18, 17}));
    int32_t buttons = 0;
    for (GuiObject* c = taskbar->base.first_child; c; c = c->next_sibling) ++buttons;
    EXPECT_EQ(buttons, 2);
    // Where "Three" ended, the taskbar shows again.
    const int32_t end = obj(taskbar_button(windows[2]))->outer.x2;
    EXPECT_EQ(off_colour(screen.session, Rect{end + 1, 2, end + text_width("Two") + 19, 17}, taskbar->base.colour), 0);
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);
}

// The taskbar never hides a window: when the buttons do not fit they share
// its width, their captions cut to end in "...", and the last one still
// activates its window. Right of the taskbar the top bar stays as it was.
TEST_F(WindowTest, TaskbarButtonsShareTheWidthWhenTheyDoNotFit) {
    Screen screen;
    auto right_end = [&] {
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 588; x < screen_width; ++x) pixels.push_back(screen.session.pixel(x, y));
        return pixels;
    };
    const std::vector<uint8_t> before = right_end();
    const Rect bar = taskbar->base.client;
    std::vector<Window*> windows;
    for (int count = 1; count <= 24; ++count) {
        windows.push_back(open_window(-1, -1, 199, 99, "A rather long caption"));
        const int32_t natural = text_width("A rather long caption") + 19;
        const bool fit = count * natural <= bar.x2 - bar.x1 + 1;
        int32_t x = bar.x1;
        for (Window* w : windows) {
            const GuiObject* b = obj(taskbar_button(w));
            ASSERT_EQ(b->outer.x1, x) << count;
            ASSERT_LE(b->outer.x2, bar.x2) << count;
            const int32_t width = b->outer.x2 - b->outer.x1 + 1;
            const Label* label = reinterpret_cast<const Label*>(b->first_child->next_sibling);
            const std::string caption = label->text ? label->text : "";
            if (fit) {
                EXPECT_EQ(width, natural) << count;
                EXPECT_EQ(caption, "A rather long caption");
            } else {
                EXPECT_EQ(width, (bar.x2 - bar.x1 + 1) / count) << count;
                EXPECT_LE(text_width(caption.c_str()), width - 19) << count;
                if (!caption.empty()) {
                    EXPECT_EQ(caption.substr(caption.size() - 3), "...") << count;
                }
            }
            x += width;
        }
    }
    EXPECT_EQ(right_end(), before);
    Window* last = windows.back();
    const GuiObject* b = obj(taskbar_button(last));
    window_activate(windows.front());
    screen.session.play("move " + std::to_string((b->outer.x1 + b->outer.x2) / 2) + " 10\nwait 7\ndown left\nup left\npass 1");
    EXPECT_EQ(active_window, last);
    EXPECT_EQ(right_end(), before);
    // Closing windows gives the others their room back.
    for (size_t i = 0; i + 2 < windows.size(); ++i) window_close_request(windows[i]);
    screen.session.passes(2);
    const GuiObject* first = obj(taskbar_button(windows[windows.size() - 2]));
    EXPECT_EQ(first->outer.x1, bar.x1);
    EXPECT_EQ(first->outer.x2 - first->outer.x1 + 1, text_width("A rather long caption") + 19);
    EXPECT_EQ(screen.session.differs_from_redraw(), 0);
    for (size_t i = windows.size() - 2; i < windows.size(); ++i) window_close_request(windows[i]);
    screen.session.passes(2);
}

// A caption that grows (a changed model's " *") shows whole on its taskbar
// button, as it would on a button made with it: the label's text area grows
// with the button.
TEST_F(WindowTest, ATaskbarButtonShowsAGrownCaptionWhole) {
    Screen screen;
    auto button_pixels = [&](const Window* w) {
        const Rect r = obj(taskbar_button(w))->outer;
        std::vector<uint8_t> pixels;
        for (int32_t y = r.y1; y <= r.y2; ++y)
            for (int32_t x = r.x1; x <= r.x2; ++x) pixels.push_back(screen.session.pixel(x, y));
        return pixels;
    };
    Window* made = open_window(40, 100, 279, 199, "Flame2 *");
    screen.session.passes(1);
    const std::vector<uint8_t> expected = button_pixels(made);
    window_close_request(made);
    screen.session.passes(2);

    Window* grown = open_window(40, 100, 279, 199, "Flame2");
    window_set_caption(grown, "Flame2 *");
    screen.session.passes(1);
    const Label* label = reinterpret_cast<const Label*>(obj(taskbar_button(grown))->first_child->next_sibling);
    EXPECT_GE(label->base.client.x2 - label->base.client.x1 + 1, text_width("Flame2 *"));
    EXPECT_EQ(button_pixels(grown), expected);
    window_close_request(grown);
    screen.session.passes(2);
}

TEST_F(WindowTest, WithoutATaskbarAWindowHasNoEntry) {
    Screen screen(false);
    Window* w = open_window(100, 100, 299, 199);
    EXPECT_EQ(w->taskbar_entry, nullptr);
    screen.session.play(click_at(centre_of(w->minimise_button)));
    EXPECT_TRUE(w->base.hidden);
    window_activate(w);
    EXPECT_FALSE(w->base.hidden);
    screen.session.play(click_at(centre_of(w->close_button)));
    EXPECT_EQ(desktop->first_child, screen.top_bar);
}

// A title bar dragged towards the top bar stops on row 20, just below it;
// towards the bottom it stays whole on the screen; towards a side 15
// columns of its caption strip (between the icon and the buttons, where a
// press moves the window) stay on the screen. A window out there moves back
// freely. The window starts at (100, 100)-(299, 199): title bar rows 102 to
// 116, caption strip columns 116 to 259.
TEST_F(WindowTest, ADraggedTitleBarStaysReachable) {
    struct Case {
        const char* what;
        const char* script;
        const char* outer;
    };
    const Case cases[] = {
        {"up, gripped on its row 6", "move 150 108\ndown left\nmove 150 60\nmove 150 22\nup left",
         "(100,18)-(299,117)"},
        {"up, gripped on its last row", "move 150 116\ndown left\nmove 150 21\nup left", "(100,18)-(299,117)"},
        // Over the top bar the title bar is covered, which ends a drag.
        {"up in one jump onto the top bar", "move 150 108\ndown left\nmove 150 10\nup left", "(100,100)-(299,199)"},
        {"left past the edge", "move 255 108\ndown left\nmove 0 108\nup left", "(-145,100)-(54,199)"},
        {"right past the edge", "move 120 108\ndown left\nmove 639 108\nup left", "(609,100)-(808,199)"},
        {"down past the edge", "move 150 102\ndown left\nmove 150 479\nup left", "(100,463)-(299,562)"},
        {"left past the edge and back", "move 255 108\ndown left\nmove 0 108\nup left\nmove 5 108\ndown left\n"
                                        "move 300 108\nup left",
         "(150,100)-(349,199)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen;
        Window* w = open_window(100, 100, 299, 199);
        screen.session.play(c.script);
        EXPECT_EQ(text(w->base.outer), c.outer);
        EXPECT_GE(w->title_bar->outer.y1, 20);
        EXPECT_LE(w->title_bar->outer.y2, screen_height - 1);
        EXPECT_GE(obj(w->minimise_button)->outer.x1 - 1, 14);
        EXPECT_LE(w->icon_widget->base.outer.x2 + 1, screen_width - 15);
        EXPECT_EQ(screen.session.differs_from_redraw(), 0);
    }
}

} // namespace
