// A library that links the BASLIB double but has no module table of its own: the loader must not take
// the table of the library it links against for its own.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int16_t NO_TABLE_HERE() { return 1; }
