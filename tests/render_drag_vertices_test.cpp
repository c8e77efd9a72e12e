// Dragging vertices through a pane: the mouse point taken back into the
// model at the hovered vertex's depth.
#include <gtest/gtest.h>

#include <cstring>

#include "model/model_operations.h"
#include "render/pane.h"
#include "render/view_transform.h"
#include "support/model_operations_fixture.h"

namespace {

// ---------------------------------------------------------------------------
TEST_F(ObjectOperationsTest, DraggingMovesTheHoveredVertexUnderTheMouseAndTheFlaggedOnesAlong) {
    PaneView pane;
    pane_init(&pane, 0, 0, 319, 239, view_kind_main, model);
    for (int v = 0; v < 6; ++v) {
        model->frames[0][v].x = v * unit;
        model->frames[0][v].y = 2 * v * unit;
        model->frames[0][v].z = -v * unit;
    }
    project_pane(&pane);
    select_object(model, 1);
    model->hovered_vertex = 2;
    set_vertex_flags(model, 2, vertex_flag_highlighted, 0);
    set_vertex_flags(model, 5, vertex_flag_selected, 0);
    const ModelVertex before2 = model->frames[0][2], before5 = model->frames[0][5], before1 = model->frames[0][1];
    const ModelVertex screen2 = pane.screen_vertices[2];

    drag_vertices(model, &pane, screen2.x + 20, screen2.y - 10);
    EXPECT_EQ(+model->needs_transform, 1);
    const ModelVertex after2 = model->frames[0][2], after5 = model->frames[0][5];
    EXPECT_EQ(after5.x - before5.x, after2.x - before2.x);
    EXPECT_EQ(after5.y - before5.y, after2.y - before2.y);
    EXPECT_EQ(after5.z - before5.z, after2.z - before2.z);
    EXPECT_EQ(0, std::memcmp(&model->frames[0][1], &before1, sizeof before1));
    EXPECT_EQ(after2.s, before2.s);

    // Projected again, the vertex is under the mouse, at the same depth.
    project_pane(&pane);
    EXPECT_NEAR(pane.screen_vertices[2].x, screen2.x + 20, 1);
    EXPECT_NEAR(pane.screen_vertices[2].y, screen2.y - 10, 1);
    EXPECT_NEAR(pane.screen_vertices[2].z, screen2.z, 64);

    // No hovered vertex: nothing moves.
    model->hovered_vertex = -1;
    const ModelVertex kept = model->frames[0][2];
    drag_vertices(model, &pane, 5, 5);
    EXPECT_EQ(0, std::memcmp(&model->frames[0][2], &kept, sizeof kept));
    pane_release(&pane);
}

} // namespace
