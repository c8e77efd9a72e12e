// Installing the built tree into a scratch prefix: every file a desktop
// needs is there, and the desktop's own checkers accept them.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SessionInstall, InstallsProgramsDesktopEntryIconsMimeTypesAndManualPages) {
    ScratchDir dir;
    const std::string prefix = dir.file("prefix");
    std::string out, errors;
    // TARN_BINARY_DIR is pasted between string literals, so it must be defined as a quoted literal
    // itself. The single quotes keep a path with spaces as one shell argument. A failed install
    // stops the test here, because every later check reads from the prefix.
    ASSERT_EQ(run_command("cmake --install '" TARN_BINARY_DIR "' --prefix '" + prefix + "'", &out, &errors), 0)
        << out << errors;
    const char* const files[] = {
        "bin/tarn", "bin/tarn-tool", "share/applications/tarn.desktop", "share/mime/packages/tarn.xml",
        "share/icons/hicolor/16x16/apps/tarn.png", "share/icons/hicolor/32x32/apps/tarn.png",
        "share/icons/hicolor/48x48/apps/tarn.png", "share/icons/hicolor/128x128/apps/tarn.png",
        "share/icons/hicolor/256x256/apps/tarn.png", "share/man/man1/tarn.1", "share/man/man1/tarn-tool.1",
    };
    for (const char* file : files) EXPECT_TRUE(file_exists(prefix + "/" + file)) << file;

    // The installed program is the one built.
    ASSERT_EQ(run_command(prefix + "/bin/tarn --version", &out), 0);
    EXPECT_TRUE(contains(out, "tarn ")) << out;

    const std::string desktop = prefix + "/share/applications/tarn.desktop";
    EXPECT_EQ(run_command("desktop-file-validate '" + desktop + "'", &out, &errors), 0) << out << errors;
    // The exit status alone would let warnings through, so the text of both streams must be empty
    // too.
    EXPECT_EQ(out + errors, "") << "warnings";
    const std::string entry = read_file(desktop);
    // The closing newlines pin the end of a value, so an extra category fails. The leading newline
    // of Name and Comment ties the key to the start of a line, so GenericName= does not count as
    // Name=.
    for (const char* line : {"Exec=tarn --no-prompt %f\n", "Icon=tarn\n", "Categories=Graphics;3DGraphics;\n",
                             "MimeType=model/x-quake-mdl;\n", "\nName=", "\nComment="})
        EXPECT_TRUE(contains(entry, line)) << line;

    const std::string mime = prefix + "/share/mime/packages/tarn.xml";
    // With --noout this checks only that the XML parses; the type and its glob are then matched as
    // exact text, spacing included.
    EXPECT_EQ(run_command("xmllint --noout '" + mime + "'", &out, &errors), 0) << errors;
    const std::string types = read_file(mime);
    EXPECT_TRUE(contains(types, "<mime-type type=\"model/x-quake-mdl\">")) << types;
    EXPECT_TRUE(contains(types, "<glob pattern=\"*.mdl\"/>")) << types;

    // Each PNG is square at its size (the width and height of its header).
    for (int side : {16, 32, 48, 128, 256}) {
        const std::string size = std::to_string(side);
        const std::string png = read_file(prefix + "/share/icons/hicolor/" + size + "x" + size + "/apps/tarn.png");
        ASSERT_GT(png.size(), 24u) << side;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // Reads four bytes, highest first: 00 00 01 00 gives 1 << 8 = 256. The cast to uint8_t
        // comes before widening because a signed char of 0x80, as in the 128 icon, would otherwise
        // fill the upper bits with ones.
        const auto word = [&](size_t at) {
            return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                   uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(word(16), uint32_t(side));
        EXPECT_EQ(word(20), uint32_t(side));
    }

    // man renders both pages without a warning, with their sections.
    for (const char* page : {"tarn.1", "tarn-tool.1"}) {
        const std::string path = prefix + "/share/man/man1/" + page;
        ASSERT_EQ(run_command("MANWIDTH=80 man --warnings -l '" + path + "' >/dev/null", &out, &errors), 0) << page;
        EXPECT_EQ(errors, "") << page;
        // A pipeline returns the status of col, so a failure of man shows up here only as missing
        // sections. col -b drops the backspace overstrikes that could split bold words and defeat
        // the search.
        ASSERT_EQ(run_command("MANWIDTH=80 man -l '" + path + "' | col -b", &out), 0) << page;
        for (const char* section : {"NAME", "SYNOPSIS", "FILES", "EXIT STATUS", "XDG_CONFIG_HOME"})
            EXPECT_TRUE(contains(out, section)) << page << ": " << section;
    }
    // After the loop, out holds the text of tarn-tool.1, so tarn.1 is rendered again.
    ASSERT_EQ(run_command("MANWIDTH=80 man -l '" + prefix + "/share/man/man1/tarn.1' | col -b", &out), 0);
    for (const char* option : {"--no-prompt", "--headless", "--script=FILE", "quakedir", "phong.lmp"})
        EXPECT_TRUE(contains(out, option)) << option;
}

} // namespace
