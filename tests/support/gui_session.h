// A headless interface session inside a test: the memory screen in a video
// mode, the built-in palette, the colour tables and the font, a desktop of
// one plain colour (or the real one), the manual clock, and scripted input
// played pass by pass exactly as the main loop plays it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "support/test_support.h"

struct GuiObject;

// Builds the real desktop for a session that asks for it: the editor's
// gui_init, set by support/desktop_session.cpp in the test programs that
// link the editor. The toolkit's own tests have none.
extern void (*gui_session_real_desktop)();
// The main loop's pass after its input is pumped, for play_keys: the
// program's main_loop_step, set there too.
extern bool (*gui_session_main_loop_step)();

class GuiSession {
public:
    // vidmode as in the settings file; a plain desktop (solid colour 0, no
    // pointer object) unless `real_desktop`. The built-in pictures are made
    // either way (and freed by gui_shutdown).
    explicit GuiSession(int32_t vidmode = 0, bool real_desktop = false);
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

    // Plays script commands (the headless input script's language) until
    // they run out, one gui_step per pass. After every pass the screen (and
    // a window, when the session shows one) must equal the back buffer.
    void play(const std::string& script);
    // Plays script commands as the main loop does, keys and all (the
    // interface's key hook first; an ESC it does not take ends the run),
    // until they run out; the ESC of a finished script is not given.
    // Modifiers start released.
    void run(const std::string& script);
    // Plays them through the program's own main-loop step (the S key's
    // screenshot and the end's questions included), stopping where the
    // script ends; the modifiers start released.
    void play_keys(const std::string& script);
    // Runs passes without input and without moving the clock.
    void passes(int count);

    // The back buffer as drawn so far.
    uint8_t pixel(int32_t x, int32_t y) const;
    std::vector<uint8_t> back_buffer() const;
    // How many pixels a fresh draw of the whole desktop changes: 0 when
    // every save-under and every repaint left the screen as it should be.
    int32_t differs_from_redraw() const;
    // Saves the back buffer as an 8-bit BMP (for looking at a screen).
    void save(const std::string& path) const;

private:
    // The script, after lines that release every modifier, as the input.
    void load_with_modifiers_released(const std::string& script);
    void step();

    ScratchDir dir_;
    int64_t passes_run_ = 0;
    bool screen_fault_reported_ = false;
    int32_t saved_vidmode_;
    int32_t saved_animateplasma_;
};

// Events an object received, for assertions: "down 1", "click 0", ...
struct EventLog {
    std::vector<std::string> events;
    std::string joined() const;
    void clear() { events.clear(); }
};

// A plain test object that records its messages into a log (moves only
// when `with_moves`).
GuiObject* recording_object(int32_t x1, int32_t y1, int32_t x2, int32_t y2, EventLog* log, bool with_moves = false);
// The name of a message number ("down", "up", "click", ...).
const char* message_name(int32_t message);
