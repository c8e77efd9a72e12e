// Services of a Windows host. A Linux desktop offers none of the DOS box
// services the program looked for, so the flag stays 0.
#pragma once
#include <cstdint>

extern uint8_t windows_present;
void detect_windows();
