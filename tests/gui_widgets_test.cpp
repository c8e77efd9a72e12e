// The widgets on a headless screen: labels and pictures placed in their
// client areas, buttons in each of their states drawn pixel for pixel and
// driven by scripted presses, toolbars laid out from tables, and the palette
// bar's cells, outline, picking and pointer shape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
#include "gui/image_widget.h"
#include "gui/label.h"
#include "gui/palette_bar.h"
#include "gui/pictures.h"
#include "gui/toolbar.h"
#include "support/gui_session.h"

namespace {

// These tests build widgets in a GuiSession, feed it scripted pointer input and compare the pixels
// of its back buffer with values worked out here or with the same thing drawn by hand. The helpers
// at the top supply a test picture, the expected look of a button, and logs that the widgets'
// callbacks write to. Widgets linked to the desktop go with the session, and pictures are declared
// before the session so that they outlive the widgets that point to them. The fixture checks the
// heap after the test's locals are gone.
class WidgetsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }
};

// A picture of the test's own, freed with the test: every third pixel (by
// x + y) transparent, the others 100 + x + 2y, so a pixel out of place shows.
struct TestPicture {
    Image* image;
    // For the 12 x 12 icons the largest value is 100 + 11 + 22 = 133, so the cast to a byte loses
    // nothing.
    TestPicture(int32_t w, int32_t h) : image(image_alloc(w, h)) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                image->pixels[y * w + x] = (x + y) % 3 == 0 ? transparent_index : uint8_t(100 + x + 2 * y);
    }
    // Declare the picture before the GuiSession: locals are destroyed in reverse order, so the
    // widgets using the image go first.
    ~TestPicture() { mem_free(image); }
    // A copy would free the same image a second time.
    TestPicture(const TestPicture&) = delete;
    TestPicture& operator=(const TestPicture&) = delete;
    // Does not check its range; callers test x and y first.
    uint8_t at(int32_t x, int32_t y) const { return image->pixels[y * image->width + x]; }
};

// The built-in pictures and pointer shapes for one test.
struct BuiltInPictures {
    // As with TestPicture, this belongs before the GuiSession, so that the pictures are freed
    // after the widgets that show them.
    BuiltInPictures() { pictures_init(); }
    ~BuiltInPictures() { pictures_free(); }
    BuiltInPictures(const BuiltInPictures&) = delete;
    BuiltInPictures& operator=(const BuiltInPictures&) = delete;
};

// Sets `yankee` for the test and puts it back.
struct YankeeSetting {
    int32_t saved;
    // The old value is saved in the initialiser list, before the body overwrites it.
    explicit YankeeSetting(int32_t value) : saved(yankee) { yankee = value; }
    ~YankeeSetting() { yankee = saved; }
    YankeeSetting(const YankeeSetting&) = delete;
    YankeeSetting& operator=(const YankeeSetting&) = delete;
};

// The table has a row of 256 entries for each light level, so colour 10 at level 8 is entry 8 *
// 256 + 10 = 2058.
uint8_t shade(int32_t level, uint8_t colour) { return colormap[level * 256 + colour]; }
// A plasma-filled face in `colour` at screen position (x, y).
uint8_t plasma_at(int32_t x, int32_t y, uint8_t colour) {
    // The mask keeps the level within 0 to 63. The pattern is read by screen position, not by
    // position within the widget, so the same button looks different elsewhere on the screen.
    return shade(screen_plasma->pixels[y * screen_plasma->width + x] & 63, colour);
}

// A button contains a label, which contains the object, so two steps lead to the part that the
// desktop functions work on.
GuiObject* as_object(Button* b) { return &b->label.base; }
GuiObject* as_object(Toolbar* t) { return &t->base; }
GuiObject* as_object(PaletteBar* p) { return &p->base; }

// Rectangles are compared as text so that a failure prints both sets of coordinates.
std::string rect_text(const Rect& r) {
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + "-" + std::to_string(r.x2) + "," +
           std::to_string(r.y2);
}

// Releases the buttons and takes the pointer to a free corner, so that no
// press is left held for the next session's input and no tooltip is up
// when the desktop goes.
void let_go(GuiSession& session) { session.play("up left\nup right\nmove 639 479"); }

// The move line ends with a line feed, so further script lines can follow it directly.
std::string script_at(int32_t x, int32_t y, const char* then = "") {
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\n" + then;
}

// What a button at `r` must look like: its face (plasma in `colour`, none for
// 255), its bevel (2 raised, 1 sunken, 0 none) and the icon moved right and
// down by `sink`; 0 (the plain desktop) wherever nothing is drawn.
uint8_t expected_button_pixel(const Rect& r, int32_t x, int32_t y, uint8_t colour, int32_t border,
                              const Image* icon, int32_t sink) {
    // The icon lies on top of face and bevel, so it is looked up first. Its transparent pixels
    // fall through to the code for what is beneath.
    if (icon) {
        // Centres the icon in the client area, one pixel inside the button. For a button from 40
        // to 55 and a 12-pixel icon this is (41 + 54 - 12 + 1) / 2 = 42, two pixels in; a sink of
        // 1 makes it 43.
        const int32_t ix = (r.x1 + 1 + r.x2 - 1 - icon->width + 1) / 2 + sink;
        const int32_t iy = (r.y1 + 1 + r.y2 - 1 - icon->height + 1) / 2 + sink;
        const int32_t u = x - ix, v = y - iy;
        // The icon is clipped to the client area. With a sink of 2 a 12-pixel icon in a button
        // from 40 to 55 covers 44 to 55, and its last column is lost under the bevel.
        const bool in_client = x > r.x1 && x < r.x2 && y > r.y1 && y < r.y2;
        if (in_client && u >= 0 && v >= 0 && u < icon->width && v < icon->height) {
            const uint8_t p = icon->pixels[v * icon->width + u];
            if (p != transparent_index) return p;
        }
    }
    // Colours 0 and 255 give the bevel no shade of their own, so it takes the window colour.
    const uint8_t bevel = (colour == 0 || colour == 255) ? nearest_colour_rgb(gui_colour_window) : colour;
    // The top-right and bottom-left corner pixels belong to both sides, so the order of the tests
    // below decides them. Level 56 is tested first for both borders and therefore wins those
    // corners.
    const bool top_left = y == r.y1 || x == r.x1;
    const bool bottom_right = y == r.y2 || x == r.x2;
    if (border == 2 && bottom_right) return shade(56, bevel);
    if (border == 2 && top_left) return shade(8, bevel);
    if (border == 1 && top_left) return shade(56, bevel);
    if (border == 1 && bottom_right) return shade(8, bevel);
    // Colour 255 means no face, so the desktop shows through. This comes after the bevel tests
    // because a button without a face could still have a border.
    if (colour == 255) return 0;
    return plasma_at(x, y, colour);
}

// Compares the button's rectangle and a one-pixel ring around it.
void expect_button_drawn(const GuiSession& session, const Rect& r, uint8_t colour, int32_t border,
                         const Image* icon, int32_t sink) {
    // The ring shows up anything drawn outside the button. It must lie on the screen and over
    // plain desktop, so buttons checked this way need a pixel of room on each side.
    for (int32_t y = r.y1 - 1; y <= r.y2 + 1; ++y)
        for (int32_t x = r.x1 - 1; x <= r.x2 + 1; ++x) {
            const bool inside = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
            const uint8_t want = inside ? expected_button_pixel(r, x, y, colour, border, icon, sink) : 0;
            // An ASSERT, so that a misplaced picture gives one message instead of hundreds. It
            // leaves this helper only; the calling test goes on.
            ASSERT_EQ(session.pixel(x, y), want) << "at " << x << "," << y;
        }
}

// Global because a button's action receives nothing but the button. Tests that use the log clear
// it first, since it outlasts them.
std::vector<int32_t> action_log;
// Logs the state as the action sees it, which shows whether the toggle changed before the call or
// after it.
void note_toggled(Button* b) { action_log.push_back(b->toggled); }
// Logs -1, which cannot be mistaken for a toggle's 0 or 1.
void note_click(Button*) { action_log.push_back(-1); }

// A toolbar with one icon button, linked to the desktop at (x, y) and drawn.
Toolbar* one_button_toolbar(int32_t x, int32_t y, const Image* icon, uint32_t flags, ButtonAction action,
                            const ToolbarEntry** table_out = nullptr) {
    // Static because the buttons' tooltips point into the table, which must outlive this call. The
    // next call overwrites it, so one such toolbar can be in use at a time.
    static ToolbarEntry table[2];
    table[0] = toolbar_icon_entry(icon, action, "A button", flags);
    table[1] = toolbar_end_entry();
    if (table_out) *table_out = table;
    // The -1s ask for a right and bottom edge fitted to the buttons.
    Toolbar* bar = toolbar_new(x, y, -1, -1, table);
    desktop_add(as_object(bar));
    refresh_object(as_object(bar));
    return bar;
}

// --- Labels and pictures -------------------------------------------------

// Each case is a label at the screen's top-left whose client area is the
// text's size plus a slack; the text must start at the given offset. Halves
// shift arithmetically, so a text wider than its label by an odd amount
// overhangs one pixel further to the left (and top).
TEST_F(WidgetsTest, LabelTextsAreAlignedInTheClientArea) {
    struct Case {
        const char* what;
        uint8_t h_align, v_align;
        // How much wider and higher the client area is than the text; negative when the text is
        // larger.
        int32_t slack_x, slack_y;
        int32_t offset_x, offset_y;
    };
    // Centred offsets are slack - 1 shifted right by one: 9 gives 4 and 8 gives 3, while -4 gives
    // -5 >> 1 = -3 where a division would give -2. Aligned to the end, the offset is slack - 1
    // itself, so 9 gives 8.
    const Case cases[] = {
        {"top left", align_start, align_start, 9, 9, 0, 0},
        {"right and bottom", align_end, align_end, 9, 6, 8, 5},
        {"centred, even slack", align_centre, align_centre, 8, 6, 3, 2},
        {"centred, odd slack", align_centre, align_centre, 9, 7, 4, 3},
        {"centred, wider by an odd amount", align_centre, align_centre, -4, -4, -3, -3},
        {"centred, wider by an even amount", align_centre, align_start, -5, 0, -3, 0},
        {"right, wider", align_end, align_start, -5, 0, -6, 0},
    };
    const char* text = "Wagtail";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiSession session;
        const int32_t w = text_width(text), h = text_height(text);
        // Right and bottom edges are part of a rectangle, hence the - 1: with no slack the label
        // covers exactly the text's width and height.
        Label* label = label_new(0, 0, w - 1 + c.slack_x, h - 1 + c.slack_y, text);
        label->h_align = c.h_align;
        label->v_align = c.v_align;
        label->text_colour = text_colour_white;
        desktop_add(&label->base);
        refresh_object(&label->base);
        // Copied now, because the drawing by hand below goes into the same back buffer.
        const std::vector<uint8_t> drawn = session.back_buffer();

        // The same text drawn by hand at the expected place, in the same clip.
        fill_rect(0, 0, screen_width - 1, screen_height - 1, 0);
        // The label's own clip is needed for the cases where the text is larger than the label:
        // the parts that hang over must be cut off in the same places.
        clip_push_client(&label->base);
        set_text_colour(text_colour_white);
        draw_text(text, c.offset_x, c.offset_y);
        clip_pop();
        EXPECT_EQ(drawn, session.back_buffer());
        EXPECT_NE(drawn, std::vector<uint8_t>(drawn.size(), 0)); // something was drawn
    }
}

TEST_F(WidgetsTest, ImageWidgetsCentreTheirPicture) {
    struct Case {
        const char* what;
        int32_t x1, y1, x2, y2; // the widget
        int32_t w, h;           // the picture
        int32_t x, y;           // where the picture's top-left goes
    };
    // The position is (x1 + x2 - size + 1) >> 1. For 10 to 20 and a width of 4 that is 27 >> 1 =
    // 13. The 9-wide picture in a widget from 0 to 3 gives -5 >> 1 = -3, so it hangs over on the
    // left.
    const Case cases[] = {
        {"odd room", 10, 20, 20, 30, 4, 4, 13, 23},
        {"even room", 10, 20, 21, 31, 4, 5, 14, 23},
        {"exact fit", 30, 30, 41, 41, 12, 12, 30, 30},
        {"larger than the widget", 0, 0, 3, 3, 9, 8, -3, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPicture picture(c.w, c.h);
        GuiSession session;
        ImageWidget* widget = image_widget_new(c.x1, c.y1, c.x2, c.y2, picture.image);
        desktop_add(&widget->base);
        refresh_object(&widget->base);
        for (int32_t y = c.y1 - 2; y <= c.y2 + 2; ++y)
            for (int32_t x = c.x1 - 2; x <= c.x2 + 2; ++x) {
                // The last case lies in the screen's corner, so part of the margin around it is
                // off the screen.
                if (x < 0 || y < 0) continue;
                const int32_t u = x - c.x, v = y - c.y;
                // A picture larger than its widget is cut at the widget's edges, so outside them
                // the desktop's 0 is expected even where the picture would reach.
                const bool inside = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                uint8_t want = 0;
                if (inside && u >= 0 && v >= 0 && u < c.w && v < c.h && picture.at(u, v) != transparent_index)
                    want = picture.at(u, v);
                ASSERT_EQ(session.pixel(x, y), want) << x << "," << y;
            }
        object_destroy(&widget->base);
    }
}

TEST_F(WidgetsTest, AnImageWidgetWithoutAPictureDrawsNothing) {
    GuiSession session;
    ImageWidget* widget = image_widget_new(10, 10, 40, 40, nullptr);
    desktop_add(&widget->base);
    refresh_object(&widget->base);
    EXPECT_EQ(session.back_buffer(), std::vector<uint8_t>(size_t(screen_width) * screen_height, 0));
}

// --- Buttons ----------------------------------------------------------------

TEST_F(WidgetsTest, ButtonsAreDrawnExactlyInEachState) {
    // The three fills a button can have: the window colour, the colour of a toggle that is on, and
    // none at all when it is disabled.
    enum Look { face, toggled_colour, no_face };
    struct Case {
        const char* what;
        uint32_t flags;
        const char* then; // played with the pointer on the button
        Look look;
        int32_t border;
        int32_t sink;
        bool dimmed;
    };
    // Sinks add up: a toggle that is on has 1 and a press adds another, giving 2. While pressed it
    // also shows the plain face again. The right button and presses on a disabled button change
    // nothing.
    const Case cases[] = {
        {"normal", 0, "", face, 2, 0, false},
        {"pressed", 0, "down left", face, 1, 1, false},
        {"a toggle that is on", toolbar_toggle | toolbar_toggled_on, "", toggled_colour, 1, 1, false},
        {"a toggle that is on, pressed", toolbar_toggle | toolbar_toggled_on, "down left", face, 1, 2, false},
        {"a toggle that is off, pressed", toolbar_toggle, "down left", face, 1, 1, false},
        {"pressed with the right button", 0, "down right", face, 2, 0, false},
        {"disabled", toolbar_disabled, "", no_face, 0, 0, true},
        {"disabled, pressed", toolbar_disabled, "down left", no_face, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPicture icon(12, 12);
        GuiSession session;
        Toolbar* bar = one_button_toolbar(40, 30, icon.image, c.flags, nullptr);
        Button* b = bar->buttons[0];
        session.play(script_at(48, 38, c.then));
        const Rect r = as_object(b)->outer;
        // The size comes from the icon, 12 pixels with 2 on either side, so 16 pixels from 40 end
        // at 55.
        EXPECT_EQ(rect_text(r), "40,30-55,45");
        const uint8_t colour = c.look == face             ? nearest_colour_rgb(gui_colour_window)
                               : c.look == toggled_colour ? nearest_colour_rgb(gui_colour_toggled)
                                                          : 255;
        EXPECT_EQ(as_object(b)->colour, colour);
        EXPECT_EQ(as_object(b)->border, c.border);
        if (c.dimmed) {
            // An ASSERT, because the loop below reads the dimmed picture.
            ASSERT_NE(b->dimmed_icon, nullptr);
            for (int32_t i = 0; i < 144; ++i) {
                const uint8_t p = icon.image->pixels[i];
                // Dimming sends each pixel through blendmap but leaves the transparent index 255
                // alone; otherwise the holes of the icon would turn solid.
                EXPECT_EQ(b->dimmed_icon->pixels[i], p == 255 ? 255 : blendmap[p]) << i;
            }
        } else {
            EXPECT_EQ(b->dimmed_icon, nullptr);
        }
        expect_button_drawn(session, r, colour, c.border, c.dimmed ? b->dimmed_icon : icon.image, c.sink);
        // Releases what the case's script pressed, before the session ends and the next case
        // starts.
        let_go(session);
    }
}

// A 12 × 12 icon in a 16 × 16 button sits 2 pixels in from every edge.
TEST_F(WidgetsTest, AToolbarIconSitsTwoPixelsInAndThreeWhenPressed) {
    TestPicture icon(12, 12);
    // Solid, so its first and last pixels mark its place.
    std::memset(icon.image->pixels, 200, 144);
    GuiSession session;
    one_button_toolbar(0, 0, icon.image, 0, nullptr);
    // The icon covers 2 to 13 in both directions, so its two opposite corners are tested and then
    // the pixels just outside them.
    EXPECT_EQ(session.pixel(2, 2), 200);
    EXPECT_EQ(session.pixel(13, 13), 200);
    EXPECT_NE(session.pixel(1, 1), 200);
    EXPECT_NE(session.pixel(14, 14), 200);
    session.play("move 8 8\ndown left");
    // Pressed, the icon covers 3 to 14. The old corner at 2 must have been drawn over with the
    // face again, not just left as it was.
    EXPECT_NE(session.pixel(2, 2), 200);
    EXPECT_EQ(session.pixel(3, 3), 200);
    EXPECT_EQ(session.pixel(14, 14), 200);
    session.play("up left");
    EXPECT_EQ(session.pixel(2, 2), 200);
    EXPECT_NE(session.pixel(14, 14), 200);
}

TEST_F(WidgetsTest, AToggleReleasedOffTheButtonKeepsItsState) {
    const bool initially[] = {false, true};
    for (const bool on : initially) {
        SCOPED_TRACE(on ? "on" : "off");
        TestPicture icon(12, 12);
        GuiSession session;
        action_log.clear();
        Toolbar* bar = one_button_toolbar(40, 30, icon.image, toolbar_toggle | (on ? toolbar_toggled_on : 0u),
                                          note_toggled);
        Button* b = bar->buttons[0];
        // Takes the pointer away before the snapshot, because a button under the pointer shimmers
        // and its pixels would differ from those after the release.
        session.play("move 300 300");
        const std::vector<uint8_t> before = session.back_buffer();
        session.play("move 48 38\ndown left\nmove 300 300\nup left\nwait 300");
        EXPECT_EQ(b->toggled, on ? 1 : 0);
        EXPECT_EQ(b->press_offset, 0);
        EXPECT_EQ(as_object(b)->border, on ? 1 : 2);
        // The action must not run either: a release away from the button is no click.
        EXPECT_TRUE(action_log.empty());
        // Catches traces of the press, such as a bevel or an icon not put back.
        EXPECT_EQ(session.back_buffer(), before);
    }
}

TEST_F(WidgetsTest, AToggleChangesOnAClickAndItsActionReadsTheNewState) {
    TestPicture icon(12, 12);
    GuiSession session;
    action_log.clear();
    Toolbar* bar = one_button_toolbar(40, 30, icon.image, toolbar_toggle, note_toggled);
    Button* b = bar->buttons[0];
    session.play("move 48 38\nwait 7\ndown left\nup left");
    // The log holds 1 and not 0, so the button had already changed when its action ran.
    EXPECT_EQ(action_log, (std::vector<int32_t>{1}));
    EXPECT_EQ(b->toggled, 1);
    // A toggle that is on stays sunken after the release, with its own colour and the icon one
    // pixel down.
    expect_button_drawn(session, as_object(b)->outer, nearest_colour_rgb(gui_colour_toggled), 1, icon.image, 1);
    session.play("wait 300\ndown left\nup left");
    EXPECT_EQ(action_log, (std::vector<int32_t>{1, 0}));
    expect_button_drawn(session, as_object(b)->outer, nearest_colour_rgb(gui_colour_window), 2, icon.image, 0);
    // The right button neither toggles nor acts.
    session.play("wait 300\ndown right\nup right");
    EXPECT_EQ(action_log, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(b->toggled, 0);
    let_go(session);
}

TEST_F(WidgetsTest, APlainButtonActsOnEveryLeftClick) {
    GuiSession session;
    action_log.clear();
    Button* b = button_new(10, 10, 80, 30, "Open");
    b->action = note_click;
    desktop_add(as_object(b));
    refresh_object(as_object(b));
    session.play("move 20 20\ndown left\nup left\nwait 300\ndown left\nup left");
    EXPECT_EQ(action_log, (std::vector<int32_t>{-1, -1}));
    // Released after moving: no click.
    session.play("wait 300\ndown left\nmove 21 20\nup left");
    // Moving by a single pixel, from 20 to 21, is enough to make the release no click, although
    // the pointer never left the button.
    EXPECT_EQ(action_log.size(), 2u);
    EXPECT_EQ(as_object(b)->border, 2);
    EXPECT_EQ(b->press_offset, 0);
}

TEST_F(WidgetsTest, ADisabledButtonIgnoresClicksButShowsItsTooltip) {
    TestPicture icon(12, 12);
    GuiSession session;
    action_log.clear();
    Toolbar* bar = one_button_toolbar(40, 30, icon.image, toolbar_disabled, note_click);
    Button* b = bar->buttons[0];
    // Taken before the pointer arrives, so that any effect of hovering or pressing would show in
    // the comparison.
    const std::vector<uint8_t> before = session.back_buffer();
    session.play("move 48 38\nwait 7\ndown left\nup left\nwait 7");
    EXPECT_TRUE(action_log.empty());
    EXPECT_EQ(as_object(b)->animated_fill, 0); // no shimmer either
    EXPECT_EQ(session.back_buffer(), before);
    session.play("wait 500");
    ASSERT_EQ(as_object(b)->tooltip_shown, 1);
    // A tooltip is a label, and the cast back from its object relies on the object being the
    // label's first member.
    EXPECT_STREQ(reinterpret_cast<Label*>(as_object(b)->tooltip_object)->text, "A button");
    let_go(session);
}

TEST_F(WidgetsTest, EnablingAndDisablingSetTheLook) {
    GuiSession session;
    // A button may have no icon. This one is never linked to the desktop, so the test has to
    // destroy it itself at the end.
    Button* b = icon_button_new(0, 0, 15, 15, nullptr);
    const uint8_t face = nearest_colour_rgb(gui_colour_window);
    EXPECT_EQ(b->face_colour, face);
    // The client area is one pixel smaller on each side, which leaves room for the bevel.
    EXPECT_EQ(rect_text(as_object(b)->client), "1,1-14,14");
    button_disable(b);
    EXPECT_EQ(b->enabled, 0);
    EXPECT_EQ(as_object(b)->border, 0);
    EXPECT_EQ(as_object(b)->colour, 255);
    // Enabling must bring back both the border and the face colour that disabling took away.
    button_enable(b);
    EXPECT_EQ(b->enabled, 1);
    EXPECT_EQ(as_object(b)->border, 2);
    EXPECT_EQ(as_object(b)->colour, face);
    button_toggle(b);
    EXPECT_EQ(as_object(b)->border, 1);
    EXPECT_EQ(as_object(b)->colour, nearest_colour_rgb(gui_colour_toggled));
    button_toggle(b);
    EXPECT_EQ(as_object(b)->border, 2);
    EXPECT_EQ(as_object(b)->colour, face);
    object_destroy(as_object(b));
}

TEST_F(WidgetsTest, AButtonShimmersOnlyWhileThePointerIsOnIt) {
    GuiSession session;
    Button* b = button_new(10, 10, 80, 30, "Open");
    desktop_add(as_object(b));
    session.play("move 20 20");
    EXPECT_EQ(as_object(b)->animated_fill, 1);
    session.play("move 200 200");
    EXPECT_EQ(as_object(b)->animated_fill, 0);
}

TEST_F(WidgetsTest, TextButtonsShowTheirTextCentredOnTheFace) {
    GuiSession session;
    Button* b = button_new(10, 10, 90, 40, "Open");
    desktop_add(as_object(b));
    refresh_object(as_object(b));
    const std::vector<uint8_t> drawn = session.back_buffer();
    // The face and bevel, then the text centred in the client by hand.
    fill_rect(0, 0, screen_width - 1, screen_height - 1, 0);
    // Plasma first, bevel over its edge, text last: another order would cover what was drawn
    // before.
    fill_plasma_rect(10, 10, 90, 40, b->face_colour);
    draw_bevel(10, 10, 90, 40, b->face_colour);
    // The button's client area, one pixel inside its rectangle.
    clip_push_rect(11, 11, 89, 39);
    set_text_colour(0);
    // The label's centring written out in screen coordinates. For the height of 14 the top comes
    // to (39 - 14 + 11) >> 1 = 18, seven pixels below the client's top at 11.
    draw_text("Open", (89 - text_width("Open") + 11) >> 1, (39 - 14 + 11) >> 1);
    clip_pop();
    EXPECT_EQ(drawn, session.back_buffer());
}

// --- Toolbars ---------------------------------------------------------------

TEST_F(WidgetsTest, ToolbarsLayTheirButtonsOutFromTheTable) {
    TestPicture icon(12, 12);
    const ToolbarEntry i = toolbar_icon_entry(icon.image, nullptr, nullptr);
    const ToolbarEntry gap = toolbar_gap_entry();
    const ToolbarEntry end = toolbar_end_entry();
    struct Case {
        const char* what;
        // A -1 for x2 or y2 leaves that edge to the layout.
        int32_t x1, y1, x2, y2;
        std::vector<ToolbarEntry> table;
        std::vector<Rect> buttons; // in table order, on the screen
        Rect outer;
    };
    // Buttons are 16 pixels wide and a gap adds 4, so after two buttons from 10 the third starts
    // at 42 + 4 = 46. A fitted right edge is the next free x, 62 here. With the edge at 140 a
    // third button from 132 would end at 147 and wraps; with the edge at 147 it stays. An empty
    // table still gets the height of one row.
    const Case cases[] = {
        {"icons and a gap, fitted", 10, 5, -1, -1, {i, i, gap, i, end},
         {{10, 5, 25, 20}, {26, 5, 41, 20}, {46, 5, 61, 20}}, {10, 5, 62, 20}},
        {"a gap at the end counts", 0, 0, -1, -1, {i, gap, end}, {{0, 0, 15, 15}}, {0, 0, 20, 15}},
        {"two gaps", 0, 0, -1, -1, {i, gap, gap, i, end}, {{0, 0, 15, 15}, {24, 0, 39, 15}}, {0, 0, 40, 15}},
        {"wraps at a fixed right edge", 100, 0, 140, -1, {i, i, i, i, end},
         {{100, 0, 115, 15}, {116, 0, 131, 15}, {100, 16, 115, 31}, {116, 16, 131, 31}}, {100, 0, 140, 31}},
        {"a button ending on the edge stays", 100, 0, 147, -1, {i, i, i, i, end},
         {{100, 0, 115, 15}, {116, 0, 131, 15}, {132, 0, 147, 15}, {100, 16, 115, 31}}, {100, 0, 147, 31}},
        {"three rows, fixed bottom", 0, 50, 31, 120, {i, i, i, i, i, end},
         {{0, 50, 15, 65}, {16, 50, 31, 65}, {0, 66, 15, 81}, {16, 66, 31, 81}, {0, 82, 15, 97}}, {0, 50, 31, 120}},
        {"an empty table", 5, 5, -1, -1, {end}, {}, {5, 5, 5, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuiSession session;
        Toolbar* bar = toolbar_new(c.x1, c.y1, c.x2, c.y2, c.table.data());
        desktop_add(as_object(bar));
        // An ASSERT, because the loop below indexes the buttons by the expected count.
        ASSERT_EQ(bar->button_count, int32_t(c.buttons.size()));
        for (size_t k = 0; k < c.buttons.size(); ++k)
            EXPECT_EQ(rect_text(as_object(bar->buttons[k])->outer), rect_text(c.buttons[k])) << k;
        EXPECT_EQ(rect_text(as_object(bar)->outer), rect_text(c.outer));
        // A toolbar has no border, so its client area is its whole rectangle.
        EXPECT_EQ(rect_text(as_object(bar)->client), rect_text(c.outer));
    }
}

// A text button is its text's width plus 5 pixels wide; it wraps by the
// same 16-pixel rule as an icon button.
TEST_F(WidgetsTest, ToolbarTextButtonsAreAsWideAsTheirText) {
    TestPicture icon(12, 12);
    GuiSession session;
    const ToolbarEntry table[] = {
        toolbar_text_entry("Open", nullptr, nullptr),
        toolbar_icon_entry(icon.image, nullptr, nullptr),
        toolbar_text_entry("File browser", nullptr, nullptr),
        toolbar_end_entry(),
    };
    const int32_t open_w = text_width("Open") + 5, file_w = text_width("File browser") + 5;
    // Makes sure that the text button is wider than an icon button; otherwise a fixed width of 16
    // could pass unnoticed.
    ASSERT_GT(open_w, 16);
    Toolbar* fitted = toolbar_new(20, 20, -1, -1, table);
    desktop_add(as_object(fitted));
    EXPECT_EQ(rect_text(as_object(fitted->buttons[0])->outer), rect_text({20, 20, 20 + open_w - 1, 35}));
    EXPECT_EQ(rect_text(as_object(fitted->buttons[1])->outer), rect_text({20 + open_w, 20, 20 + open_w + 15, 35}));
    EXPECT_EQ(rect_text(as_object(fitted->buttons[2])->outer),
              rect_text({20 + open_w + 16, 20, 20 + open_w + 16 + file_w - 1, 35}));
    // The right edge is again the next free x, one past the last button.
    EXPECT_EQ(rect_text(as_object(fitted)->outer), rect_text({20, 20, 20 + open_w + 16 + file_w, 35}));

    // With the right edge just past the icon, the long text goes to row two.
    Toolbar* fixed = toolbar_new(20, 100, 20 + open_w + 16 + 14, -1, table);
    desktop_add(as_object(fixed));
    EXPECT_EQ(rect_text(as_object(fixed->buttons[1])->outer), rect_text({20 + open_w, 100, 20 + open_w + 15, 115}));
    // The button starts at 20 + open_w + 16, and 16 pixels from there would end one past the bar's
    // edge, so it wraps. In its new row it keeps its full width.
    EXPECT_EQ(rect_text(as_object(fixed->buttons[2])->outer), rect_text({20, 116, 20 + file_w - 1, 131}));
}

TEST_F(WidgetsTest, ToolbarLayoutIsRelativeToTheParentsClientArea) {
    TestPicture icon(12, 12);
    const ToolbarEntry i = toolbar_icon_entry(icon.image, nullptr, nullptr);
    const ToolbarEntry table[] = {i, i, i, toolbar_end_entry()};
    GuiSession session;
    GuiObject* panel = object_new(200, 100, 400, 300);
    // The client starts 3 pixels inside the panel, so a result counted from the panel's outer edge
    // would be off by 3.
    panel->client = Rect{203, 103, 397, 297};
    desktop_add(panel);
    Toolbar* bar = toolbar_new(10, 10, 45, -1, table);
    add_child_top(as_object(bar), panel);
    // 203 + 10 = 213 on the left and 203 + 45 = 248 on the right. The third button would run from
    // 245 to 260, so it goes to a second row, from 129 to 144.
    EXPECT_EQ(rect_text(as_object(bar)->outer), "213,113-248,144");
    EXPECT_EQ(rect_text(as_object(bar->buttons[0])->outer), "213,113-228,128");
    EXPECT_EQ(rect_text(as_object(bar->buttons[1])->outer), "229,113-244,128");
    EXPECT_EQ(rect_text(as_object(bar->buttons[2])->outer), "213,129-228,144");
}

TEST_F(WidgetsTest, ToolbarFlagsMakeTogglesAndDisabledButtons) {
    TestPicture icon(12, 12);
    const ToolbarEntry table[] = {
        toolbar_icon_entry(icon.image, note_click, "Plain"),
        toolbar_icon_entry(icon.image, note_toggled, "Toggle", toolbar_toggle),
        toolbar_icon_entry(icon.image, nullptr, "On", toolbar_toggle | toolbar_toggled_on),
        toolbar_text_entry("Help", nullptr, "Disabled", toolbar_disabled),
        toolbar_end_entry(),
    };
    GuiSession session;
    Toolbar* bar = toolbar_new(0, 0, -1, -1, table);
    desktop_add(as_object(bar));
    // Lets presses between the buttons through to what lies beneath the toolbar.
    EXPECT_EQ(as_object(bar)->mouse_transparent, 1);
    EXPECT_EQ(as_object(bar)->colour, 255);
    EXPECT_EQ(as_object(bar)->border, 0);
    ASSERT_EQ(bar->button_count, 4);
    Button* const* b = bar->buttons;
    EXPECT_EQ(b[0]->action, note_click);
    EXPECT_EQ(b[1]->action, note_toggled);
    EXPECT_EQ(b[2]->action, nullptr);
    EXPECT_EQ(b[0]->is_toggle, 0);
    EXPECT_EQ(b[1]->is_toggle, 1);
    EXPECT_EQ(b[1]->toggled, 0);
    EXPECT_EQ(b[2]->is_toggle, 1);
    EXPECT_EQ(b[2]->toggled, 1);
    EXPECT_EQ(b[3]->enabled, 0);
    EXPECT_EQ(b[3]->icon, nullptr);
    EXPECT_STREQ(b[3]->label.text, "Help");
    EXPECT_EQ(b[0]->icon, icon.image);
    // Tooltips point into the table.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(as_object(b[k])->tooltip_text, table[k].tooltip) << k;
    // Each button was linked lowest, so the children run in reverse.
    std::vector<GuiObject*> children;
    for (GuiObject* c = as_object(bar)->first_child; c; c = c->next_sibling) children.push_back(c);
    EXPECT_EQ(children, (std::vector<GuiObject*>{as_object(b[3]), as_object(b[2]), as_object(b[1]), as_object(b[0])}));
}

TEST_F(WidgetsTest, APressGoesThroughTheToolbarToItsButton) {
    TestPicture icon(12, 12);
    GuiSession session;
    action_log.clear();
    const ToolbarEntry table[] = {toolbar_icon_entry(icon.image, note_click, nullptr), toolbar_gap_entry(),
                                  toolbar_icon_entry(icon.image, note_click, nullptr), toolbar_end_entry()};
    Toolbar* bar = toolbar_new(0, 0, -1, -1, table);
    desktop_add(as_object(bar));
    refresh_object(as_object(bar));
    // In the gap: the toolbar takes nothing, the desktop gets the press.
    session.play("move 18 8\ndown left\nup left");
    EXPECT_TRUE(action_log.empty());
    // The gap covers x from 16 to 19, so at 18 the pointer must be found over the desktop and not
    // over the toolbar.
    EXPECT_EQ(desktop->hovered, 1);
    // The second button runs from 20 to 35, after 16 pixels of button and 4 of gap.
    session.play("move 25 8\ndown left\nup left");
    EXPECT_EQ(action_log.size(), 1u);
}

// --- Spelling -----------------------------------------------------------------

TEST_F(WidgetsTest, ButtonTextsAndTooltipsTakeTheAmericanSpellings) {
    struct Case {
        int32_t yankee_value;
        const char* text;
        const char* tooltip;
    };
    const Case cases[] = {
        {0, "Colour", "Change armour colour"},
        {1, "color", "Change armor color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yankee_value);
        // Set before the toolbar is made, because a button takes the spelling of its text when it
        // is created.
        YankeeSetting setting(c.yankee_value);
        GuiSession session;
        const ToolbarEntry table[] = {toolbar_text_entry("Colour", nullptr, "Change armour colour"),
                                      toolbar_end_entry()};
        Toolbar* bar = toolbar_new(0, 0, -1, -1, table);
        desktop_add(as_object(bar));
        refresh_object(as_object(bar));
        Button* b = bar->buttons[0];
        EXPECT_STREQ(b->label.text, c.text);
        // Pointers are compared: the object keeps the table's British words, and the spelling is
        // changed for the tooltip's label when it is shown.
        EXPECT_EQ(as_object(b)->tooltip_text, table[0].tooltip); // the table's own words
        session.play("move 5 5\nwait 520");
        ASSERT_EQ(as_object(b)->tooltip_shown, 1);
        EXPECT_STREQ(reinterpret_cast<Label*>(as_object(b)->tooltip_object)->text, c.tooltip);
        let_go(session);
    }
}

// --- Palette bar ----------------------------------------------------------------

void expect_palette_cells(const GuiSession& session, const PaletteBar* bar, int32_t rows_expected) {
    const Rect& c = bar->base.client;
    const int32_t cell = bar->cell, per_row = palette_bar_per_row(bar);
    // Flipping one bit moves each of the three components by 32 in one direction or the other: 0
    // becomes 32 and 255 becomes 223. The palette entry nearest to the result is the outline.
    const uint8_t outline = nearest_colour(palette[bar->current * 3] ^ 32, palette[bar->current * 3 + 1] ^ 32,
                                           palette[bar->current * 3 + 2] ^ 32);
    int32_t rows_seen = 0;
    for (int32_t y = c.y1; y <= c.y2; ++y)
        for (int32_t x = c.x1; x <= c.x2; ++x) {
            const int32_t col = (x - c.x1) / cell, row = (y - c.y1) / cell;
            const int32_t index = row * per_row + col;
            uint8_t want;
            // Covers the strip to the right of the last whole column and the places after colour
            // 255.
            if (col >= per_row || index >= 256) {
                want = plasma_at(x, y, bar->base.colour); // the bar's own background
            } else {
                const int32_t u = (x - c.x1) % cell, v = (y - c.y1) % cell;
                // The outline lies inside the cell, one pixel wide, so neighbouring cells keep all
                // their pixels. In cells of one or two pixels each pixel is an edge.
                const bool edge = u == 0 || v == 0 || u == cell - 1 || v == cell - 1;
                want = (index == bar->current && edge) ? outline : uint8_t(index);
                // Counts rows that really hold a colour, so an area that is too small or wrongly
                // divided is noticed even if its pixels agree.
                if (row + 1 > rows_seen) rows_seen = row + 1;
            }
            ASSERT_EQ(session.pixel(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(rows_seen, rows_expected);
}

TEST_F(WidgetsTest, PaletteBarCellsFollowTheBarsArea) {
    struct Case {
        const char* what;
        int32_t width, height;
        int32_t cell, per_row, rows;
    };
    // The cell is the largest square size with room for 256 cells: 4 pixels in 512 x 8 give 128 to
    // a row and two rows. In 300 x 10 cells of 3 leave one line of pixels at the bottom. A 10 x 10
    // bar has cells of 1 and shows the first 100 colours.
    const Case cases[] = {
        {"wide screens", 512, 8, 4, 128, 2},
        {"narrow screens", 256, 16, 4, 64, 4},
        {"a square", 160, 160, 10, 16, 16},
        {"cells that leave room", 300, 10, 3, 100, 3},
        {"too small for one pixel each", 10, 10, 1, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuiltInPictures pictures;
        GuiSession session;
        PaletteBar* bar = palette_bar_new(20, 300, 20 + c.width - 1, 300 + c.height - 1, nullptr);
        desktop_add(as_object(bar));
        refresh_object(as_object(bar));
        EXPECT_EQ(bar->cell, c.cell);
        EXPECT_EQ(palette_bar_per_row(bar), c.per_row);
        EXPECT_EQ(bar->current, 15);
        EXPECT_EQ(as_object(bar)->colour, nearest_colour_rgb(gui_colour_window));
        expect_palette_cells(session, bar, c.rows);
    }
}

TEST_F(WidgetsTest, ThePaletteBarOutlinesTheCurrentColourInAContrastingColour) {
    // Includes both ends of the palette, where an index wrong by one would fall outside it.
    const int32_t currents[] = {15, 0, 31, 128, 200, 254, 255};
    BuiltInPictures pictures;
    GuiSession session;
    PaletteBar* bar = palette_bar_new(64, 472, 575, 479, nullptr);
    desktop_add(as_object(bar));
    refresh_object(as_object(bar));
    for (const int32_t current : currents) {
        SCOPED_TRACE(current);
        // No refresh follows, so palette_bar_set must itself redraw the old cell and the new one.
        palette_bar_set(bar, current);
        EXPECT_EQ(bar->current, current);
        expect_palette_cells(session, bar, 2);
    }
}

// Global because the bar's callback receives only the index.
std::vector<int32_t> picks;
void note_pick(int32_t index) { picks.push_back(index); }

TEST_F(WidgetsTest, ThePaletteBarPicksWhileTheLeftButtonIsHeldOverIt) {
    BuiltInPictures pictures;
    GuiSession session;
    picks.clear();
    // 512 × 8 at (100, 200): cells of 4, 128 to a row.
    PaletteBar* bar = palette_bar_new(100, 200, 611, 207, note_pick);
    desktop_add(as_object(bar));
    refresh_object(as_object(bar));
    session.play("move 110 205");
    EXPECT_TRUE(picks.empty()); // only hovering
    session.play("down left");
    // Column (110 - 100) / 4 = 2 in row (205 - 200) / 4 = 1, so 128 + 2 = 130.
    EXPECT_EQ(picks, (std::vector<int32_t>{130}));
    session.play("move 150 201");
    // Column (150 - 100) / 4 = 12 in the first row. Dragging picks again without a new press.
    EXPECT_EQ(picks, (std::vector<int32_t>{130, 140 - 128}));
    session.play("move 150 190"); // off the bar, still held
    session.play("move 120 202"); // back on it
    session.play("move 611 207"); // the last pixel: the last colour
    session.play("up left\nmove 130 202");
    // Leaving the bar added nothing, coming back added 20 / 4 = 5, and the last pixel gave 128 +
    // 127 = 255. The move after the release added nothing.
    EXPECT_EQ(picks, (std::vector<int32_t>{130, 12, 5, 255}));
    EXPECT_EQ(bar->current, 255);
    expect_palette_cells(session, bar, 2);

    // A press that began elsewhere picks nothing when dragged over the bar.
    picks.clear();
    // The press goes to the desktop at y = 190, above the bar, and the bar must not take over the
    // drag.
    session.play("move 100 190\ndown left\nmove 104 202\nmove 108 202\nup left");
    EXPECT_TRUE(picks.empty());
    // The right button does not pick.
    session.play("move 108 202\ndown right\nmove 112 202\nup right");
    EXPECT_TRUE(picks.empty());
}

TEST_F(WidgetsTest, ThePaletteBarShowsTheDropperWhileThePointerIsOnIt) {
    BuiltInPictures pictures;
    GuiSession session;
    PaletteBar* bar = palette_bar_new(100, 200, 611, 207, nullptr);
    desktop_add(as_object(bar));
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
    session.play("move 150 203");
    EXPECT_EQ(pointer_shape, &pointer_shape_dropper);
    EXPECT_EQ(pointer_image, picture_pointer_dropper);
    // The bar records itself as the owner of the shape, which is how it can tell on leaving
    // whether the shape is still its own.
    EXPECT_EQ(pointer_shape_owner, as_object(bar));
    session.play("move 150 100");
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);

    // Once another object has set the pointer, leaving does not take it back.
    session.play("move 150 203");
    // Lies away from the pointer, so it takes no part in the input and serves just as another
    // owner.
    GuiObject* other = object_new(0, 0, 10, 10);
    desktop_add(other);
    set_pointer_shape(&pointer_shape_busy);
    // With the owner changed, the bar must leave the busy shape alone when the pointer goes.
    pointer_shape_owner = other;
    session.play("move 150 100");
    EXPECT_EQ(pointer_shape, &pointer_shape_busy);
}

// --- Together ---------------------------------------------------------------------

// The widgets as the desktop's furniture uses them, with the built-in icons:
// one button of each state and the palette bar. With TARN_WIDGET_SHOT set to
// a file name the screen is saved there, for a look at it.
TEST_F(WidgetsTest, AToolbarOfEveryStateBesideThePaletteBar) {
    BuiltInPictures pictures;
    GuiSession session;
    GuiObject* panel = object_new(0, 0, 200, 40);
    panel->colour = nearest_colour_rgb(gui_colour_window);
    panel->border = 2;
    panel->client = Rect{2, 2, 198, 38};
    desktop_add(panel);
    // Built after pictures_init, since the entries take the values that the picture variables have
    // at this moment.
    const ToolbarEntry table[] = {
        toolbar_icon_entry(picture_open, nullptr, "Open"),
        toolbar_icon_entry(picture_save, nullptr, "Save"),
        toolbar_gap_entry(),
        toolbar_icon_entry(picture_smoothing, nullptr, "Frame smoothing on/off", toolbar_toggle | toolbar_toggled_on),
        toolbar_icon_entry(picture_preferences, nullptr, "Preferences", toolbar_disabled),
        toolbar_gap_entry(),
        toolbar_text_entry("Help", nullptr, "Help"),
        toolbar_end_entry(),
    };
    Toolbar* bar = toolbar_new(4, 4, -1, -1, table);
    add_child_top(as_object(bar), panel);
    PaletteBar* palette_bar = palette_bar_new(64, 472, 575, 479, nullptr);
    desktop_add(as_object(palette_bar));
    // Draws everything in one pass from the desktop down, instead of refreshing single widgets.
    draw_object(desktop);
    // Hold the second button down.
    session.play("move 30 14\ndown left");
    Button* const* b = bar->buttons;
    // The panel's client starts at 2 and the bar at 4 within it, so the second button covers 22 to
    // 37 and the pointer at 30 is on it.
    EXPECT_EQ(as_object(b[1])->border, 1);
    // Sunken without a press, because this toggle starts switched on.
    EXPECT_EQ(as_object(b[2])->border, 1);
    EXPECT_EQ(as_object(b[3])->border, 0);
    // The disabled button shows only its dimmed icon over the panel.
    const Rect r = as_object(b[3])->outer;
    for (int32_t y = r.y1; y <= r.y2; ++y)
        for (int32_t x = r.x1; x <= r.x2; ++x) {
            // Position within the icon, which sits two pixels inside the button.
            const int32_t u = x - r.x1 - 2, v = y - r.y1 - 2;
            // The range tests come first, so the pixel is read only when u and v lie inside the 12
            // x 12 icon.
            const bool on_icon = u >= 0 && v >= 0 && u < 12 && v < 12 && b[3]->dimmed_icon->pixels[v * 12 + u] != 255;
            // Neither the button nor the toolbar has a fill of its own, so the panel's plasma must
            // show wherever the icon is transparent.
            const uint8_t want = on_icon ? b[3]->dimmed_icon->pixels[v * 12 + u] : plasma_at(x, y, panel->colour);
            ASSERT_EQ(session.pixel(x, y), want) << x << "," << y;
        }
    // getenv returns null when the variable is not set, and then nothing is saved.
    if (const char* shot = std::getenv("TARN_WIDGET_SHOT")) session.save(shot);
    // The second button is still held down at this point.
    let_go(session);
}

} // namespace
