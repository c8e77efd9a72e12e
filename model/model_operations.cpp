// Skins, player colours, objects and vertex flags.
#include "model/model_operations.h"

#include <climits>
#include <cstring>

#include "core/memory.h"
#include "core/numeric.h"
#include "graphics/colour_tables.h"

namespace {

// Edits a Model in place: its skins, its tree of objects, its vertex flags and the positions of
// the shown vertices. The stored skins keep their own colours, and translate_skin derives the
// recoloured image from the current one, so resizing and colour changes both finish with it. The
// object code shares the parent links: select_object sets the scope and clears the flags,
// set_vertex_flags marks vertices inside that scope, and group_vertices and drag_vertices then act
// on the marks.
void mark_skin_changed(Model* model) {
    model->needs_transform = 1;
    model->skin_changed = 1;
}

int32_t parent_of(const Model* model, int32_t object) {
    // Object numbers start at 1. A number outside the table counts as having parent 0, the top
    // level, which ends a walk instead of reading past the array.
    if (object < 1 || object > model->object_count || !model->objects) return 0;
    return model->objects[object - 1].parent;
}

// Object links only ever point to objects made earlier or to a new object
// above a group, so a walk up them ends within object_count steps; the
// bound only guards against a damaged table.
int32_t walk_limit(const Model* model) { return model->object_count + 1; }

// ---------------------------------------------------------------------------
// Player colours: palette rows 1 and 6 of a skin move to the chosen rows.
uint8_t translate_row(uint8_t j, uint8_t colour) {
    // Colour 13 turns shade 4 into 11 and gives 13 * 16 + 11 = 219, while colour 4 keeps the shade
    // and gives 68. With colours up to 13 the result is at most 223, so it fits the byte.
    if (colour >= 8) j = uint8_t(15 - j);
    return uint8_t(colour * palette_row_size + j);
}

uint8_t translate_pixel(uint8_t p, uint8_t top, uint8_t bottom) {
    constexpr uint8_t armour_first = armour_row * palette_row_size;
    constexpr uint8_t trousers_first = trousers_row * palette_row_size;
    // The two ranges are 16 to 31 and 96 to 111. A pixel is moved at most once: with top colour 6,
    // pixel 18 becomes 98 and is returned at once, so the bottom colour does not move it again.
    if (p >= armour_first && p < armour_first + palette_row_size) return translate_row(uint8_t(p - armour_first), top);
    if (p >= trousers_first && p < trousers_first + palette_row_size)
        return translate_row(uint8_t(p - trousers_first), bottom);
    return p;
}

// ---------------------------------------------------------------------------
// Skin coordinates change with the skin size, in the skin vertices and in
// every frame's copy of them.
template <typename Change>
void change_skin_coordinates(Model* model, Change change) {
    for (int32_t v = 0; v < model->header.num_verts; ++v) {
        model->skin_vertices[v].s = change(model->skin_vertices[v].s);
        model->skin_vertices[v].t = change(model->skin_vertices[v].t);
    }
    // Each frame vertex carries its own s and t, so the same change must reach them or the frames
    // would address the resized skin with old coordinates.
    for (int32_t f = 0; f < model->header.num_frames; ++f) {
        ModelVertex* frame = model->frames[f];
        for (int32_t v = 0; v < model->header.num_verts; ++v) {
            frame[v].s = change(frame[v].s);
            frame[v].t = change(frame[v].t);
        }
    }
}

// Without a blendmap the second argument comes back, so doubled_skin then simply repeats each
// texel in a 2 by 2 block.
uint8_t mix(uint8_t a, uint8_t b) { return blendmap ? blendmap[uint32_t(a) * 256 + b] : b; }

// Each texel a gives four: itself, and its mixes with the texel after it in
// the skin's data (r), the texel below (b) and the texel after that (d). A
// neighbour that would lie beyond the skin's data is the texel itself, so
// the bottom row mixes with itself.
Image* doubled_skin(const Image* in) {
    const uint32_t w = in->width, h = in->height, total = w * h;
    Image* out = image_alloc(int32_t(2 * w), int32_t(2 * h));
    const uint8_t* p = in->pixels;
    auto after = [total](uint32_t i) { return i + 1 < total ? i + 1 : i; };
    // In a 4 by 2 skin total is 8: index 1 gives 5, but index 5 would give 9 and so stays 5, which
    // makes b equal to a on the bottom row.
    auto below = [total, w](uint32_t i) { return i + w < total ? i + w : i; };
    const uint32_t out_w = 2 * w;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t i = y * w + x;
            const uint8_t a = p[i], r = p[after(i)], b = p[below(i)], d = p[after(below(i))];
            // Source texel (x, y) fills the block that starts at (2x, 2y). Its first texel stays
            // unmixed, and halved_skin reads exactly those positions, so halving a doubled skin
            // gives back the original texels.
            uint8_t* o = out->pixels + (2 * y) * out_w + 2 * x;
            o[0] = a;
            o[1] = mix(r, a);
            o[out_w] = mix(b, a);
            o[out_w + 1] = mix(d, a);
        }
    return out;
}

Image* halved_skin(const Image* in) {
    // A width of 5 gives 2 columns, read from source columns 0 and 2; column 4 is dropped.
    const uint32_t w = in->width / 2u, h = in->height / 2u;
    Image* out = image_alloc(int32_t(w), int32_t(h));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) out->pixels[y * w + x] = in->pixels[(2 * y) * in->width + 2 * x];
    return out;
}


// The new skins are made before any is released, so a refusal leaves the
// model untouched.
template <typename Make>
void replace_skins(Model* model, Make make) {
    for (int32_t k = 0; k < model->header.num_skins; ++k) {
        Image* old = model->skins[k];
        if (!old) continue;
        // make reads old, so old can be freed only afterwards. shown_skin may still hold the old
        // address at this point; both callers run translate_skin next, which points it at the
        // translated copy.
        model->skins[k] = make(old);
        mem_free(old);
    }
}

} // namespace

// ---------------------------------------------------------------------------
void select_skin(Model* model, int32_t skin) {
    if (skin < 0 || skin >= model->header.num_skins || !model->skins[skin]) return;
    model->current_skin = skin;
    // The untranslated skin is shown first, so there is still a valid image to show if
    // translate_skin gets no memory for its copy.
    model->shown_skin = model->skins[skin];
    mark_skin_changed(model);
    translate_skin(model);
}

void step_skin_picture(Model* model, int32_t step) {
    const int32_t e = model_skin_entry(model, model->current_skin);
    if (e < 0) return;
    const SkinEntry& entry = model->skin_entries[e];
    if (entry.picture_count < 2) return;
    const int32_t k = model->current_skin - entry.first_picture;
    const int32_t moved = int32_t((int64_t(k) + step % entry.picture_count + entry.picture_count) % entry.picture_count);
    select_skin(model, entry.first_picture + moved);
}

void translate_skin(Model* model) {
    const int32_t k = model->current_skin;
    if (k < 0 || k >= model->header.num_skins || !model->skins[k]) return;
    const Image* source = model->skins[k];
    Image* translated = model->translated_skin;
    // The translated copy is reused between calls and replaced only when its size no longer fits,
    // as after resample_skins or reduce_skins.
    if (translated && (translated->width != source->width || translated->height != source->height)) {
        mem_free(translated);
        translated = nullptr;
    }
    if (!translated) translated = image_alloc(source->width, source->height);
    // Stored before the null test, so the model does not keep the address freed above when the
    // allocation yields null.
    model->translated_skin = translated;
    if (!translated) return;
    const uint32_t count = uint32_t(source->width) * source->height;
    // The source is the stored skin, not the previous copy, so repeated colour changes do not
    // build on each other.
    for (uint32_t i = 0; i < count; ++i)
        translated->pixels[i] = translate_pixel(source->pixels[i], model->top_colour, model->bottom_colour);
    model->shown_skin = translated;
}

void change_top_colour(Model* model) {
    // Steps through 0 to 13 and wraps: 13 + 1 = 14 becomes 0.
    model->top_colour = uint8_t((model->top_colour + 1) % player_colour_count);
    mark_skin_changed(model);
    translate_skin(model);
}

void change_bottom_colour(Model* model) {
    model->bottom_colour = uint8_t((model->bottom_colour + 1) % player_colour_count);
    mark_skin_changed(model);
    translate_skin(model);
}

// ---------------------------------------------------------------------------
void add_skin(Model* model, Image* image) {
    if (!image) return;
    const int32_t w = model->header.skin_width, h = model->header.skin_height;
    if (w > 0 && h > 0 && w <= 65535 && h <= 65535 && (image->width != w || image->height != h)) {
        Image* fitted = image->width && image->height ? scale_skin_nearest(image, w, h) : nullptr;
        mem_free(image);
        if (!fitted) return;
        image = fitted;
    }
    const int32_t count = model->header.num_skins;
    Image** table = static_cast<Image**>(mem_alloc(uint32_t(count + 1) * uint32_t(sizeof(Image*))));
    if (count > 0) std::memcpy(table, model->skins, size_t(count) * sizeof(Image*));
    table[count] = image;
    mem_free(model->skins);
    model->skins = table;
    model->header.num_skins = count + 1;
    // A new skin is a single skin of its own, after every other entry.
    const int32_t entries = model->skin_entry_count;
    if (entries > 0 || count == 0) {
        SkinEntry* list = mem_new_array<SkinEntry>(uint32_t(entries + 1));
        if (entries > 0) std::memcpy(list, model->skin_entries, size_t(entries) * sizeof(SkinEntry));
        list[entries] = SkinEntry{count, 1, 0, nullptr};
        mem_free(model->skin_entries);
        model->skin_entries = list;
        model->skin_entry_count = entries + 1;
    }
    model->shown_skin = image;
    model->current_skin = count;
    mark_skin_changed(model);
}

Image* remove_last_skin(Model* model) {
    const int32_t count = model->header.num_skins;
    if (count <= 0 || !model->skins) return nullptr;
    Image* last = model->skins[count - 1];
    const bool translated_shown = model->translated_skin && model->shown_skin == model->translated_skin;
    // The table keeps its length: only the first num_skins entries count.
    model->skins[count - 1] = nullptr;
    model->header.num_skins = count - 1;
    // Its entry goes with it (the list keeps its length, as the table does).
    if (model->skin_entry_count > 0 && model->skin_entries) {
        SkinEntry& entry = model->skin_entries[model->skin_entry_count - 1];
        if (--entry.picture_count <= 0) {
            mem_free(entry.intervals);
            entry = SkinEntry{};
            --model->skin_entry_count;
        }
    }
    if (model->current_skin >= count - 1) model->current_skin = count - 1 > 0 ? count - 2 : 0;
    mark_skin_changed(model);
    if (count - 1 == 0) {
        model->shown_skin = nullptr;
    } else if (translated_shown) {
        translate_skin(model);
    } else if (model->shown_skin == last) {
        model->shown_skin = model->skins[model->current_skin];
    }
    return last;
}

bool resample_skins(Model* model) {
    const MdlHeader& hd = model->header;
    // Widened to 64 bits so that a huge header value cannot overflow before the comparison. A side
    // of 2048 passes, 2049 does not.
    if (int64_t(hd.skin_width) * 2 > largest_skin_side || int64_t(hd.skin_height) * 2 > largest_skin_side) return false;
    // Every skin is checked before the first change, so returning false leaves the model as it
    // was.
    for (int32_t k = 0; k < hd.num_skins; ++k) {
        const Image* skin = model->skins[k];
        if (skin && (skin->width * 2 > largest_skin_side || skin->height * 2 > largest_skin_side)) return false;
        if (skin && (skin->width == 0 || skin->height == 0)) return false;
    }
    mark_skin_changed(model);
    model->header.skin_width *= 2;
    model->header.skin_height *= 2;
    // Doubling as unsigned avoids signed overflow on extreme coordinates.
    change_skin_coordinates(model, [](int32_t c) { return int32_t(uint32_t(c) * 2u); });
    replace_skins(model, doubled_skin);
    translate_skin(model);
    return true;
}

bool reduce_skins(Model* model) {
    const MdlHeader& hd = model->header;
    if (hd.skin_width < 2 || hd.skin_height < 2) return false;
    for (int32_t k = 0; k < hd.num_skins; ++k) {
        const Image* skin = model->skins[k];
        // A side of 1 would halve to 0 and leave an empty skin.
        if (skin && (skin->width < 2 || skin->height < 2)) return false;
    }
    mark_skin_changed(model);
    model->header.skin_width /= 2;
    model->header.skin_height /= 2;
    // The shift rounds down, so odd coordinates land on the kept texel to their left: both 4 and 5
    // become 2.
    change_skin_coordinates(model, [](int32_t c) { return c >> 1; });
    replace_skins(model, halved_skin);
    translate_skin(model);
    return true;
}

// ---------------------------------------------------------------------------
void select_object(Model* model, int32_t object) {
    if (object < 0 || object > model->object_count) return;
    model->current_object = object;
    const int32_t limit = walk_limit(model);
    for (int32_t v = 0; v < model->header.num_verts; ++v) {
        bool inside = object == 0;
        int32_t o = model->vertex_object[v];
        // Climbs from the vertex's own object towards the top level until it meets the chosen one.
        // If object 2 has parent 1, selecting 1 takes in a vertex of object 2 after one step up.
        for (int32_t step = 0; !inside && o != 0 && step <= limit; ++step) {
            if (o == object) inside = true;
            else o = parent_of(model, o);
        }
        model->vertex_in_scope[v] = inside ? 1 : 0;
        model->vertex_flags[v] = 0;
    }
    model->needs_transform = 1;
}

void set_vertex_flags(Model* model, int32_t vertex, uint8_t set_bits, uint8_t clear_bits) {
    if (vertex < 0 || vertex >= model->header.num_verts || !model->vertex_in_scope[vertex]) return;
    auto change = [&](int32_t v) {
        // Bits are cleared first and set second, so a bit named in both masks ends up set.
        model->vertex_flags[v] = uint8_t((model->vertex_flags[v] & ~clear_bits) | set_bits);
    };
    int32_t o = model->vertex_object[vertex];
    // A vertex held directly by the current object is changed alone; only vertices deeper down
    // bring their object's list along.
    if (o == model->current_object) {
        change(vertex);
    } else {
        const int32_t limit = walk_limit(model);
        // Every list on the way up to the current object is changed. Say object 1 was made from
        // vertices 4, 5, 6 and object 2 from vertex 5 inside it: from the top level, touching 5
        // changes list 2 and then list 1, so 4 and 6 follow.
        for (int32_t step = 0; o != model->current_object && o != 0 && step <= limit; ++step) {
            const ObjectVertices* list = o <= model->object_count ? model->object_vertices[o - 1] : nullptr;
            if (list)
                for (int32_t i = 0; i < list->count; ++i)
                    if (list->vertices[i] >= 0 && list->vertices[i] < model->header.num_verts) change(list->vertices[i]);
            o = parent_of(model, o);
        }
    }
    model->needs_transform = 1;
}

int32_t group_vertices(Model* model) {
    const int32_t verts = model->header.num_verts;
    int32_t direct = 0;
    bool any = false;
    for (int32_t v = 0; v < verts; ++v) {
        if (!model->vertex_flags[v]) continue;
        any = true;
        // Counts only vertices held directly by the current object, which sizes the new list. It
        // can be 0 when just sub-objects are flagged, and the new object then gets an empty list.
        if (model->vertex_object[v] == model->current_object) ++direct;
    }
    if (!any) return 0;

    const int32_t old_count = model->object_count;
    const int32_t n = old_count + 1;
    ModelObject* objects = mem_new_array<ModelObject>(uint32_t(n));
    ObjectVertices** lists = mem_new_array<ObjectVertices*>(uint32_t(n));
    if (old_count > 0) {
        // The copies are shallow: names and vertex lists pass to the new tables, so only the old
        // tables themselves are freed below.
        std::memcpy(objects, model->objects, size_t(old_count) * sizeof(ModelObject));
        std::memcpy(lists, model->object_vertices, size_t(old_count) * sizeof(ObjectVertices*));
    }
    objects[old_count] = {model_object_name(n), model->current_object};

    ObjectVertices* list = static_cast<ObjectVertices*>(mem_alloc(uint32_t(sizeof(int32_t)) * uint32_t(1 + direct)));
    list->count = 0;
    for (int32_t v = 0; v < verts; ++v)
        if (model->vertex_flags[v] && model->vertex_object[v] == model->current_object) {
            list->vertices[list->count++] = v;
            // The vertex changes owner here but stays in the current object's older list, which
            // set_vertex_flags uses when it walks up.
            model->vertex_object[v] = n;
        }
    lists[old_count] = list;

    mem_free(model->objects);
    mem_free(model->object_vertices);
    model->objects = objects;
    model->object_vertices = lists;
    model->object_count = n;

    // Flagged sub-objects directly under the current object move under the
    // new one.
    const int32_t limit = walk_limit(model);
    for (int32_t v = 0; v < verts; ++v) {
        if (!model->vertex_flags[v] || model->vertex_object[v] == n) continue;
        int32_t o = model->vertex_object[v];
        // Finds the ancestor just below the current object and hangs it under n. A second flagged
        // vertex of the same sub-object finds parent n already and stops there; without the o != n
        // test, n, whose parent is the current object, would become its own parent.
        for (int32_t step = 0; o != n && o >= 1 && o <= n && step <= limit; ++step) {
            const int32_t parent = model->objects[o - 1].parent;
            if (parent == model->current_object) {
                model->objects[o - 1].parent = n;
                break;
            }
            o = parent;
        }
    }
    model->needs_transform = 1;
    return n;
}

Image* scale_skin_nearest(const Image* in, int32_t width, int32_t height) {
    Image* out = image_alloc(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t sy = uint32_t(int64_t(y) * in->height / height);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t sx = uint32_t(int64_t(x) * in->width / width);
            out->pixels[y * width + x] = in->pixels[sy * in->width + sx];
        }
    }
    return out;
}
