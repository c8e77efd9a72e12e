/*
 * Fetches a picture from the desktop clipboard by running an external reader for one type after
 * another, and decodes what comes back into a new Image. The runs share one deadline, and a run
 * that times out ends the whole attempt, while a missing or undecodable type leads on to the next.
 * The bitmap decoder works on memory alone: it first brings both accepted forms to a bare
 * information header, then checks sizes and offsets before it allocates or maps pixels.
 */
#include "graphics/clipboard_import.h"

#include <cstring>
#include <ctime>

#include "core/memory.h"
#include "graphics/image_decoders.h"
#include "graphics/palette_mapping.h"
#include "platform/desktop_host.h"

namespace {

// The largest bitmap the decoders accept, with room for headers.
constexpr size_t clipboard_max_bytes = size_t(decoded_picture_max_pixels) * 3 + 65536;

constexpr uint32_t dib_header_min = 40; // BITMAPINFOHEADER
constexpr uint32_t bmp_file_header_size = 14;

// The casts come before the shifts because a byte of 128 or more shifted by 24 would not fit a
// signed int.
uint32_t read_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Stores the pointer itself, so reasons must be string literals or live as long.
Image* refuse(const char** failure, const char* reason) {
    if (failure) *failure = reason;
    return nullptr;
}

// The monotonic clock keeps the deadline right when the system time is changed.
int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// One run of the reader for one type: the data, or nothing. A reader that
// ran out of time says so, since the next type would only wait again.
bool read_type(const char* reader, bool wayland, const char* type, uint32_t time_left, HostCapture* out, bool* timed_out) {
    const char* xclip_argv[] = {reader, "-selection", "clipboard", "-t", type, "-o", nullptr};
    // Without --no-newline, wl-paste may add a newline to the data.
    const char* wl_argv[] = {reader, "--no-newline", "--type", type, nullptr};
    const HostRunResult r = host_run_capture(wayland ? wl_argv : xclip_argv, time_left, clipboard_max_bytes, out);
    *timed_out = r == HostRunResult::timed_out;
    if (r != HostRunResult::done) return false;
    // The decoders take 32-bit sizes, so a larger capture counts as nothing. On true the caller
    // has to free out.
    if (out->size == 0 || out->size > UINT32_MAX) {
        host_capture_free(out);
        return false;
    }
    return true;
}

} // namespace

Image* decode_clipboard_dib(const uint8_t* data, uint32_t size, const char** failure) {
    // A success therefore leaves an empty reason.
    if (failure) *failure = "";
    if (!data) return refuse(failure, "The clipboard holds no bitmap");
    // A whole BMP file: its header says where the rows begin.
    uint64_t file_rows_at = 0;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        if (size < bmp_file_header_size) return refuse(failure, "The clipboard's bitmap is cut short");
        file_rows_at = read_u32(data + 10);
        if (file_rows_at < bmp_file_header_size) return refuse(failure, "The clipboard's bitmap is damaged");
        // Made relative to the information header, since data moves past the file header too: with
        // a 40-byte header and 256 colours, 1078 becomes 1064.
        file_rows_at -= bmp_file_header_size;
        data += bmp_file_header_size;
        size -= bmp_file_header_size;
    }
    if (size < 4) return refuse(failure, "The clipboard's bitmap is cut short");
    const uint32_t header_size = read_u32(data);
    // At least 40 bytes here, and no more than size in the next check, put the field reads below
    // in range.
    if (header_size < dib_header_min) return refuse(failure, "The clipboard's bitmap has an unknown header");
    if (header_size > size) return refuse(failure, "The clipboard's bitmap is cut short");
    const int64_t width = int32_t(read_u32(data + 4));
    const int64_t raw_height = int32_t(read_u32(data + 8));
    const uint16_t bits = read_u16(data + 14);
    const uint32_t compression = read_u32(data + 16);
    const uint32_t colours_used = read_u32(data + 32);
    const bool bottom_up = raw_height > 0;
    // Widened to 64 bits before negation, because the lowest 32-bit height has no positive 32-bit
    // counterpart.
    const int64_t height = bottom_up ? raw_height : -raw_height;
    if (bits != 8 && bits != 24) return refuse(failure, "The clipboard's bitmap is neither 8-bit nor 24-bit");
    if (compression != 0) return refuse(failure, "The clipboard's bitmap is compressed");
    // These limits also keep row_length within 32 bits for the casts further down.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 ||
        uint64_t(width) * uint64_t(height) > decoded_picture_max_pixels)
        return refuse(failure, "The clipboard's bitmap has no size TARN shows");
    if (colours_used > 256) return refuse(failure, "The clipboard's bitmap has too many colours");
    // An 8-bit bitmap's table has colours_used entries (0: 256); a 24-bit
    // one may carry a table too, which is skipped.
    const uint32_t table_entries = bits == 8 && colours_used == 0 ? 256 : colours_used;
    // The colour table starts right after the header, whatever the header's length.
    const uint64_t table_end = uint64_t(header_size) + 4ull * table_entries;
    if (table_end > size) return refuse(failure, "The clipboard's bitmap is cut short");
    uint64_t rows_at = table_end;
    if (file_rows_at) {
        // A gap between table and rows is allowed, an overlap is not.
        if (file_rows_at < table_end) return refuse(failure, "The clipboard's bitmap is damaged");
        rows_at = file_rows_at;
    }
    const uint64_t bytes_per_pixel = bits / 8;
    const uint64_t row_length = (uint64_t(width) * bytes_per_pixel + 3) & ~uint64_t(3);
    // The last row counts without padding: 24-bit, 5 wide and 2 high needs 16 + 15 = 31 bytes.
    const uint64_t needed = row_length * uint64_t(height - 1) + uint64_t(width) * bytes_per_pixel;
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (rows_at > size || needed > size - rows_at) return refuse(failure, "The clipboard's bitmap is cut short");

    Image* image = image_alloc(int32_t(width), int32_t(height));
    if (!image) return refuse(failure, "The clipboard's bitmap has no size TARN shows");
    if (bits == 8) {
        uint8_t* remap = table_entries == 256 ? remap_from_quads(data + header_size)
                                              : remap_from_short_quads(data + header_size, table_entries);
        map_indexed_rows(data + rows_at, uint32_t(row_length), bottom_up, remap, image);
        mem_free(remap);
    } else {
        map_bgr_rows(data + rows_at, uint32_t(row_length), bottom_up, image);
    }
    return image;
}

Image* paste_clipboard_image() {
    char reader[4096];
    bool wayland = false;
    if (!host_clipboard_reader(reader, sizeof reader, &wayland)) return nullptr;
    const int64_t deadline = now_ms() + clipboard_time_limit_ms;
    static const char* const types[] = {"image/bmp", "image/png"};
    for (const char* type : types) {
        // What the first type used is gone for the second: after 500 ms, at most 1500 remain.
        const int64_t left = deadline - now_ms();
        if (left <= 0) return nullptr;
        HostCapture data;
        bool timed_out = false;
        if (!read_type(reader, wayland, type, uint32_t(left), &data, &timed_out)) {
            if (timed_out) return nullptr;
            continue;
        }
        // Comparing pointers is enough, since type is taken from this same array.
        Image* image = type == types[0] ? decode_clipboard_dib(data.data, uint32_t(data.size), nullptr)
                                        : decode_png_data(data.data, uint32_t(data.size));
        // Freed before the result is looked at, so a failed decode releases the data as well.
        host_capture_free(&data);
        if (image) return image;
    }
    return nullptr;
}
