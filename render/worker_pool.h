// A few threads kept for the rest of the run that carry out independent
// jobs at the same time as the thread that hands them out: draw_panes
// (render/pane.h) draws the panes of a window on them.
#pragma once
#include <cstdint>

using WorkerJob = void (*)(void* context, int32_t index);

// Runs job(context, i) for i = 0 .. count - 1 and returns when every one has
// finished: the calling thread takes a share itself, the workers (made on
// the first call with more than one job) the rest. Jobs must not touch the
// same data, and must not call run_jobs. With no workers (a single core)
// they simply run one after another.
void run_jobs(WorkerJob job, void* context, int32_t count);

// How many threads run_jobs has besides the calling one: up to 3, fewer on
// machines with fewer cores.
int32_t worker_count();
