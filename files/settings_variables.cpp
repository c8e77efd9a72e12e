// The settings' variables with their values before any file is read.
#include "files/settings.h"

char* quakedir = nullptr;
char* defaultmodel = nullptr;
int32_t vidmode = 0;
int32_t yankee = 0;
int32_t reversepanning = 0;
int32_t reversepitch = 0;
int32_t tmodeshambler = 0;
int32_t animateplasma = 1;
int32_t startinonepane = 1;
int32_t defaultlighting = 2;
int32_t notransculling = 0;
int32_t nolfns = 0;
int32_t nowin95 = 0;
char* screen = nullptr;
int32_t scale = 0;
char* windowsize = nullptr;
