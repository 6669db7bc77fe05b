/*
 * Passes argc and argv to manuscript_entry, whose result becomes the exit status.
 */
#include "manuscripts/mavrel.h"

int main(int argc, char** argv) { return manuscripts::manuscript_entry(argc, argv); }
