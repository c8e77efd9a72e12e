// The built-in pictures: their sizes (the layouts depend on them), the
// pointer shapes, their lifetime on the heap, and the generator that turns
// gui/pictures/*.txt into bytes refusing malformed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "core/memory.h"
#include "devices/keyboard_mouse.h"
#include "gui/pictures.h"
#include "support/test_support.h"

namespace {

// The fixture tests hold the table and pointer shapes filled by pictures_init against lists
// written out by hand here, and the fixture frees the pictures and checks the heap after each
// test. The lifetime tests call init and free themselves, because what they look at is the state
// left after the free. The generator tests write small picture files into a scratch directory, run
// make_pictures on them as a separate program and judge it by its exit code, its error text and
// the file it writes or leaves alone.
struct ExpectedSize {
    const char* name;
    int width;
    int height;
};

// Every picture with the size its place on the screen gives it: toolbar
// and tree icons 12 × 12, the logo 54 × 16, the title-bar pictures 10 × 10
// and 8 × 8, scrollbar arrows 6 × 6, tree boxes 7 × 7, the pane's corner
// tab 8 × 8 (its ImageWidget is 8 × 8), the arrow 9 × 12 and the magnifier
// 12 × 12. The other pointer shapes only have to fit the 16 × 16 pointer
// object; their sizes are listed so that a change is seen.
const ExpectedSize expected_sizes[] = {
    {"logo", 54, 16},
    {"browser", 12, 12}, {"new_model", 12, 12}, {"preferences", 12, 12}, {"help", 12, 12}, {"exit", 12, 12},
    {"model_window", 12, 12}, {"image_viewer", 12, 12},
    {"close", 10, 10}, {"maximise", 8, 8}, {"minimise", 8, 8}, {"restore", 8, 8},
    {"arrow_left", 6, 6}, {"arrow_right", 6, 6}, {"arrow_up", 6, 6}, {"arrow_down", 6, 6},
    {"box_plus", 7, 7}, {"box_minus", 7, 7},
    {"computer", 12, 12}, {"floppy", 12, 12}, {"drive", 12, 12}, {"cdrom", 12, 12},
    {"folder_closed", 12, 12}, {"folder_open", 12, 12}, {"archive_closed", 12, 12}, {"archive_open", 12, 12},
    {"refresh", 12, 12}, {"open", 12, 12}, {"delete", 12, 12}, {"new_pak", 12, 12}, {"compact_pak", 12, 12},
    {"file_model", 12, 12}, {"file_image", 12, 12}, {"file_text", 12, 12}, {"file_sound", 12, 12},
    {"file_lump", 12, 12}, {"file_wad", 12, 12}, {"file_generic", 12, 12},
    {"clipboard", 12, 12}, {"start", 12, 12},
    {"skin_editor", 12, 12}, {"save", 12, 12}, {"save_as", 12, 12}, {"export_gltf", 12, 12}, {"model_properties", 12, 12}, {"tree_rename", 12, 12}, {"tree_delete", 12, 12}, {"tree_duplicate", 12, 12}, {"tree_group", 12, 12}, {"tree_ungroup", 12, 12}, {"previous_frame", 12, 12}, {"stop", 12, 12}, {"play", 12, 12},
    {"next_frame", 12, 12}, {"spin", 12, 12}, {"animation_speed", 12, 12}, {"smoothing", 12, 12},
    {"reset_view", 12, 12}, {"one_pane", 12, 12}, {"four_panes", 12, 12}, {"armour_colour", 12, 12},
    {"trousers_colour", 12, 12}, {"take_piccy", 12, 12}, {"group", 12, 12}, {"ungroup", 12, 12},
    {"resample_skins", 12, 12}, {"reduce_skins", 12, 12},
    {"editor_3d", 12, 12}, {"vertices", 12, 12}, {"mesh", 12, 12}, {"export_skin", 12, 12}, {"import_skin", 12, 12}, {"tree_pin", 12, 12},
    {"model", 12, 12}, {"object", 12, 12}, {"skin", 12, 12}, {"animation", 12, 12}, {"animation_open", 12, 12},
    {"animation_timed", 12, 12}, {"frame", 12, 12},
    {"corner_tab", 8, 8}, {"record_gif", 12, 12}, {"no_wireframe", 12, 12}, {"overlay_wireframe", 12, 12},
    {"wireframe_only", 12, 12}, {"translucency", 12, 12}, {"no_lighting", 12, 12}, {"disco_lighting", 12, 12},
    {"shiny_lighting", 12, 12},
    {"pointer_arrow", 9, 12}, {"pointer_magnifier", 12, 12}, {"pointer_busy", 11, 15}, {"pointer_dropper", 12, 12},
    {"pointer_h_arrows", 13, 7}, {"pointer_v_arrows", 7, 13}, {"pointer_diag_down", 11, 11},
    {"pointer_diag_up", 11, 11}, {"pointer_four_way", 15, 15}, {"pointer_brush", 12, 12},
};

struct ShapeCase {
    const char* name;
    PointerShape* shape;
    // The address of the picture variable, not its value: this table is built before pictures_init
    // has run, so the tests follow the pointer later to get the image of the moment.
    Image** picture;
    int hot_x, hot_y; // -1: only has to lie inside the picture
};

const ShapeCase shape_cases[] = {
    {"arrow", &pointer_shape_arrow, &picture_pointer_arrow, 1, 1},
    {"magnifier", &pointer_shape_magnifier, &picture_pointer_magnifier, 4, 4},
    {"busy", &pointer_shape_busy, &picture_pointer_busy, -1, -1},
    {"dropper", &pointer_shape_dropper, &picture_pointer_dropper, -1, -1},
    {"h_arrows", &pointer_shape_h_arrows, &picture_pointer_h_arrows, -1, -1},
    {"v_arrows", &pointer_shape_v_arrows, &picture_pointer_v_arrows, -1, -1},
    {"diag_down", &pointer_shape_diag_down, &picture_pointer_diag_down, -1, -1},
    {"diag_up", &pointer_shape_diag_up, &picture_pointer_diag_up, -1, -1},
    {"four_way", &pointer_shape_four_way, &picture_pointer_four_way, -1, -1},
    {"brush", &pointer_shape_brush, &picture_pointer_brush, -1, -1},
};

class PicturesTest : public ::testing::Test {
protected:
    void SetUp() override { pictures_init(); }
    void TearDown() override {
        pictures_free();
        // Has to come after pictures_free, or the pictures themselves would count as blocks still
        // in use.
        EXPECT_TRUE(mem_all_released());
    }
};

// The check runs both ways. Unique names in the list, equal counts and a list entry found for each
// table name together mean that the list and the table hold the same names.
TEST_F(PicturesTest, EveryPictureHasTheSizeItsPlaceNeeds) {
    std::set<std::string> listed;
    for (const ExpectedSize& e : expected_sizes) listed.insert(e.name);
    // The set drops repeated names, so a name listed twice makes it smaller than the array.
    EXPECT_EQ(listed.size(), std::size(expected_sizes)) << "a name is listed twice";
    EXPECT_EQ(picture_count, int(std::size(expected_sizes))) << "a picture was added or removed: list its size here";
    for (int i = 0; i < picture_count; ++i) {
        const char* name = picture_table[i].name;
        // The table holds the address of each picture variable, so two steps lead to the image
        // that pictures_init put there.
        const Image* image = *picture_table[i].picture;
        // An ASSERT, because the size checks below read through this pointer.
        ASSERT_NE(image, nullptr) << name;
        const ExpectedSize* e = nullptr;
        // The names are compared as text, since equal names in the two tables may be different
        // string literals at different addresses.
        for (const ExpectedSize& candidate : expected_sizes)
            if (!std::strcmp(candidate.name, name)) e = &candidate;
        ASSERT_NE(e, nullptr) << name << " has no size in the list";
        EXPECT_EQ(image->width, e->width) << name;
        EXPECT_EQ(image->height, e->height) << name;
        EXPECT_TRUE(mem_is_block(image)) << name << " is not on the program's heap";
        // The first entry has no neighbour before it. The comparison is strict, so a repeated name
        // fails here as well as one out of order.
        if (i > 0) {
            EXPECT_LT(std::strcmp(picture_table[i - 1].name, name), 0) << "the table is in name order";
        }
    }
}

TEST_F(PicturesTest, NoPictureIsWhollyTransparent) {
    for (int i = 0; i < picture_count; ++i) {
        const Image* image = *picture_table[i].picture;
        const uint8_t* p = image->pixels;
        // Pixels are stored row after row with no padding, so width times height bytes cover the
        // picture: 108 for the 9 x 12 arrow.
        const uint8_t* end = p + image->width * image->height;
        // The search stops at the first pixel that is not transparent. It returns end when there
        // is none, which is the failure.
        EXPECT_NE(std::find_if(p, end, [](uint8_t v) { return v != transparent_index; }), end) << picture_table[i].name;
    }
}

// Checks the link from shape to picture first, then the hot spot and size limits, and last what
// set_pointer_shape makes of the shape.
TEST_F(PicturesTest, PointerShapesShowTheirPictureWithTheHotSpotInside) {
    for (const ShapeCase& c : shape_cases) {
        const Image* image = *c.picture;
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(c.shape->image_link, image) << c.name;
        // Hot spots count from 0 at the picture's top-left, so the largest column allowed is width
        // - 1, which is 8 for the 9-pixel-wide arrow.
        EXPECT_LT(c.shape->hot_x, image->width) << c.name;
        EXPECT_LT(c.shape->hot_y, image->height) << c.name;
        EXPECT_LE(image->width, 16) << c.name << " must fit the pointer object";
        EXPECT_LE(image->height, 16) << c.name << " must fit the pointer object";
        // The x value alone decides: -1 there skips the exact comparison of both coordinates.
        if (c.hot_x >= 0) {
            EXPECT_EQ(c.shape->hot_x, c.hot_x) << c.name;
            EXPECT_EQ(c.shape->hot_y, c.hot_y) << c.name;
        }
        // A shape with a linked picture makes that very image the current pointer image; nothing
        // is copied, so the pointers can be compared.
        set_pointer_shape(c.shape);
        EXPECT_EQ(pointer_image, image) << c.name;
    }
}

TEST_F(PicturesTest, TheArrowIsTheCurrentShapeAfterInit) {
    EXPECT_EQ(pointer_shape, &pointer_shape_arrow);
    EXPECT_EQ(pointer_image, picture_pointer_arrow);
    EXPECT_EQ(pointer_hot_x, 1);
    EXPECT_EQ(pointer_hot_y, 1);
}

TEST(PicturesLifetime, FreeReleasesEveryPictureAndClearsEveryPointer) {
    pictures_init();
    pictures_init(); // a second init replaces the first one's pictures
    // Makes a built-in shape current, so that the free below has a pointer_shape and a
    // pointer_image to clear.
    set_pointer_shape(&pointer_shape_busy);
    pictures_free();
    for (int i = 0; i < picture_count; ++i) EXPECT_EQ(*picture_table[i].picture, nullptr) << picture_table[i].name;
    for (const ShapeCase& c : shape_cases) EXPECT_EQ(c.shape->image_link, nullptr) << c.name;
    EXPECT_EQ(pointer_shape, nullptr);
    EXPECT_EQ(pointer_image, nullptr);
    // Also covers the double init: pictures of the first call that were merely overwritten would
    // still be on the heap here.
    EXPECT_TRUE(mem_all_released());
    pictures_free(); // harmless twice
    EXPECT_TRUE(mem_all_released());
}

// The counterpart of the test above: pictures_free clears the current shape when it is a built-in
// one, but must not touch one that belongs to another owner.
TEST(PicturesLifetime, FreeLeavesAShapeOfSomeoneElseCurrent) {
    // Static, so the pointer globals set to it below do not refer to a dead stack object. Its
    // image_link is null, which makes set_pointer_shape use the image inside the shape itself.
    static PointerShape other{3, 4, nullptr, {0, 0}};
    pictures_init();
    set_pointer_shape(&other);
    pictures_free();
    EXPECT_EQ(pointer_shape, &other);
    EXPECT_EQ(pointer_hot_x, 3);
    EXPECT_EQ(pointer_image, &other.image);
    EXPECT_TRUE(mem_all_released());
    // Leave the pointer as the program starts it, for the tests that follow.
    pointer_shape = nullptr;
    // Without this the global would go on pointing at the image inside the test's own shape.
    pointer_image = nullptr;
    pointer_hot_x = 1;
    pointer_hot_y = 1;
}

// --- The generator ------------------------------------------------------

int run_generator(const std::string& arguments, std::string* errors) {
    // The generator's normal output is collected but not handed on; callers get the exit code and
    // the error text.
    std::string out;
    return run_command(built_program("make_pictures") + " " + arguments, &out, errors);
}

// Two rows of three pixels. With K = 0, W = 15 and the dot = 255 they must come out as 0, 255, 15
// and 15, 15, 0.
const char* const good_picture =
    "# A tiny test picture.\n"
    "size 3 2\n"
    "colour . 255 transparent\n"
    "colour K 0   black\n"
    "colour W 15  white\n"
    "pixels\n"
    "K.W\n"
    "WWK\n";

TEST(PictureGenerator, WritesTheBytesOfAGoodPicture) {
    ScratchDir dir;
    write_file(dir.file("tiny.txt"), good_picture);
    // The file name's pointer_ prefix makes this a pointer shape, which is why it may and must
    // have a hot spot. The empty lines after the last row check that they do not count as rows.
    write_file(dir.file("pointer_dot.txt"), "size 1 1\nhot spot 0 0\ncolour W 15\npixels\nW\n\n\n");
    std::string errors;
    // The output file comes first, then the pictures. They are given out of name order, so that
    // the order check at the end means something.
    ASSERT_EQ(run_generator(dir.file("out.cpp") + " " + dir.file("tiny.txt") + " " + dir.file("pointer_dot.txt"),
                            &errors),
              0)
        << errors;
    const std::string out = read_file(dir.file("out.cpp"));
    // Also fixes the layout of the output: one line of bytes for each row of pixels.
    EXPECT_NE(out.find("0, 255, 15,\n    15, 15, 0,"), std::string::npos) << out;
    EXPECT_NE(out.find("Image* picture_tiny = nullptr;"), std::string::npos);
    EXPECT_NE(out.find("{\"tiny\", &picture_tiny}"), std::string::npos);
    EXPECT_NE(out.find("{3, 2, tiny_pixels}"), std::string::npos);
    // The shape's name drops the pointer_ prefix that the picture's name keeps: pointer_dot.txt
    // gives pointer_shape_dot and picture_pointer_dot.
    EXPECT_NE(out.find("PointerShape pointer_shape_dot{};"), std::string::npos);
    EXPECT_NE(out.find("{\"dot\", &pointer_shape_dot, &picture_pointer_dot, 0, 0}"), std::string::npos);
    // If the first text is missing, find returns npos, the largest value, and the comparison
    // fails. That the second one exists was checked above.
    EXPECT_LT(out.find("picture_pointer_dot = "), out.find("picture_tiny = ")) << "pictures go in name order";
}

struct BadPicture {
    const char* what;
    // Part of the case, since the generator takes rules from it: a pointer_ prefix calls for a hot
    // spot, and the name must suit an identifier.
    const char* file_name;
    const char* text;
    int line;             // the line the message names; 0 = the file as a whole
    const char* fragment; // part of the message
};

const BadPicture bad_pictures[] = {
    {"rows of unequal length", "a.txt", "size 3 2\ncolour K 0\npixels\nKKK\nKK\n", 5, "row 2 is 2 characters wide"},
    {"a row wider than the size", "a.txt", "size 2 1\ncolour K 0\npixels\nKKK\n", 4, "the size says 2"},
    {"an unknown character", "a.txt", "size 2 2\ncolour K 0\npixels\nKK\nKx\n", 5, "'x' has no colour line"},
    {"a stray blank at the end of a row", "a.txt", "size 2 1\ncolour K 0\npixels\nK \n", 4, "' ' has no colour line"},
    {"fewer rows than the height", "a.txt", "size 2 3\ncolour K 0\npixels\nKK\nKK\n", 5, "ends after 2 rows"},
    {"more rows than the height", "a.txt", "size 2 1\ncolour K 0\npixels\nKK\nKK\n", 5, "more rows than the height 1"},
    {"no size before the pixels", "a.txt", "colour K 0\npixels\nKK\n", 2, "\"pixels\" before \"size\""},
    {"a size of zero", "a.txt", "size 0 2\n", 1, "two numbers from 1"},
    {"a size that is not a number", "a.txt", "size 2 two\n", 1, "two numbers"},
    {"a second size", "a.txt", "size 2 2\nsize 2 2\n", 2, "a second \"size\""},
    {"an index beyond 255", "a.txt", "size 1 1\ncolour K 256\n", 2, "an index from 0 to 255"},
    {"a colour of two characters", "a.txt", "size 1 1\ncolour KK 0\n", 2, "one character"},
    {"a character given twice", "a.txt", "size 1 1\ncolour K 0\ncolour K 1\n", 3, "'K' has a colour already"},
    {"an unknown line", "a.txt", "size 1 1\nlegend K 0\n", 2, "unknown line"},
    {"no pixels line", "a.txt", "size 1 1\ncolour K 0\n", 2, "no \"pixels\" line"},
    {"a hot spot outside the picture", "pointer_x.txt", "size 2 2\nhot spot 2 0\ncolour K 0\npixels\nKK\nKK\n", 2,
     "outside the 2 x 2 picture"},
    {"a hot spot on a picture that is no pointer", "a.txt", "size 1 1\nhot spot 0 0\n", 2, "only pointer shapes"},
    {"a pointer shape without a hot spot", "pointer_x.txt", "size 1 1\ncolour K 0\npixels\nK\n", 3,
     "needs a \"hot spot"},
    {"a name that is no identifier", "Big-Name.txt", "size 1 1\ncolour K 0\npixels\nK\n", 0, "lower-case letters"},
};

TEST(PictureGenerator, RefusesMalformedFilesNamingFileAndLine) {
    for (const BadPicture& c : bad_pictures) {
        // A new directory for each case, so that an output file left by one cannot upset the check
        // of the next.
        ScratchDir dir;
        write_file(dir.file(c.file_name), c.text);
        std::string errors;
        EXPECT_NE(run_generator(dir.file("out.cpp") + " " + dir.file(c.file_name), &errors), 0) << c.what;
        std::string where = dir.file(c.file_name);
        // Builds the start of the message, such as "a.txt:5: ", or "Big-Name.txt: " when the file
        // as a whole is refused.
        if (c.line) where.append(":").append(std::to_string(c.line));
        where.append(": ");
        EXPECT_NE(errors.find(where), std::string::npos) << c.what << ": " << errors;
        EXPECT_NE(errors.find(c.fragment), std::string::npos) << c.what << ": " << errors;
        EXPECT_FALSE(file_exists(dir.file("out.cpp"))) << c.what << ": no output after a refusal";
    }
}

// A picture's name comes from its file name without the directory, so two files in different
// directories can clash.
TEST(PictureGenerator, RefusesTwoPicturesOfOneNameAndLeavesAnOldOutputAlone) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("other"));
    write_file(dir.file("tiny.txt"), good_picture);
    write_file(dir.file("other/tiny.txt"), good_picture);
    // Stands for the result of an earlier run. A generator that opened its output before reading
    // all the pictures would have emptied it by the time of the refusal.
    write_file(dir.file("out.cpp"), "old");
    std::string errors;
    EXPECT_NE(run_generator(dir.file("out.cpp") + " " + dir.file("tiny.txt") + " " + dir.file("other/tiny.txt"), &errors),
              0);
    EXPECT_NE(errors.find("a second picture named tiny"), std::string::npos) << errors;
    EXPECT_EQ(read_file(dir.file("out.cpp")), "old");
}

} // namespace
