// The output file of a picture writer (GIF, BMP, PNG), and of the other
// files TARN makes for other programs (exported models and their
// materials).
//
// A picture replaces its file through a temporary file beside it, renamed
// over the target only once every byte is on the disk, so a full disk, a
// file-size limit or a crash never leaves a partial picture or loses the
// old one. A target that is a device rather than a file (/dev/null, or a
// link to a device) is written in place: there is nothing to keep, and a
// rename would replace the device itself.
//
// The reason of the first failure is kept as a text for a notice, "Cannot
// write NAME: REASON" (for example "Cannot write tarnpic.gif: No space left
// on device").
#pragma once
#include <cstdint>

#include "files/file_access.h"
#include "graphics/image.h"

constexpr uint32_t picture_file_buffer_size = 65536;
constexpr uint32_t picture_failure_max = vf_path_max + 96;

struct PictureFile {
    SafeWrite safe;      // the temporary file of a plain target
    uint8_t open;        // begun and neither finished nor abandoned
    uint8_t failed;      // something went wrong: nothing more is written
    uint8_t* buffer;     // picture_file_buffer_size bytes while open (in memory: all of them)
    uint32_t fill;
    uint32_t capacity;   // of the buffer
    uint8_t in_memory;   // picture_file_begin_memory: no file, the bytes stay in the buffer
    char name[vf_path_max + 1];        // as the caller gave it, for the failure text
    char failure[picture_failure_max]; // empty until something fails
};

// Creates the temporary file (or opens the device). False, with the reason
// in `failure`, when the target cannot be written at all: a missing or
// unwritable folder, a path through a file, a directory or a read-only
// file in the target's place, a name that is too long.
bool picture_file_begin(PictureFile* file, const char* path);
// Buffered; false once anything has failed.
bool picture_file_write(PictureFile* file, const void* data, uint32_t count);
// Writes what is buffered and puts the picture in place. On any failure the
// temporary file is removed, the old target is left as it was, and the
// result is false with the reason in `failure`.
bool picture_file_finish(PictureFile* file);
// Instead of picture_file_begin, for an encoder that writes through a
// PictureFile: the bytes stay in memory until picture_file_take.
void picture_file_begin_memory(PictureFile* file);
// The bytes of a memory file as a new heap block of *size bytes, the file
// closed; null (and 0) when it is not open.
uint8_t* picture_file_take(PictureFile* file, uint32_t* size);

// The one place a picture's bytes become its file: begin, write and finish
// in one, with the same safety and the same failure text.
bool picture_file_save(PictureFile* file, const char* path, const void* bytes, uint32_t size);
// An encoder: the picture's file in the current palette as a new heap block
// of *size bytes; null (and 0) when it cannot encode it (no picture, an
// empty one).
using PictureEncoder = uint8_t* (*)(const Image* image, uint32_t* size);
// The picture encoded and saved so; a picture the encoder refuses is
// refused as an invalid argument, and nothing is created.
bool picture_file_save_encoded(PictureFile* file, const char* path, const Image* image, PictureEncoder encode);
// Gives up: the temporary file is removed, the target stays as it was.
// Harmless on a file that is not open.
void picture_file_abandon(PictureFile* file);
// Marks an open file failed with a reason of the caller's (an errno value):
// nothing more is written, and finishing it removes the temporary file.
void picture_file_fail(PictureFile* file, int error);
// Instead of picture_file_begin, for a picture that cannot be written at
// all: the record is set up as failed with the reason (an errno value), and
// nothing is created.
void picture_file_refuse(PictureFile* file, const char* path, int error);

// True when something (a file, a folder, a device) answers to the path as
// the file layer resolves it, that is under any spelling of its letters.
bool picture_file_exists(const char* path);
