// The virtual file layer: plain files and PAK entries behind one handle
// kind, and whole-file loading.
#include "files/file_access.h"

#include <cstring>

#include "core/memory.h"
#include "files/pak.h"

VirtualHandleSlot* vhandle_table = nullptr;
// An archive counts the handles reading it, up to all of them.
static_assert(vhandle_slot_count == pak_most_handles);

bool vf_slash_after_archive = false;

namespace {

uint32_t smaller(uint32_t a, uint32_t b) { return a < b ? a : b; }

VirtualHandleSlot* slot_of(FileHandle handle) {
    if (!(handle & vf_virtual_flag) || !vhandle_table) return nullptr;
    const uint32_t offset = handle & ~vf_virtual_flag;
    if (offset % vhandle_slot_stride != 0 || offset / vhandle_slot_stride >= uint32_t(vhandle_slot_count))
        return nullptr;
    VirtualHandleSlot* slot = &vhandle_table[offset / vhandle_slot_stride];
    return slot->archive ? slot : nullptr;
}

// Every slot of the table let go without closing: the archives they read
// are no longer held by a handle (their owned ones are the caller's).
void forget_handles() {
    if (!vhandle_table) return;
    for (int k = 0; k < vhandle_slot_count; ++k)
        if (vhandle_table[k].archive) --vhandle_table[k].archive->handles;
}

// "name.pak\entry": the archive path ends with ".pak", and a backslash
// separates the entry from it (a slash too, when the caller allows it).
char* archive_split(char* lower) {
    for (char* p = std::strstr(lower, ".pak"); p; p = std::strstr(p + 1, ".pak"))
        if (p[4] == '\\' || (p[4] == '/' && vf_slash_after_archive)) return p;
    return nullptr;
}

bool open_through_named_archive(const char* name, FileHandle* handle) {
    char lower[vf_path_max + 1];
    const size_t length = strnlen(name, vf_path_max + 1);
    if (length > size_t(vf_path_max)) return false;
    for (size_t i = 0; i <= length; ++i) lower[i] = (name[i] >= 'A' && name[i] <= 'Z') ? char(name[i] + 32) : name[i];
    char* split = archive_split(lower);
    if (!split) return false;
    split[4] = 0;
    const char* entry_name = split + 5;
    PakArchive* archive = pak_open(lower);
    if (!archive) return false;
    uint32_t index;
    if (!pak_find_entry(archive, entry_name, &index)) {
        pak_close(archive);
        return false;
    }
    return vf_open_entry(archive, index, true, handle);
}

bool open_in_quake_archives(const char* name, FileHandle* handle) {
    uint32_t index;
    if (pak0_archive && pak_find_entry(pak0_archive, name, &index)) return vf_open_entry(pak0_archive, index, false, handle);
    if (pak1_archive && pak_find_entry(pak1_archive, name, &index)) return vf_open_entry(pak1_archive, index, false, handle);
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Virtual handles.

void vhandle_table_create() {
    forget_handles();
    mem_free(vhandle_table);
    vhandle_table = mem_new_array<VirtualHandleSlot>(uint32_t(vhandle_slot_count));
}

bool vf_open_entry(PakArchive* archive, uint32_t entry, bool owns_archive, FileHandle* handle) {
    if (archive && vhandle_table && entry < archive->count) {
        for (int k = 0; k < vhandle_slot_count; ++k) {
            VirtualHandleSlot* slot = &vhandle_table[k];
            if (slot->archive) continue;
            slot->archive = archive;
            ++archive->handles;
            slot->entry = entry;
            slot->position = 0;
            slot->owns_archive = owns_archive ? 1 : 0;
            *handle = FileHandle(vf_virtual_flag + vhandle_slot_stride * uint32_t(k));
            return true;
        }
    }
    if (owns_archive) pak_close(archive);
    return false;
}

// ---------------------------------------------------------------------------
// Archive-aware reading: the name as given, in the Quake game directory,
// inside an archive the name passes through, then in pak0 and pak1.

bool vf_open(const char* name, FileHandle* handle) {
    if (!name) return false;
    if (dos_open_read(name, handle)) return true;
    const char* quake_path = make_quake_path(name);
    if (quake_path && dos_open_read(quake_path, handle)) return true;
    // Archive entries need the handle table of the Quake location step.
    if (!vhandle_table) return false;
    if (open_through_named_archive(name, handle)) return true;
    return open_in_quake_archives(name, handle);
}

uint32_t vf_read(FileHandle handle, void* destination, uint32_t count) {
    if (!(handle & vf_virtual_flag)) return dos_read(handle, destination, count);
    VirtualHandleSlot* slot = slot_of(handle);
    if (!slot) return 0;
    const PakEntry& entry = slot->archive->directory[slot->entry];
    // A read ends with the entry: the bytes after it belong to the next one.
    if (slot->position >= entry.length) return 0;
    const uint32_t wanted = smaller(count, entry.length - slot->position);
    if (!dos_seek_abs(slot->archive->handle, entry.position + slot->position)) return 0;
    const uint32_t got = dos_read(slot->archive->handle, destination, wanted);
    slot->position += got;
    return got;
}

uint32_t vf_size(FileHandle handle) {
    if (!(handle & vf_virtual_flag)) return dos_file_size(handle);
    const VirtualHandleSlot* slot = slot_of(handle);
    return slot ? slot->archive->directory[slot->entry].length : 0;
}

void vf_close(FileHandle handle) {
    if (!(handle & vf_virtual_flag)) {
        dos_close(handle);
        return;
    }
    VirtualHandleSlot* slot = slot_of(handle);
    if (!slot) return;
    PakArchive* archive = slot->archive;
    const bool owned = slot->owns_archive != 0;
    --archive->handles;
    slot->archive = nullptr;
    slot->owns_archive = 0;
    if (owned) pak_close(archive);
}

bool vf_load_whole(const char* name, uint8_t** buffer, uint32_t* size) {
    *buffer = nullptr;
    *size = 0;
    FileHandle handle;
    if (!vf_open(name, &handle)) return false;
    const uint32_t length = vf_size(handle);
    if (length == 0xFFFFFFFFu) {
        vf_close(handle);
        return false;
    }
    auto* data = static_cast<uint8_t*>(mem_alloc(length + 1));
    const uint32_t got = vf_read(handle, data, length);
    vf_close(handle);
    // A file that shrank while it was read is not loaded in part.
    if (got != length) {
        mem_free(data);
        return false;
    }
    data[length] = 0;
    *buffer = data;
    *size = length;
    return true;
}

void files_shutdown() {
    if (vhandle_table) {
        for (int k = 0; k < vhandle_slot_count; ++k) {
            VirtualHandleSlot* slot = &vhandle_table[k];
            if (slot->archive && slot->owns_archive) pak_close(slot->archive);
            else if (slot->archive) --slot->archive->handles;
        }
    }
    mem_free(vhandle_table);
    vhandle_table = nullptr;
    close_quake_paks();
}
