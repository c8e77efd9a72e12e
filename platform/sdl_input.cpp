#include "platform/sdl_input.h"

#include <SDL.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/desktop_host.h"
#include "platform/input_backend.h"
#include "platform/screen.h"
#include "platform/sdl_screen.h"

namespace {


bool sdl_started = false;
SDL_Window* window = nullptr;
KeyQueue keys = {};
PointerFeed feed = {{0, 0, 639, 479, 0}, {0, 0, 639, 479, 0}, {}, 0, 0};
int32_t wheel_notches = 0; // turned and not yet read by the pass
bool terminal_ended = false;

void stop_sdl() {
    if (sdl_started) {
        SDL_Quit();
        sdl_started = false;
    }
}

bool sdl_start() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        char reason[512];
        std::snprintf(reason, sizeof reason, "The SDL platform layer cannot start: %s", SDL_GetError());
        platform_fatal_start(reason);
    }
    sdl_started = true;
    platform_at_exit(stop_sdl);
    return true;
}

uint32_t button_bit(uint8_t sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// Keys that carry no character on a PC keyboard keep only their scan code.
uint16_t word_for_key(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    if (sym == SDLK_ESCAPE) return key_escape;
    if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) return key_enter;
    if (sym >= 32 && sym < 127) {
        uint8_t c = uint8_t(sym);
        // Ctrl+letter is its control code whatever Shift says, as on a PC.
        if ((key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT) && c >= 'a' && c <= 'z') return key_word_with_ctrl(c);
        // Caps Lock and Shift cancel each other on letters, as on a PC.
        const bool caps = (key.mod & KMOD_CAPS) != 0;
        if (shift != caps && c >= 'a' && c <= 'z') c = uint8_t(c - 32);
        if (shift) {
            static const char plain[] = "1234567890-=[];'`\\,./";
            static const char shifted[] = "!@#$%^&*()_+{}:\"~|<>?";
            for (int i = 0; plain[i]; ++i)
                if (c == uint8_t(plain[i])) c = uint8_t(shifted[i]);
        }
        return key_word_for_char(c);
    }
    if (sym == SDLK_BACKSPACE || sym == SDLK_TAB) return key_word_for_char(uint8_t(sym));
    switch (sym) {
    case SDLK_DELETE: return key_delete;
    case SDLK_LEFT: return key_left;
    case SDLK_RIGHT: return key_right;
    case SDLK_HOME: return key_home;
    case SDLK_END: return key_end;
    case SDLK_F2: return key_f2;
    default: return 0;
    }
}

// A drop arrives without a position, and during the file manager's drag
// the window saw no motion: where the pointer is now is where the file
// was let go. The screen knows the window's scale and where its picture
// lies.
void place_pointer_at_drop() {
    if (!window) return;
    int gx = 0, gy = 0, wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_GetWindowSize(window, &ww, &wh);
    const int x = gx - wx, y = gy - wy;
    if (ww <= 0 || wh <= 0 || x < 0 || y < 0 || x >= ww || y >= wh) return;
    int32_t sx = 0, sy = 0;
    if (sdl_screen_point(x, y, &sx, &sy)) pointer_feed_place(&feed, sx, sy);
}

// Reads every event the window has. Button events carry their own
// position (the screen has scaled it to the mode's pixels), which the
// transition keeps.
void poll_events() {
    SDL_Event e;
    bool resized = false;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized = true;
            break;
        case SDL_QUIT:
            if (input_hooks.request_quit) input_hooks.request_quit();
            break;
        case SDL_KEYDOWN:
            // F11 is the window's own: full screen on and off.
            if (e.key.keysym.sym == SDLK_F11) {
                if (!e.key.repeat) screen_toggle_fullscreen();
            } else if (const uint16_t w = word_for_key(e.key.keysym)) {
                key_queue_push(&keys, w);
            }
            break;
        case SDL_MOUSEMOTION:
            pointer_feed_move(&feed, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (const uint32_t bit = button_bit(e.button.button))
                pointer_feed_button(&feed, e.button.x, e.button.y, bit, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                place_pointer_at_drop();
                if (input_hooks.drop_file) input_hooks.drop_file(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        case SDL_MOUSEWHEEL: {
            // SDL counts away from the user as positive; a flipped wheel
            // (natural scrolling) reports the other way round.
            const int32_t away = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            wheel_notches -= away;
            break;
        }
        default: break;
        }
    }
    // Once for all the size changes of the pass: the screen takes the
    // window's last size.
    if (resized && window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        screen_window_resized(w, h);
    }
}

// Once a pass: the events so far are read, and the interface is given the
// oldest button transition that waits, or the pointer as it is now.
void sdl_pump() {
    if (!sdl_started) return;
    poll_events();
    pointer_feed_deliver(&feed);
}

bool sdl_input_pending() { return pointer_feed_pending(&feed); }

void poll_terminal() {
    while (!terminal_ended && console_key_ready()) {
        const int c = console_read_key();
        if (c < 0) {
            // End of input on the terminal: nothing more can be typed, so end.
            terminal_ended = true;
            key_queue_push(&keys, key_escape);
            break;
        }
        key_queue_push(&keys, key_word_for_char(uint8_t(c)));
    }
}

bool sdl_key_ready() {
    if (!window) poll_terminal();
    return keys.count > 0;
}

uint16_t sdl_read_key() {
    while (keys.count == 0) {
        if (window) {
            poll_events();
            if (keys.count == 0) SDL_Delay(5);
        } else {
            const int c = console_read_key();
            key_queue_push(&keys, c < 0 ? key_escape : key_word_for_char(uint8_t(c)));
        }
    }
    return key_queue_pop(&keys);
}

uint8_t sdl_shift_flags() {
    if (!sdl_started) return 0;
    const SDL_Keymod mod = SDL_GetModState();
    uint8_t flags = 0;
    if (mod & KMOD_RSHIFT) flags |= 0x01;
    if (mod & KMOD_LSHIFT) flags |= 0x02;
    if (mod & KMOD_CTRL) flags |= 0x04;
    if (mod & KMOD_ALT) flags |= 0x08;
    return flags;
}

void sdl_set_range(int32_t x_max, int32_t y_max) {
    pointer_feed_set_range(&feed, x_max, y_max);
}

void sdl_set_position(int32_t x, int32_t y) {
    pointer_feed_place(&feed, x, y);
    if (window && input_hooks.warp_pointer) input_hooks.warp_pointer(feed.live.x, feed.live.y);
}

void sdl_mouse_read(int32_t* x, int32_t* y, uint32_t* buttons) {
    *x = feed.delivered.x;
    *y = feed.delivered.y;
    *buttons = feed.delivered.buttons;
}

int32_t sdl_mouse_wheel() {
    const int32_t n = wheel_notches;
    wheel_notches = 0;
    return n;
}

void sdl_stop() {}

// The next pass reads what woke the wait (SDL_WaitEventTimeout leaves the
// event queued when given no event to fill). Keys already queued are read
// one a pass, so the wait does not sleep on them.
void sdl_wait_for_input(uint32_t longest_ms) {
    if (!sdl_started || keys.count > 0 || pointer_feed_pending(&feed) || longest_ms == 0) return;
    if (!window) {
        // Before the window opens, input comes from the terminal.
        SDL_Delay(longest_ms < 10 ? longest_ms : 10);
        return;
    }
    SDL_WaitEventTimeout(nullptr, int(longest_ms > 0x7FFFFFFFu ? 0x7FFFFFFF : longest_ms));
}

InputBackend sdl_backend = {
    "SDL2",        sdl_start,       sdl_pump,         sdl_key_ready,  sdl_read_key,
    sdl_shift_flags, sdl_set_range, sdl_set_position, sdl_mouse_read, sdl_mouse_wheel, sdl_stop,
    nullptr,       sdl_input_pending, sdl_wait_for_input,
};

} // namespace

void input_select_sdl() {
    input_backend = &sdl_backend;
    desktop_session_script(false, DesktopSession::none);
}

void sdl_input_attach_window(SDL_Window* w) { window = w; }
void sdl_input_detach_window() { window = nullptr; }
