// Plain files: DOS files by handle (handles below 8000h), whole-file saves,
// writing a user's file safely, directory search and path helpers. The PAK
// reader and the virtual file layer stand on these.
#pragma once
#include <cstdint>

using FileHandle = uint16_t;
constexpr FileHandle vf_virtual_flag = 0x8000;
constexpr int vf_path_max = 255;

// Directory-search attribute bits.
constexpr uint8_t attr_read_only = 0x01;
constexpr uint8_t attr_hidden = 0x02;
constexpr uint8_t attr_system = 0x04;
constexpr uint8_t attr_volume = 0x08;
constexpr uint8_t attr_directory = 0x10;
constexpr uint8_t attr_archive = 0x20;

// Plain files.
bool dos_open_read(const char* path, FileHandle* handle);
bool dos_create(const char* path, FileHandle* handle);
uint32_t dos_read(FileHandle handle, void* destination, uint32_t count);
// False when not every byte could be written (a full disk, a short write).
bool dos_write(FileHandle handle, const void* source, uint32_t count);
bool dos_close(FileHandle handle);
bool dos_seek_abs(FileHandle handle, uint32_t position);
uint32_t dos_file_size(FileHandle handle);

// Size 0 means the whole heap block that `data` is.
bool file_save_whole(const char* name, const void* data, uint32_t size);
// The quakedir setting followed by the name, in the shared path buffer;
// null when that would be longer than 255 characters.
const char* make_quake_path(const char* name);

// Writing a user's file so that a crash or a full disk never loses the old
// one: the bytes go to a temporary file beside the target, which replaces
// the target only when every byte has been written and flushed.
struct SafeWrite {
    FileHandle handle;
    bool failed;
    bool active; // the temporary file is open
    bool direct; // the target is a device (/dev/null, a terminal): written in place
    char target_path[vf_path_max + 1];
    char temp_path[vf_path_max + 16];
};
// The temporary file is named after the target: "NAME.", this many letters
// and digits drawn afresh for every write, then safe_write_suffix.
constexpr uint32_t safe_write_unique_letters = 6;
bool safe_write_begin(SafeWrite* writer, const char* path);
bool safe_write(SafeWrite* writer, const void* data, uint32_t count);
// Renames the temporary file over the target; false (and the target left
// untouched) when anything failed.
bool safe_write_commit(SafeWrite* writer);
// Removes the temporary file; the target stays as it was. Harmless after a
// failed or finished write.
void safe_write_abort(SafeWrite* writer);
// Ends the name of every temporary file (see safe_write_unique_letters).
constexpr const char* safe_write_suffix = ".tarn~";

// Directory search and path helpers.
extern uint8_t lfn_available;
void detect_lfn();
bool find_first(const char* pattern, uint8_t attributes, char** name, uint8_t* attribute);
bool find_next(char** name, uint8_t* attribute);
void find_close();
const char* path_file_part(const char* path);
uint32_t ext_code(const char* name);
char* name_without_ext(const char* path);
void file_get_datetime(const char* path, uint16_t* time, uint16_t* date);
bool file_set_date(const char* path, uint16_t date);
