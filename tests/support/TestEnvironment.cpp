// Compiled into every test program: tests never open a real window or sound card unless a test
// asks for one itself.
#include <cstdlib>

namespace {
const bool environmentReady = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
}  // namespace
