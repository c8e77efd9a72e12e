// Model windows in the editor's scripted sessions: one opened on a model
// file as the file browser opens it, and a toolbar's button by its tooltip.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "editor/model_window.h"
#include "gui/button.h"
#include "gui/toolbar.h"
#include "model/mdl_loader.h"
#include "model/model.h"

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
