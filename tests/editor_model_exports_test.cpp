// The model window's exports in scripted sessions: "Export glTF..." on the
// 3D toolbar and "Export skin..." / "Import skin..." on the skin editor's,
// each through the name dialog: the name it starts with, the file written,
// the refusals shown as notices, and an imported picture of another size
// scaled to the skin (with a notice) and taken back by Ctrl+Z.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/memory.h"
#include "core/startup.h"
#include "editor/model_window.h"
#include "graphics/bmp_writer.h"
#include "graphics/font.h"
#include "graphics/image_decoders.h"
#include "graphics/picture_formats.h"
#include "gui/button.h"
#include "gui/edit_field.h"
#include "gui/toolbar.h"
#include "model/mdl_loader.h"
#include "model/model.h"
#include "support/browser_screen.h"
#include "support/gui_session.h"
#include "support/mdl_builder.h"
#include "support/model_window_session.h"

namespace {

class ModelExportsTest : public ::testing::Test {
protected:
    void TearDown() override {
        quit_requested = 0;
        EXPECT_TRUE(mem_all_released());
    }
};

Window* dialog(const char* title) { return dialog_titled(title); }
EditField* name_edit(const char* title) { return name_dialog_field(title, 1); }
std::string name_field(const char* title) {
    const EditField* f = name_edit(title);
    return f ? f->text : "";
}

// Two frames, a skin of stripes.
MdlBuilder striped_model() {
    MdlBuilder b = small_model({"walk1", "walk2"});
    b.frames[1].frames[0] = builder_frame("walk2", 5, 9);
    for (size_t i = 0; i < 32; ++i) b.skins[0].pictures[0][i] = uint8_t(40 + i % 8);
    return b;
}

std::string pixels_of(const Image* image) {
    return std::string(reinterpret_cast<const char*>(image->pixels), size_t(image->width) * image->height);
}

TEST_F(ModelExportsTest, ExportGltfWritesTheWholeModelUnderTheNameGiven) {
    GuiSession session(0, true);
    ScratchDir dir;
    write_file(dir.file("beast.mdl"), striped_model().bytes());
    ModelWindow* w = open_model_window(dir.file("beast.mdl"));
    ASSERT_NE(w, nullptr);
    session.run(centre_click(&toolbar_button(w->toolbar_3d, "Export glTF...")->label.base));
    ASSERT_NE(dialog("Export glTF"), nullptr);
    EXPECT_EQ(name_field("Export glTF"), "beast.glb");
    // A name of another kind is refused with a notice; the dialog stays.
    session.run(emptied() + typed("beast.obj") + "key enter\npass 2");
    ASSERT_EQ(notice_texts().size(), 1u);
    EXPECT_NE(notice_texts()[0].find("the name must end in .glb or .gltf"), std::string::npos) << notice_texts()[0];
    EXPECT_FALSE(std::filesystem::exists(dir.file("beast.obj")));
    session.run(centre_click(&notice_button("OK")->label.base) + "pass 2");
    ASSERT_NE(dialog("Export glTF"), nullptr);
    session.run(emptied() + typed("beast.gltf") + "key enter\npass 2");
    EXPECT_EQ(dialog("Export glTF"), nullptr);
    EXPECT_TRUE(notice_texts().empty());
    const std::string text = read_file(dir.file("beast.gltf"));
    EXPECT_EQ(text.rfind("{\"asset\":{\"version\":\"2.0\"", 0), 0u);
    EXPECT_NE(text.find("\"targets\":[{\"POSITION\""), std::string::npos); // the second frame
    EXPECT_NE(text.find("\"image/png\""), std::string::npos);
    // Exporting changes nothing of the model.
    EXPECT_EQ(w->model->changed, 0);
}

TEST_F(ModelExportsTest, SkinsGoOutAndComeBackThroughTheSkinEditor) {
    GuiSession session(0, true);
    ScratchDir dir;
    const MdlBuilder b = striped_model();
    write_file(dir.file("beast.mdl"), b.bytes());
    ModelWindow* w = open_model_window(dir.file("beast.mdl"));
    ASSERT_NE(w, nullptr);
    const std::string original = pixels_of(w->model->skins[0]);
    session.run(centre_click(&toolbar_button(w->toolbar_3d, "Switch to skin editor")->label.base));

    // Out: the suggested name, as PNG, then as PCX.
    session.run(centre_click(&toolbar_button(w->toolbar_skin, "Export skin...")->label.base));
    ASSERT_NE(dialog("Export skin"), nullptr);
    EXPECT_EQ(name_field("Export skin"), "beast_skin.png");
    session.run("key enter\npass 2");
    EXPECT_EQ(dialog("Export skin"), nullptr);
    Image* png = decode_png(dir.file("beast_skin.png").c_str());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(pixels_of(png), original);
    mem_free(png);
    session.run(centre_click(&toolbar_button(w->toolbar_skin, "Export skin...")->label.base) + emptied() + typed("skin.pcx") +
                "key enter\npass 2");
    const char* failure = nullptr;
    Image* pcx = decode_picture_file(dir.file("skin.pcx").c_str(), &failure);
    ASSERT_NE(pcx, nullptr) << failure;
    EXPECT_EQ(pixels_of(pcx), original);
    mem_free(pcx);

    // In: a name that is not there is refused; a picture twice the size is
    // scaled down, nearest texel, with a notice, and Ctrl+Z takes it back.
    Image* big = image_alloc(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) big->pixels[y * 16 + x] = uint8_t(100 + (x / 2) + 8 * (y / 2));
    ASSERT_TRUE(bmp_write(dir.file("big.bmp").c_str(), big));
    session.run(centre_click(&toolbar_button(w->toolbar_skin, "Import skin...")->label.base));
    ASSERT_NE(dialog("Import skin"), nullptr);
    session.run(emptied() + typed("missing.bmp") + "key enter\npass 2");
    ASSERT_EQ(notice_texts().size(), 1u);
    EXPECT_NE(notice_texts()[0].find("no file of that name is there"), std::string::npos) << notice_texts()[0];
    // After the notice, a click in the name field takes the keys again.
    session.run(centre_click(&notice_button("OK")->label.base) + "pass 2");
    ASSERT_NE(name_edit("Import skin"), nullptr);
    session.run(centre_click(&name_edit("Import skin")->base) + emptied() + typed("big.bmp") + "key enter\npass 2");
    EXPECT_EQ(dialog("Import skin"), nullptr);
    ASSERT_EQ(notice_texts().size(), 1u);
    EXPECT_EQ(notice_texts()[0], "The picture is 16 x 8 texels: it was scaled to the skin's 8 x 4.");
    std::string want(32, '\0');
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) want[size_t(y * 8 + x)] = char(big->pixels[(2 * y) * 16 + 2 * x]);
    mem_free(big);
    EXPECT_EQ(pixels_of(w->model->skins[0]), want);
    EXPECT_EQ(pixels_of(w->model->shown_skin), want);
    EXPECT_EQ(w->model->changed, 1);
    // Back in the window, Ctrl+Z.
    session.run(centre_click(&notice_button("OK")->label.base) + "pass 2\n" + centre_click(w->window.title_bar) +
                "pass 2\nctrl on\nkey z\nctrl off\npass 2");
    EXPECT_EQ(pixels_of(w->model->skins[0]), original);
}

} // namespace
