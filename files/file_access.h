// One handle kind for every file the program reads: plain files (handles
// below 8000h, files/plain_files.h) and entries of Quake's PAK archives
// (virtual handles, 8000h and up), and whole-file loading.
#pragma once
#include <cstdint>

#include "files/plain_files.h"

// Virtual handles: slot k of the table is handle 8000h + 12k. The records
// are packed because heap blocks carry no alignment.
struct PakArchive;
constexpr int vhandle_slot_count = 256;
constexpr uint32_t vhandle_slot_stride = 12;
#pragma pack(push, 1)
struct VirtualHandleSlot {
    PakArchive* archive; // the archive holding the entry; null marks a free slot
    uint32_t entry;      // index in the archive's directory
    uint32_t position;   // read position within the entry
    uint8_t owns_archive; // 1: the archive was opened for this handle and closes with it
};
#pragma pack(pop)
extern VirtualHandleSlot* vhandle_table;
// Allocates the table with every slot free (the Quake location step does).
void vhandle_table_create();
// A virtual handle on an entry of an open archive; false when the table is
// missing or full. With `owns_archive` the archive is closed with the handle
// (on failure too).
bool vf_open_entry(PakArchive* archive, uint32_t entry, bool owns_archive, FileHandle* handle);

// Archive-aware reading.
bool vf_open(const char* name, FileHandle* handle);
// Whether a slash, too, separates an archive from the entry in a name
// ("id1/pak0.pak/progs/x.mdl"), as the shell writes paths; the program
// takes only a backslash, tarn-tool both.
extern bool vf_slash_after_archive;
uint32_t vf_read(FileHandle handle, void* destination, uint32_t count);
uint32_t vf_size(FileHandle handle);
void vf_close(FileHandle handle);
// The whole file in a new heap block of size + 1 bytes (a NUL follows the
// data). On failure *buffer is null and *size is 0.
bool vf_load_whole(const char* name, uint8_t** buffer, uint32_t* size);
// Closes pak0 and pak1 (and any archive still held by an open handle) and
// frees the virtual handle table.
void files_shutdown();
