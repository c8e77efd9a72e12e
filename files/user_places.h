// Where a run keeps its settings file and its table caches. A TARN.INI in
// the current directory keeps both there, as TARN always did; otherwise the
// settings live in $XDG_CONFIG_HOME/tarn/ (~/.config/tarn/) and the caches
// in $XDG_CACHE_HOME/tarn/ (~/.cache/tarn/). Pictures and screenshots are
// not kept here: they go where the user saves them.
#pragma once
#include <cstddef>

// Decides the places for this run from the current directory and the
// environment. Until it is called (the library in tests) both stay in the
// current directory; with `caches_here` the caches stay there in any case
// (tarn-tool, whose tables sub-command makes them here).
void user_places_choose(bool caches_here = false);
// Back to the current directory for both.
void user_places_reset();
// True when the folders of the user's configuration and cache are used.
bool user_places_are_xdg();

// The settings file to read and write: "TARN.INI" or a path under the
// configuration folder.
const char* settings_file_path();
// The cache file `name` in the cache folder, written to `path` (at least
// capacity 256); false when it would not fit (the name alone is then used).
bool cache_file_path(const char* name, char* path, size_t capacity);
// The file `name` in the user's cache folder ($XDG_CACHE_HOME/tarn/, or
// ~/.cache/tarn/) whatever the current directory holds and whatever
// user_places_choose decided, for a run that may read the program's caches
// but keeps no settings (the thumbnailer). False when there is no such
// folder or the path would not fit.
bool user_cache_file_path(const char* name, char* path, size_t capacity);
// Makes the folder the settings file or the caches go to, when it is
// missing; true when it exists afterwards (always true in the current
// directory).
bool settings_folder_make();
bool cache_folder_make();
