// The window is sent only what each pass drew, and still shows the whole
// back buffer after every pass: a session played on a window of SDL's
// dummy video driver, read back after each pass and held to the back
// buffer through the palette (the session's own check, tests/support/
// gui_session.cpp), with windows opened, moved, hovered and closed, a model
// playing in four panes and the plasma moving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/memory.h"
#include "devices/video.h"
#include "editor/model_window.h"
#include "files/settings.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/window.h"
#include "model/mdl_loader.h"
#include "platform/screen.h"
#include "platform/sdl_screen.h"
#include "support/env_override.h"
#include "support/gui_session.h"
#include "support/mdl_builder.h"
#include "support/test_support.h"

namespace {

std::string at(const GuiObject* obj) {
    return std::to_string((obj->outer.x1 + obj->outer.x2) / 2) + " " + std::to_string((obj->outer.y1 + obj->outer.y2) / 2);
}

// A session on a window of the dummy driver, shown one way or the other.
struct WindowSession {
    explicit WindowSession(bool through_texture) {
        sdl_screen_keep_renderer(through_texture);
        screen_prefer_window(true);
        session = std::make_unique<GuiSession>(0, true);
        screen_prefer_window(false);
        sdl_screen_keep_renderer(false);
    }
    std::unique_ptr<GuiSession> session;
};

// Both ways of showing: straight into the window's surface (the dummy
// driver has no graphics card), and through the renderer's texture.
TEST(WindowPixelsTest, AfterEveryPassTheWindowShowsTheWholeBackBuffer) {
    EnvOverride driver("SDL_VIDEODRIVER", "dummy");
    for (const bool through_texture : {false, true}) {
        SCOPED_TRACE(through_texture ? "through the texture" : "into the window's surface");
        WindowSession shown(through_texture);
        GuiSession& session = *shown.session;
        ASSERT_TRUE(screen_is_window());
        EXPECT_EQ(sdl_screen_direct(), !through_texture);
        animateplasma = 1;
        ScratchDir dir;
        write_file(dir.file("m.mdl"), small_model({"stand1", "stand2", "run1", "run2"}).bytes());
        const char* failure = nullptr;
        Model* model = load_mdl(dir.file("m.mdl").c_str(), &failure);
        ASSERT_NE(model, nullptr) << (failure ? failure : "");
        auto* w = reinterpret_cast<ModelWindow*>(model_window_open(model, dir.file("m.mdl").c_str()));
        ASSERT_NE(w, nullptr);
        GuiObject* window = &w->window.base;
        const GuiObject* caption = &w->window.title_label->base;
        // Hovered and left, dragged by its caption, the tree shown and hidden.
        session.play("move 5 5\nwait 70\nmove " + at(window) + "\nwait 300\nmove " + at(caption) +
                     "\nwait 7\ndown left\nmove 200 150\nwait 14\nmove 230 170\nup left\nwait 600\nmove 630 10\nwait 300");
        // Passes that draw nothing new send nothing.
        animateplasma = 0;
        session.play("wait 700");
        EXPECT_EQ(screen_pixels_sent(), 0);
        object_destroy(window);
        session.play("wait 70");
    }
}

// A screen smaller than its window, shown at a whole scale centred on
// black, and one that follows the window, both ways of showing: every pass
// the picture at its place is the back buffer, and a pointer position in
// the window lands on the screen pixel drawn there.
TEST(WindowPixelsTest, TheScaledPictureIsTheBackBufferAtItsPlace) {
    EnvOverride driver("SDL_VIDEODRIVER", "dummy");
    const struct {
        const char* screen;
        int32_t width, height;
    } cases[] = {{"320x200", 320, 200}, {"window", 1000, 700}};
    for (const auto& c : cases)
        for (const bool through_texture : {false, true}) {
            SCOPED_TRACE(std::string(c.screen) + (through_texture ? " through the texture" : " into the surface"));
            screen = mem_strdup(c.screen);
            windowsize = mem_strdup("1000x700");
            {
                WindowSession shown(through_texture);
                GuiSession& session = *shown.session;
                ASSERT_TRUE(screen_is_window());
                EXPECT_EQ(screen_width, c.width);
                EXPECT_EQ(screen_height, c.height);
                animateplasma = 1;
                session.play("move 100 100\nwait 70\nmove 10 190\nwait 70");
                // Window pixel (x, y) of a 320 × 200 screen at scale 3 in
                // 1000 × 700 lies on screen pixel ((x - 20) / 3, (y - 50) / 3).
                int32_t x = -1, y = -1;
                ASSERT_TRUE(sdl_screen_point(20 + 3 * 77 + 2, 50 + 3 * 55, &x, &y));
                if (c.width == 320) {
                    EXPECT_EQ(x, 77);
                    EXPECT_EQ(y, 55);
                } else {
                    EXPECT_EQ(x, 20 + 3 * 77 + 2);
                    EXPECT_EQ(y, 50 + 3 * 55);
                }
                animateplasma = 0;
            }
            mem_free(screen);
            screen = nullptr;
            mem_free(windowsize);
            windowsize = nullptr;
        }
}

} // namespace

// The scale is outside input: one past any display is held at the largest
// whole scale, so the window's sizes never overflow, and the screen keeps a
// size it can have.
TEST(WindowPixelsTest, AHugeScaleFromTheSettingsIsHeldAtTheLargest) {
    EnvOverride driver("SDL_VIDEODRIVER", "dummy");
    const struct {
        const char* screen;
        int32_t scale;
    } cases[] = {{"320x200", 2147483647}, {"window", 2147483647}, {"window", 99999}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " at scale " + std::to_string(c.scale));
        screen = mem_strdup(c.screen);
        windowsize = mem_strdup("1000x700");
        scale = c.scale;
        {
            WindowSession shown(false);
            ASSERT_TRUE(screen_is_window());
            EXPECT_GE(screen_width, 320);
            EXPECT_GE(screen_height, 200);
            EXPECT_LE(screen_width, 7680);
            EXPECT_LE(screen_height, 4320);
            shown.session->play("move 10 10\nwait 14");
        }
        scale = 0;
        mem_free(screen);
        screen = nullptr;
        mem_free(windowsize);
        windowsize = nullptr;
    }
}
