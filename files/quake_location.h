// Finding the Quake installation at start-up, asking on the console when
// the settings do not name it, and setting up the archive-entry handles.
#pragma once

constexpr const char* quake_location_prompt_text = "Enter location of Quake: ";
constexpr const char* quake_location_accepted_text = "Press any key to enter TARN!";
constexpr const char* quake_location_missing_text =
    "Unable to find Quake PAK files in this location!\r\n"
    "(Note that this is acceptable if you have expanded your original PAK files\r\n"
    "and deleted the originals)\r\n";
constexpr const char* quake_location_question_text = "Continue anyway? (Yes/No/Abort) ";

// Opens the standard archives of the quakedir setting, or asks for the
// location until pak0.pak is found there or the user accepts it without;
// then makes the virtual handle table. False when the user chose Abort, or
// the console's input ended during the questions (nothing is left open).
bool locate_quake();
