/*
 * Starts hublo and returns the exit code that console_entry gives back.
 */
#include "console/hublo.h"

int main(int argc, char** argv) { return console::console_entry(argc, argv); }
