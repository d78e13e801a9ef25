#include "mixer/output/AlsaDiagnostics.h"

#include <dlfcn.h>

#include <mutex>

namespace mixer {
namespace {
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

void Silent(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void SilenceAlsaDiagnostics() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept loaded for the life of the process: the handler lives in the library.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa) return;
        if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&Silent);
    });
}

}  // namespace mixer
