/*
 * Runs tarn-tool's tables and text-width commands as separate programs and checks what they print
 * and which files they leave. For the tables, run_tables starts the tool and parse_tables splits
 * its output into one record for each table, so that runs can be compared by source and hash. The
 * tool keeps its cache in the working directory, so a ScratchDir has to exist before the first
 * run, and runs inside one test see the files of the earlier ones.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct TableLine {
    std::string name, source, hash;
};

// Reads three words at a time and stops at the first incomplete group, so malformed output shows
// up as a wrong number of lines. The callers therefore assert the size before they index.
std::vector<TableLine> parse_tables(const std::string& output) {
    std::vector<TableLine> lines;
    std::istringstream in(output);
    TableLine line;
    while (in >> line.name >> line.source >> line.hash) lines.push_back(line);
    return lines;
}

std::vector<TableLine> run_tables(int* code) {
    std::string output;
    *code = run_command(built_program("tarn-tool") + " tables", &output);
    return parse_tables(output);
}

// In the order the tool prints them; the checks below index by it, as with 0 for colormap and 3
// for tlrncmap.
const char* const names[] = {"colormap", "dejagmap", "blendmap", "tlrncmap"};

TEST(ToolGraphics, TablesAreBuiltOnceThenReadFromTheCache) {
    ScratchDir dir;
    int code = -1;
    const std::vector<TableLine> first = run_tables(&code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(first.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i].name, names[i]);
        EXPECT_EQ(first[i].source, "built");
        // The colormap is 64 rows of 256 bytes and one byte more, 16385; the others are 256 by
        // 256, 65536.
        EXPECT_EQ(read_file(first[i].name + ".lmp").size(), i == 0 ? 16385u : 65536u);
    }
    const std::vector<TableLine> second = run_tables(&code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(second.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(second[i].source, "cache") << names[i];
        EXPECT_EQ(second[i].hash, first[i].hash) << names[i];
    }

    // A damaged (short) cache is rebuilt to the same table.
    write_file("tlrncmap.lmp", "short");
    const std::vector<TableLine> third = run_tables(&code);
    ASSERT_EQ(third.size(), 4u);
    EXPECT_EQ(third[3].source, "built");
    EXPECT_EQ(third[3].hash, first[3].hash);
    EXPECT_EQ(read_file("tlrncmap.lmp").size(), 65536u);
}

TEST(ToolGraphics, TablesPreferTheGamesColormap) {
    ScratchDir dir;
    ASSERT_EQ(mkdir("gfx", 0755), 0);
    // The file has the full colormap size, so it is accepted as the game's own table.
    write_file("gfx/colormap.lmp", std::string(16385, '\x07'));
    int code = -1;
    const std::vector<TableLine> lines = run_tables(&code);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].source, "quake");
    EXPECT_FALSE(file_exists("colormap.lmp")) << "nothing is written for the game's table";
    EXPECT_EQ(lines[1].source, "built");
}

TEST(ToolGraphics, TextWidthMeasuresTheLabelText) {
    ScratchDir dir;
    struct Case {
        const char* ini;  // null: no TARN.INI
        const char* text; // quoted for the shell
        const char* expected;
    };
    // The output is width, height and the text as shown. A line is 14 high, so the text with a
    // carriage return is 28 high and as wide as its wider line. With yankee=1 whole words change
    // their spelling, which narrows 131 to 117, but Multicolour stays.
    const Case cases[] = {
        {nullptr, "'Aa'", "16 14 Aa\n"},
        {nullptr, "''", "0 14 \n"},
        {nullptr, "\"$(printf 'Aa\\ri')\"", "16 28 Aa\ri\n"},
        {nullptr, "'Change armour colour'", "131 14 Change armour colour\n"},
        {"yankee=0\r\n", "'Change armour colour'", "131 14 Change armour colour\n"},
        {"yankee=1\r\n", "'Change armour colour'", "117 14 Change armor color\n"},
        {"yankee=1\r\n", "'Multicolour'", "65 14 Multicolour\n"},
    };
    for (const Case& c : cases) {
        // The cases share one directory, so the settings of the case before must go first.
        std::remove("TARN.INI");
        if (c.ini) write_file("TARN.INI", c.ini);
        std::string output;
        EXPECT_EQ(run_command(built_program("tarn-tool") + " text-width " + c.text, &output), 0) << c.text;
        EXPECT_EQ(output, c.expected) << c.text;
    }
}

TEST(ToolGraphics, UsageErrors) {
    ScratchDir dir;
    std::string output, errors;
    EXPECT_NE(run_command(built_program("tarn-tool") + " text-width", &output, &errors), 0);
    EXPECT_NE(errors.find("usage"), std::string::npos);
    EXPECT_NE(run_command(built_program("tarn-tool") + " tables extra", &output, &errors), 0);
    // The extra argument has to be refused before any table is built and cached.
    EXPECT_FALSE(file_exists("colormap.lmp"));
}

} // namespace
