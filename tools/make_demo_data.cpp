// tarn-make-demo: writes a small game directory of our own so that TARN has
// something to show without a Quake installation:
//
//   DIR/TARN.INI        quakedir = DIR/id1/, defaultmodel = progs/critter.mdl
//   DIR/id1/pak0.pak    progs/critter.mdl  an animated four-legged creature:
//                                          stand, walk, pain and death runs,
//                                          a tail-wag frame group, two skins
//                       progs/crate.mdl    a wooden crate
//                       progs/torch.mdl    a torch whose flame is a frame group
//                       gfx/palette.lmp    the palette the skins are drawn in
//                       gfx/tarnlogo.lmp   a picture
//                       gfx/stones.lmp     a picture
//
// The meshes are built from ellipsoids and boxes, textured the way Quake's
// own models are: a side view projected onto the left half of the skin for
// triangles facing +y, the right half for those facing -y, with the vertices
// shared by both sides marked as on the seam.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "devices/video.h"
#include "files/file_access.h"
#include "model/mdl_writer.h"

namespace {

constexpr float pi = 3.14159265358979f;
constexpr int32_t seam_flag = 0x20; // the value Quake's tools store

struct Vec3 {
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Rotations about a pivot, angles in degrees.
Vec3 rotate_about_x(Vec3 p, Vec3 pivot, float degrees) {
    // A positive angle turns +y towards +z, so critter_positions passes the negated fall to roll
    // the creature onto its +y side.
    const float c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    const Vec3 d = p - pivot;
    return pivot + Vec3{d.x, d.y * c - d.z * s, d.y * s + d.z * c};
}
Vec3 rotate_about_y(Vec3 p, Vec3 pivot, float degrees) {
    // A positive angle turns +x towards -z. What lies ahead of the pivot, like the snout, goes
    // down, what lies behind it, like the tail, goes up, and a foot below its hip swings towards
    // -x.
    const float c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    const Vec3 d = p - pivot;
    return pivot + Vec3{d.x * c + d.z * s, d.y, -d.x * s + d.z * c};
}
Vec3 rotate_about_z(Vec3 p, Vec3 pivot, float degrees) {
    // A positive angle turns +x towards +y and leaves z alone.
    const float c = std::cos(degrees * pi / 180), s = std::sin(degrees * pi / 180);
    const Vec3 d = p - pivot;
    return pivot + Vec3{d.x * c - d.y * s, d.x * s + d.y * c, d.z};
}

// ---------------------------------------------------------------------------
// Palette helpers: the skins are drawn in Quake's palette (6-bit entries).
uint8_t nearest_index(int r, int g, int b) {
    int best = 0;
    long best_distance = LONG_MAX;
    for (int i = 0; i < 255; ++i) { // 255 is transparent
        // The channels are compared in the 6-bit range of the palette entries, so r, g and b must
        // be given as 0 to 63, not 0 to 255.
        const long dr = palette[3 * i] - r, dg = palette[3 * i + 1] - g, db = palette[3 * i + 2] - b;
        const long distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index when two entries are equally near, so the
        // same colour always gives the same texel.
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return uint8_t(best);
}

// Scales a 6-bit colour by light before the palette search. Light may exceed 1, so each channel is
// cut to 0..63 afterwards: 44 at light 0.9 gives 39, and at 2.0 it gives 63.
uint8_t shade_rgb(int r, int g, int b, float light) {
    auto scale = [light](int c) {
        const int v = int(float(c) * light);
        return v < 0 ? 0 : v > 63 ? 63 : v;
    };
    return nearest_index(scale(r), scale(g), scale(b));
}

// A palette row of 16 shades running dark to bright (rows 0 to 7 of
// Quake's palette do); shade is clamped to the row.
uint8_t row_shade(int row, int shade) { return uint8_t(row * 16 + (shade < 0 ? 0 : shade > 15 ? 15 : shade)); }

// Repeatable texture noise in -range..range.
int noise(int x, int y, int range) {
    // The coordinates are hashed as unsigned numbers, so negative ones, such as the spot cells of
    // critter_skin left of x = 0, wrap in a defined way and still give repeatable values.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // With range 2 the remainder is 0..4 and the result -2..2. The remainder is taken unsigned so
    // that it can't be negative before the shift.
    return int(h % uint32_t(2 * range + 1)) - range;
}

// ---------------------------------------------------------------------------
// Meshes. Every vertex belongs to a part, which the animations move as one.
struct Mesh {
    // Indices into this vector are what the triangles store; part and skin_vertices run parallel
    // to it and must end up the same length.
    std::vector<Vec3> base;             // rest pose
    std::vector<int> part;              // part of each vertex
    std::vector<std::array<int, 3>> triangles;
    std::vector<std::array<int32_t, 3>> skin_vertices; // on_seam, s, t
    // Runs parallel to triangles: 1 for a triangle that uses the left half of the skin, 0 for one
    // that uses the right half.
    std::vector<int32_t> faces_front;
};

// An ellipsoid around the z axis: poles at top and bottom, `around`
// vertices per ring. Triangles run clockwise seen from outside, as Quake's
// models do.
void add_ellipsoid(Mesh* mesh, Vec3 centre, Vec3 radii, int part, int around = 8, int rings = 6) {
    // Vertices already in the mesh stay where they are, so the new triangle indices must be offset
    // by their count. This lets several ellipsoids share one mesh.
    const int first = int(mesh->base.size());
    auto add = [&](Vec3 p) {
        mesh->base.push_back(p);
        mesh->part.push_back(part);
    };
    add(centre + Vec3{0, 0, radii.z});
    // The poles are single vertices, so only the rings - 1 circles between them are made here. The
    // function needs at least two rings to have a circle at all.
    for (int r = 1; r < rings; ++r) {
        const float theta = pi * float(r) / float(rings);
        for (int k = 0; k < around; ++k) {
            const float phi = 2 * pi * float(k) / float(around);
            add(centre + Vec3{radii.x * std::cos(phi) * std::sin(theta), radii.y * std::sin(phi) * std::sin(theta),
                              radii.z * std::cos(theta)});
        }
    }
    add(centre - Vec3{0, 0, radii.z});
    // These follow from the order of the add calls: top pole, circles, bottom pole. With 8 around
    // and 6 rings the bottom is first + 41, which makes 42 vertices.
    const int top = first, bottom = first + 1 + (rings - 1) * around;
    // Circles are numbered from 1, as in the loop that made them. The remainder joins the last
    // vertex of a circle back to its first, so callers may pass k + 1 freely.
    auto ring = [&](int r, int k) { return first + 1 + (r - 1) * around + (k % around); };
    for (int k = 0; k < around; ++k) {
        mesh->triangles.push_back({top, ring(1, k + 1), ring(1, k)});
        // Each step fills the band between circles r and r + 1 with two triangles, so it stops one
        // short of the last circle. With the two caps, 8 around and 6 rings give 80 triangles.
        for (int r = 1; r < rings - 1; ++r) {
            mesh->triangles.push_back({ring(r, k), ring(r + 1, k + 1), ring(r + 1, k)});
            mesh->triangles.push_back({ring(r, k), ring(r, k + 1), ring(r + 1, k + 1)});
        }
        mesh->triangles.push_back({bottom, ring(rings - 1, k), ring(rings - 1, k + 1)});
    }
}

// The result isn't brought to unit length: it is twice the triangle's area long, which
// vertex_normals uses as a weight.
Vec3 outward_normal(const std::vector<Vec3>& p, const std::array<int, 3>& t) {
    // Clockwise from outside: the cross product points inwards.
    return cross(p[size_t(t[2])] - p[size_t(t[0])], p[size_t(t[1])] - p[size_t(t[0])]);
}

// The side-view texturing: s from x over the left half, t from z; triangles
// facing -y are back faces; vertices used by both kinds are on the seam and
// vertices used only by back faces sit in the right half already.
void map_side_view(Mesh* mesh, int skin_width, int skin_height) {
    // The limits start beyond any model coordinate so that the first vertex replaces them. They
    // cover the rest pose of the whole mesh, so all parts must be added before the mapping is
    // made.
    float min_x = 1e9f, max_x = -1e9f, min_z = 1e9f, max_z = -1e9f;
    for (const Vec3& p : mesh->base) {
        min_x = std::fmin(min_x, p.x);
        max_x = std::fmax(max_x, p.x);
        min_z = std::fmin(min_z, p.z);
        max_z = std::fmax(max_z, p.z);
    }
    const int half = skin_width / 2;
    std::vector<int> use(mesh->base.size(), 0); // bit 0 front, bit 1 back
    mesh->faces_front.clear();
    for (const auto& t : mesh->triangles) {
        // A triangle seen exactly edge-on has y = 0 and counts as a front face, so every triangle
        // gets one side or the other.
        const bool front = outward_normal(mesh->base, t).y >= 0;
        mesh->faces_front.push_back(front ? 1 : 0);
        for (int v : t) use[size_t(v)] |= front ? 1 : 2;
    }
    mesh->skin_vertices.clear();
    for (size_t i = 0; i < mesh->base.size(); ++i) {
        const Vec3& p = mesh->base[i];
        // The critter spans x from -27 to 29.5 and has a half of 96 texels, so a vertex at x = 0
        // gets s = 45. The mesh must have some extent in x and z, as both divide here.
        int32_t s = int32_t(std::lround((p.x - min_x) / (max_x - min_x) * float(half - 1)));
        const int32_t t = int32_t(std::lround((max_z - p.z) / (max_z - min_z) * float(skin_height - 1)));
        int32_t on_seam = 0;
        // A seam vertex keeps its left-half s, since front faces use that directly. For a back
        // face, a reader of the format adds half the skin width to it. A back-only vertex gets
        // that half here and no flag, so it isn't shifted twice.
        if (use[i] == 3) on_seam = seam_flag;
        else if (use[i] == 2) s += half;
        mesh->skin_vertices.push_back({on_seam, s, t});
    }
}

// ---------------------------------------------------------------------------
// MDL bytes, frame groups included, composed here byte by byte so that the
// demo does not depend on the program's own writer.
struct DemoFrame {
    std::string name;
    // Holds one position for each vertex of the mesh, in the same order, since the triangles are
    // shared by all frames.
    std::vector<Vec3> positions;
};
struct DemoFrameEntry {
    std::vector<DemoFrame> frames; // one: a single frame; more: a group
    // For a group, one time per frame in seconds, counted from the start of the group and rising,
    // not the length of the single frame. A single frame leaves it empty.
    std::vector<float> intervals;
};
struct DemoModel {
    Mesh mesh;
    int skin_width = 0, skin_height = 0;
    // One palette index per texel, row by row from the top. encode_mdl appends the bytes as they
    // are, so each skin must hold exactly skin_width * skin_height of them.
    std::vector<std::vector<uint8_t>> skins;
    std::vector<DemoFrameEntry> entries;
    int32_t flags = 0;
    float eye_z = 24;
};

// Shifting the bytes out low end first gives little-endian files whatever the byte order of the
// machine that runs this.
void put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(char(uint8_t(v >> (8 * i))));
}
void put_float(std::string* out, float f) { put32(out, single_bits_of(f)); }

// Sums the normals of the triangles around each vertex, larger triangles counting for more, and
// then brings the sum to unit length. The crate's faces share no vertices, so its normals stay
// flat.
std::vector<Vec3> vertex_normals(const Mesh& mesh, const std::vector<Vec3>& positions) {
    std::vector<Vec3> normals(positions.size(), Vec3{0, 0, 0});
    for (const auto& t : mesh.triangles) {
        const Vec3 n = outward_normal(positions, t);
        for (int v : t) normals[size_t(v)] = normals[size_t(v)] + n;
    }
    for (Vec3& n : normals) {
        const float l = length(n);
        // A vertex without triangles, or whose normals cancel out, would divide by zero; it gets a
        // normal pointing straight up instead.
        n = l > 0 ? n * (1.0f / l) : Vec3{0, 0, 1};
    }
    return normals;
}

// Writes the sections in the fixed order of the format: header, skins, skin vertices, triangles,
// frames. The file holds no offsets, so a reader finds each section from the counts in the header,
// and a wrong count would shift everything after it.
std::string encode_mdl(const DemoModel& model) {
    const Mesh& mesh = model.mesh;
    // The file has one scale and one origin for all frames, so the box must enclose every pose.
    // The torch's flame, for example, reaches above its rest height in some frames.
    Vec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    int frame_count = 0;
    for (const auto& entry : model.entries) {
        for (const auto& frame : entry.frames) {
            ++frame_count;
            for (const Vec3& p : frame.positions) {
                low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
                high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
            }
        }
    }
    (void)frame_count;
    const float lows[3] = {low.x, low.y, low.z}, highs[3] = {high.x, high.y, high.z};
    // The models are built standing on z = 0; Quake's monsters have their
    // origin about halfway up, which is what a view centred on the origin
    // expects. The stored origin moves them down by half their height.
    const float lift = (low.z + high.z) / 2;
    // Only the stored origin is lowered; pack still measures from the unshifted low corner. The
    // crate runs from z = 0 to 32, so its lift is 16 and it is shown from -16 to 16.
    const float origin[3] = {low.x, low.y, low.z - lift};
    float scale[3];
    float radius = 0;
    for (int a = 0; a < 3; ++a) {
        // A model that is flat along an axis would give a scale of zero, and pack divides by it,
        // so 1 is used there.
        scale[a] = highs[a] > lows[a] ? (highs[a] - lows[a]) / 255.0f : 1.0f;
        const float shift = a == 2 ? lift : 0;
        // Takes the farther side of the box on each axis, so the radius reaches its farthest
        // corner from the shifted origin. The crate has 16 on each axis, which gives about 27.7.
        const float reach = std::fmax(std::fabs(lows[a] - shift), std::fabs(highs[a] - shift));
        radius += reach * reach;
    }
    radius = std::sqrt(radius);

    // The header starts with the format's tag and version number, then scale, origin, radius and
    // eye position, in that order.
    std::string out = "IDPO";
    put32(&out, 6);
    for (float s : scale) put_float(&out, s);
    for (float o : origin) put_float(&out, o);
    put_float(&out, radius);
    put_float(&out, 0);
    put_float(&out, 0);
    put_float(&out, model.eye_z);
    put32(&out, uint32_t(model.skins.size()));
    put32(&out, uint32_t(model.skin_width));
    put32(&out, uint32_t(model.skin_height));
    put32(&out, uint32_t(mesh.base.size()));
    put32(&out, uint32_t(mesh.triangles.size()));
    // A group counts as one frame here; the number of frames inside it is written with the group
    // itself.
    put32(&out, uint32_t(model.entries.size()));
    put32(&out, 0);                       // sync type
    put32(&out, uint32_t(model.flags));
    put_float(&out, radius / 4);          // size
    for (const auto& skin : model.skins) {
        // Zero marks a single skin, so the pixels follow at once without a count or intervals.
        put32(&out, 0);
        out.append(reinterpret_cast<const char*>(skin.data()), skin.size());
    }
    for (const auto& sv : mesh.skin_vertices)
        for (int32_t v : sv) put32(&out, uint32_t(v));
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        put32(&out, uint32_t(mesh.faces_front[i]));
        for (int v : mesh.triangles[i]) put32(&out, uint32_t(v));
    }

    // The reverse of what a reader does, which is byte * scale + origin. The low corner of the
    // model becomes 0 and the high corner 255; the clamp keeps rounding errors from wrapping round
    // to the other end. The normal index fills the fourth byte.
    auto pack = [&](const Vec3& p, uint8_t normal, char* bytes) {
        const float c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            const long q = std::lround((c[a] - lows[a]) / scale[a]);
            bytes[a] = char(uint8_t(q < 0 ? 0 : q > 255 ? 255 : q));
        }
        bytes[3] = char(normal);
    };
    auto put_frame = [&](const DemoFrame& frame) {
        // Each frame carries a box of its own, packed with the scale of the whole model. Its two
        // corners have the layout of vertices, with a normal byte of 0.
        Vec3 frame_low{1e9f, 1e9f, 1e9f}, frame_high{-1e9f, -1e9f, -1e9f};
        for (const Vec3& p : frame.positions) {
            frame_low = {std::fmin(frame_low.x, p.x), std::fmin(frame_low.y, p.y), std::fmin(frame_low.z, p.z)};
            frame_high = {std::fmax(frame_high.x, p.x), std::fmax(frame_high.y, p.y), std::fmax(frame_high.z, p.z)};
        }
        char bytes[4];
        pack(frame_low, 0, bytes);
        out.append(bytes, 4);
        pack(frame_high, 0, bytes);
        out.append(bytes, 4);
        // Zero-filled, so that a short name is padded to the fixed 16 bytes. The names made here
        // have six characters at most.
        char name[16] = {};
        std::memcpy(name, frame.name.data(), frame.name.size() < 16 ? frame.name.size() : 16);
        out.append(name, 16);
        // Computed from the posed positions, not the rest pose, so that the lighting follows a
        // limb as it turns.
        const std::vector<Vec3> normals = vertex_normals(mesh, frame.positions);
        for (size_t i = 0; i < frame.positions.size(); ++i) {
            const Vec3& n = normals[i];
            // The normal goes over as 16.16 fixed point, in which 65536 stands for 1.0, and comes
            // back as a one-byte index.
            const uint8_t index = mdl_normal_index(fixed16(n.x * 65536), fixed16(n.y * 65536), fixed16(n.z * 65536));
            pack(frame.positions[i], index, bytes);
            out.append(bytes, 4);
        }
    };
    for (const auto& entry : model.entries) {
        // The frame count alone chooses the form: a group of one is written as a single frame and
        // its intervals are ignored.
        if (entry.frames.size() == 1) {
            put32(&out, 0);
            put_frame(entry.frames[0]);
            continue;
        }
        // A group is laid out as type 1, frame count, bounds, all intervals, then the frames. The
        // count isn't repeated for the intervals, so entry.intervals must hold as many values as
        // entry.frames.
        put32(&out, 1);
        put32(&out, uint32_t(entry.frames.size()));
        // These bounds span the full byte range and so hold any packed vertex; the tighter boxes
        // are written with the frames inside the group.
        char bounds[8] = {0, 0, 0, 0, char(255), char(255), char(255), 0};
        out.append(bounds, 8);
        for (float interval : entry.intervals) put_float(&out, interval);
        for (const auto& frame : entry.frames) put_frame(frame);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The critter: body, head, snout, four legs and a tail.
enum CritterPart { body, head, snout, leg_front_left, leg_front_right, leg_back_left, leg_back_right, tail };

// One ellipsoid in model units: x runs forward, y to the left and z up from the ground.
struct Blob {
    Vec3 centre, radii;
};
// Indexed by CritterPart, so the order must match that enum. The same table serves the mesh, the
// hip positions and the colouring of the skin, so a moved blob changes all three together.
const Blob critter_blobs[] = {
    {{0, 0, 24}, {16, 10, 9}},  {{18, 0, 34}, {8, 7, 7}},    {{25, 0, 31}, {4.5f, 4, 3}},
    {{10, 6, 10}, {3, 3, 9}},   {{10, -6, 10}, {3, 3, 9}},  {{-10, 6, 10}, {3, 3, 9}},
    {{-10, -6, 10}, {3, 3, 9}}, {{-20, 0, 29}, {7, 2.2f, 2.2f}},
};

// What critter_positions applies to the rest pose. The defaults leave the creature standing still,
// so a pose sets just the values it needs.
struct CritterPose {
    float bob = 0;         // whole body up
    float head_pitch = 0;  // head nods about the neck, degrees
    // In the order of the leg values in CritterPart: front left, front right, back left, back
    // right. A positive angle moves the foot backwards.
    float legs[4] = {0, 0, 0, 0}; // leg swing about the hip
    float tail_yaw = 0;    // tail wag about its root
    float tail_pitch = 0;
    float fall = 0;        // death: roll onto the side
    float recoil = 0;      // pain: body pulled back
};

// Poses the rest mesh afresh for each frame, so errors don't build up along an animation. The
// steps don't commute: parts turn about joints given in rest coordinates, and the roll of the
// whole body has to come last.
std::vector<Vec3> critter_positions(const Mesh& mesh, const CritterPose& pose) {
    std::vector<Vec3> out(mesh.base.size());
    const Vec3 neck{12, 0, 30}, tail_root{-14, 0, 28};
    for (size_t i = 0; i < mesh.base.size(); ++i) {
        Vec3 p = mesh.base[i];
        const int part = mesh.part[i];
        // The snout turns about the neck too, not about its own centre, or it would come away from
        // the head.
        if (part == head || part == snout) p = rotate_about_y(p, neck, pose.head_pitch);
        if (part >= leg_front_left && part <= leg_back_right) {
            const Blob& leg = critter_blobs[part];
            // The hip sits one unit below the top of the leg, inside the body: for a centre at z =
            // 10 and a radius of 9 it is at z = 18.
            const Vec3 hip = leg.centre + Vec3{0, 0, leg.radii.z - 1};
            p = rotate_about_y(p, hip, pose.legs[part - leg_front_left]);
        } else {
            // The legs are left out of the bob, so the paws stay on the ground while the body
            // rises and sinks.
            p.z += pose.bob;
        }
        if (part == tail) {
            p = rotate_about_z(p, tail_root, pose.tail_yaw);
            p = rotate_about_y(p, tail_root, pose.tail_pitch);
        }
        p.x -= pose.recoil;
        if (pose.fall != 0) {
            // The roll goes about the line y = 10, z = 0. The body's radius in y is also 10, so at
            // 90 degrees its side comes to rest at z = 0 instead of sinking into the ground.
            p = rotate_about_x(p, Vec3{0, 10, 0}, -pose.fall); // onto the +y side
        }
        out[i] = p;
    }
    return out;
}

// The skin: the colour of each texel follows the side view position it
// stands for. Fur in palette row 1 and legs in row 6, so that the player
// colours of the model window recolour them; the second skin is a frosty
// variant in fixed colours.
std::vector<uint8_t> critter_skin(const Mesh& mesh, int width, int height, bool frost) {
    // The same limits as in map_side_view, so that the colours land where the mapping puts the
    // vertices. The two must be changed together.
    float min_x = 1e9f, max_x = -1e9f, min_z = 1e9f, max_z = -1e9f;
    for (const Vec3& p : mesh.base) {
        min_x = std::fmin(min_x, p.x);
        max_x = std::fmax(max_x, p.x);
        min_z = std::fmin(min_z, p.z);
        max_z = std::fmax(max_z, p.z);
    }
    const int half = width / 2;
    std::vector<uint8_t> pixels(size_t(width * height));
    for (int ty = 0; ty < height; ++ty) {
        for (int tx = 0; tx < width; ++tx) {
            // Both halves of the skin show the same side view, so each flank gets the same
            // markings; the grain alone differs, as it uses the full tx.
            const int column = tx % half;
            const float x = min_x + float(column) / float(half - 1) * (max_x - min_x);
            const float z = max_z - float(ty) / float(height - 1) * (max_z - min_z);
            // Tests the outline of a blob in the side view, ignoring y. The margin grow lets the
            // colour spill a little past the edge, so that rounded skin coordinates don't pick up
            // the colour of the next area.
            auto inside = [x, z](const Blob& b, float grow) {
                const float dx = (x - b.centre.x) / (b.radii.x + grow), dz = (z - b.centre.z) / (b.radii.z + grow);
                return dx * dx + dz * dz <= 1;
            };
            const int grain = noise(tx, ty, 1);
            const float light = (z - min_z) / (max_z - min_z); // brighter towards the top
            uint8_t colour;
            const float eye_dx = x - 21.5f, eye_dz = z - 37.0f;
            const float eye = eye_dx * eye_dx + eye_dz * eye_dz;
            // The order of these tests decides what is on top: the eye lies within the head's
            // outline and must be tested first. The limits are squared distances, so the pupil is
            // about 1.1 units in radius and the whole eye about 2.1.
            if (eye < 1.2f) {
                colour = 0; // pupil
            } else if (eye < 4.5f) {
                colour = frost ? nearest_index(50, 10, 10) : nearest_index(63, 63, 50);
            } else if (inside(critter_blobs[snout], 0.5f) && x > 23) {
                colour = frost ? shade_rgb(40, 44, 52, 0.7f + 0.3f * light) : shade_rgb(56, 34, 30, 0.7f + 0.3f * light);
                if (x > 28.5f && std::fabs(z - 32) < 1.2f) colour = 0; // nose
            } else if (inside(critter_blobs[head], 0.8f) || inside(critter_blobs[body], 0.8f) ||
                       inside(critter_blobs[tail], 1.0f)) {
                const bool belly = inside(critter_blobs[body], 0.8f) && z < 19 && x > -14 && x < 14;
                // Round spots, one at most per 6 × 6 unit cell.
                const int cell_x = int(std::floor(x / 6)), cell_z = int(std::floor(z / 6));
                // The spot lies up to 2 units from the middle of its cell. In cell 0 the middle is
                // 3, so the spot's centre is between 1 and 5.
                const float spot_x = (float(cell_x) + 0.5f) * 6 + float(noise(cell_x, cell_z, 2));
                const float spot_z = (float(cell_z) + 0.5f) * 6 + float(noise(cell_z, cell_x, 2));
                const float spot_distance = (x - spot_x) * (x - spot_x) + (z - spot_z) * (z - spot_z);
                // The noise gives -5..5 and 2 to 5 pass, so roughly four cells in eleven have a
                // spot. The offset of 100 keeps this choice apart from the noise that places the
                // spot.
                const bool spot = noise(cell_x + 100, cell_z, 5) > 1 && spot_distance < 2.5f;
                // Halfway up, light is 0.5 and the shade 9 before grain, or 6 within a spot. It
                // may leave 0..15 after the belly is added; row_shade clamps it.
                int shade = int(5 + 8 * light) + grain - (spot ? 3 : 0);
                if (belly) shade += 3;
                if (frost) colour = shade_rgb(36, 44, 56, 0.45f + 0.06f * float(shade));
                else colour = row_shade(1, shade);
            } else {
                // Legs and everything below the body.
                const int shade = int(4 + 6 * light) + grain;
                if (frost) colour = shade_rgb(30, 30, 36, 0.4f + 0.05f * float(shade));
                else colour = row_shade(6, shade + (z < 2.5f ? -3 : 0)); // darker paws
            }
            pixels[size_t(ty * width + tx)] = colour;
        }
    }
    return pixels;
}

DemoModel make_critter() {
    DemoModel model;
    model.skin_width = 192;
    model.skin_height = 96;
    // The blob's index is also stored as the part of its vertices, which is how critter_positions
    // knows what to move.
    for (int part = body; part <= tail; ++part)
        add_ellipsoid(&model.mesh, critter_blobs[part].centre, critter_blobs[part].radii, part);
    // Needs all the blobs in place, as the mapping stretches over the whole creature.
    map_side_view(&model.mesh, model.skin_width, model.skin_height);
    model.skins.push_back(critter_skin(model.mesh, model.skin_width, model.skin_height, false));
    model.skins.push_back(critter_skin(model.mesh, model.skin_width, model.skin_height, true));

    // Appends one pose as a frame entry of its own. The order of the calls is the order of the
    // frames in the file.
    auto single = [&](const std::string& name, const CritterPose& pose) {
        DemoFrameEntry entry;
        entry.frames.push_back(DemoFrame{name, critter_positions(model.mesh, pose)});
        model.entries.push_back(entry);
    };
    for (int i = 0; i < 6; ++i) { // breathing
        // Six steps of a full turn without the end point: a seventh frame would equal the first,
        // so the run loops without a pause.
        const float t = 2 * pi * float(i) / 6;
        CritterPose pose;
        pose.bob = 0.6f * std::sin(t);
        pose.head_pitch = 3 * std::sin(t + 0.5f);
        pose.tail_pitch = -6 * std::sin(t);
        single("stand" + std::to_string(i + 1), pose);
    }
    for (int i = 0; i < 8; ++i) { // diagonal legs swing together
        const float t = 2 * pi * float(i) / 8;
        CritterPose pose;
        const float swing = 28 * std::sin(t);
        // Front left goes with back right and front right with back left, as in a trot.
        pose.legs[0] = swing;
        pose.legs[3] = swing;
        pose.legs[1] = -swing;
        pose.legs[2] = -swing;
        // The body is highest when the legs pass upright and lowest at full stride: at i = 0 the
        // swing is 0 and the bob 0.8, at i = 2 they are 28 degrees and 0.
        pose.bob = 0.8f * std::fabs(std::cos(t));
        pose.head_pitch = 4 * std::sin(2 * t);
        pose.tail_yaw = 10 * std::sin(t);
        single("walk" + std::to_string(i + 1), pose);
    }
    {
        DemoFrameEntry wag; // a frame group, like the ones in Quake's files
        for (int i = 0; i < 4; ++i) {
            CritterPose pose;
            // The shift of an eighth of a turn makes the four frames about +24.7, +24.7, -24.7 and
            // -24.7 degrees, so none of them repeats the middle position.
            pose.tail_yaw = 35 * std::sin(2 * pi * float(i) / 4 + pi / 4);
            pose.tail_pitch = -15;
            wag.frames.push_back(DemoFrame{"wag" + std::to_string(i + 1), critter_positions(model.mesh, pose)});
            // The times add up through the group: 0.1, 0.2, 0.3 and 0.4 seconds, so each frame
            // lasts a tenth.
            wag.intervals.push_back(0.1f * float(i + 1));
        }
        model.entries.push_back(wag);
    }
    for (int i = 0; i < 4; ++i) {
        // Rises and falls again as 0.59, 0.95, 0.95, 0.59. The rest pose at either end is left
        // out, so the flinch shows from the first frame.
        const float t = std::sin(pi * float(i + 1) / 5);
        CritterPose pose;
        pose.head_pitch = -25 * t;
        pose.recoil = 3 * t;
        pose.tail_pitch = 20 * t;
        single("pain" + std::to_string(i + 1), pose);
    }
    for (int i = 0; i < 6; ++i) {
        const float t = float(i + 1) / 6;
        CritterPose pose;
        // Squaring t makes the fall gather speed: 2.5, 10, 22.5, 40, 62.5 and 90 degrees. The last
        // frame lies fully on its side.
        pose.fall = 90 * t * t;
        pose.head_pitch = 20 * t;
        // The front feet move back and the rear feet forward, drawing the legs together as the
        // creature drops.
        pose.legs[0] = pose.legs[1] = 15 * t;
        pose.legs[2] = pose.legs[3] = -15 * t;
        single("death" + std::to_string(i + 1), pose);
    }
    return model;
}

// ---------------------------------------------------------------------------
// The crate: a box with its own 32 × 32 skin square per face (so 24
// vertices: each face is an object of its own).
DemoModel make_crate() {
    DemoModel model;
    model.skin_width = 128;
    model.skin_height = 64;
    model.eye_z = 16;
    // map_side_view isn't used for the crate, so the loop below must fill skin_vertices and
    // faces_front itself and keep them in step with base and triangles.
    Mesh& mesh = model.mesh;
    const float h = 16;
    // Each face: four corners in clockwise order seen from outside.
    const Vec3 faces[6][4] = {
        {{h, -h, 2 * h}, {h, h, 2 * h}, {h, h, 0}, {h, -h, 0}},         // +x
        {{-h, h, 2 * h}, {-h, -h, 2 * h}, {-h, -h, 0}, {-h, h, 0}},     // -x
        {{h, h, 2 * h}, {-h, h, 2 * h}, {-h, h, 0}, {h, h, 0}},         // +y
        {{-h, -h, 2 * h}, {h, -h, 2 * h}, {h, -h, 0}, {-h, -h, 0}},     // -y
        {{-h, -h, 2 * h}, {-h, h, 2 * h}, {h, h, 2 * h}, {h, -h, 2 * h}}, // top
        {{-h, h, 0}, {-h, -h, 0}, {h, -h, 0}, {h, h, 0}},               // bottom
    };
    for (int f = 0; f < 6; ++f) {
        const int first = int(mesh.base.size());
        // The squares are laid out four to a row: faces 0 to 3 in the upper row, 4 and 5 in the
        // lower. Face 5 starts at s = 32, t = 32.
        const int32_t s0 = (f % 4) * 32, t0 = (f / 4) * 32;
        // Listed in the same order as the corners of a face: top left, top right, bottom right,
        // bottom left. Adding 31 instead of 32 stays on the last texel of the square and off its
        // neighbour.
        const int32_t corners[4][2] = {{s0, t0}, {s0 + 31, t0}, {s0 + 31, t0 + 31}, {s0, t0 + 31}};
        for (int c = 0; c < 4; ++c) {
            mesh.base.push_back(faces[f][c]);
            mesh.part.push_back(f);
            mesh.skin_vertices.push_back({0, corners[c][0], corners[c][1]});
        }
        mesh.triangles.push_back({first, first + 1, first + 2});
        mesh.triangles.push_back({first, first + 2, first + 3});
        // Marked as front whichever way they face, because their s is already final; a back face
        // could have half the skin width added to it.
        mesh.faces_front.push_back(1);
        mesh.faces_front.push_back(1);
    }
    std::vector<uint8_t> skin(size_t(model.skin_width * model.skin_height));
    for (int y = 0; y < model.skin_height; ++y) {
        for (int x = 0; x < model.skin_width; ++x) {
            const int u = x % 32, v = y % 32;
            const bool frame = u < 3 || u > 28 || v < 3 || v > 28;
            const bool brace = std::abs(u - v) < 3;
            // Puts a dark line between the boards at v = 3, 10, 17 and 24; v = 31 belongs to the
            // frame.
            const bool gap = !frame && v % 7 == 3;
            const bool nail = frame && (u == 1 || u == 30) && (v == 1 || v == 30);
            // The first noise holds for three texels in x, which gives streaks along the boards.
            // The second changes every seven rows and from square to square, so whole strips
            // differ slightly in tone.
            float light = 0.9f + 0.04f * float(noise(x / 3, y, 2)) + 0.05f * float(noise(0, (y / 7) * 13 + x / 32, 1));
            if (frame || brace) light = 0.75f + 0.03f * float(noise(x, y / 3, 2));
            // Set after the frame and brace, so the gaps cut through the diagonal brace as well.
            if (gap) light = 0.35f;
            skin[size_t(y * model.skin_width + x)] = nail ? nearest_index(40, 40, 44) : shade_rgb(44, 28, 14, light);
        }
    }
    model.skins.push_back(skin);
    DemoFrameEntry entry;
    entry.frames.push_back(DemoFrame{"crate", mesh.base});
    model.entries.push_back(entry);
    return model;
}

// ---------------------------------------------------------------------------
// The torch: a stick with a cloth wrap and a flickering flame; the flame's
// six frames form one frame group.
DemoModel make_torch() {
    DemoModel model;
    model.skin_width = 64;
    model.skin_height = 64;
    model.eye_z = 20;
    const Blob stick{{0, 0, 11}, {1.6f, 1.6f, 11}}, wrap{{0, 0, 21}, {2.6f, 2.6f, 2.6f}},
        flame{{0, 0, 28}, {3.4f, 3.4f, 6}};
    // The numbers 0, 1 and 2 are the parts; the animation below picks out the flame by its 2.
    add_ellipsoid(&model.mesh, stick.centre, stick.radii, 0, 6, 6);
    add_ellipsoid(&model.mesh, wrap.centre, wrap.radii, 1, 8, 4);
    add_ellipsoid(&model.mesh, flame.centre, flame.radii, 2, 8, 6);
    map_side_view(&model.mesh, model.skin_width, model.skin_height);

    float min_z = 1e9f, max_z = -1e9f;
    for (const Vec3& p : model.mesh.base) {
        min_z = std::fmin(min_z, p.z);
        max_z = std::fmax(max_z, p.z);
    }
    std::vector<uint8_t> skin(size_t(model.skin_width * model.skin_height));
    for (int y = 0; y < model.skin_height; ++y) {
        // Colour depends on height alone, apart from noise, so the left and right halves of the
        // skin match without folding x as the critter does.
        const float z = max_z - float(y) / float(model.skin_height - 1) * (max_z - min_z);
        for (int x = 0; x < model.skin_width; ++x) {
            uint8_t colour;
            // The bands follow the blobs: the wrap covers about 18.4 to 23.6, the flame goes on
            // above it and the stick is below.
            if (z > 23.5f) {
                // Quake's fire colours (row 14) are never darkened by light.
                const float heat = (z - 23.5f) / (max_z - 23.5f);
                // Runs from shade 15 at the foot of the flame to 3 at its tip, with the noise
                // moving it by one either way.
                colour = row_shade(14, int(15 - 12 * heat) + noise(x, y, 1));
            } else if (z > 18) {
                colour = shade_rgb(24, 22, 20, 0.8f + 0.05f * float(noise(x, y / 2, 2)));
            } else {
                colour = shade_rgb(36, 22, 10, 0.85f + 0.04f * float(noise(x / 2, y, 2)));
            }
            skin[size_t(y * model.skin_width + x)] = colour;
        }
    }
    model.skins.push_back(skin);

    DemoFrameEntry group;
    for (int i = 0; i < 6; ++i) {
        const float t = 2 * pi * float(i) / 6;
        // Starts from the rest shape for each frame. The skin coordinates were made from that
        // shape, so the colours stretch along with the flame.
        std::vector<Vec3> positions = model.mesh.base;
        for (size_t v = 0; v < positions.size(); ++v) {
            if (model.mesh.part[v] != 2) continue;
            Vec3& p = positions[v];
            // Height above the foot of the flame at z = 22. The movements below scale with it, so
            // the foot stays fixed in the wrap while the tip, at 12, sways most.
            const float rise = p.z - (flame.centre.z - flame.radii.z);
            const float stretch = 1 + 0.15f * std::sin(t) + 0.05f * std::sin(3 * t);
            // For the second frame the stretch is about 1.13, which lifts the tip from 34 to about
            // 35.6.
            p.z = flame.centre.z - flame.radii.z + rise * stretch;
            p.x += 0.12f * rise * std::sin(t + 1);
            p.y += 0.08f * rise * std::cos(2 * t);
        }
        group.frames.push_back(DemoFrame{"flame" + std::to_string(i + 1), positions});
        group.intervals.push_back(0.1f * float(i + 1));
    }
    model.entries.push_back(group);
    return model;
}

// ---------------------------------------------------------------------------
// Pictures, as Quake's LMP files: width and height (32-bit little-endian),
// then the pixels.
std::string lmp_picture(int width, int height, const std::vector<uint8_t>& pixels) {
    std::string out;
    put32(&out, uint32_t(width));
    put32(&out, uint32_t(height));
    // The pixel count isn't stored or checked, so the caller must pass exactly width * height
    // bytes.
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return out;
}

std::string logo_picture() {
    // "TARN" in a 5 × 7 block font, each cell 3 × 3 texels.
    static const char* const letters[4][7] = {
        {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},
        {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
        {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},
        {"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"},
    };
    const int width = 96, height = 32;
    std::vector<uint8_t> pixels(size_t(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool border = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            // Integer division turns the remainders 0, 1, 2 into 0, 0, 1, so every third diagonal
            // of the background is one shade brighter.
            pixels[size_t(y * width + x)] = border ? row_shade(1, 12) : row_shade(0, 2 + (x + y) % 3 / 2);
        }
    for (int l = 0; l < 4; ++l)
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column) {
                if (letters[l][row][column] != '#') continue;
                for (int dy = 0; dy < 3; ++dy)
                    for (int dx = 0; dx < 3; ++dx) {
                        // A letter is 15 texels wide and the step 22, which leaves a gap of 7. The
                        // last letter ends at x = 86 and the lowest row at y = 25, clear of the
                        // border.
                        const int x = 6 + l * 22 + column * 3 + dx, y = 5 + row * 3 + dy;
                        // Fades from shade 15 at the top of a letter to 5 at its foot, as the 21
                        // texel rows are halved to 0..10.
                        pixels[size_t(y * width + x)] = row_shade(14, 15 - (row * 3 + dy) / 2);
                    }
            }
    return lmp_picture(width, height, pixels);
}

std::string stones_picture() {
    const int size = 64;
    std::vector<uint8_t> pixels(size_t(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int row = y / 16;
            // Odd rows are shifted by half a stone, so the upright joints don't line up from row
            // to row.
            const int offset = row % 2 ? 8 : 0;
            const bool mortar = y % 16 == 0 || (x + offset) % 16 == 0;
            // The first noise depends on the stone's number and row and tints a stone as a whole;
            // the second adds grain per texel. Together they keep stones within 5..11, brighter
            // than the mortar's 3.
            const int shade = mortar ? 3 : 8 + noise((x + offset) / 16, row, 2) + noise(x, y, 1);
            pixels[size_t(y * size + x)] = row_shade(0, shade);
        }
    return lmp_picture(size, size, pixels);
}

std::string palette_lump() {
    std::string out;
    // Widens 6-bit entries to 8 bits so that both ends are reached: 0 stays 0, 32 becomes 130 and
    // 63 becomes 252 + 3 = 255. It is the same table nearest_index searches, so the skins' indices
    // fit this palette.
    for (int i = 0; i < 768; ++i) out.push_back(char(uint8_t(palette[i] * 4 + palette[i] / 16)));
    return out;
}

// ---------------------------------------------------------------------------
// A PAK archive: header, the entries' data, then the directory.
struct PakEntry {
    std::string name;
    std::string data;
};

std::string pak_archive(const std::vector<PakEntry>& entries) {
    std::string out = "PACK";
    // File offset of the next entry's data. It starts at 12, the size of the header: the tag, the
    // directory's offset and its size.
    uint32_t position = 12;
    std::string directory;
    std::string data;
    for (const PakEntry& entry : entries) {
        char name[56] = {};
        // Copies at most 55 characters, so the 56-byte field always ends in a zero.
        std::memcpy(name, entry.name.data(), entry.name.size() < 55 ? entry.name.size() : 55);
        directory.append(name, 56);
        // Must be written before position moves on, since it is where this entry's data starts.
        // With name, offset and size a directory record takes 64 bytes.
        put32(&directory, position);
        put32(&directory, uint32_t(entry.data.size()));
        data += entry.data;
        position += uint32_t(entry.data.size());
    }
    // After the loop, position is the end of the data, which is where the directory begins. That
    // holds only while the parts are joined in the order of the return below.
    put32(&out, position);
    put32(&out, uint32_t(directory.size()));
    return out + data + directory;
}

// Returns true only if begin, write and commit all succeed. A failed write is aborted here, so
// callers have nothing to clean up.
bool write_whole(const std::string& path, const std::string& bytes) {
    SafeWrite writer;
    if (!safe_write_begin(&writer, path.c_str())) return false;
    if (!safe_write(&writer, bytes.data(), uint32_t(bytes.size()))) {
        safe_write_abort(&writer);
        return false;
    }
    return safe_write_commit(&writer);
}

// Makes the folder and any missing folders above it.
bool make_directory(const std::string& path) {
    struct stat st;
    // Something that already exists is fine if it is a directory; a plain file of that name counts
    // as failure.
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = path.find_last_of('/');
    // Calls itself for the parent first, since mkdir makes one level at a time: a/b/c needs a/b.
    // The slash > 0 test ends the climb at the root.
    if (slash != std::string::npos && slash > 0 && !make_directory(path.substr(0, slash))) return false;
    return mkdir(path.c_str(), 0755) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tarn-make-demo DIR\n"
                   "Writes a demo game directory: DIR/id1/pak0.pak and DIR/TARN.INI.\n",
                   stderr);
        return 1;
    }
    std::string dir = argv[1];
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!make_directory(dir)) {
        std::fprintf(stderr, "tarn-make-demo: cannot make the directory %s\n", dir.c_str());
        return 1;
    }
    // Works only on a path that exists, hence after make_directory. The ini file gets the absolute
    // path, so it doesn't depend on the folder the program is started from later. The buffer is
    // allocated by realpath and freed once copied.
    char* absolute = realpath(dir.c_str(), nullptr);
    if (absolute == nullptr) {
        std::fprintf(stderr, "tarn-make-demo: cannot resolve %s\n", dir.c_str());
        return 1;
    }
    dir = absolute;
    std::free(absolute);
    const std::string game = dir + "/id1";
    if (!make_directory(game)) {
        std::fprintf(stderr, "tarn-make-demo: cannot make the directory %s\n", game.c_str());
        return 1;
    }
    // Tested on the resolved path, since a ';' may come from the current folder or a link and not
    // from the argument itself.
    if (dir.find(';') != std::string::npos) {
        // A ';' would start a comment in TARN.INI and cut the path short.
        std::fprintf(stderr, "tarn-make-demo: the path %s holds a ';'\n", dir.c_str());
        return 1;
    }

    const std::vector<PakEntry> entries = {
        {"progs/critter.mdl", encode_mdl(make_critter())},
        {"progs/crate.mdl", encode_mdl(make_crate())},
        {"progs/torch.mdl", encode_mdl(make_torch())},
        {"gfx/palette.lmp", palette_lump()},
        {"gfx/tarnlogo.lmp", logo_picture()},
        {"gfx/stones.lmp", stones_picture()},
    };
    const std::string pak_path = game + "/pak0.pak";
    // The archive goes first, so that TARN.INI isn't written to point at a game folder whose
    // archive failed.
    if (!write_whole(pak_path, pak_archive(entries))) {
        std::fprintf(stderr, "tarn-make-demo: cannot write %s\n", pak_path.c_str());
        return 1;
    }
    const std::string ini = "; TARN demo data, made by tarn-make-demo\n"
                            "quakedir=" + game + "/\n"
                            "defaultmodel=progs/critter.mdl\n";
    const std::string ini_path = dir + "/TARN.INI";
    if (!write_whole(ini_path, ini)) {
        std::fprintf(stderr, "tarn-make-demo: cannot write %s\n", ini_path.c_str());
        return 1;
    }
    // The paths of the two files go to standard output and errors to standard error, so a script
    // can read the result directly.
    std::printf("%s\n%s\n", pak_path.c_str(), ini_path.c_str());
    return 0;
}
