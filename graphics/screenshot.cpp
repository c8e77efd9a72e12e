// The S-key screenshot and the numbered model pictures.
#include "graphics/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "graphics/picture_file.h"
#include "graphics/picture_formats.h"

void (*screenshot_failed)(const char* failure) = nullptr;
void (*screenshot_saved)(const char* name) = nullptr;
int32_t model_picture_counter = 0;

namespace {

char screenshot_failure[picture_failure_max];
char picture_name[24];
char picture_failure[picture_failure_max];

// Makes the usual failure text for a picture that was never begun, with EINVAL as the cause. The
// record is local, so its text is copied to the caller's static buffer, which must hold
// picture_failure_max bytes.
const char* refused(const char* name, char* text) {
    PictureFile file;
    picture_file_refuse(&file, name, EINVAL);
    std::memcpy(text, file.failure, picture_failure_max);
    return text;
}

} // namespace

bool save_screenshot(const char** failure) {
    const Image* screen = draw_context.back_buffer;
    if (!screen) {
        if (failure) *failure = refused(screenshot_name, screenshot_failure);
        return false;
    }
    const char* reason = nullptr;
    if (picture_write(screenshot_name, screen, &reason)) return true;
    std::memcpy(screenshot_failure, reason, sizeof screenshot_failure);
    if (failure) *failure = screenshot_failure;
    return false;
}

void model_picture_name(int32_t k, char* name) {
    // Two digits are a minimum, so 7 gives "mdlpic07.bmp" and 100 gives "mdlpic100.bmp". The
    // longest name, for INT32_MAX, takes 21 bytes with its terminator and fits the 24.
    std::snprintf(name, 24, "mdlpic%02d.bmp", int(k < 0 ? 0 : k));
}

bool save_model_picture(Rect area, const char** name, const char** failure) {
    // The first number at or after the counter whose name is still free.
    int32_t k = model_picture_counter < 0 ? 0 : model_picture_counter;
    model_picture_name(k, picture_name);
    while (picture_file_exists(picture_name) && k < INT32_MAX) model_picture_name(++k, picture_name);
    if (name) *name = picture_name;
    model_picture_counter = k < INT32_MAX ? k + 1 : k;

    const Image* screen = draw_context.back_buffer;
    Rect r = area;
    if (screen) {
        if (r.x1 < 0) r.x1 = 0;
        if (r.y1 < 0) r.y1 = 0;
        if (r.x2 > screen->width - 1) r.x2 = screen->width - 1;
        if (r.y2 > screen->height - 1) r.y2 = screen->height - 1;
    }
    if (!screen || r.x1 > r.x2 || r.y1 > r.y2) {
        if (failure) *failure = refused(picture_name, picture_failure);
        return false;
    }
    const int32_t w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    Image* picture = image_alloc(w, h);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(picture->pixels + size_t(y) * w, screen->pixels + size_t(r.y1 + y) * screen->width + r.x1,
                    size_t(w));
    const char* reason = nullptr;
    const bool ok = picture_write(picture_name, picture, &reason);
    mem_free(picture);
    if (!ok) {
        std::memcpy(picture_failure, reason, sizeof picture_failure);
        if (failure) *failure = picture_failure;
    }
    return ok;
}
