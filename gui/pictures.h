// The interface's built-in pictures: icons, title-bar and scrollbar
// pictures, the logo and the pointer shapes, in Quake's palette with index
// 255 transparent.
//
// Each picture is drawn as text in gui/pictures/NAME.txt; the build turns
// those files into bytes (tools/generators/make_pictures.cpp), and
// pictures_init makes them into Image records on the program's heap. They
// live from the start of the interface to its shutdown.
#pragma once
#include <cstdint>

#include "devices/keyboard_mouse.h"
#include "graphics/image.h"

// Makes every picture with image_alloc and gives each pointer shape its
// picture and hot spot; then makes the arrow the current pointer shape.
// Calling it again first frees what the last call made.
void pictures_init();
// Frees every picture; afterwards every picture pointer and every shape's
// image link is null, and when the current pointer shape was one of ours
// the pointer is back to its state before pictures_init.
void pictures_free();

// Every picture by its name (the file name without .txt), in name order.
struct PictureEntry {
    const char* name;
    Image** picture;
};
extern const PictureEntry picture_table[];
extern const int picture_count;
// The picture of that name, or null (also before pictures_init).
const Image* picture_named(const char* name);

// --- Desktop and main menu (12 × 12 but the logo) ------------------------
extern Image* picture_logo;          // 54 × 16, the top bar
extern Image* picture_browser;       // magnifying glass: "File browser", and the browser window's icon
extern Image* picture_new_model;
extern Image* picture_preferences;
extern Image* picture_help;
extern Image* picture_exit;          // "Exit TARN"
extern Image* picture_model_window;  // a model window's icon
extern Image* picture_image_viewer;  // an image viewer's icon; a dragged clipboard picture

// --- Title bar ------------------------------------------------------------
extern Image* picture_close;         // 10 × 10
extern Image* picture_maximise;      // 8 × 8
extern Image* picture_minimise;      // 8 × 8
extern Image* picture_restore;       // 8 × 8, the maximise button of a maximised window

// --- Scrollbars and trees -------------------------------------------------
extern Image* picture_arrow_left;    // 6 × 6
extern Image* picture_arrow_right;
extern Image* picture_arrow_up;
extern Image* picture_arrow_down;
extern Image* picture_box_plus;      // 7 × 7, a collapsed tree node
extern Image* picture_box_minus;     // 7 × 7, an expanded tree node

// --- File browser: tree and toolbar (12 × 12) ----------------------------
extern Image* picture_computer;      // "Your computer"
extern Image* picture_floppy;        // drives A: and B:
extern Image* picture_drive;         // a hard disk
extern Image* picture_cdrom;
extern Image* picture_folder_closed;
extern Image* picture_folder_open;   // selected
extern Image* picture_archive_closed; // a PAK file, in the tree and the list
extern Image* picture_archive_open;  // selected
extern Image* picture_refresh;
extern Image* picture_open;
extern Image* picture_delete;        // also the status panel's "Delete dropped files"
extern Image* picture_new_pak;
extern Image* picture_compact_pak;

// --- File types in the browser's list (12 × 12) --------------------------
extern Image* picture_file_model;    // mdl
extern Image* picture_file_image;    // pcx, bmp
extern Image* picture_file_text;     // cfg, txt, qc, bat, rc
extern Image* picture_file_sound;    // wav
extern Image* picture_file_lump;     // lmp
extern Image* picture_file_wad;      // wad
extern Image* picture_file_generic;  // anything else; pak files show picture_archive_closed

// --- Status panel (12 × 12) ------------------------------------------------
extern Image* picture_clipboard;     // "Windows clipboard"
extern Image* picture_start;         // "Start dropped files in Windows"

// --- Model window: 3D editor toolbar (12 × 12) ----------------------------
extern Image* picture_skin_editor;   // "Switch to skin editor"
extern Image* picture_save;          // "Save" (both toolbars)
extern Image* picture_model_properties; // "Model properties" (3D toolbar), and its window's icon
extern Image* picture_save_as;       // "Save as..." (both toolbars), the name dialog's icon
extern Image* picture_export_gltf;   // "Export glTF..."
extern Image* picture_previous_frame;
extern Image* picture_stop;
extern Image* picture_play;
extern Image* picture_next_frame;
extern Image* picture_spin;
extern Image* picture_animation_speed;
extern Image* picture_smoothing;     // "Frame smoothing on/off"
extern Image* picture_reset_view;    // "Reset views", and a pane's "Reset view"
extern Image* picture_one_pane;
extern Image* picture_four_panes;
extern Image* picture_armour_colour;
extern Image* picture_trousers_colour;
extern Image* picture_take_piccy;
extern Image* picture_group;
extern Image* picture_ungroup;
extern Image* picture_resample_skins;
extern Image* picture_reduce_skins;

// --- Model window: skin editor toolbar and tree (12 × 12) -----------------
extern Image* picture_editor_3d;     // "Switch to 3D editor"
extern Image* picture_vertices;      // "Show/hide vertices", and a pane's "Toggle vertices"
extern Image* picture_mesh;          // "Show/hide mesh"
extern Image* picture_export_skin;   // "Export skin..."
extern Image* picture_import_skin;   // "Import skin..."
extern Image* picture_tree_pin;      // the tree button
extern Image* picture_model;         // the tree's root and "Objects"; a dragged object
extern Image* picture_object;        // a selected object
extern Image* picture_skin;
extern Image* picture_animation;
extern Image* picture_animation_open;  // a selected animation
extern Image* picture_animation_timed; // an animation with frame times
extern Image* picture_frame;
extern Image* picture_tree_rename;    // the buttons above the model tree
extern Image* picture_tree_delete;
extern Image* picture_tree_duplicate;
extern Image* picture_tree_group;
extern Image* picture_tree_ungroup;

// --- 3D panes: the tool strip (12 × 12) and the corner tab ----------------
extern Image* picture_corner_tab;    // 8 × 8, slides the strip in
extern Image* picture_record_gif;
extern Image* picture_no_wireframe;
extern Image* picture_overlay_wireframe;
extern Image* picture_wireframe_only;
extern Image* picture_translucency;
extern Image* picture_no_lighting;
extern Image* picture_disco_lighting;
extern Image* picture_shiny_lighting;

// --- Pointer shapes: their pictures and records ---------------------------
// Each shape's image_link is its picture (pointer_shape_arrow draws
// picture_pointer_arrow); all fit the 16 × 16 pointer object.
extern Image* picture_pointer_arrow;      // 9 × 12, hot spot (1, 1)
extern Image* picture_pointer_busy;       // an hourglass
extern Image* picture_pointer_dropper;    // the colour dropper
extern Image* picture_pointer_h_arrows;   // left and right
extern Image* picture_pointer_v_arrows;   // up and down
extern Image* picture_pointer_diag_down;  // top left to bottom right
extern Image* picture_pointer_diag_up;    // top right to bottom left
extern Image* picture_pointer_four_way;
extern Image* picture_pointer_brush;
extern Image* picture_pointer_magnifier;  // 12 × 12, hot spot (4, 4)

extern PointerShape pointer_shape_arrow;
extern PointerShape pointer_shape_busy;
extern PointerShape pointer_shape_dropper;
extern PointerShape pointer_shape_h_arrows;
extern PointerShape pointer_shape_v_arrows;
extern PointerShape pointer_shape_diag_down;
extern PointerShape pointer_shape_diag_up;
extern PointerShape pointer_shape_four_way;
extern PointerShape pointer_shape_brush;
extern PointerShape pointer_shape_magnifier;
