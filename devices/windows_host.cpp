#include "devices/windows_host.h"

uint8_t windows_present = 0;

void detect_windows() { windows_present = 0; }
