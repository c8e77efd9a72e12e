// tarn-tool thumbs: every model of a folder (and its subfolders) or of a PAK
// archive drawn as a new pane shows it, on one contact sheet with each
// model's name under its picture.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "files/file_access.h"
#include "files/pak.h"
#include "graphics/colour_tables.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "model/mdl_loader.h"
#include "tools/tool_commands.h"
#include "tools/tool_picture_output.h"
#include "tools/tool_render.h"

namespace {

constexpr const char* thumbs_usage = "DIR|FILE.pak OUT.(png|bmp|gif|pcx) [--size=WxH] [--columns=N]";
constexpr int32_t default_columns = 8;
// The upper limit that parse_arguments accepts for --columns; the sheet's real size is still
// checked in draw_sheet.
constexpr int32_t largest_columns = 1000;
constexpr int32_t gap = 4;               // around and between the cells
constexpr int32_t progress_bar_width = 30;

// Compares the end of the name without regard to case, so "A.MDL" matches ".mdl". The name must be
// longer than the extension, which keeps the subtraction inside the string and turns down a name
// that is nothing but ".mdl".
bool has_extension(const std::string& name, const char* ext) {
    const size_t n = std::strlen(ext);
    return name.size() > n && !strcasecmp(name.c_str() + name.size() - n, ext);
}

// The folders already listed, by device and inode: a link to a folder is
// followed, but a folder reached again (a link to one of its own
// ancestors, two links to one place) is listed once, so no loop runs on.
using VisitedFolders = std::set<std::pair<dev_t, ino_t>>;

// The models of a folder and its subfolders, by path.
void list_folder(const std::string& folder, std::vector<std::string>* models, VisitedFolders* visited) {
    struct stat here;
    if (stat(folder.c_str(), &here) != 0 || !visited->insert({here.st_dev, here.st_ino}).second) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = folder;
        if (path.back() != '/') path += '/';
        path += name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) list_folder(path, models, visited);
        else if (S_ISREG(st.st_mode) && has_extension(name, ".mdl")) models->push_back(path);
    }
}

// The name of an archive entry as a text.
std::string entry_name(const PakEntry& entry) { return std::string(entry.name, strnlen(entry.name, pak_name_size)); }

// An archive entry's bytes (a heap block) or null.
uint8_t* read_entry(PakArchive* archive, uint32_t index, uint32_t* size) {
    FileHandle handle;
    if (!vf_open_entry(archive, index, false, &handle)) return nullptr;
    *size = vf_size(handle);
    // The extra byte means that an empty entry still asks for a block of one byte, not zero.
    auto* data = static_cast<uint8_t*>(mem_alloc(*size + 1));
    const bool whole = vf_read(handle, data, *size) == *size;
    vf_close(handle);
    if (!whole) {
        mem_free(data);
        return nullptr;
    }
    return data;
}

// One cell of the sheet.
struct Cell {
    std::string label;   // the display name, or the file's name for a failure
    Image* picture;      // null when the model did not load
    std::string failure;
};

// "12/79 [#######.......]" on standard error, rewritten in place.
void show_progress(int done, int total) {
    // Whole-number division rounds down: 40 of 79 gives 40 * 30 / 79 = 15 marks. A total of zero
    // shows a full bar and avoids dividing by zero.
    const int filled = total ? done * progress_bar_width / total : progress_bar_width;
    char bar[progress_bar_width + 1];
    for (int i = 0; i < progress_bar_width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[progress_bar_width] = 0;
    std::fprintf(stderr, "\r%d/%d [%s]", done, total, bar);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Words of the text in lines no wider than `width`, each drawn below the last.
void draw_wrapped(const std::string& text, int32_t x, int32_t y, int32_t width) {
    std::string line, word;
    auto flush_line = [&] {
        if (!line.empty()) draw_text(line.c_str(), x, y);
        y += font_height;
        line.clear();
    };
    // Runs one step past the end, so that the end of the text closes the last word just as a space
    // would.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ') {
            word += text[i];
            continue;
        }
        std::string longer = line.empty() ? word : line + " " + word;
        // A line is drawn only when the next word would overfill it. A single word wider than the
        // line is kept whole on its own line, and the caller's clip rectangle cuts it.
        if (!line.empty() && text_width(longer.c_str()) > width) {
            flush_line();
            longer = word;
        }
        line = longer;
        word.clear();
    }
    flush_line();
}

// Clips drawing to one rectangle of the sheet.
void clip_to(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The corners are inclusive, and the rectangle stays in force until the next call.
    draw_context.clip_request = Rect{x1, y1, x2, y2};
    set_clip();
}

// Each picture must be exactly cell_width by cell_height, because its rows are copied without
// scaling. The caller frees the returned sheet, and columns must be at least 1.
Image* draw_sheet(const std::vector<Cell>& cells, int32_t columns, int32_t cell_width, int32_t cell_height) {
    const int32_t count = int32_t(cells.size());
    // Rounds up, so a part-filled last row counts: 79 cells in 8 columns give 86 / 8 = 10 rows.
    const int32_t rows = (count + columns - 1) / columns;
    const int32_t label_height = font_height + 2;
    const int32_t step_x = cell_width + gap, step_y = cell_height + label_height + gap;
    // One gap follows each cell and one more leads the row: 8 columns of 160 pixels make 8 * 164 +
    // 4 = 1316. The sums are 64-bit so that the limit is tested before the sides are narrowed for
    // image_alloc.
    const int64_t width = int64_t(columns) * step_x + gap, height = int64_t(rows) * step_y + gap;
    if (width > 65535 || height > 65535) return nullptr;
    Image* sheet = image_alloc(int32_t(width), int32_t(height));
    if (!sheet) return nullptr;
    const uint8_t background = nearest_colour(12, 12, 12);
    const uint8_t failed = nearest_colour(24, 4, 4);
    std::memset(sheet->pixels, background, size_t(width) * size_t(height));
    // Needed here because render_model_picture leaves no target selected, and the fills and texts
    // below draw into the current one.
    select_image_target(sheet);
    set_text_colour(text_colour_white);
    for (int32_t i = 0; i < count; ++i) {
        const Cell& cell = cells[size_t(i)];
        // Cells fill row by row. With 8 columns of 160 pixels, cell 10 is in column 2 of row 1, so
        // x = 4 + 2 * 164 = 332.
        const int32_t x = gap + i % columns * step_x, y = gap + i / columns * step_y;
        if (cell.picture) {
            for (int32_t row = 0; row < cell_height; ++row)
                std::memcpy(sheet->pixels + size_t(y + row) * size_t(width) + size_t(x),
                            cell.picture->pixels + size_t(row) * size_t(cell_width), size_t(cell_width));
        } else {
            // The clip may still be the label strip of the cell before, which would hide the fill,
            // so it is first opened to the whole sheet.
            clip_to(0, 0, int32_t(width) - 1, int32_t(height) - 1);
            fill_rect(x, y, x + cell_width - 1, y + cell_height - 1, failed);
            // Leaves a margin of two pixels on each side, matching the wrap width of cell_width -
            // 4; lines that run below the cell are cut.
            clip_to(x + 2, y + 2, x + cell_width - 3, y + cell_height - 3);
            std::string text = "Cannot load: ";
            text += cell.failure;
            draw_wrapped(text, x + 2, y + 2, cell_width - 4);
        }
        // A name wider than its cell is cut at the edge and does not run into the next label.
        clip_to(x, y + cell_height, x + cell_width - 1, y + cell_height + label_height - 1);
        draw_text(cell.label.c_str(), x, y + cell_height + 1);
    }
    // The caller will free the sheet, so the drawing context must not keep a pointer to its
    // pixels.
    draw_context.target_pixels = nullptr;
    return sheet;
}

// The two paths point into argv and are not owned.
struct ThumbsArguments {
    const char* source = nullptr;
    const char* out = nullptr;
    int32_t columns = 0; // 0: default_columns, fewer for fewer models
    RenderOptions options;
};

bool parse_arguments(int argc, char** argv, ThumbsArguments* t) {
    // Thumbnail defaults in place of the 640 x 480 of RenderOptions; --size may replace them, and
    // the other render options keep their defaults.
    t->options.width = 160;
    t->options.height = 120;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v;
        if ((v = tool_option_value(a, "--size"))) {
            if (!tool_parse_size(v, &t->options.width, &t->options.height))
                return tool_fail("thumbs", nullptr, "bad option %s", a), false;
        } else if ((v = tool_option_value(a, "--columns"))) {
            if (!tool_parse_int(v, &t->columns) || t->columns < 1 || t->columns > largest_columns)
                return tool_fail("thumbs", nullptr, "bad option %s", a), false;
        } else if (a[0] == '-' && a[1] == '-') {
            // Tested after the known options, so an unknown one is reported and not taken for a
            // path.
            return tool_fail("thumbs", nullptr, "bad option %s", a), false;
        } else if (!t->source) {
            t->source = a;
        } else if (!t->out) {
            t->out = a;
        } else {
            return false;
        }
    }
    return t->source && t->out;
}

/*
================
run_thumbs

Each model is loaded, drawn and freed before the next, so a folder of any
size needs the memory of one model and the sheet. A model that does not
load gets a cell that says why; the sheet is still written, and the
command fails only when no model loaded at all.
================
*/
int run_thumbs(int argc, char** argv) {
    ThumbsArguments t;
    if (!parse_arguments(argc, argv, &t)) return tool_usage("thumbs", thumbs_usage);
    if (!tool_check_picture_name("thumbs", t.out)) return 1;

    struct stat st;
    const bool is_folder = stat(t.source, &st) == 0 && S_ISDIR(st.st_mode);
    tool_open_environment();
    PakArchive* archive = nullptr;
    std::vector<std::string> names;   // paths, or entry names of the archive
    std::vector<uint32_t> entries;    // the entries' indices, for an archive
    if (is_folder) {
        VisitedFolders visited;
        list_folder(t.source, &names, &visited);
    } else if ((archive = pak_open(t.source))) {
        std::vector<std::pair<std::string, uint32_t>> found;
        for (uint32_t i = 0; i < archive->count; ++i) {
            std::string name = entry_name(archive->directory[i]);
            if (has_extension(name, ".mdl")) found.emplace_back(name, i);
        }
        std::sort(found.begin(), found.end());
        for (const auto& f : found) {
            names.push_back(f.first);
            entries.push_back(f.second);
        }
    } else {
        tool_close_environment();
        return tool_fail("thumbs", t.source, "neither a folder nor a readable PAK archive");
    }
    if (names.empty()) {
        if (archive) pak_close(archive);
        tool_close_environment();
        return tool_fail("thumbs", t.source, "holds no models");
    }

    tool_drawing_begin();
    fonts_init();
    const bool progress = isatty(STDERR_FILENO) != 0;
    std::vector<Cell> cells;
    int loaded = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const char* failure = mdl_error_open;
        Model* model = nullptr;
        if (archive) {
            uint32_t size = 0;
            uint8_t* data = read_entry(archive, entries[i], &size);
            if (data) model = load_mdl_from_memory(names[i].c_str(), data, size, &failure);
            mem_free(data);
        } else {
            model = load_mdl(names[i].c_str(), &failure);
        }
        Cell cell{std::string(path_file_part(names[i].c_str())), nullptr, ""};
        if (model) {
            cell.label = model->display_name;
            cell.picture = render_model_picture(model, t.options);
            destroy_model(model);
            ++loaded;
        } else {
            cell.failure = failure;
        }
        cells.push_back(cell);
        if (progress) show_progress(int(i + 1), int(names.size()));
    }
    if (archive) pak_close(archive);

    const int32_t columns = t.columns ? t.columns : std::min<int32_t>(default_columns, int32_t(cells.size()));
    Image* sheet = draw_sheet(cells, columns, t.options.width, t.options.height);
    int status = 1;
    if (!loaded) tool_fail("thumbs", t.source, "no model could be loaded");
    else if (!sheet) tool_fail("thumbs", t.out, "the sheet would be larger than 65535 pixels a side");
    else if (tool_write_picture("thumbs", t.out, sheet)) status = 0;
    mem_free(sheet);
    for (Cell& cell : cells) mem_free(cell.picture);
    fonts_free();
    tool_drawing_end();
    tool_close_environment();
    return status;
}

const ToolCommand thumbs_command{"thumbs", thumbs_usage, run_thumbs};
// Must come after thumbs_command: objects in one source file are initialised in the order they are
// defined.
ToolCommandRegistration thumbs_registration{thumbs_command};

} // namespace
