// The start icon's events, apart from the host check so that the devices
// layer stands without the interface.
#include "editor/windows_host_events.h"

#include "devices/windows_host.h"
#include "gui/drag_drop.h"
#include "gui/gui_object.h"
#include "platform/desktop_host.h"

void start_in_windows_events(GuiObject* obj, int32_t message, int32_t, int32_t, int32_t) {
    switch (message) {
    case msg_drag_enter:
        if (drag_state.kind == drag_kind_file_path) drag_accept(obj);
        break;
    case msg_drag_leave:
        drag_release_target(obj);
        break;
    case msg_drop:
        if (drag_state.kind == drag_kind_file_path && drag_state.payload)
            start_dropped_file(static_cast<const char*>(drag_state.payload));
        break;
    default:
        break;
    }
}

GuiObject* start_in_windows_update(GuiObject* obj) {
    if (host_started_pending() > 0) host_reap_started();
    return obj;
}
