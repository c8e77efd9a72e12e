// A model as glTF 2.0, the exchange format of today's 3D tools: one mesh
// whose positions are the first exported frame (in Quake units, in the axes
// of model/export_mesh.h, so Quake's up is +Y and the model faces +Z), with
// the normal table's normals and the skin's texture coordinates; the skin
// as an embedded PNG drawn with nearest filtering, every colour opaque;
// every other exported frame as a morph target, and one animation per
// animation of the model switching the morph weights frame by frame (a
// frame group at its own intervals, any other animation at 10 frames a
// second). The JSON and the buffer are written here, by our own code.
//
// A .glb holds the JSON and the buffer in one binary file; a .gltf is the
// JSON alone with the buffer inside it as a base64 data URI.
#pragma once
#include <cstdint>

#include "core/byte_buffer.h"
#include "model/model.h"

struct GltfChoices {
    int32_t first_frame; // the frames exported, inclusive, within the model's
    int32_t last_frame;
    int32_t skin;        // the picture embedded (an index into skins)
    bool binary;         // .glb rather than .gltf
};

// Animations without frame intervals play at this rate.
constexpr int32_t gltf_frames_per_second = 10;

// True for a name ending in .glb (any letter case).
bool gltf_name_is_binary(const char* path);

// The file's bytes, appended to `out`. False, with the reason in *failure,
// when the choices do not fit the model or the skin cannot be encoded.
bool gltf_encode(const Model* model, const GltfChoices& choices, ByteBuffer* out, const char** failure);

// Encodes and writes the file through a temporary file beside it. False,
// with a text for the user in `failure` (capacity bytes) and any old file
// left as it was, when anything fails.
bool gltf_write(const char* path, const Model* model, const GltfChoices& choices, char* failure,
                uint32_t capacity);

// The time at which frame `index` of an animation of the model begins, in
// seconds, and (for index == frame_count) the time its last frame ends: a
// frame group's intervals, as the file has them, are the cumulative end
// times of its frames; any other animation steps at gltf_frames_per_second.
double animation_frame_time(const Model* model, const Animation& animation, int32_t index);
