/*
 * Tries the running program first, then each listed file in order, and records a failure text
 * whose emptiness is the success test, since the handle itself may be null for the program.
 */
#include "engine/audio/LoadedLibrary.h"

#include <dlfcn.h>

namespace engine {

LoadedLibrary::LoadedLibrary(const char* probe, const std::vector<const char*>& files) {
    if (probe && dlsym(RTLD_DEFAULT, probe)) {
        handle = RTLD_DEFAULT;
        where = "the program";
        return;
    }
    for (const char* file : files) {
        handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            where = file;
            why.clear();  // an earlier file's failure no longer matters
            return;
        }
        const char* reason = dlerror();
        if (why.empty()) why = reason ? reason : std::string(file) + ": cannot be loaded";
    }
    if (why.empty()) why = "no library to load";
}

void* LoadedLibrary::Symbol(const char* name) {
    if (!ok()) return nullptr;
    void* symbol = dlsym(handle, name);
    // A missing name sets the error, so later lookups return null too.
    if (!symbol) why = where + " has no " + name;
    return symbol;
}

}  // namespace engine
