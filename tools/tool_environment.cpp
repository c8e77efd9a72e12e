// The program's file environment for tarn-tool: the settings of "TARN.INI"
// and the Quake archives they name, set up as at start-up but without any
// question on the console and without rewriting the file. The settings file
// is where tarn keeps it (files/user_places.h); the table caches stay in the
// current directory, as the tables sub-command has always made them there.
#include "files/file_access.h"
#include "files/pak.h"
#include "files/settings.h"
#include "files/user_places.h"
#include "tools/tool_commands.h"

bool tool_open_environment() {
    vf_slash_after_archive = true;
    user_places_choose(true);
    settings_load();
    detect_lfn();
    if (quakedir) open_quake_paks();
    vhandle_table_create();
    return true;
}

void tool_close_environment() {
    files_shutdown();
    settings_free();
}
