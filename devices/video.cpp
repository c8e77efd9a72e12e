#include "devices/video.h"

uint16_t video_mode_number = 3;
int32_t screen_width = 640;
int32_t screen_height = 480;
