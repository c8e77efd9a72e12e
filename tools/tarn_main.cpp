// tarn: the interactive model editor.
#include "core/startup.h"

int main(int argc, char** argv) { return program_main(argc, argv); }
