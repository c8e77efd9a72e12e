// Where keyboard and mouse input comes from: the SDL window (and the terminal
// before the window opens), or a script for runs without a display.
#pragma once
#include <cstdint>

struct InputBackend {
    const char* name;
    // Starts the backend; false when no mouse is present.
    bool (*start)();
    // Called once at the start of every main-loop pass.
    void (*pump)();
    bool (*key_ready)();
    // Character in the low byte, scan code in the high byte.
    uint16_t (*read_key)();
    // Bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl, bit 3 Alt.
    uint8_t (*shift_flags)();
    void (*mouse_set_range)(int32_t x_max, int32_t y_max);
    void (*mouse_set_position)(int32_t x, int32_t y);
    void (*mouse_read)(int32_t* x, int32_t* y, uint32_t* buttons);
    // Wheel notches turned since the last call (positive towards the user,
    // which scrolls down), and none until the wheel turns again.
    int32_t (*mouse_wheel)();
    void (*stop)();
    // True once no more input can come (a script that ran out): nothing is
    // left to answer a question, so the program may end without asking.
    bool (*input_ended)();
    // True while button transitions wait to be handed to the interface: the
    // next pass must run at once, without waiting for new events.
    bool (*input_pending)();
    // Sleeps until input arrives or `longest_ms` real milliseconds have
    // passed; returns at once while input is waiting to be read (keys, or
    // button transitions not yet handed over). Empty for a script, whose
    // passes follow one another on its own clock.
    void (*wait_for_input)(uint32_t longest_ms);
};

// Services the upper layers lend to the backends.
struct InputHooks {
    void (*request_quit)();
    void (*advance_ticks)(uint32_t ticks);
    // Saves the presented screen as a picture file.
    bool (*save_shot)(const char* path);
    // Moves the desktop pointer in the window (SDL).
    void (*warp_pointer)(int32_t x, int32_t y);
    // A file dropped on the window from the desktop's file manager (SDL's
    // drop events, the script's dropfile), at the pointer's position. The
    // path is the host's and lives only during the call.
    void (*drop_file)(const char* path);
};

extern InputBackend* input_backend;
extern InputHooks input_hooks;

// Scripted input. A null path runs no script: the keyboard reports ESC at once.
// Returns false (with a message on standard error) when the script cannot be read.
bool input_select_headless(const char* script_path, bool mouse_present);
void input_select_sdl();

// Key words of the BIOS keyboard (scan code high, character low).
constexpr uint16_t key_escape = 0x011B;
constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_backspace = 0x0E08;
// Keys without a character keep only their scan code, as the BIOS gives them.
constexpr uint16_t key_f2 = 0x3C00;
constexpr uint16_t key_home = 0x4700;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_end = 0x4F00;
constexpr uint16_t key_delete = 0x5300;

// The BIOS-like word of an ASCII character as typed on a PC keyboard. A
// control code (1 to 26, as a terminal delivers Ctrl+letter) carries its
// letter's scan code, except backspace, tab, line feed and carriage return,
// which stand for their own keys.
uint16_t key_word_for_char(uint8_t c);
// The word of a key typed with Ctrl held (and Alt not, since Ctrl+Alt is
// how many keyboards type their third characters): a letter gives its
// control code under the letter's scan code, as the BIOS reports it (Ctrl+Z
// is 2C1Ah with Shift or without); any other character its plain word.
uint16_t key_word_with_ctrl(uint8_t c);

// The state both backends keep: a BIOS-like queue of key words, and the
// pointer clamped to the range of the screen.
constexpr int key_queue_size = 32;
struct KeyQueue {
    uint16_t words[key_queue_size];
    int head;
    int count;
};
// A full queue drops the key, as the BIOS does.
void key_queue_push(KeyQueue* queue, uint16_t word);
uint16_t key_queue_pop(KeyQueue* queue);

struct PointerState {
    int32_t x, y;
    int32_t x_max, y_max;
    uint32_t buttons;
};
void pointer_set_range(PointerState* pointer, int32_t x_max, int32_t y_max);
void pointer_place(PointerState* pointer, int32_t x, int32_t y);

// The pointer as the host reports it and as the interface is given it. The
// host may deliver several button transitions between two passes (a quick
// click's press and release, a touchpad's tap); each is kept with the
// position of its own event and handed over one a pass, in order, so that
// the interface sees every press and every release.
constexpr int pointer_feed_size = 64;
struct PointerFeed {
    PointerState live;      // after every event read so far
    PointerState delivered; // what this pass's mouse_read reports
    PointerState waiting[pointer_feed_size];
    int head;
    int count;
};
// Motion: the live position changes; nothing waits for it.
void pointer_feed_move(PointerFeed* feed, int32_t x, int32_t y);
// A press or release of `bit` at (x, y): queued after the ones waiting. A
// full queue folds the transition into its last entry, so the state the
// interface finally sees is still the host's.
void pointer_feed_button(PointerFeed* feed, int32_t x, int32_t y, uint32_t bit, bool down);
// Start of a pass: the oldest waiting transition becomes the delivered
// state, or the live state when none waits.
void pointer_feed_deliver(PointerFeed* feed);
bool pointer_feed_pending(const PointerFeed* feed);
// The range of the screen, for the live and the delivered state.
void pointer_feed_set_range(PointerFeed* feed, int32_t x_max, int32_t y_max);
// The program puts the pointer somewhere (a new video mode): at once, for
// the live and the delivered state.
void pointer_feed_place(PointerFeed* feed, int32_t x, int32_t y);
// Forgets what waits; the delivered state becomes the live one.
void pointer_feed_clear(PointerFeed* feed);
