#pragma once

namespace manuscripts {

// The program's entry: start_manuscript_program, then the program ends.
int manuscript_entry(int argc, char** argv);
// Checks the command line (a wrong one ends the program silently) and shows manuscript_window
// modally; the program ends when that window closes.
int start_manuscript_program();

}  // namespace manuscripts
