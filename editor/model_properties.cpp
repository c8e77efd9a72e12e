#include "editor/model_properties.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/numeric.h"
#include "devices/timer.h"
#include "devices/video.h"
#include "editor/model_tree.h"
#include "editor/model_window.h"
#include "editor/notice.h"
#include "files/file_access.h"
#include "graphics/font.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/edit_field.h"
#include "gui/label.h"
#include "gui/pictures.h"
#include "gui/window.h"
#include "model/edit_history.h"
#include "model/frame_edits.h"
#include "model/model.h"
#include "model/model_limits.h"

namespace {

constexpr int32_t shown_durations = 12; // frames of a group whose times are shown
constexpr int32_t row = 18;

struct ModelProperties {
    Window window;
    ModelWindow* owner;        // null once the owner went
    CheckBox* flags[model_flag_count];
    Button* sync;
    EditField* eye[3];
    Label* group_title;
    Label* duration_names[shown_durations];
    EditField* durations[shown_durations];
    Label* facts;
    int32_t group;             // the frame group whose durations are shown, or -1
    char facts_text[1024];     // what the facts label shows (to redraw only changes)
    int32_t file_size;         // the model file's size as last read, -1 when not on the disk
    uint32_t file_size_read_at; // clock_ms of that reading
    uint8_t file_size_known;

    static const GuiKind gui_kind;
};

const GuiKind ModelProperties::gui_kind = {"model properties", &Window::gui_kind};

constexpr int32_t max_open = 64;
ModelProperties* open_list[max_open];
int32_t open_count = 0;

ModelProperties* properties_of(const GuiObject* obj) {
    for (const GuiObject* o = obj; o; o = o->parent)
        for (int32_t i = 0; i < open_count; ++i)
            if (&open_list[i]->window.base == o) return open_list[i];
    return nullptr;
}

Model* model_of(const ModelProperties* p) { return p->owner ? p->owner->model : nullptr; }

// One undoable change of the model's properties.
template <typename Change>
void change(ModelProperties* p, Change make) {
    Model* m = model_of(p);
    if (!m) return;
    history_begin(p->owner->history, m, edit_kind_properties);
    make(m);
    history_end(p->owner->history, m);
    m->needs_transform = 1;
}

void flag_changed(CheckBox* box) {
    ModelProperties* p = properties_of(&box->label.base);
    if (!p) return;
    const int32_t bit = box->value;
    const bool on = box->checked != 0;
    change(p, [&](Model* m) { model_set_flags(m, on ? m->header.flags | bit : m->header.flags & ~bit); });
}

const char* sync_text(int32_t sync_type) { return sync_type ? "Random" : "Synced"; }

void sync_action(Button* b) {
    ModelProperties* p = properties_of(&b->label.base);
    if (!p || !model_of(p)) return;
    change(p, [](Model* m) { model_set_sync_type(m, m->header.sync_type ? 0 : 1); });
}

// A decimal number as an IEEE single; false when the text is not one.
bool parse_single(const char* text, uint32_t* bits) {
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text, &end);
    if (end == text || *end || errno || !std::isfinite(value)) return false;
    std::memcpy(bits, &value, 4);
    return true;
}

std::string single_text(uint32_t bits) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(single_value_of(bits)));
    return text;
}

std::string seconds_text(fixed16 seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(seconds) / 65536.0);
    return text;
}

// Sets a field's text when it differs and is not being typed in.
void show_in_field(EditField* field, const std::string& text) {
    if (edit_field_active == field || text == field->text) return;
    edit_field_set_text(field, text.c_str());
    refresh_object(&field->base);
}

void eye_done(EditField* field, bool confirmed) {
    ModelProperties* p = properties_of(&field->base);
    Model* m = p ? model_of(p) : nullptr;
    if (!m) return;
    int32_t axis = 0;
    while (axis < 3 && p->eye[axis] != field) ++axis;
    uint32_t bits;
    if (!confirmed || axis == 3 || !parse_single(field->text, &bits)) {
        // A cancel, or a text that is no number: the field shows the model's value again.
        edit_field_set_text(field, single_text(m->header.eye_position[axis]).c_str());
        refresh_object(&field->base);
        return;
    }
    uint32_t eye[3] = {m->header.eye_position[0], m->header.eye_position[1], m->header.eye_position[2]};
    eye[axis] = bits;
    change(p, [&](Model* model) { model_set_eye(model, eye); });
}

void duration_done(EditField* field, bool confirmed) {
    ModelProperties* p = properties_of(&field->base);
    Model* m = p ? model_of(p) : nullptr;
    if (!m || p->group < 0) return;
    int32_t k = 0;
    while (k < shown_durations && p->durations[k] != field) ++k;
    char* end = nullptr;
    const double value = std::strtod(field->text, &end);
    const bool number = end != field->text && *end == 0 && value > 0 && value < 3600;
    const fixed16 seconds = number ? fixed16(std::lround(value * 65536.0)) : 0;
    if (!confirmed || k == shown_durations || seconds <= 0) {
        edit_field_set_text(field, seconds_text(frame_group_duration(m, p->group, k)).c_str());
        refresh_object(&field->base);
        return;
    }
    const int32_t group = p->group;
    bool done = true;
    change(p, [&](Model* model) { done = frame_group_set_duration(model, group, k, seconds); });
    if (!done) {
        // The group's later frames would end past what its times can hold.
        notice_show("A frame group's times end at most 32767 seconds in: the duration is left as it was.");
        edit_field_set_text(field, seconds_text(frame_group_duration(m, group, k)).c_str());
        refresh_object(&field->base);
    }
}

// The frame group shown: the one holding the first frame of the tree's run,
// else the one holding the current frame.
int32_t chosen_group(const ModelProperties* p) {
    const Model* m = model_of(p);
    const ModelWindow* w = p->owner;
    const int32_t frame = w->run_kind == model_item_frame && w->run_first >= 0 ? w->run_first : m->current_frame;
    return model_frame_group(m, frame);
}

// The file's size, read again at most once a second: the facts are looked at
// every pass, and opening the file (perhaps inside an archive) each time would
// put a file look-up into every pass while the model plays.
int32_t file_size_of(ModelProperties* p, const Model* m) {
    const uint32_t now = clock_ms();
    if (p->file_size_known && now - p->file_size_read_at < 1000) return p->file_size;
    p->file_size = -1;
    FileHandle handle;
    if (m->file_name && vf_open(m->file_name, &handle)) {
        p->file_size = int32_t(vf_size(handle));
        vf_close(handle);
    }
    p->file_size_read_at = now;
    p->file_size_known = 1;
    return p->file_size;
}

std::string facts_of(const Model* m, int32_t file_size) {
    const MdlHeader& h = m->header;
    int32_t skin_groups = 0;
    for (int32_t e = 0; e < m->skin_entry_count; ++e) skin_groups += m->skin_entries[e].is_group ? 1 : 0;
    const int32_t skins = m->skin_entry_count > 0 ? m->skin_entry_count : h.num_skins;
    char text[600];
    int32_t grouped = 0;
    for (int32_t g = 0; g < m->frame_group_count; ++g) grouped += m->frame_groups[g].frame_count;
    std::snprintf(text, sizeof text,
                  "Frames %d, %d of them in %d frame groups\rSkins %d, %d of them skin groups (%d picture%s), "
                  "%d x %d texels\rVertices %d, triangles %d, bounding radius %s\rFile size %s",
                  int(h.num_frames), int(grouped), int(m->frame_group_count), int(skins), int(skin_groups),
                  int(h.num_skins), h.num_skins == 1 ? "" : "s", int(h.skin_width), int(h.skin_height), int(h.num_verts), int(h.num_tris),
                  single_text(h.bounding_radius).c_str(),
                  file_size < 0 ? "(not on the disk yet)" : (std::to_string(file_size) + " bytes").c_str());
    std::string out = text;
    // What mdl-check says of the model.
    ModelMeasures measures;
    model_measure(m, &measures);
    ModelProblem problems[model_problem_capacity];
    const int32_t count = model_check_limits(&measures, problems, model_problem_capacity);
    if (count == 0) out += "\rWithin every engine's limits";
    for (int32_t i = 0; i < count; ++i) {
        out += "\r";
        out += problems[i].text;
        out += " (";
        out += limit_class_words(problems[i].refused_by);
        out += ")";
    }
    return out;
}

// Every pass: the widgets show the model as it is now (undo, redo and the
// tree change it too).
GuiObject* properties_update(GuiObject* obj) {
    ModelProperties* p = gui_cast<ModelProperties>(obj);
    const Model* m = model_of(p);
    if (!m) return obj;
    for (CheckBox* box : p->flags) {
        const bool on = (m->header.flags & box->value) != 0;
        if (on != (box->checked != 0)) {
            check_box_set(box, on);
            refresh_object(&box->label.base);
        }
    }
    const char* sync = sync_text(m->header.sync_type);
    if (!p->sync->label.text || std::strcmp(p->sync->label.text, sync) != 0) {
        label_set_text(&p->sync->label, sync);
        refresh_object(&p->sync->label.base);
    }
    for (int a = 0; a < 3; ++a) show_in_field(p->eye[a], single_text(m->header.eye_position[a]));

    const int32_t group = chosen_group(p);
    const FrameGroup* fg = group >= 0 ? &m->frame_groups[group] : nullptr;
    std::string title = "No frame group is chosen";
    if (fg) {
        title = "Seconds each frame of the group, frames " + std::to_string(fg->first_frame) + " to " +
                std::to_string(fg->first_frame + fg->frame_count - 1) + ":";
    }
    if (group != p->group || !p->group_title->text || title != p->group_title->text) {
        p->group = group;
        label_set_text(p->group_title, title.c_str());
        refresh_object(&p->group_title->base);
        for (int32_t k = 0; k < shown_durations; ++k) {
            const bool shown = fg && k < fg->frame_count;
            if (!shown) {
                if (!p->durations[k]->base.hidden) {
                    edit_field_deactivate(p->durations[k]);
                    erase_object(&p->duration_names[k]->base);
                    erase_object(&p->durations[k]->base);
                }
                p->durations[k]->base.hidden = p->duration_names[k]->base.hidden = 1;
                continue;
            }
            const char* name = m->frame_infos[fg->first_frame + k].name;
            const std::string shown_name(name, strnlen(name, frame_name_length));
            label_set_text(p->duration_names[k], shown_name.c_str());
            p->durations[k]->base.hidden = p->duration_names[k]->base.hidden = 0;
            repaint_object(&p->duration_names[k]->base);
            refresh_object(&p->durations[k]->base);
        }
    }
    for (int32_t k = 0; fg && k < shown_durations && k < fg->frame_count; ++k)
        show_in_field(p->durations[k], seconds_text(frame_group_duration(m, group, k)));

    const std::string facts = facts_of(m, file_size_of(p, m));
    if (facts != p->facts_text) {
        std::snprintf(p->facts_text, sizeof p->facts_text, "%s", facts.c_str());
        label_set_text(p->facts, facts.c_str());
        repaint_object(&p->facts->base);
    }
    return obj;
}

void properties_destroy(GuiObject* obj) {
    ModelProperties* p = gui_cast<ModelProperties>(obj);
    for (int32_t i = 0; i < open_count; ++i)
        if (open_list[i] == p) {
            open_list[i] = open_list[--open_count];
            break;
        }
    // Its model window is active again when nothing else took over, so the
    // model's keys (Ctrl+Z, Ctrl+S) reach it without a press.
    if (active_window == &p->window) active_window = nullptr;
    if (!active_window && p->owner && desktop && !object_being_destroyed(desktop)) {
        const GuiObject* owner = &p->owner->window.base;
        if (owner->parent == desktop && !owner->destroy_pending && !owner->hidden) window_activate(&p->owner->window);
    }
    window_destroy(obj);
}

Label* text_at(GuiObject* parent, int32_t x1, int32_t y1, int32_t x2, const char* text) {
    Label* label = label_new(x1, y1, x2, y1 + row - 2, text);
    label->v_align = align_centre;
    label->base.mouse_transparent = 1;
    add_child_top(&label->base, parent);
    return label;
}

} // namespace

Window* model_properties_of(const ModelWindow* owner) {
    for (int32_t i = 0; i < open_count; ++i)
        if (open_list[i]->owner == owner) return &open_list[i]->window;
    return nullptr;
}

Window* model_properties_open(ModelWindow* owner) {
    if (Window* open = model_properties_of(owner)) {
        bring_to_front(&open->base);
        window_activate(open);
        return open;
    }
    ModelProperties* p = static_cast<ModelProperties*>(mem_alloc(sizeof(ModelProperties)));
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->owner = owner;
    p->group = -2;
    // Tall enough for every row and six lines of facts; at the screen's right
    // edge, so that the panes stay in view beside it where there is room.
    const int32_t content = 4 + row + 4 * row + 4 + row + 2 + row + 6 + row + (shown_durations / 2) * row + 6 +
                            6 * font_height + 12;
    const int32_t w = screen_width < 440 ? screen_width - 8 : 440;
    const int32_t full = 4 + title_bar_height + content;
    const int32_t h = full > screen_height - 24 ? screen_height - 24 : full;
    const int32_t x1 = screen_width - w - 4, y1 = top_bar_bottom + 4;
    window_init(&p->window, x1, y1, x1 + w - 1, y1 + h - 1, "Model properties", picture_model_properties);
    p->window.base.kind = &ModelProperties::gui_kind;
    p->window.resizable = 0;
    GuiObject* base = &p->window.base;
    base->on_destroy = properties_destroy;
    base->on_update = properties_update;
    if (open_count < max_open) open_list[open_count++] = p;
    const int32_t cw = base->client.x2 - base->client.x1 + 1;
    int32_t y = title_bar_height + 4;

    text_at(base, 8, y, cw - 8, "Flags:");
    y += row;
    for (int32_t i = 0; i < model_flag_count; ++i) {
        const ModelFlagEntry& flag = model_flag_table[i];
        char text[48];
        std::snprintf(text, sizeof text, "%s (%d)", flag.label, int(flag.bit));
        const int32_t column = i / 4, line = i % 4;
        const int32_t x = 16 + column * (cw / 2);
        CheckBox* box = check_box_new(x, y + line * row, x + cw / 2 - 24, y + line * row + row - 2, text, flag.bit);
        box->on_change = flag_changed;
        p->flags[i] = box;
        add_child_top(&box->label.base, base);
    }
    y += 4 * row + 4;

    text_at(base, 8, y, 100, "Sync type:");
    p->sync = button_new(104, y, 184, y + row - 3, "Synced");
    p->sync->action = sync_action;
    add_child_top(&p->sync->label.base, base);
    y += row + 2;

    text_at(base, 8, y, 100, "Eye position:");
    for (int a = 0; a < 3; ++a) {
        p->eye[a] = edit_field_new(104 + a * 84, y, 104 + a * 84 + 78, y + row - 2, "", 24);
        p->eye[a]->on_done = eye_done;
        add_child_top(&p->eye[a]->base, base);
    }
    for (int a = 0; a < 3; ++a) p->eye[a]->next_field = p->eye[(a + 1) % 3];
    y += row + 6;

    p->group_title = text_at(base, 8, y, cw - 8, "");
    y += row;
    for (int32_t k = 0; k < shown_durations; ++k) {
        const int32_t column = k / (shown_durations / 2), line = k % (shown_durations / 2);
        const int32_t x = 16 + column * (cw / 2);
        p->duration_names[k] = text_at(base, x, y + line * row, x + 96, "");
        p->durations[k] = edit_field_new(x + 100, y + line * row, x + 170, y + line * row + row - 2, "", 12);
        p->durations[k]->on_done = duration_done;
        p->durations[k]->next_field = nullptr;
        add_child_top(&p->durations[k]->base, base);
        p->duration_names[k]->base.hidden = p->durations[k]->base.hidden = 1;
    }
    y += (shown_durations / 2) * row + 6;

    const int32_t ch = base->client.y2 - base->client.y1 + 1;
    p->facts = label_new(8, y, cw - 8, ch - 4, nullptr);
    p->facts->base.mouse_transparent = 1;
    p->facts->base.colour = gui_colour(gui_colour_dark);
    p->facts->base.border = 1;
    p->facts->base.client = Rect{12, y + 3, cw - 12, ch - 6};
    add_child_top(&p->facts->base, base);

    properties_update(base);
    desktop_add(base);
    refresh_object(base);
    return &p->window;
}

void model_properties_forget(ModelWindow* owner) {
    for (int32_t i = 0; i < open_count; ++i)
        if (open_list[i]->owner == owner) {
            open_list[i]->owner = nullptr;
            window_close_request(&open_list[i]->window);
        }
}

ModelWindow* model_properties_owner(const Window* window) {
    for (int32_t i = 0; i < open_count; ++i)
        if (&open_list[i]->window == window) return open_list[i]->owner;
    return nullptr;
}
