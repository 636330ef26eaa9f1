#include "platform/shared_libraries.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>

#include "platform/system_calls.h"

namespace dsk {

void* load_library(const char* name, std::string& why) {
    ::dlerror();  // an older failure would stand for this one
    errno = 0;
    void* library = os().dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library) return library;
    if (const char* said = ::dlerror()) why = said;
    else why = std::string(name) + ": " + (errno ? std::strerror(errno) : "cannot be loaded");
    return nullptr;
}

void* library_symbol(void* library, const char* symbol) { return os().dlsym(library, symbol); }

}  // namespace dsk
