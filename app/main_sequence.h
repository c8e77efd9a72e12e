// The program's spine: the entry, the main sequence, the main loop and the
// exit report.
#pragma once

// Runs every start-up step; false when start-up had to stop (no mouse, or
// Abort at the Quake location prompt), with all memory already released.
bool main_sequence();
// The model word of command_line (the last argument that is no option), if
// any, becomes defaultmodel.
void parse_command_line();
// One pass of the main loop; false when the loop ends.
bool main_loop_pass();
// The pass after its input is pumped: the keys, the interface's step and
// the end; false when the loop ends.
bool main_loop_step();

// The whole program: arguments, banner, main sequence, exit report.
// Returns the exit code.
int program_main(int argc, char** argv);
