// Object kinds: every widget record knows what it is and what it begins
// with, and gui_cast stops a debug build on an object of another kind.
#include <gtest/gtest.h>

#include "gui/button.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/taskbar.h"
#include "gui/window.h"
#include "support/gui_session.h"

namespace {

TEST(GuiKinds, ARecordIsItsKindAndEveryKindItBeginsWith) {
    GuiSession session;
    GuiObject* plain = object_new(0, 0, 9, 9);
    Label* label = label_new(0, 0, 9, 9, "a");
    Button* button = button_new(0, 0, 9, 9, "b");
    Window* window = window_new(10, 10, 99, 99, "w", nullptr);
    const struct {
        const char* what;
        GuiObject* obj;
        bool object, is_label, is_button, is_window;
    } cases[] = {
        {"plain", plain, true, false, false, false},
        {"label", &label->base, true, true, false, false},
        {"button", &button->label.base, true, true, true, false},
        {"window", &window->base, true, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gui_is(c.obj, GuiObject::gui_kind), c.object) << c.what;
        EXPECT_EQ(gui_is(c.obj, Label::gui_kind), c.is_label) << c.what;
        EXPECT_EQ(gui_is(c.obj, Button::gui_kind), c.is_button) << c.what;
        EXPECT_EQ(gui_is(c.obj, Window::gui_kind), c.is_window) << c.what;
        EXPECT_FALSE(gui_is(c.obj, TaskbarButton::gui_kind)) << c.what;
    }
    EXPECT_EQ(gui_cast<Label>(&button->label.base), &button->label);
    EXPECT_EQ(gui_cast<Button>(static_cast<GuiObject*>(nullptr)), nullptr);
    for (const auto& c : cases) object_destroy(c.obj);
}

#ifndef NDEBUG
TEST(GuiKindsDeathTest, ACastToAnotherKindStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GuiSession session;
            Label* label = label_new(0, 0, 9, 9, "a");
            gui_cast<Button>(&label->base)->enabled = 1;
        },
        "gui_is");
}
#endif

} // namespace
