// Input from the SDL window. Until the window exists, keys come from the
// terminal the program was started from.
#pragma once

struct SDL_Window;

// The screen tells the input backend which window to read, and the scale
// from window pixels to screen pixels of the program's video mode.
void sdl_input_attach_window(SDL_Window* window);
void sdl_input_detach_window();
