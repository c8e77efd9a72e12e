// File types and opening them: files are known by their extension alone
// (the contents are read only when a file opens). The picture table gives
// each file of the browser's list its picture; models open in a model
// window, pictures in an image viewer, whether they come from the browser,
// are dropped on the desktop or are the default model at start-up.
#pragma once
#include <cstdint>

#include "graphics/image.h"

struct GuiObject;
struct Model;

// Extension codes (ext_code) the tables below compare.
constexpr uint32_t ext_mdl = 0x6D646C;
constexpr uint32_t ext_pak = 0x70616B;
constexpr uint32_t ext_pcx = 0x706378;
constexpr uint32_t ext_bmp = 0x626D70;
constexpr uint32_t ext_lmp = 0x6C6D70;
constexpr uint32_t ext_wav = 0x776176;
constexpr uint32_t ext_wad = 0x776164;

// The picture for a file of the browser's list, by the name's extension:
// model, archive (the same as an archive of the browser's tree), image,
// text (cfg, txt, qc, bat, rc), sound (wav), lump (lmp), WAD, or the
// generic file for anything else and for a name without extension.
const Image* file_picture(const char* name);
// True for the types that open in a window: models (mdl) and the pictures
// the decoders read (pcx, bmp, lmp, and png and tga).
bool is_openable(const char* name);
// Opens the file in the window its type calls for, links that window to
// the desktop and draws it; the window, or null when nothing opened. A
// file of an openable type that cannot be read shows a notice with the
// loader's or decoder's reason; other types and a null path open nothing.
GuiObject* open_by_type(const char* path);

// Makes the window for a model that loaded from `path` and links it to the
// desktop; the window owns the model from then on. It is the model
// window's own (model_window_open) unless a caller puts another in its
// place; while it is empty, a model that loads opens no window (it is
// freed again) and open_by_type gives null.
using ModelWindowOpener = GuiObject* (*)(Model* model, const char* path);
extern ModelWindowOpener open_model_window;
