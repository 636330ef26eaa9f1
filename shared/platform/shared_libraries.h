// Shared libraries loaded while the program runs, for a part of the
// system that only some runs need: a run that never needs it does not pay
// for loading it (and all it depends on) at start.
#pragma once

#include <string>

namespace dsk {

// The library of that name (a soname, found as the dynamic linker finds
// the libraries a program is linked with), loaded with every symbol bound
// at once; it stays loaded until the program ends.  Null when it cannot be
// loaded, with the reason in `why`.
void* load_library(const char* name, std::string& why);

// The address of `symbol` in a library that load_library gave; null when
// it has none.
void* library_symbol(void* library, const char* symbol);

}  // namespace dsk
