/*
 * Program entry: passes argc and argv to correspondence_entry and returns its result.
 */
#include "correspondence/lettrin.h"

int main(int argc, char** argv) { return correspondence::correspondence_entry(argc, argv); }
