// The desktop host in the interface: when the host check finds one, the
// status panel's clipboard icon (a double click opens the clipboard's
// picture in a viewer, a drag carries it as a dragged picture) and start
// icon (a dropped file goes to the desktop's opener); and files dropped
// from the file manager, which open as if dropped on the desktop or, a
// picture over a model window, become a skin. The desktop's programs are
// stand-ins on PATH: an xclip that prints a BMP or a PNG (or text, or
// hangs) and an xdg-open that records its arguments.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory.h"
#include "devices/windows_host.h"
#include "editor/host_drops.h"
#include "editor/image_viewer.h"
#include "editor/model_window.h"
#include "editor/quad_view.h"
#include "files/file_access.h"
#include "files/settings.h"
#include "graphics/clipboard_import.h"
#include "graphics/image_decoders.h"
#include "graphics/picture_formats.h"
#include "gui/drag_drop.h"
#include "gui/gui_object.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/window.h"
#include "model/model.h"
#include "platform/desktop_host.h"
#include "platform/dos_files.h"
#include "platform/input_backend.h"
#include "support/gui_session.h"
#include "support/mdl_builder.h"
#include "support/pak_builder.h"
#include "support/picture_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

GuiObject* find_by_tooltip(GuiObject* obj, const char* tooltip) {
    if (!obj) return nullptr;
    if (obj->tooltip_text && !std::strcmp(obj->tooltip_text, tooltip)) return obj;
    for (GuiObject* c = obj->first_child; c; c = c->next_sibling)
        if (GuiObject* found = find_by_tooltip(c, tooltip)) return found;
    return nullptr;
}

std::string centre(const GuiObject* obj) {
    return std::to_string((obj->outer.x1 + obj->outer.x2) / 2) + " " + std::to_string((obj->outer.y1 + obj->outer.y2) / 2);
}

std::vector<Window*> windows_captioned(const std::string& caption) {
    std::vector<Window*> found;
    for (GuiObject* o = desktop ? desktop->first_child : nullptr; o; o = o->next_sibling) {
        if (o->on_event != window_event) continue;
        Window* w = reinterpret_cast<Window*>(o);
        if (w->title_label && w->title_label->text && caption == w->title_label->text) found.push_back(w);
    }
    return found;
}

Bytes pixels_of(const Image* image) {
    return image ? Bytes(image->pixels, image->pixels + size_t(image->width) * image->height) : Bytes{};
}

Bytes decoded(const std::string& path) {
    Image* image = decode_picture_file(path.c_str(), nullptr);
    const Bytes pixels = pixels_of(image);
    mem_free(image);
    return pixels;
}

constexpr const char* clipboard_tip = "Windows clipboard";
constexpr const char* start_tip = "Start dropped files in Windows";
constexpr const char* double_click = "down left\nup left\ndown left\nup left\n";

// A scratch bin folder first on PATH, the host present for the panel the
// session builds, and every script played with `host on` first.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        std::filesystem::create_directories(dir.file("bin"));
        setenv("PATH", (dir.file("bin") + ":" + saved_path).c_str(), 1);
        windows_present = 1;
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        windows_present = 0;
        desktop_session_script(false, DesktopSession::none);
        host_remove_temporary_copies();
        files_shutdown();
        EXPECT_TRUE(mem_all_released());
    }
    void program(const std::string& name, const std::string& body) {
        write_file(dir.file("bin/" + name), "#!/bin/sh\n" + body + "\n");
        chmod(dir.file("bin/" + name).c_str(), 0755);
    }
    // xclip with the clipboard holding `type` (image/bmp or image/png) as
    // the bytes of the file `file`; other types are missing, as xclip says.
    void clipboard_holds(const std::string& type, const std::string& file) {
        program("xclip", "case \"$*\" in *" + type + "*) cat '" + file + "' ;; *) exit 1 ;; esac");
    }
    void play(GuiSession& session, const std::string& script) { session.play("host on\n" + script); }
    ScratchDir dir;
    std::string saved_path;
};

TEST_F(HostTest, TheHostCheck) {
    // The stand-ins alone: a reader installed on the machine must not count.
    setenv("PATH", dir.file("bin").c_str(), 1);
    program("xclip", "exit 0");
    const struct {
        const char* script_head;
        int32_t nowin95_value;
        bool reader;
        uint8_t expected;
    } cases[] = {
        {"host on\n", 0, true, 1},
        {"host on\n", 1, true, 0},
        {"host on\n", 0, false, 0},
        {"", 0, true, 0},
        {"host on wayland\n", 0, true, 1}, // xclip through XWayland
    };
    for (const auto& c : cases) {
        if (!c.reader) std::filesystem::remove(dir.file("bin/xclip"));
        write_file(dir.file("s.txt"), c.script_head);
        input_select_headless(dir.file("s.txt").c_str(), true);
        nowin95 = c.nowin95_value;
        detect_windows();
        EXPECT_EQ(windows_present, c.expected) << c.script_head << " nowin95=" << c.nowin95_value;
        program("xclip", "exit 0");
    }
    nowin95 = 0;
    input_select_headless(nullptr, true);
    input_backend->stop();
    input_backend = nullptr;
}

TEST_F(HostTest, ThePanelHasTheIconsOnlyWithAHost) {
    int32_t width_with = 0, width_without = 0;
    {
        GuiSession session(0, true);
        GuiObject* clipboard = find_by_tooltip(desktop, clipboard_tip);
        GuiObject* start = find_by_tooltip(desktop, start_tip);
        ASSERT_NE(clipboard, nullptr);
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(clipboard->want_double_click);
        width_with = clipboard->parent->parent->outer.x2 - clipboard->parent->parent->outer.x1;
    }
    windows_present = 0;
    {
        GuiSession session(0, true);
        EXPECT_EQ(find_by_tooltip(desktop, clipboard_tip), nullptr);
        EXPECT_EQ(find_by_tooltip(desktop, start_tip), nullptr);
        GuiObject* del = find_by_tooltip(desktop, "Delete dropped files");
        ASSERT_NE(del, nullptr);
        width_without = del->parent->parent->outer.x2 - del->parent->parent->outer.x1;
    }
    EXPECT_EQ(width_with - width_without, 28);
}

Bytes png_file(const std::string& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 9, 7, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = uint8_t(x * 28);
            p[1] = uint8_t(y * 36);
            p[2] = uint8_t((x + y) * 15);
            p[3] = 255;
        }
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    const std::string text = read_file(path);
    return Bytes(text.begin(), text.end());
}

// A 24-bit bitmap of 5 × 3 as image/bmp: a BITMAPINFOHEADER and the rows.
Bytes bitmap_24() {
    Bytes b;
    auto put32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    put32(40);
    put32(5);
    put32(3);
    b.push_back(1);
    b.push_back(0);
    b.push_back(24);
    b.push_back(0);
    for (int i = 0; i < 6; ++i) put32(0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) b.insert(b.end(), {uint8_t(x * 60), uint8_t(y * 100), uint8_t(250 - x * 10)});
        b.push_back(0); // 15 bytes of pixels, one of filler
    }
    return b;
}

TEST_F(HostTest, ADoubleClickOnTheClipboardIconOpensItsPictureInAViewer) {
    const Bytes png = png_file(dir.file("clip.png"));
    const Bytes bmp = bitmap_24();
    write_file(dir.file("clip.bmp"), std::string(bmp.begin(), bmp.end()));
    struct Case {
        const char* type;
        std::string file;
        Image* expected;
    };
    GuiSession session(0, true);
    Case cases[] = {
        {"image/png", dir.file("clip.png"), decode_png_data(png.data(), uint32_t(png.size()))},
        {"image/bmp", dir.file("clip.bmp"), decode_clipboard_dib(bmp.data(), uint32_t(bmp.size()), nullptr)},
    };
    GuiObject* icon = find_by_tooltip(desktop, clipboard_tip);
    ASSERT_NE(icon, nullptr);
    for (Case& c : cases) {
        ASSERT_NE(c.expected, nullptr);
        clipboard_holds(c.type, c.file);
        const size_t before = windows_captioned("Image Viewer").size();
        play(session, "move " + centre(icon) + "\n" + double_click + "pass 2\n");
        const std::vector<Window*> viewers = windows_captioned("Image Viewer");
        ASSERT_EQ(viewers.size(), before + 1) << c.type;
        const ImageViewer* viewer = reinterpret_cast<const ImageViewer*>(viewers.back());
        ASSERT_NE(viewer->picture, nullptr);
        EXPECT_EQ(viewer->picture->width, c.expected->width);
        EXPECT_EQ(viewer->picture->height, c.expected->height);
        EXPECT_EQ(pixels_of(viewer->picture), pixels_of(c.expected)) << c.type;
        mem_free(c.expected);
    }
}

TEST_F(HostTest, TextNoReaderOrAHangingOneOpenNothingAndNothingHangs) {
    GuiSession session(0, true);
    GuiObject* icon = find_by_tooltip(desktop, clipboard_tip);
    ASSERT_NE(icon, nullptr);
    const struct {
        const char* what;
        const char* reader; // null: none on PATH
    } cases[] = {
        {"text on the clipboard", "case \"$*\" in *UTF8_STRING*|*text*) echo hello ;; *) exit 1 ;; esac"},
        {"a picture type holding text", "echo hello"},
        {"no reader", nullptr},
        {"a reader that never ends", "sleep 30"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.file("bin/xclip"));
        if (c.reader) program("xclip", c.reader);
        // Without a stand-in, none at all: not one the machine may have.
        setenv("PATH", c.reader ? (dir.file("bin") + ":" + saved_path).c_str() : dir.file("bin").c_str(), 1);
        const int64_t start = now_ms();
        // A double click, then a press and moves with the button held.
        play(session, "move " + centre(icon) + "\n" + double_click + "move " + centre(icon) +
                          "\ndown left\nmove " + std::to_string(icon->outer.x1 + 1) + " " +
                          std::to_string(icon->outer.y1 + 1) + "\nmove " + centre(icon) + "\nup left\npass 2\n");
        EXPECT_LT(now_ms() - start, int64_t(4 * clipboard_time_limit_ms)) << c.what;
        EXPECT_TRUE(windows_captioned("Image Viewer").empty()) << c.what;
        EXPECT_FALSE(drag_state.active) << c.what;
    }
    int status;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a reader was left behind";
}

// The model window's panes: the object under the middle of its editor.
GuiObject* pane_area(const ModelWindow* w) { return &w->quad_view->base; }

std::string small_model_file(const ScratchDir& dir, const std::string& name) {
    const std::string bytes = small_model().bytes();
    write_file(dir.file(name), bytes);
    return dir.file(name);
}

TEST_F(HostTest, DraggingFromTheClipboardIconCarriesThePictureIntoAModelWindow) {
    const Bytes png = png_file(dir.file("clip.png"));
    clipboard_holds("image/png", dir.file("clip.png"));
    GuiSession session(0, true);
    const std::string model = small_model_file(dir, "m.mdl");
    play(session, "move 300 200\ndropfile " + model + "\npass 2\n");
    ModelWindow* w = model_window_first();
    ASSERT_NE(w, nullptr);
    const int32_t skins = w->model->header.num_skins;
    GuiObject* icon = find_by_tooltip(desktop, clipboard_tip);
    ASSERT_NE(icon, nullptr);
    // Press on the icon and move: the clipboard's picture is dragged.
    play(session, "move " + centre(icon) + "\ndown left\nmove " + std::to_string(icon->outer.x1 + 2) + " " +
                      std::to_string(icon->outer.y1 + 2) + "\n");
    ASSERT_TRUE(drag_state.active);
    EXPECT_EQ(drag_state.kind, drag_kind_picture);
    EXPECT_EQ(drag_state.icon, picture_image_viewer);
    Image* expected = decode_png_data(png.data(), uint32_t(png.size()));
    EXPECT_EQ(pixels_of(static_cast<const Image*>(drag_state.payload)), pixels_of(expected));
    mem_free(expected);
    play(session, "move " + centre(pane_area(w)) + "\nup left\npass 2\n");
    EXPECT_FALSE(drag_state.active);
    EXPECT_EQ(w->model->header.num_skins, skins + 1);
}

// A place as the browser names it ("C:\\tmp\\...").
std::string browser_path(const std::string& host_path) {
    char path[512];
    EXPECT_TRUE(dosfs_drive_path(host_path.c_str(), path, sizeof path));
    return path;
}

TEST_F(HostTest, TheStartIconHandsADroppedFileToTheOpener) {
    const std::string record = dir.file("opened.txt");
    program("xdg-open", "for a in \"$@\"; do printf '%s\\n' \"$a\"; [ -f \"$a\" ] && cat \"$a\" && echo; done > " +
                            record + ".part; mv " + record + ".part " + record);
    // A plain file (a blank in its name; by its host path and as the
    // browser names it) and an entry of an archive named in the path.
    write_file(dir.file("my model.mdl"), "plain bytes");
    write_file(dir.file("pak0.pak"), pak_bytes({{"progs/thing.mdl", "archived bytes"}}));
    GuiSession session(0, true);
    vhandle_table_create(); // as the Quake location step makes it
    GuiObject* icon = find_by_tooltip(desktop, start_tip);
    ASSERT_NE(icon, nullptr);
    const struct {
        std::string dragged;
        std::string expected_path_start;
        std::string expected_name;
        std::string bytes;
    } cases[] = {
        {dir.file("my model.mdl"), dir.file("my model.mdl"), "my model.mdl", "plain bytes"},
        {browser_path(dir.file("my model.mdl")), dir.file("my model.mdl"), "my model.mdl", "plain bytes"},
        {browser_path(dir.file("pak0.pak")) + "\\progs\\thing.mdl", "", "thing.mdl", "archived bytes"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(record);
        play(session, "move 300 100\ndown left\n");
        ASSERT_TRUE(drag_start(picture_file_model, drag_kind_file_path, mem_strdup(c.dragged.c_str()), [] {
            mem_free(drag_state.payload);
            drag_state.payload = nullptr;
        }));
        play(session, "move " + centre(icon) + "\n");
        EXPECT_EQ(drag_state.target, icon) << "the start icon takes a file";
        EXPECT_TRUE(drag_state.target_accepts);
        play(session, "up left\n");
        EXPECT_FALSE(drag_state.active);
        const int64_t deadline = now_ms() + 5000;
        while ((!file_exists(record) || host_started_pending() > 0) && now_ms() < deadline) {
            session.passes(1);
            usleep(2000);
        }
        ASSERT_TRUE(file_exists(record)) << c.dragged;
        const std::string text = read_file(record);
        const std::string opened = text.substr(0, text.find('\n'));
        EXPECT_EQ(std::filesystem::path(opened).filename(), c.expected_name);
        if (!c.expected_path_start.empty()) {
            EXPECT_EQ(opened, c.expected_path_start);
        }
        EXPECT_EQ(opened[0], '/') << "a full path";
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.bytes + "\n") << "one argument, the file";
        // The starter was collected by the icon's update: no zombie.
        EXPECT_EQ(host_started_pending(), 0);
        int status;
        EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    }
}

TEST_F(HostTest, TheStartIconTakesNoPictureAndNoModelItem) {
    program("xdg-open", "touch " + dir.file("opened"));
    GuiSession session(0, true);
    GuiObject* icon = find_by_tooltip(desktop, start_tip);
    ASSERT_NE(icon, nullptr);
    for (int32_t kind : {drag_kind_picture, drag_kind_tree_item}) {
        play(session, "move 300 100\ndown left\n");
        Image* picture = kind == drag_kind_picture ? image_alloc(2, 2) : nullptr;
        ASSERT_TRUE(drag_start(picture_file_image, kind, picture, [] {
            mem_free(drag_state.payload);
            drag_state.payload = nullptr;
        }));
        play(session, "move " + centre(icon) + "\n");
        EXPECT_NE(drag_state.target, icon) << kind;
        EXPECT_FALSE(drag_state.target_accepts) << kind;
        play(session, "up left\npass 2\n");
        EXPECT_FALSE(drag_state.active);
    }
    usleep(100000);
    EXPECT_FALSE(file_exists(dir.file("opened")));
    EXPECT_EQ(host_started_pending(), 0);
}

TEST_F(HostTest, FilesDroppedFromTheFileManagerOpenByTheirType) {
    const std::string model = small_model_file(dir, "dropped.mdl");
    write_file(dir.file("wall.pcx"), pcx_bytes(8, 4, std::vector<uint8_t>(32, 40)));
    write_file(dir.file("skin.pcx"), pcx_bytes(8, 4, std::vector<uint8_t>(32, 90)));
    write_file(dir.file("broken.pcx"), "not a picture");
    write_file(dir.file("notes.txt"), "text");
    windows_present = 0; // drops need no host
    GuiSession session(0, true);
    session.play("move 300 200\ndropfile " + model + "\npass 2\n");
    ModelWindow* w = model_window_first();
    ASSERT_NE(w, nullptr) << "the model opened";
    EXPECT_EQ(model_window_next(w), nullptr);
    const int32_t skins = w->model->header.num_skins;

    // A picture beside the model window opens in a viewer named after it.
    session.play("move 2 30\ndropfile " + dir.file("wall.pcx") + "\npass 2\n");
    const std::vector<Window*> viewers = windows_captioned(dir.file("wall.pcx") + " - Image Viewer");
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_EQ(pixels_of(reinterpret_cast<ImageViewer*>(viewers[0])->picture), decoded(dir.file("wall.pcx")));
    EXPECT_EQ(w->model->header.num_skins, skins);

    // Over the model window's panes a picture becomes a new skin.
    session.play("move " + centre(pane_area(w)) + "\ndropfile " + dir.file("skin.pcx") + "\npass 2\n");
    EXPECT_EQ(w->model->header.num_skins, skins + 1);
    EXPECT_EQ(w->model->current_skin, skins);
    EXPECT_EQ(pixels_of(w->model->skins[skins]), decoded(dir.file("skin.pcx")));
    EXPECT_TRUE(windows_captioned(dir.file("skin.pcx") + " - Image Viewer").empty());
    EXPECT_FALSE(drag_state.active);

    // A model dropped on a model window opens a window of its own.
    session.play("move " + centre(pane_area(w)) + "\ndropfile " + model + "\npass 2\n");
    int models = 0;
    for (ModelWindow* m = model_window_first(); m; m = model_window_next(m)) ++models;
    EXPECT_EQ(models, 2);

    // A damaged picture over a model window is no skin: its notice says why.
    session.play("move " + centre(pane_area(w)) + "\ndropfile " + dir.file("broken.pcx") + "\npass 2\n");
    EXPECT_EQ(w->model->header.num_skins, skins + 1);
    EXPECT_EQ(windows_captioned("TARN").size(), 1u);
    // A type TARN does not open opens nothing.
    const size_t before = windows_captioned("TARN").size();
    session.play("move 2 30\ndropfile " + dir.file("notes.txt") + "\npass 2\n");
    EXPECT_EQ(windows_captioned("TARN").size(), before);
}

TEST_F(HostTest, TheObjectUnderAPointIsTheOneDispatchWouldFind) {
    GuiSession session(0, true);
    GuiObject* icon = find_by_tooltip(desktop, "Delete dropped files");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(object_at(icon->outer.x1, icon->outer.y1), icon);
    EXPECT_EQ(object_at(300, 200), desktop);
    EXPECT_EQ(object_at(-1, 5), nullptr);
    EXPECT_EQ(object_at(10000, 5), nullptr);
}

} // namespace
