// tarn-tool sub-commands for models: what the loader makes of a file, one
// frame's vertices, and a load-and-save round trip. Names are resolved like
// the program does (TARN.INI, the Quake directory and its archives).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/numeric.h"
#include "model/mdl_loader.h"
#include "model/frame_edits.h"
#include "model/model_limits.h"
#include "tools/tool_commands.h"

namespace {

// ---------------------------------------------------------------------------
// A small JSON writer into a string; texts are bytes shown as Latin-1.
void json_text(std::string* out, const char* text, size_t length) {
    // The length is explicit because some names come from fixed-size fields that need not end in a
    // zero.
    out->push_back('"');
    for (size_t i = 0; i < length; ++i) {
        // Plain char may be signed. Without the cast, byte 0xE9 could turn negative, pass the test
        // for control characters and print as ffffffe9 instead of 00e9.
        const uint8_t c = uint8_t(text[i]);
        if (c == '"' || c == '\\') {
            out->push_back('\\');
            out->push_back(char(c));
        } else if (c < 0x20 || c >= 0x7F) {
            // Six characters and the terminating zero, since c never exceeds 0xFF.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out->append(escape);
        } else {
            out->push_back(char(c));
        }
    }
    out->push_back('"');
}

// For zero-terminated texts; a fixed-size name field needs the overload with a length.
void json_text(std::string* out, const char* text) { json_text(out, text, std::strlen(text)); }

void json_int(std::string* out, int64_t value) { out->append(std::to_string(value)); }

// An IEEE single as the file holds it; not-a-number and infinities have no
// JSON form and become null.
void json_single(std::string* out, uint32_t bits) {
    const float value = single_value_of(bits);
    if (!std::isfinite(value)) {
        out->append("null");
        return;
    }
    char text[32];
    // Nine significant digits are enough to get the same single back when the text is parsed: the
    // single nearest 0.1 prints as 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", double(value));
    out->append(text);
}

// Takes bit patterns rather than floats, as the model header stores them; each element that is not
// finite becomes null on its own, and the array keeps its length.
void json_singles(std::string* out, const uint32_t* bits, int count) {
    out->push_back('[');
    for (int i = 0; i < count; ++i) {
        if (i) out->append(", ");
        json_single(out, bits[i]);
    }
    out->push_back(']');
}

void json_ints(std::string* out, const int32_t* values, int32_t count) {
    out->push_back('[');
    for (int32_t i = 0; i < count; ++i) {
        if (i) out->append(", ");
        json_int(out, values[i]);
    }
    out->push_back(']');
}

void json_group_intervals(std::string* out, const GroupInterval* intervals, int32_t count) {
    out->push_back('[');
    for (int32_t i = 0; i < count; ++i) {
        if (i) out->append(", ");
        json_single(out, intervals[i].bits);
    }
    out->push_back(']');
}

void json_key(std::string* out, const char* key, bool first = false) {
    // The separator goes in front of the key, so only the first key of the object passes true and
    // nothing has to be trimmed at the end.
    out->append(first ? "\n  " : ",\n  ");
    json_text(out, key);
    out->append(": ");
}

// ---------------------------------------------------------------------------
// Loads a model through the program's environment, or prints the loader's
// text; the caller ends the environment.
Model* load_for_tool(const char* command, const char* name) {
    tool_open_environment();
    const char* failure = nullptr;
    Model* model = load_mdl(name, &failure);
    // The loader's text is passed as an argument, not as the format, so a percent sign in it is
    // printed literally.
    if (model == nullptr) tool_fail(command, name, "%s", failure);
    return model;
}

void finish(Model* model) {
    // The model goes before the environment it was loaded through. Callers use this only after a
    // successful load; with a null model they close the environment themselves.
    destroy_model(model);
    tool_close_environment();
}

std::string model_info_json(const Model* model) {
    const MdlHeader& h = model->header;
    std::string out = "{";
    json_key(&out, "file_name", true);
    json_text(&out, model->file_name);
    json_key(&out, "display_name");
    json_text(&out, model->display_name);
    const struct {
        const char* key;
        int32_t value;
    } counts[] = {{"num_skins", h.num_skins}, {"skin_width", h.skin_width}, {"skin_height", h.skin_height},
                  {"num_verts", h.num_verts}, {"num_tris", h.num_tris},     {"num_frames", h.num_frames}};
    for (const auto& c : counts) {
        json_key(&out, c.key);
        json_int(&out, c.value);
    }
    json_key(&out, "scale");
    json_singles(&out, h.scale, 3);
    json_key(&out, "scale_origin");
    json_singles(&out, h.scale_origin, 3);
    json_key(&out, "eye_position");
    json_singles(&out, h.eye_position, 3);
    json_key(&out, "bounding_radius");
    json_single(&out, h.bounding_radius);
    json_key(&out, "sync_type");
    json_int(&out, h.sync_type);
    json_key(&out, "flags");
    json_int(&out, h.flags);
    json_key(&out, "size");
    json_single(&out, h.size);

    json_key(&out, "animations");
    out.push_back('[');
    for (int32_t i = 0; i < model->animation_count; ++i) {
        const Animation& a = model->animations[i];
        out.append(i ? ",\n    {" : "\n    {");
        out.append("\"name\": ");
        json_text(&out, a.name, strnlen(a.name, frame_name_length));
        out.append(", \"first_frame\": ");
        json_int(&out, a.first_frame);
        out.append(", \"frame_count\": ");
        json_int(&out, a.frame_count);
        out.append(", \"intervals\": ");
        if (a.intervals == nullptr) {
            out.append("null");
        } else {
            json_ints(&out, a.intervals, a.frame_count);
        }
        // The source: a frame group of the file, or a run of frame names.
        out.append(a.intervals ? ", \"group\": true}" : ", \"group\": false}");
    }
    out.append(model->animation_count ? "\n  ]" : "]");

    // The file's entries: frame groups with their intervals in seconds as
    // the file holds them, and every skin, a group with its pictures.
    json_key(&out, "frame_groups");
    out.push_back('[');
    for (int32_t g = 0; g < model->frame_group_count; ++g) {
        const FrameGroup& group = model->frame_groups[g];
        out.append(g ? ",\n    {" : "\n    {");
        out.append("\"first_frame\": ");
        json_int(&out, group.first_frame);
        out.append(", \"frame_count\": ");
        json_int(&out, group.frame_count);
        out.append(", \"intervals\": ");
        json_group_intervals(&out, group.intervals, group.frame_count);
        out.push_back('}');
    }
    out.append(model->frame_group_count ? "\n  ]" : "]");
    json_key(&out, "skins");
    out.push_back('[');
    for (int32_t e = 0; e < model->skin_entry_count; ++e) {
        const SkinEntry& entry = model->skin_entries[e];
        out.append(e ? ",\n    {" : "\n    {");
        out.append("\"first_picture\": ");
        json_int(&out, entry.first_picture);
        out.append(", \"picture_count\": ");
        json_int(&out, entry.picture_count);
        out.append(entry.is_group ? ", \"group\": true, \"intervals\": " : ", \"group\": false, \"intervals\": ");
        if (entry.intervals) json_group_intervals(&out, entry.intervals, entry.picture_count);
        else out.append("null");
        out.push_back('}');
    }
    out.append(model->skin_entry_count ? "\n  ]" : "]");

    json_key(&out, "frames");
    out.push_back('[');
    for (int32_t f = 0; f < h.num_frames; ++f) {
        const FrameInfo& info = model->frame_infos[f];
        out.append(f ? ",\n    {" : "\n    {");
        out.append("\"name\": ");
        json_text(&out, info.name, strnlen(info.name, frame_name_length));
        out.append(", \"bbox_min\": ");
        json_ints(&out, info.bbox_min, 3);
        out.append(", \"bbox_max\": ");
        json_ints(&out, info.bbox_max, 3);
        out.push_back('}');
    }
    out.append("\n  ]");

    json_key(&out, "object_count");
    json_int(&out, model->object_count);
    json_key(&out, "objects");
    out.push_back('[');
    for (int32_t k = 0; k < model->object_count; ++k) {
        const ObjectVertices* list = model->object_vertices[k];
        out.append(k ? ",\n    {" : "\n    {");
        out.append("\"name\": ");
        json_text(&out, model->objects[k].name);
        out.append(", \"parent\": ");
        json_int(&out, model->objects[k].parent);
        out.append(", \"vertices\": ");
        json_ints(&out, list->vertices, list->count);
        out.push_back('}');
    }
    out.append("\n  ]");
    json_key(&out, "edge_count");
    json_int(&out, model->edge_count);
    out.append("\n}\n");
    return out;
}

// ---------------------------------------------------------------------------
int run_mdl_info(int argc, char** argv) {
    if (argc != 2) return tool_usage(argv[0], "NAME");
    Model* model = load_for_tool(argv[0], argv[1]);
    if (model == nullptr) {
        tool_close_environment();
        return 1;
    }
    // The text is a copy that holds no pointers into the model.
    const std::string json = model_info_json(model);
    std::fwrite(json.data(), 1, json.size(), stdout);
    finish(model);
    return 0;
}

int run_mdl_frame(int argc, char** argv) {
    if (argc != 3) return tool_usage(argv[0], "NAME INDEX");
    // parse_unsigned_decimal wraps, so a number too large for 32 bits would
    // name a frame that exists; the length bounds it first.
    uint32_t index;
    const size_t digits = std::strlen(argv[2]);
    // Nine digits reach at most 999999999, which fits in 32 bits, while 4294967296 would wrap to
    // 0. The limit counts characters, so leading zeros use it up: "0000000001" is refused. This is
    // settled before the model is loaded, so a bad index needs no clean-up.
    if (digits == 0 || digits > 9 || !parse_unsigned_decimal(argv[2], &index))
        return tool_usage(argv[0], "NAME INDEX");
    Model* model = load_for_tool(argv[0], argv[1]);
    if (model == nullptr) {
        tool_close_environment();
        return 1;
    }
    // Valid indexes run from 0 to num_frames - 1; a model with 6 frames accepts 5 and refuses 6.
    if (index >= uint32_t(model->header.num_frames)) {
        // The message reads the frame count from the model, so it has to come before finish
        // destroys it.
        tool_fail(argv[0], argv[1], "frame %u is not in the model (it has %d frames)", index, model->header.num_frames);
        finish(model);
        return 1;
    }
    std::string out = "{\n  \"vertices\": [";
    const ModelVertex* vertices = model->frames[index];
    for (int32_t i = 0; i < model->header.num_verts; ++i) {
        const ModelVertex& v = vertices[i];
        // The values carry no keys in the output, so readers rely on this order; a new value in
        // the middle would shift those after it.
        const int32_t words[9] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.s, v.t, v.on_seam};
        out.append(i ? ",\n    " : "\n    ");
        json_ints(&out, words, 9);
    }
    out.append("\n  ]\n}\n");
    std::fwrite(out.data(), 1, out.size(), stdout);
    finish(model);
    return 0;
}

int run_mdl_resave(int argc, char** argv) {
    if (argc != 3) return tool_usage(argv[0], "NAME OUT");
    Model* model = load_for_tool(argv[0], argv[1]);
    if (model == nullptr) {
        tool_close_environment();
        return 1;
    }
    const bool saved = tool_save_model(argv[0], argv[2], model);
    finish(model);
    return saved ? 0 : 1;
}

// ---------------------------------------------------------------------------
// mdl-edit: the arrangement edits, in the order given, then one safe save.

constexpr const char* edit_usage =
    "NAME OUT [--rename-frame=I:NAME] [--delete-frame=I] [--move-frame=I:J] [--group-frames=A-B[:SECONDS]] "
    "[--ungroup-frames=I] [--group-skins=A-B[:SECONDS]] [--flags=N|+NAME|-NAME] [--sync=0|1] [--eye=X,Y,Z]";

// A whole decimal number below 2^31, read from *text up to a byte not a digit.
bool take_index(const char** text, int32_t* value) {
    const char* p = *text;
    int64_t v = 0;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > 0x7FFFFFFF) return false;
    }
    *value = int32_t(v);
    *text = p;
    return true;
}

// Seconds above 0 and below an hour, as 16.16.
bool parse_seconds(const char* text, fixed16* seconds) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end || errno || !(value > 0) || value >= 3600) return false;
    *seconds = fixed16(std::lround(value * 65536.0));
    return *seconds > 0;
}

// "A-B" or "A-B:SECONDS".
bool parse_range(const char* text, int32_t* first, int32_t* last, fixed16* seconds) {
    *seconds = group_default_seconds;
    if (!take_index(&text, first) || *text++ != '-' || !take_index(&text, last)) return false;
    if (*text == 0) return true;
    return *text == ':' && parse_seconds(text + 1, seconds);
}

bool parse_single_bits(const char* text, const char** end, uint32_t* bits) {
    char* stop = nullptr;
    errno = 0;
    const float value = std::strtof(text, &stop);
    if (stop == text || errno || !std::isfinite(value)) return false;
    std::memcpy(bits, &value, 4);
    *end = stop;
    return true;
}

// The value after "--key=" when the argument is that option, else null.
const char* option_value(const char* argument, const char* key) {
    const size_t n = std::strlen(key);
    return std::strncmp(argument, key, n) == 0 && argument[n] == '=' ? argument + n + 1 : nullptr;
}

// Why the frames or skins first..last of `seconds` each make no group (their
// end times would not fit), or empty.
std::string group_time_problem(const char* what, int32_t first, int32_t last, fixed16 seconds) {
    if (group_times_fit(int64_t(last) - first + 1, seconds)) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%d %s of %g s each would last %g s, more than a group's times can hold (32767 s)",
                  int(last - first + 1), what, double(seconds) / 65536.0,
                  (double(last) - first + 1) * double(seconds) / 65536.0);
    return text;
}

std::string frame_range_text(const Model* model) {
    return "(it has " + std::to_string(model->header.num_frames) + " frames)";
}

// Applies one option; false with the reason in `why` (empty: the option is
// not understood, which is a usage error).
bool apply_edit(Model* model, const char* argument, std::string* why) {
    const int32_t frames = model->header.num_frames;
    auto no_frame = [&](int32_t f) {
        *why = "frame " + std::to_string(f) + " is not in the model " + frame_range_text(model);
        return false;
    };
    const char* v;
    int32_t a = 0, b = 0;
    fixed16 seconds = 0;
    if ((v = option_value(argument, "--rename-frame"))) {
        if (!take_index(&v, &a) || *v++ != ':') return false;
        if (a >= frames) return no_frame(a);
        if (std::strlen(v) > size_t(frame_name_length)) {
            *why = "the name " + std::string(v) + " is longer than 16 bytes";
            return false;
        }
        return frame_rename(model, a, v);
    }
    if ((v = option_value(argument, "--delete-frame"))) {
        if (!take_index(&v, &a) || *v) return false;
        if (a >= frames) return no_frame(a);
        if (frames == 1) {
            *why = "the model's last frame cannot be deleted";
            return false;
        }
        return frame_delete(model, a);
    }
    if ((v = option_value(argument, "--move-frame"))) {
        if (!take_index(&v, &a) || *v++ != ':' || !take_index(&v, &b) || *v) return false;
        if (a >= frames) return no_frame(a);
        if (b >= frames) return no_frame(b);
        return frame_move(model, a, b);
    }
    if ((v = option_value(argument, "--group-frames"))) {
        if (!parse_range(v, &a, &b, &seconds)) return false;
        if (a > b) {
            *why = "the range " + std::string(v) + " runs backwards";
            return false;
        }
        if (b >= frames) return no_frame(b);
        if (!frame_group_make(model, a, b, seconds)) {
            *why = group_time_problem("frames", a, b, seconds);
            if (why->empty())
                *why = "frames " + std::to_string(a) + " to " + std::to_string(b) + " are not all single frames";
            return false;
        }
        return true;
    }
    if ((v = option_value(argument, "--ungroup-frames"))) {
        if (!take_index(&v, &a) || *v) return false;
        if (a >= frames) return no_frame(a);
        const int32_t group = model_frame_group(model, a);
        if (group < 0) {
            *why = "frame " + std::to_string(a) + " is in no frame group";
            return false;
        }
        return frame_group_split(model, group);
    }
    if ((v = option_value(argument, "--group-skins"))) {
        if (!parse_range(v, &a, &b, &seconds)) return false;
        if (a > b || b >= model->skin_entry_count) {
            *why = "skins " + std::string(v) + " are not in the model (it has " +
                   std::to_string(model->skin_entry_count) + " skins)";
            return false;
        }
        if (!skin_group_make(model, a, b, seconds)) {
            *why = group_time_problem("skins", a, b, seconds);
            if (why->empty())
                *why = "skins " + std::to_string(a) + " to " + std::to_string(b) + " are not all single skins";
            return false;
        }
        return true;
    }
    if ((v = option_value(argument, "--flags"))) {
        if (*v == '+' || *v == '-') {
            for (const ModelFlagEntry& flag : model_flag_table)
                if (std::strcmp(v + 1, flag.tool_name) == 0) {
                    model_set_flags(model, *v == '+' ? model->header.flags | flag.bit : model->header.flags & ~flag.bit);
                    return true;
                }
            *why = "no flag is named " + std::string(v + 1);
            return false;
        }
        if (!take_index(&v, &a) || *v) return false;
        model_set_flags(model, a);
        return true;
    }
    if ((v = option_value(argument, "--sync"))) {
        if ((v[0] != '0' && v[0] != '1') || v[1]) return false;
        model_set_sync_type(model, v[0] - '0');
        return true;
    }
    if ((v = option_value(argument, "--eye"))) {
        uint32_t eye[3];
        const char* p = v;
        for (int i = 0; i < 3; ++i) {
            if (!parse_single_bits(p, &p, &eye[i])) return false;
            if (i < 2 && *p++ != ',') return false;
        }
        if (*p) return false;
        model_set_eye(model, eye);
        return true;
    }
    return false;
}

// Whether the model breaks a limit of current source ports (which then
// refuse it): each such problem is told, one line each.
bool breaks_current_limits(const char* command, const char* file, const Model* model) {
    ModelMeasures measures;
    model_measure(model, &measures);
    ModelProblem problems[model_problem_capacity];
    const int32_t count = model_check_limits(&measures, problems, model_problem_capacity);
    if (model_worst_limit(problems, count) != limit_class_current) return false;
    for (int32_t i = 0; i < count; ++i)
        if (problems[i].refused_by == limit_class_current)
            tool_fail(command, file, "%s (%s)", problems[i].text, limit_class_words(limit_class_current));
    return true;
}

int run_mdl_edit(int argc, char** argv) {
    if (argc < 3) return tool_usage(argv[0], edit_usage);
    for (int i = 3; i < argc; ++i)
        if (std::strncmp(argv[i], "--", 2) != 0) return tool_usage(argv[0], edit_usage);
    Model* model = load_for_tool(argv[0], argv[1]);
    if (model == nullptr) {
        tool_close_environment();
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        std::string why;
        if (!apply_edit(model, argv[i], &why)) {
            finish(model);
            if (why.empty()) return tool_usage(argv[0], edit_usage);
            return tool_fail(argv[0], argv[1], "%s: %s", argv[i], why.c_str());
        }
    }
    if (breaks_current_limits(argv[0], argv[1], model)) {
        finish(model);
        return 1;
    }
    const bool saved = tool_save_model(argv[0], argv[2], model);
    finish(model);
    return saved ? 0 : 1;
}

// The registry keeps a pointer to each command, so the commands are objects
// of their own that outlive the registration.
const ToolCommand info_command{"mdl-info", "NAME", run_mdl_info};
const ToolCommand frame_command{"mdl-frame", "NAME INDEX", run_mdl_frame};
const ToolCommand resave_command{"mdl-resave", "NAME OUT", run_mdl_resave};
const ToolCommandRegistration info_registration{info_command};
const ToolCommandRegistration frame_registration{frame_command};
const ToolCommandRegistration resave_registration{resave_command};
const ToolCommand edit_command{"mdl-edit", edit_usage, run_mdl_edit};
const ToolCommandRegistration edit_registration{edit_command};

} // namespace
