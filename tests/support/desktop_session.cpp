// For the test programs above the toolkit: a GuiSession asked for the real
// desktop builds it with the editor's gui_init.
#include "editor/desktop.h"
#include "support/gui_session.h"

namespace {

struct RealDesktop {
    RealDesktop() { gui_session_real_desktop = gui_init; }
} real_desktop;

} // namespace
