// The MDL loader on any bytes: a model it refuses leaves nothing behind, and
// a model it accepts must save, and the saved file must load again into a
// model of the same shape (the second load goes through a file, the first
// through memory, so both readers are exercised). A model it accepts also
// exports as glTF: a whole .glb whose header counts its bytes.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "core/byte_buffer.h"
#include "model/gltf_writer.h"
#include "model/mdl_loader.h"
#include "model/mdl_writer.h"
#include "model/model.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_scratch("mdl");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    fuzz::InputRun run;
    const char* failure = nullptr;
    Model* model = load_mdl_from_memory("fuzz.mdl", data, uint32_t(size), &failure);
    if (!model) {
        fuzz::check(failure != nullptr, "a refused model gave no reason");
        return 0;
    }
    // A few frames are enough to walk every part of the exporter.
    const int32_t last = model->header.num_frames < 8 ? model->header.num_frames - 1 : 7;
    ByteBuffer gltf{};
    const char* why = nullptr;
    if (gltf_encode(model, GltfChoices{0, last, 0, true}, &gltf, &why))
        fuzz::check(gltf.size >= 28 && std::memcmp(gltf.data, "glTF", 4) == 0 &&
                        uint32_t(gltf.data[8] | gltf.data[9] << 8 | gltf.data[10] << 16 | uint32_t(gltf.data[11]) << 24) ==
                            gltf.size,
                    "the exported .glb does not count its bytes");
    byte_buffer_free(&gltf);
    const std::string path = fuzz::scratch_file("saved.mdl");
    uint8_t* encoded = nullptr;
    uint32_t encoded_size = 0;
    const bool encodes = mdl_encode(model, &encoded, &encoded_size);
    mem_free(encoded);
    const bool saved = save_mdl(path.c_str(), model);
    fuzz::check(saved == encodes, "a model that encodes did not save, or the other way round");
    if (saved) {
        Model* again = load_mdl(path.c_str(), &failure);
        if (!again) fuzz::finding("a saved model does not load again");
        const MdlHeader& a = model->header;
        const MdlHeader& b = again->header;
        fuzz::check(a.num_skins == b.num_skins && a.skin_width == b.skin_width && a.skin_height == b.skin_height &&
                        a.num_verts == b.num_verts && a.num_tris == b.num_tris && a.num_frames == b.num_frames,
                    "the model read back has another shape");
        fuzz::check(std::memcmp(model->triangles, again->triangles, sizeof(Triangle) * size_t(a.num_tris)) == 0,
                    "the triangles read back differ");
        // The file's entries come back: the same groups over the same frames
        // and pictures, with the same interval bits.
        fuzz::check(model->frame_group_count == again->frame_group_count &&
                        model->skin_entry_count == again->skin_entry_count,
                    "the groups read back differ");
        for (int32_t g = 0; g < model->frame_group_count; ++g) {
            const FrameGroup& x = model->frame_groups[g];
            const FrameGroup& y = again->frame_groups[g];
            fuzz::check(x.first_frame == y.first_frame && x.frame_count == y.frame_count &&
                            std::memcmp(x.intervals, y.intervals, sizeof(GroupInterval) * size_t(x.frame_count)) == 0,
                        "a frame group read back differs");
        }
        for (int32_t e = 0; e < model->skin_entry_count; ++e) {
            const SkinEntry& x = model->skin_entries[e];
            const SkinEntry& y = again->skin_entries[e];
            fuzz::check(x.first_picture == y.first_picture && x.picture_count == y.picture_count &&
                            x.is_group == y.is_group,
                        "a skin entry read back differs");
        }
        for (int32_t k = 0; k < a.num_skins; ++k)
            fuzz::check(std::memcmp(model->skins[k], again->skins[k], image_bytes(model->skins[k])) == 0,
                        "a skin read back differs");
        destroy_model(again);
    }
    destroy_model(model);
    return 0;
}
