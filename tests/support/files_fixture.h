// A test of the file layer: its own scratch directory as the working
// directory, the settings at their start values, and a check on the way out
// that every handle was closed and every heap block given back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>

#include "core/memory.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"
#include "platform/dos_files.h"
#include "support/test_support.h"

inline void reset_settings() {
    settings_free();
    vidmode = yankee = reversepanning = reversepitch = tmodeshambler = 0;
    animateplasma = startinonepane = 1;
    defaultlighting = 2;
    notransculling = nolfns = nowin95 = 0;
    scale = 0;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_settings();
        lfn_available = 1;
    }
    void TearDown() override {
        files_shutdown();
        find_close();
        reset_settings();
        EXPECT_EQ(dosfs_handles_in_use(), 0);
        EXPECT_TRUE(mem_all_released());
    }
    // The Quake game directory at quake/id1/ with the given archives.
    void make_quake(const std::string& pak0, const std::string& pak1 = "") {
        std::filesystem::create_directories(dir.file("quake/id1"));
        if (!pak0.empty()) write_file(dir.file("quake/id1/pak0.pak"), pak0);
        if (!pak1.empty()) write_file(dir.file("quake/id1/pak1.pak"), pak1);
        quakedir = mem_strdup((dir.path() + "/quake/id1/").c_str());
    }
    ScratchDir dir;
};
