// --version: the program's name and version, as the app prints it.
#include <cstdio>

#include "Commands.h"

namespace fx {

int RunVersion(const Args&) {
    std::printf("chirppuppet-fx (ChirpPuppet) %s\n", CHIRP_VERSION);
    return EXIT_OK;
}

}  // namespace fx
