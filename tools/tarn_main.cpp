// tarn: the interactive model editor.
#include "app/main_sequence.h"

int main(int argc, char** argv) { return program_main(argc, argv); }
