// Installing the built tree into a scratch prefix: every file a desktop
// needs is there, and the desktop's own checkers accept them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "support/mdl_builder.h"
#include "support/png_chunks.h"
#include "support/test_support.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SessionInstall, InstallsProgramsDesktopEntryIconsMimeTypesAndManualPages) {
    ScratchDir dir;
    const std::string prefix = dir.file("prefix");
    std::string out, errors;
    ASSERT_EQ(run_command("cmake --install '" TARN_BINARY_DIR "' --prefix '" + prefix + "'", &out, &errors), 0)
        << out << errors;
    const char* const files[] = {
        "bin/tarn", "bin/tarn-tool", "share/applications/tarn.desktop", "share/mime/packages/tarn.xml",
        "share/icons/hicolor/16x16/apps/tarn.png", "share/icons/hicolor/32x32/apps/tarn.png",
        "share/icons/hicolor/48x48/apps/tarn.png", "share/icons/hicolor/128x128/apps/tarn.png",
        "share/icons/hicolor/256x256/apps/tarn.png", "share/man/man1/tarn.1", "share/man/man1/tarn-tool.1",
        "share/thumbnailers/tarn.thumbnailer",
    };
    for (const char* file : files) EXPECT_TRUE(file_exists(prefix + "/" + file)) << file;

    // The installed program is the one built.
    ASSERT_EQ(run_command(prefix + "/bin/tarn --version", &out), 0);
    EXPECT_TRUE(contains(out, "tarn ")) << out;

    const std::string desktop = prefix + "/share/applications/tarn.desktop";
    EXPECT_EQ(run_command("desktop-file-validate '" + desktop + "'", &out, &errors), 0) << out << errors;
    EXPECT_EQ(out + errors, "") << "warnings";
    const std::string entry = read_file(desktop);
    for (const char* line : {"Exec=tarn --no-prompt %f\n", "Icon=tarn\n", "Categories=Graphics;3DGraphics;\n",
                             "MimeType=model/x-quake-mdl;\n", "\nName=", "\nComment="})
        EXPECT_TRUE(contains(entry, line)) << line;

    const std::string mime = prefix + "/share/mime/packages/tarn.xml";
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
        const auto word = [&](size_t at) {
            return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                   uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(word(16), uint32_t(side));
        EXPECT_EQ(word(20), uint32_t(side));
    }

    // The thumbnailer's keys, and its command run as a file manager runs it
    // (%i the model, %o the picture, %s the size) with the installed tool:
    // a PNG of that size on its longer side, with an alpha channel.
    std::istringstream thumbnailer(read_file(prefix + "/share/thumbnailers/tarn.thumbnailer"));
    std::string line, group;
    std::map<std::string, std::string> keys;
    while (std::getline(thumbnailer, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            group = line;
            continue;
        }
        const size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        EXPECT_EQ(group, "[Thumbnailer Entry]") << line;
        keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys["TryExec"], "tarn-tool");
    EXPECT_EQ(keys["MimeType"], "model/x-quake-mdl;");
    std::string command = keys["Exec"];
    EXPECT_EQ(command, "tarn-tool thumbnail %i %o %s");
    write_file(dir.file("square.mdl"), facing_square_model().bytes());
    const struct {
        const char* code;
        std::string value;
    } fields[] = {{"tarn-tool", prefix + "/bin/tarn-tool"}, {"%i", dir.file("square.mdl")}, {"%o", dir.file("thumb.png")},
                  {"%s", "128"}};
    for (const auto& f : fields) {
        const size_t at = command.find(f.code);
        ASSERT_NE(at, std::string::npos) << f.code;
        command.replace(at, std::strlen(f.code), f.value);
    }
    ASSERT_EQ(run_command(command, &out, &errors), 0) << command << errors;
    const PngInfo thumbnail = read_png_info(read_file(dir.file("thumb.png")));
    ASSERT_TRUE(thumbnail.valid);
    EXPECT_EQ(thumbnail.colour_type, 6);
    EXPECT_EQ(std::max(thumbnail.width, thumbnail.height), 128u);

    // man renders both pages without a warning, with their sections.
    for (const char* page : {"tarn.1", "tarn-tool.1"}) {
        const std::string path = prefix + "/share/man/man1/" + page;
        ASSERT_EQ(run_command("MANWIDTH=80 man --warnings -l '" + path + "' >/dev/null", &out, &errors), 0) << page;
        EXPECT_EQ(errors, "") << page;
        ASSERT_EQ(run_command("MANWIDTH=80 man -l '" + path + "' | col -b", &out), 0) << page;
        for (const char* section : {"NAME", "SYNOPSIS", "FILES", "EXIT STATUS", "XDG_CONFIG_HOME"})
            EXPECT_TRUE(contains(out, section)) << page << ": " << section;
    }
    ASSERT_EQ(run_command("MANWIDTH=80 man -l '" + prefix + "/share/man/man1/tarn.1' | col -b", &out), 0);
    for (const char* option : {"--no-prompt", "--headless", "--script=FILE", "quakedir", "phong.lmp"})
        EXPECT_TRUE(contains(out, option)) << option;
}

} // namespace
