// The model operations' fixture: a built model with a blend table of its
// own, and the same with six vertices for the object operations. Shared by
// the model operations' tests and the render tests that drag vertices.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "graphics/colour_tables.h"
#include "model/model_operations.h"
#include "model/object_groups.h"
#include "support/render_model.h"

constexpr int32_t unit = 65536;

// An asymmetric mix, so that the operand order shows: [i][j] = (3 i + j) & 255.
inline uint8_t test_mix(uint32_t i, uint32_t j) { return uint8_t((3 * i + j) & 255); }

class ModelOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_blendmap = blendmap;
        blendmap = static_cast<uint8_t*>(mem_alloc(colour_pair_table_bytes));
        for (uint32_t i = 0; i < 256; ++i)
            for (uint32_t j = 0; j < 256; ++j) blendmap[i * 256 + j] = test_mix(i, j);
        make({});
    }
    void TearDown() override {
        destroy_model(model);
        mem_free(blendmap);
        blendmap = saved_blendmap;
    }
    void make(const RenderModelShape& shape) {
        destroy_model(model);
        model = make_render_model(shape);
    }
    void set_skin(int k, int w, int h, const std::vector<uint8_t>& texels) {
        mem_free(model->skins[k]);
        model->skins[k] = image_alloc(w, h);
        std::memcpy(model->skins[k]->pixels, texels.data(), texels.size());
        model->header.skin_width = w;
        model->header.skin_height = h;
    }
    void clear_marks() { model->needs_transform = model->skin_changed = 0; }

    Model* model = nullptr;
    uint8_t* saved_blendmap = nullptr;
};

class ObjectOperationsTest : public ModelOperationsTest {
protected:
    void SetUp() override {
        ModelOperationsTest::SetUp();
        RenderModelShape shape;
        shape.vertex_count = 6;
        make(shape);
    }
    std::vector<int32_t> scope() const { return {model->vertex_in_scope, model->vertex_in_scope + 6}; }
    std::vector<int32_t> flags() const { return {model->vertex_flags, model->vertex_flags + 6}; }
};
