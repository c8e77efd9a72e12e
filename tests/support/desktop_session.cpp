// For the test programs above the toolkit: a GuiSession asked for the real
// desktop builds it with the editor's gui_init, and plays keys through the
// program's main loop.
#include "app/main_sequence.h"
#include "editor/desktop.h"
#include "support/gui_session.h"

namespace {

struct RealDesktop {
    RealDesktop() {
        gui_session_real_desktop = gui_init;
        gui_session_main_loop_step = main_loop_step;
    }
} real_desktop;

} // namespace
