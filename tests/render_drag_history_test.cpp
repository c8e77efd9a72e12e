// A vertex drag through a pane, recorded in the edit history and undone on
// the frame it moved.
#include <gtest/gtest.h>

#include "model/edit_history.h"
#include "model/model_operations.h"
#include "render/pane.h"
#include "render/view_transform.h"
#include "support/edit_history_fixture.h"

namespace {

TEST_F(EditHistoryTest, ADragThroughAPaneIsUndoneOnTheFrameItMoved) {
    PaneView pane;
    pane_init(&pane, 0, 0, 319, 239, view_kind_main, model);
    pane.view_distance = 300 * unit; // the whole model in front of the eye
    model->current_frame = 2;
    model->shown_vertices = model->frames[2];
    project_pane(&pane);
    select_object(model, 1);
    model->hovered_vertex = 2;
    set_vertex_flags(model, 2, vertex_flag_highlighted, 0);
    set_vertex_flags(model, 3, vertex_flag_selected, 0);
    const ModelState before = state_of(model);

    history_begin(history, model, edit_kind_vertex_drag);
    const ModelVertex screen = pane.screen_vertices[2];
    drag_vertices(model, &pane, screen.x + 15, screen.y - 8);
    drag_vertices(model, &pane, screen.x + 30, screen.y - 3);
    ASSERT_TRUE(history_end(history, model));
    const ModelState after = state_of(model);
    EXPECT_EQ(after.frames[0], before.frames[0]);
    EXPECT_NE(after.frames[2], before.frames[2]);
    ASSERT_EQ(history->step_count, 1);
    EXPECT_EQ(history->steps[0]->vertex_count, 2);

    model->current_frame = 0;
    model->shown_vertices = model->frames[0];
    ASSERT_TRUE(history_undo(history, model));
    expect_same(state_of(model), before);
    ASSERT_TRUE(history_redo(history, model));
    expect_same(state_of(model), after);
    pane_release(&pane);
}

} // namespace
