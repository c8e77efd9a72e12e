#include "core/startup.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "platform/console.h"
#include "platform/input_backend.h"

uint8_t quit_requested = 0;

#define TARN_WEB_ADDRESS "https://tarn.example.org/"

// The pieces are joined by literal concatenation, so TARN_VERSION must be a string literal. The
// date is the day this file was compiled.
const char* const banner_text =
    "TARN - the Quake model editor\r\n"
    "Version " TARN_VERSION " beta (a beta copy: not for distribution), built " __DATE__ "\r\n"
    "\r\n"
    "Design and coding: the TARN developers\r\n"
    "Button graphics: the TARN developers\r\n"
    "\r\n";

const char* const platform_line_text = "Initialising the Linux platform layer (SDL2 and POSIX)...\r\n\r\n";

const char* const farewell_text =
    "Thank you for using TARN!  It is still being developed, and many more\r\n"
    "features are to come: watch the web page for new versions.  Mail me your\r\n"
    "bugs and ideas (the more mail I get, the less I spend on the phone bill).\r\n"
    "\r\n"
    "    Web page: " TARN_WEB_ADDRESS "\r\n"
    "    E-mail:   " TARN_SUPPORT_ADDRESS "\r\n"
    "\r\n"
    "Happy Quaking!\r\n";

const char* const leak_text =
    "Oh deary deary tut tut.   Not all of the memory was freed!\r\n"
    "Solution: Apply shotgun to programmer's head (" TARN_SUPPORT_ADDRESS ")\r\n"
    "\r\n";

bool (*quit_guard)() = nullptr;
bool (*key_hook)(uint16_t key, uint8_t shift_flags) = nullptr;

// Only raises the flag; the program does not end inside this call.
void request_quit() { quit_requested = 1; }

void con_print(const char* text) {
    size_t n = 0;
    while (text[n] && text[n] != '$') ++n;
    console_write(text, n);
}
