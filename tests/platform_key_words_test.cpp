// Ctrl+letter as both backends deliver it: the control code under the
// letter's scan code, as the BIOS reports it, from a terminal's control
// characters, from the headless script's `ctrl on` and from SDL key events;
// Ctrl with Alt (AltGr) keeps the plain character.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input_backend.h"
#include "platform/sdl_input.h"
#include "support/test_support.h"

namespace {

TEST(KeyWords, ControlCharactersCarryTheirLettersScanCodes) {
    const struct {
        uint8_t c;
        uint16_t word;
    } cases[] = {
        {0x1A, 0x2C1A}, // Ctrl+Z
        {0x19, 0x1519}, // Ctrl+Y
        {0x01, 0x1E01}, // Ctrl+A
        {0x13, 0x1F13}, // Ctrl+S
        // The codes that are keys of their own stay those keys.
        {0x08, 0x0E08},
        {'\t', 0x0F09},
        {'\r', key_enter},
        {'\n', key_enter},
        {0x1B, key_escape},
        {'z', 0x2C7A},
        {'Z', 0x2C5A},
    };
    for (const auto& c : cases) EXPECT_EQ(key_word_for_char(c.c), c.word) << int(c.c);
}

TEST(KeyWords, CtrlMakesLettersTheirControlCodesWhateverTheCase) {
    const struct {
        uint8_t c;
        uint16_t word;
    } cases[] = {
        {'z', 0x2C1A}, {'Z', 0x2C1A}, {'y', 0x1519}, {'Y', 0x1519}, {'h', 0x2308}, {'s', 0x1F13},
        {'1', 0x0231}, {'[', 0x1A5B}, {' ', 0x3920},
    };
    for (const auto& c : cases) EXPECT_EQ(key_word_with_ctrl(c.c), c.word) << c.c;
}

// The words a script types, in order, until it runs out.
std::vector<uint16_t> script_keys(const std::string& script) {
    ScratchDir dir;
    write_file(dir.file("keys.txt"), script);
    input_hooks = InputHooks{};
    EXPECT_TRUE(input_select_headless(dir.file("keys.txt").c_str(), true));
    std::vector<uint16_t> words;
    for (int pass = 0; pass < 100; ++pass) {
        input_backend->pump();
        if (!input_backend->key_ready()) continue;
        const uint16_t word = input_backend->read_key();
        if (word == key_escape) break;
        words.push_back(word);
    }
    input_backend->stop();
    return words;
}

TEST(KeyWords, TheScriptsCtrlTypesControlCodes) {
    const std::vector<uint16_t> expected = {0x2C1A, 0x2C1A, 0x2C1A, 0x1519, 0x2C7A, 0x2C7A, 0x1F73};
    // Modifiers outlive a script, as held keys would: all start released.
    EXPECT_EQ(script_keys("shift off\nctrl off\nalt off\nctrl on\nkey z\nshift on\nkey z\nkey Z\nshift off\nkey y\n"
                          "alt on\nkey z\nctrl off\nalt off\nkey z\nkey s\n"),
              expected);
}

// SDL key events pushed into SDL's own queue, as the window would get them
// (the dummy video driver needs no display).
TEST(KeyWords, SdlKeyEventsWithCtrlGiveTheSameWords) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    input_select_sdl();
    ASSERT_TRUE(input_backend->start());
    SDL_Window* window = SDL_CreateWindow("keys", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    sdl_input_attach_window(window);
    const struct {
        SDL_Keycode sym;
        uint16_t mod;
        uint16_t word;
    } cases[] = {
        {SDLK_z, KMOD_LCTRL, 0x2C1A},
        {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, 0x2C1A},
        {SDLK_y, KMOD_RCTRL, 0x1519},
        {SDLK_z, KMOD_NONE, 0x2C7A},
        {SDLK_z, KMOD_LSHIFT, 0x2C5A},
        {SDLK_z, KMOD_LCTRL | KMOD_RALT, 0x2C7A},
        {SDLK_s, KMOD_NONE, 0x1F73},
        {SDLK_s, KMOD_LCTRL, 0x1F13},
    };
    for (const auto& c : cases) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = c.sym;
        e.key.keysym.mod = c.mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    input_backend->pump();
    for (const auto& c : cases) {
        ASSERT_TRUE(input_backend->key_ready());
        EXPECT_EQ(input_backend->read_key(), c.word) << c.sym << " with " << c.mod;
    }
    sdl_input_detach_window();
    SDL_DestroyWindow(window);
}

} // namespace
