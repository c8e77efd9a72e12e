// The screen as a drawing target: the video mode opened (devices/video.h)
// with the back buffer, the screen plasma and the clip made for it, and
// closed again. While a scripted run draws into a memory screen, its `shot`
// command writes that screen as last presented as a BMP picture.
#pragma once

// Sets the mode chosen by `vidmode`, makes the back buffer and screen_plasma,
// selects the screen as the drawing target with a full clip, loads the
// palette into the display and sets the mouse up for the new size.
void start_video();
// Frees the back buffer and screen_plasma and closes the screen.
void restore_text_mode();
