#pragma once

namespace correspondence {

int correspondence_entry(int argc, char** argv);
// Checks the command line and shows the window its mode word chooses, modally; 0 in every case
// (a wrong command line shows nothing).
int start_correspondence();

}  // namespace correspondence
