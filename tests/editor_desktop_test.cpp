// The desktop at every screen size: the furniture's rectangles, its frames,
// the palette bar's cells, the status panel, the main menu's buttons and
// tooltips, the frame rate, and the taskbar with more windows than fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/startup.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "editor/desktop.h"
#include "editor/notice.h"
#include "graphics/colour_tables.h"
#include "graphics/font.h"
#include "gui/gui_object.h"
#include "gui/gui_step.h"
#include "gui/label.h"
#include "gui/palette_bar.h"
#include "gui/taskbar.h"
#include "files/settings.h"
#include "gui/window.h"
#include "platform/screen.h"
#include "support/gui_session.h"
#include "support/picture_files.h"
#include "support/mdl_builder.h"
#include "files/settings.h"
#include "editor/model_window.h"
#include "core/command_line.h"

namespace {

class DesktopTest : public ::testing::Test {
protected:
    void TearDown() override {
        quit_requested = 0;
        EXPECT_TRUE(mem_all_released());
    }
};

void collect(GuiObject* obj, std::vector<GuiObject*>* out) {
    out->push_back(obj);
    for (GuiObject* c = obj->first_child; c; c = c->next_sibling) collect(c, out);
}

// The object of the tree whose outer rectangle is exactly r, or null.
GuiObject* object_at(const Rect& r) {
    std::vector<GuiObject*> all;
    collect(desktop, &all);
    for (GuiObject* o : all)
        if (o->outer.x1 == r.x1 && o->outer.y1 == r.y1 && o->outer.x2 == r.x2 && o->outer.y2 == r.y2) return o;
    return nullptr;
}

std::string text_of(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
    return s.str();
}

uint8_t light(uint8_t c) { return colormap[8 * 256 + c]; }
uint8_t dark(uint8_t c) { return colormap[56 * 256 + c]; }

// The screen setting for one session (null: vidmode decides), put back after.
struct ScreenSetting {
    explicit ScreenSetting(const char* value) { screen = value ? mem_strdup(value) : nullptr; }
    ~ScreenSetting() {
        mem_free(screen);
        screen = nullptr;
    }
    ScreenSetting(const ScreenSetting&) = delete;
    ScreenSetting& operator=(const ScreenSetting&) = delete;
};

// The screen sizes of vidmode, of the screen setting, and of a screen that
// follows the window through resizes (growing, shrinking across the width
// at which the palette bar changes, growing back across it).
TEST_F(DesktopTest, EveryScreenSizeGetsTheFurnitureAtItsPlace) {
    const struct {
        int32_t vidmode;
        const char* screen;
        const char* resizes;
        int32_t w, h;
        const char* picture;
    } sizes[] = {{1, nullptr, "", 320, 200, "desktop-320x200"},
                 {0, nullptr, "", 640, 480, "desktop-640x480"},
                 {2, nullptr, "", 800, 600, "desktop-800x600"},
                 {3, nullptr, "", 1024, 768, "desktop-1024x768"},
                 {0, "1920x1080", "", 1920, 1080, "desktop-1920x1080"},
                 {0, "window", "resize 1920 1080\n", 1920, 1080, "resized to 1920x1080"},
                 {1, "window", "resize 1920 1080\nwait 7\nresize 400 300\n", 400, 300, "resized to 400x300"},
                 {1, "window", "resize 321 201\nwait 7\nresize 2560 1440\n", 2560, 1440, "resized to 2560x1440"},
                 {0, "window", "resize 100 90000\n", 320, 4320, "resized beyond the limits"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.picture);
        ScreenSetting setting(size.screen);
        GuiSession session(size.vidmode, true);
        session.play(std::string(size.resizes) + "move 200 150\nwait 7");
        const int32_t W = size.w, H = size.h;
        ASSERT_EQ(screen_width, W);
        ASSERT_EQ(screen_height, H);
        ASSERT_EQ(draw_context.back_buffer->width, W);
        ASSERT_EQ(screen_plasma->height, H);
        // Everything that a resize moved is where a fresh draw puts it.
        EXPECT_EQ(session.differs_from_redraw(), 0);
        const Rect top = {0, 0, W - 1, 19};
        const Rect expected[] = {
            {0, 0, W - 1, H - 1},                 // the desktop
            top,                                  // the top bar
            {1, 1, 56, 18},                       // the logo
            {58, 2, 89, 17},                      // the main menu's left toolbar
            {91, 1, W - 52, 18},                  // the taskbar
            {W - 50, 2, W - 3, 17},               // the right toolbar
            {W - 69, H - 20, W - 1, H - 1},       // the status panel
            {W - 67, H - 18, W - 3, H - 3},       // its sunken inner panel
            {0, W < 512 ? H - 16 : H - 8, W < 512 ? 255 : 511, H - 1}, // the palette bar
        };
        for (const Rect& r : expected) EXPECT_NE(object_at(r), nullptr) << text_of(r);

        // The top bar's raised bevel and the logo's sunken one.
        const uint8_t face = gui_colour(gui_colour_window);
        EXPECT_EQ(session.pixel(0, 0), light(face));
        EXPECT_EQ(session.pixel(W - 1, 19), dark(face));
        EXPECT_EQ(session.pixel(1, 1), dark(face));
        EXPECT_EQ(session.pixel(56, 18), light(face));
        // The status panel's frame at its corners.
        EXPECT_EQ(session.pixel(W - 69, H - 20), light(face));
        EXPECT_EQ(session.pixel(W - 1, H - 1), dark(face));

        // The palette bar: 4-pixel cells holding the palette indices in order.
        const int32_t per_row = W < 512 ? 64 : 128;
        const int32_t bar_y = W < 512 ? H - 16 : H - 8;
        for (int32_t i = 0; i < 256; ++i) {
            const int32_t x = (i % per_row) * 4 + 1, y = bar_y + (i / per_row) * 4 + 1;
            if (i == 15) continue; // the marked cell's outline
            ASSERT_EQ(session.pixel(x, y), i) << "cell " << i;
            ASSERT_EQ(session.pixel(x + 2, y + 2), i) << "cell " << i;
        }
        // Cell 15 is marked with an outline in a contrasting colour.
        const int32_t x15 = (15 % per_row) * 4, y15 = bar_y + (15 / per_row) * 4;
        EXPECT_NE(session.pixel(x15, y15), 15);
        EXPECT_EQ(session.pixel(x15 + 1, y15 + 1), 15);

        if (const char* folder = std::getenv("TARN_DESKTOP_PICTURES"); folder && !size.resizes[0])
            session.save(std::string(folder) + "/" + size.picture + ".bmp");
    }
}

// The readout counts the passes of at least half a second and shows their
// rate; between two such ends it is not drawn at all, so an idle desktop
// shows nothing new (the pointer stays where it is).
TEST_F(DesktopTest, TheFrameRateIsCountedOverHalfASecondAndRedrawnOnlyWhenItsTextChanges) {
    GuiSession session(0, true);
    session.passes(1);
    ASSERT_NE(fps_label, nullptr);
    ASSERT_NE(fps_label->text, nullptr);
    EXPECT_STREQ(fps_label->text, "0 fps");
    EXPECT_EQ(fps_label->base.tooltip_text, std::string("Frame rate (frames per second)"));

    struct Phase {
        uint32_t ticks_per_pass; // 7 ms each
        int passes;
        const char* shown_after;
    };
    const Phase phases[] = {
        {1, 300, "142 fps"}, // 1000 / 7
        {10, 30, "14 fps"},  // 1000 / 70
        {1, 300, "142 fps"},
        {3, 100, "47 fps"},  // 1000 / 21
    };
    std::string shown = fps_label->text;
    int64_t last_change_ms = -1000;
    for (const Phase& phase : phases) {
        for (int i = 0; i < phase.passes; ++i) {
            timer_advance_ticks(phase.ticks_per_pass);
            session.passes(1);
            const bool changed = shown != fps_label->text;
            // Only a new text reaches the screen.
            ASSERT_EQ(screen_pixels_sent() > 0, changed) << "at " << clock_ms() << " ms: " << fps_label->text;
            if (!changed) continue;
            ASSERT_GE(int64_t(clock_ms()) - last_change_ms, int64_t(frame_rate_window_ms)) << fps_label->text;
            last_change_ms = clock_ms();
            shown = fps_label->text;
        }
        EXPECT_EQ(shown, phase.shown_after);
    }
    // A still screen asks only for the readout's next half second.
    EXPECT_GT(gui_wait_ms(), 0);
    EXPECT_LE(gui_wait_ms(), int32_t(frame_rate_window_ms));
}

// "Help" is disabled: a click does nothing, but its tooltip shows.
TEST_F(DesktopTest, ADisabledMenuButtonDoesNothingButShowsItsTooltip) {
    GuiSession session(0, true);
    const int32_t help_x = 640 - 50 + 16 + 8, help_y = 10;
    const std::vector<uint8_t> before_click = [&] {
        session.play("move " + std::to_string(help_x) + " " + std::to_string(help_y) + "\nwait 14");
        return session.back_buffer();
    }();
    session.play("down left\nup left\nwait 7");
    EXPECT_EQ(quit_requested, 0);
    session.play("wait 500");
    // A tooltip label is on the desktop now, below the pointer.
    std::vector<GuiObject*> all;
    collect(desktop, &all);
    bool found = false;
    for (GuiObject* o : all)
        if (o->parent == desktop && o->outer.y1 == help_y + 8) {
            const Label* tip = reinterpret_cast<const Label*>(o);
            found = tip->text && std::string(tip->text) == "Help";
        }
    EXPECT_TRUE(found);
    (void)before_click;
}

TEST_F(DesktopTest, ExitTarnRequestsTheEnd) {
    GuiSession session(0, true);
    session.play("move " + std::to_string(640 - 50 + 32 + 8) + " 10\nwait 7\ndown left\nup left");
    EXPECT_EQ(quit_requested, 1);
}

TEST_F(DesktopTest, TaskbarButtonsRunningPastItsEndAreCutOffAtItsEdge) {
    GuiSession session(0, true);
    const Rect bar = taskbar->base.client;
    for (int i = 0; i < 12; ++i) {
        Window* w = window_new(-1, -1, 150, 100, "A window with a long caption", nullptr);
        desktop_add(&w->base);
        refresh_object(&w->base);
    }
    session.passes(1);
    // Right of the taskbar's client area the top bar is as it was drawn.
    for (int32_t x = bar.x2 + 1; x < 640 - 50; ++x)
        for (int32_t y = 2; y <= 17; ++y)
            ASSERT_NE(session.pixel(x, y), gui_colour(title_colour_active)) << x << "," << y;
}

TEST_F(DesktopTest, ANoticeIsCentredOnTopAndClosedByOk) {
    GuiSession session(0, true);
    Window* notice = notice_show("progs/x.mdl: Unacceptable data encountered in MDL file");
    const Rect r = notice->base.outer;
    EXPECT_LE(std::abs((r.x1) - (639 - r.x2)), 1);
    EXPECT_LE(std::abs((r.y1) - (479 - r.y2)), 1);
    EXPECT_EQ(notice->base.on_top, 1);
    // The OK button sits centred near the bottom; a click closes the notice.
    const int32_t ok_x = (r.x1 + r.x2) / 2, ok_y = r.y2 - 2 - 10 - 8;
    session.play("move " + std::to_string(ok_x) + " " + std::to_string(ok_y) + "\nwait 7\ndown left\nup left\nwait 7");
    std::vector<GuiObject*> all;
    collect(desktop, &all);
    for (GuiObject* o : all) EXPECT_NE(o, &notice->base);
}

// A notice's text starts on its label, never a column to the left of it: a
// label exactly as wide as its text would centre it one pixel early and cut
// the first letter's left edge off.
TEST_F(DesktopTest, ANoticesTextFitsInsideItsLabel) {
    GuiSession session(0, true);
    const char* const texts[] = {
        "No",
        "progs/x.mdl: Unacceptable data encountered in MDL file",
        "No Quake installation is set, so only plain files can be opened. To use Quake's files, add a line "
        "quakedir=/path/to/quake/id1/ to the settings file, or start tarn once from a terminal and type the "
        "location of Quake.",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Window* notice = notice_show(text);
        const Label* message = nullptr;
        for (GuiObject* o = notice->base.first_child; o; o = o->next_sibling)
            if (o->paint == label_paint && o->mouse_transparent) message = reinterpret_cast<const Label*>(o);
        ASSERT_NE(message, nullptr);
        ASSERT_NE(message->text, nullptr);
        const Rect& c = message->base.client;
        const int32_t w = text_width(message->text);
        EXPECT_GE((c.x2 - w + c.x1) >> 1, c.x1);
        EXPECT_LE(((c.x2 - w + c.x1) >> 1) + w - 1, c.x2);
        object_destroy(&notice->base);
        session.play("wait 7");
    }
}

// Only what a press does: no pointer entering or leaving.
std::string presses(const EventLog& log) {
    std::string s;
    for (const std::string& e : log.events)
        if (e.rfind("enter", 0) != 0 && e.rfind("leave", 0) != 0) s += (s.empty() ? "" : ", ") + e;
    return s;
}

// Whether a lies above b among the desktop's children.
bool above(const GuiObject* a, const GuiObject* b) {
    for (const GuiObject* o = b; o; o = o->next_sibling)
        if (o == a) return true;
    return false;
}

GuiObject* last_child(const GuiObject* obj) {
    GuiObject* c = obj->first_child;
    while (c && c->next_sibling) c = c->next_sibling;
    return c;
}

// A question takes the input: a press outside it reaches nothing and only
// brings it to the front; its release goes nowhere either.
TEST_F(DesktopTest, AQuestionTakesThePresses) {
    GuiSession session(0, true);
    EventLog log;
    GuiObject* other = recording_object(20, 300, 120, 380, &log);
    desktop_add(other);
    static int answered = 0;
    answered = 0;
    Window* question = notice_ask("Go on?", "Yes", "No", [](const char*) { ++answered; }, nullptr);
    Window* plain = notice_show("Something failed");
    ASSERT_TRUE(above(&plain->base, &question->base));
    EXPECT_EQ(notice_question(), question);
    session.play("move 60 340\nwait 7\nclick\nwait 7\ndrag 60 340 70 350\nwait 7");
    EXPECT_EQ(presses(log), "") << "nothing outside the question is pressed";
    EXPECT_TRUE(above(&question->base, &plain->base)) << "brought to the front";
    EXPECT_EQ(active_window, question);
    EXPECT_EQ(answered, 0);
    // A click on its first button answers it; then presses reach the rest.
    GuiObject* yes = last_child(&question->base)->prev_sibling;
    session.play("move " + std::to_string((yes->outer.x1 + yes->outer.x2) / 2) + " " +
                 std::to_string((yes->outer.y1 + yes->outer.y2) / 2) + "\nwait 7\nclick\nwait 7");
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(notice_question(), nullptr) << "a plain notice asks nothing";
    session.play("move 60 340\nwait 7\nclick\nwait 7");
    EXPECT_EQ(presses(log), "gained 1, down 1, up 1, click 1");
    window_close_request(plain);
    session.passes(1);
}

// The file the command line names opens at start instead of the settings'
// defaultmodel, never beside it: a picture in a viewer, alone.
TEST_F(DesktopTest, TheCommandLinesFileOpensInsteadOfTheDefaultModel) {
    ScratchDir dir;
    write_file(dir.file("m.mdl"), small_model().bytes());
    write_file(dir.file("pic.bmp"), bmp8_bytes(2, 2, {5, 6, 7, 8}));
    const std::string model = dir.file("m.mdl"), picture = dir.file("pic.bmp");
    const CommandLine saved = command_line;
    defaultmodel = mem_strdup(model.c_str());
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "a picture named" : "nothing named");
        command_line.model = named ? picture.c_str() : nullptr;
        GuiSession session(0, true);
        ASSERT_NE(active_window, nullptr);
        EXPECT_EQ(model_window_first() != nullptr, !named);
        EXPECT_NE(std::string(active_window->title_label->text).find(named ? "pic.bmp" : "M"), std::string::npos)
            << active_window->title_label->text;
    }
    command_line = saved;
    mem_free(defaultmodel);
    defaultmodel = nullptr;
}

} // namespace
