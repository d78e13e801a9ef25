#include <cstdio>

#include "Commands.h"

namespace fx {

int RunHelp(const Args&) {
    std::printf("usage: chirppuppet-fx COMMAND\n\n");
    for (const Command& command : Commands())
        std::printf("  %s\n      %s\n", command.usage, command.help);
    std::printf(
        "\nRenders exactly what a tap in the app plays: the clip, the effect's chain and its\n"
        "tail until the chain is removed, trailing silence trimmed. --rate runs the mixer at HZ\n"
        "(8000..192000) instead of its default rate.\n"
        "\nexit status: 0 done, 1 failed (e.g. output not writable), 2 bad command line,\n"
        "3 an input that cannot be read\n");
    return EXIT_OK;
}

}  // namespace fx
