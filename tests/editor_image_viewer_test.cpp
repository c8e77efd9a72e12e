// The image viewer on a headless 640 × 480 screen: the default window just
// holds the picture inside the canvas's bevel, the canvas is placed alike at
// creation and after moves and resizes, a picture larger than the window
// scrolls under its bars (arrows, wheel), transparent pixels show the window
// face, the pointer is a magnifier over the canvas, and closing the window
// frees the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "devices/video.h"
#include "editor/image_viewer.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/gui_object.h"
#include "gui/image_widget.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/scrollbar.h"
#include "gui/window.h"
#include "support/gui_session.h"

namespace {

class ImageViewerTest : public ::testing::Test {
protected:
    void SetUp() override { window_cascade_reset(); }
    void TearDown() override { EXPECT_TRUE(mem_all_released()); }
};

// A picture with something to see: diagonal bands of colours 16 to 207,
// and a transparent square in its middle when asked.
Image* test_picture(int32_t width, int32_t height, bool with_hole = false) {
    Image* p = image_alloc(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool hole = with_hole && x >= width / 3 && x < width * 2 / 3 && y >= height / 3 && y < height * 2 / 3;
            p->pixels[y * width + x] = hole ? transparent_index : uint8_t(16 + (x + 2 * y) / 3 % 192);
        }
    return p;
}

ImageViewer* open_viewer(Image* picture, const char* name = nullptr, int32_t x1 = -1, int32_t y1 = -1,
                         int32_t x2 = -1, int32_t y2 = -1) {
    ImageViewer* v = open_image_viewer(picture, name, x1, y1, x2, y2);
    desktop_add(&v->window.base);
    refresh_object(&v->window.base);
    return v;
}

// The parts one after another, appended step by step (g++ 12 at -O3 takes
// chains of + on strings for overlapping copies).
template <typename... Parts>
std::string join(const Parts&... parts) {
    std::string s;
    (s.append(parts), ...);
    return s;
}

using std::to_string;

std::string text(const Rect& r) {
    return join("(", to_string(r.x1), ",", to_string(r.y1), ")-(", to_string(r.x2), ",", to_string(r.y2), ")");
}

Rect relative(const Rect& r, const Rect& to) { return Rect{r.x1 - to.x1, r.y1 - to.y1, r.x2 - to.x1, r.y2 - to.y1}; }

int32_t width_of(const Rect& r) { return r.x2 - r.x1 + 1; }
int32_t height_of(const Rect& r) { return r.y2 - r.y1 + 1; }

bool inside(const GuiObject* o, int32_t x, int32_t y) {
    return o && x >= o->outer.x1 && x <= o->outer.x2 && y >= o->outer.y1 && y <= o->outer.y2;
}

uint8_t face_at(int32_t x, int32_t y) {
    return colormap[(screen_plasma->pixels[y * screen_plasma->width + x] & 63) * 256 + gui_colour(gui_colour_window)];
}

// Pixels of the canvas's client area (outside its scrollbars) that do not
// show the picture scrolled by the canvas's offsets, or the window's face
// where the picture is transparent or does not reach and in the corner
// where two bars meet.
int32_t wrong_canvas_pixels(const GuiSession& s, const ImageViewer* v) {
    const GuiObject* c = v->canvas;
    const Image* p = v->picture;
    int32_t wrong = 0;
    for (int32_t y = c->client.y1; y <= c->client.y2; ++y)
        for (int32_t x = c->client.x1; x <= c->client.x2; ++x) {
            if (inside(c->hscrollbar, x, y) || inside(c->vscrollbar, x, y)) continue;
            const int32_t px = x - c->client.x1 + c->scroll_x, py = y - c->client.y1 + c->scroll_y;
            const bool corner = c->hscrollbar && c->vscrollbar && x > c->hscrollbar->outer.x2 && y > c->vscrollbar->outer.y2;
            const bool on_picture = px < p->width && py < p->height && !corner;
            const uint8_t want = on_picture && p->pixels[py * p->width + px] != transparent_index
                                     ? p->pixels[py * p->width + px]
                                     : face_at(x, y);
            wrong += s.pixel(x, y) != want;
        }
    return wrong;
}

std::string centre_of(const GuiObject* o) {
    return join(to_string((o->outer.x1 + o->outer.x2) / 2), " ", to_string((o->outer.y1 + o->outer.y2) / 2));
}

TEST_F(ImageViewerTest, TheDefaultWindowShowsTheWholePictureInsideTheBevel) {
    GuiSession session;
    ImageViewer* v = open_viewer(test_picture(64, 48, true), "d:\\quake\\id1\\gfx\\help0.lmp");
    const GuiObject* w = &v->window.base;
    // 64 + 6 by 48 + 22: frame, bevel, title bar and the row below it.
    EXPECT_EQ(text(w->outer), "(16,32)-(85,101)");
    EXPECT_EQ(text(v->canvas->outer), "(18,50)-(83,99)");
    EXPECT_EQ(width_of(v->canvas->client), 64);
    EXPECT_EQ(height_of(v->canvas->client), 48);
    EXPECT_EQ(v->canvas->hscrollbar, nullptr);
    EXPECT_EQ(v->canvas->vscrollbar, nullptr);
    EXPECT_EQ(v->canvas->parent, w);
    EXPECT_EQ(v->canvas->colour, transparent_index);
    EXPECT_EQ(v->canvas->border, 1);
    EXPECT_STREQ(v->window.title_label->text, "d:\\quake\\id1\\gfx\\help0.lmp - Image Viewer");
    EXPECT_EQ(v->window.icon_widget->image, picture_image_viewer);
    EXPECT_EQ(wrong_canvas_pixels(session, v), 0);
    // The whole bevel shows: dark top-left, light bottom-right.
    const uint8_t face = gui_colour(gui_colour_window);
    EXPECT_EQ(session.pixel(18, 60), colormap[56 * 256 + face]);
    EXPECT_EQ(session.pixel(83, 60), colormap[8 * 256 + face]);
    EXPECT_EQ(session.pixel(50, 99), colormap[8 * 256 + face]);
    EXPECT_EQ(session.differs_from_redraw(), 0);

    // Without a name (a clipboard picture) the caption is the title alone.
    // A narrow picture's window is wide enough for the title bar's parts,
    // and the picture sits at the canvas's left.
    ImageViewer* plain = open_viewer(test_picture(3, 2));
    EXPECT_STREQ(plain->window.title_label->text, "Image Viewer");
    EXPECT_EQ(text(plain->window.base.outer), "(32,48)-(95,71)");
    EXPECT_EQ(height_of(plain->canvas->client), 2);
    EXPECT_LT(plain->window.icon_widget->base.outer.x2, plain->window.minimise_button->label.base.outer.x1);
    EXPECT_EQ(plain->canvas->hscrollbar, nullptr);
    EXPECT_EQ(wrong_canvas_pixels(session, plain), 0);
}

TEST_F(ImageViewerTest, TheCanvasIsPlacedAlikeAtCreationAndAfterMovesAndResizes) {
    GuiSession session;
    const struct {
        int32_t width, height;
    } pictures[] = {{64, 48}, {1, 1}, {300, 200}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(join(to_string(p.width), "x", to_string(p.height)));
        ImageViewer* v = open_viewer(test_picture(p.width, p.height));
        GuiObject* w = &v->window.base;
        const Rect start = w->outer;
        const Rect outer = relative(v->canvas->outer, w->client);
        const Rect client = relative(v->canvas->client, w->client);
        EXPECT_EQ(text(outer), text(image_viewer_canvas_rect(relative(w->client, w->client))));
        const Rect places[] = {
            {start.x1 + 30, start.y1 + 20, start.x2 + 30, start.y2 + 20},  // a move
            {start.x1, start.y1, start.x2 + 40, start.y2 + 25},             // larger
            {start.x1, start.y1, start.x1 + 40, start.y1 + 30},             // smaller than the picture
            start,                                                          // back as it was
        };
        for (const Rect& r : places) {
            set_rect(w, r.x1, r.y1, r.x2, r.y2);
            EXPECT_EQ(text(relative(v->canvas->outer, w->client)), text(image_viewer_canvas_rect(relative(w->client, w->client))));
            EXPECT_EQ(v->canvas->client.x1, v->canvas->outer.x1 + 1);
            EXPECT_EQ(v->canvas->client.y2, v->canvas->outer.y2 - 1);
        }
        EXPECT_EQ(text(relative(v->canvas->outer, w->client)), text(outer));
        EXPECT_EQ(text(relative(v->canvas->client, w->client)), text(client));
        EXPECT_EQ(v->canvas->hscrollbar, nullptr);
        EXPECT_EQ(v->canvas->vscrollbar, nullptr);
        EXPECT_EQ(wrong_canvas_pixels(session, v), 0);
        EXPECT_EQ(session.differs_from_redraw(), 0);
        window_close_request(&v->window);
        session.passes(1);
    }
}

TEST_F(ImageViewerTest, ResizingByTheMouseBelowThePictureBringsScrollbarsThatScrollIt) {
    GuiSession session;
    ImageViewer* v = open_viewer(test_picture(100, 160, true));
    GuiObject* w = &v->window.base;
    GuiObject* c = v->canvas;
    // Drag the bottom-right corner 40 left and 100 up.
    session.play(join("drag ", to_string(w->outer.x2), " ", to_string(w->outer.y2), " ", to_string(w->outer.x2 - 40), " ",
                      to_string(w->outer.y2 - 100)));
    EXPECT_EQ(width_of(c->client), 60);
    EXPECT_EQ(height_of(c->client), 60);
    ASSERT_NE(c->hscrollbar, nullptr);
    ASSERT_NE(c->vscrollbar, nullptr);
    // Along the bottom and right of the canvas's client area, 10 thick.
    EXPECT_EQ(c->hscrollbar->outer.y2, c->client.y2);
    EXPECT_EQ(height_of(c->hscrollbar->outer), scrollbar_thickness);
    EXPECT_EQ(c->vscrollbar->outer.x2, c->client.x2);
    EXPECT_EQ(width_of(c->vscrollbar->outer), scrollbar_thickness);
    EXPECT_EQ(wrong_canvas_pixels(session, v), 0);

    // The down arrow, the wheel and the right arrow each scroll the picture.
    Scrollbar* vertical = reinterpret_cast<Scrollbar*>(c->vscrollbar);
    Scrollbar* horizontal = reinterpret_cast<Scrollbar*>(c->hscrollbar);
    session.play(join("move ", centre_of(&vertical->increase_button->label.base), "\ndown left\nup left\npass 1"));
    EXPECT_EQ(c->scroll_y, font_height);
    EXPECT_EQ(wrong_canvas_pixels(session, v), 0);
    session.play(join("move ", centre_of(c), "\nwheel 1\npass 1"));
    EXPECT_EQ(c->scroll_y, font_height + wheel_rows_per_notch * font_height);
    EXPECT_EQ(wrong_canvas_pixels(session, v), 0);
    for (int i = 0; i < 10; ++i)
        session.play(join("move ", centre_of(&horizontal->increase_button->label.base), "\ndown left\nup left\npass 1"));
    // Scrolled to the right end: the picture's last column meets the bar.
    EXPECT_EQ(c->scroll_x, 100 - (60 - scrollbar_thickness));
    EXPECT_EQ(wrong_canvas_pixels(session, v), 0);
    EXPECT_EQ(session.differs_from_redraw(), 0);

    // Grown back to the picture's size, the bars go and the picture is back
    // at its start.
    session.play(join("drag ", to_string(w->outer.x2), " ", to_string(w->outer.y2), " ", to_string(w->outer.x2 + 40), " ",
                      to_string(w->outer.y2 + 100)));
    EXPECT_EQ(c->hscrollbar, nullptr);
    EXPECT_EQ(c->vscrollbar, nullptr);
    EXPECT_EQ(c->scroll_x, 0);
    EXPECT_EQ(c->scroll_y, 0);
    EXPECT_EQ(wrong_canvas_pixels(session, v), 0);
    EXPECT_EQ(session.differs_from_redraw(), 0);
}

TEST_F(ImageViewerTest, ThePointerIsAMagnifierOverTheCanvasOnly) {
    GuiSession session;
    ImageViewer* v = open_viewer(test_picture(120, 90), nullptr, 100, 100, 199, 189);
    GuiObject* c = v->canvas;
    ASSERT_NE(c->vscrollbar, nullptr);
    const std::string middle = join(to_string(c->client.x1 + 20), " ", to_string(c->client.y1 + 20));
    session.play(join("move ", middle));
    EXPECT_EQ(pointer_shape, &pointer_shape_magnifier);
    EXPECT_EQ(pointer_shape_owner, c);
    EXPECT_EQ(pointer_shape_magnifier.hot_x, 4);
    EXPECT_EQ(pointer_shape_magnifier.hot_y, 4);
    // Off the canvas: the title bar, the desktop.
    session.play(join("move ", centre_of(v->window.title_bar)));
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
    session.play(join("move ", middle, "\nmove 400 400"));
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
    // Closing the window under the magnifier puts the arrow back.
    session.play(join("move ", middle));
    EXPECT_EQ(pointer_shape, &pointer_shape_magnifier);
    window_close_request(&v->window);
    session.passes(1);
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
}

TEST_F(ImageViewerTest, TheCloseButtonFreesThePictureOnce) {
    GuiSession session;
    ImageViewer* v = open_viewer(test_picture(40, 30, true), "pic.pcx");
    const Image* picture = v->picture;
    ASSERT_TRUE(mem_is_block(picture));
    session.play(join("move ", centre_of(&v->window.close_button->label.base), "\ndown left\nup left\npass 2"));
    EXPECT_EQ(desktop->first_child, nullptr);
    // The screen is the desktop's colour again.
    EXPECT_EQ(session.pixel(40, 50), 0);
}

} // namespace
