// Model windows in the editor's scripted sessions: one opened on a model
// file as the file browser opens it, a toolbar's button by its tooltip, the
// script lines that type into (or empty) the active edit field, and the
// edit fields of a name dialog.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "editor/model_window.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/edit_field.h"
#include "gui/toolbar.h"
#include "model/mdl_loader.h"
#include "model/model.h"
#include "support/browser_screen.h"

// The window of a model file, linked to the desktop and drawn; null (with a
// failure) when the model does not load.
inline ModelWindow* open_model_window(const std::string& path) {
    const char* failure = nullptr;
    Model* model = load_mdl(path.c_str(), &failure);
    EXPECT_NE(model, nullptr) << (failure ? failure : "");
    if (!model) return nullptr;
    return reinterpret_cast<ModelWindow*>(model_window_open(model, path.c_str()));
}

// The button of the toolbar with this tooltip, whole or without the key
// that follows it in parentheses ("Save" finds "Save (Ctrl+S)"); a failure
// when there is none.
inline Button* toolbar_button(const Toolbar* bar, const std::string& tooltip) {
    for (int32_t i = 0; i < bar->button_count; ++i) {
        const char* text = bar->buttons[i]->label.base.tooltip_text;
        if (!text) continue;
        const std::string shown = text;
        if (shown == tooltip || shown.rfind(tooltip + " (", 0) == 0) return bar->buttons[i];
    }
    ADD_FAILURE() << "no button " << tooltip;
    return nullptr;
}

// Script lines that type the text into the active field.
inline std::string typed(const std::string& text) {
    std::string out;
    for (char c : text) out += c == ' ' ? std::string("key space\n") : "key " + std::string(1, c) + "\n";
    return out;
}
// Empties the active field: End, then Backspace over every byte.
inline std::string emptied() {
    std::string out = "key end\n";
    for (int i = 0; i < 80; ++i) out += "key backspace\n";
    return out;
}

// The first dialog whose title holds `title`, or null.
inline Window* dialog_titled(const std::string& title) {
    const std::vector<Window*> found = windows_titled(title);
    return found.empty() ? nullptr : found[0];
}

// A name dialog's folder field (0) or name field (1), or null.
inline EditField* name_dialog_field(const std::string& title, int which) {
    Window* d = dialog_titled(title);
    if (!d) return nullptr;
    // The folder field comes first among the dialog's children, then the name.
    int32_t n = 0;
    for (GuiObject* c = d->base.first_child; c; c = c->next_sibling)
        if (c->paint && c->on_event != object_ignore_event && c->border == 1 && c != d->title_bar && n++ == which)
            return reinterpret_cast<EditField*>(c);
    return nullptr;
}
