/*
 * Prints the help on stdout: one entry per command taken from the table, then fixed text on
 * rendering, outputs and exit statuses. Arguments are ignored and the status is EXIT_OK.
 */
#include <cstdio>

#include "Commands.h"

namespace fx {

int RunHelp(const Args&) {
    std::printf("usage: chirppuppet-fx COMMAND\n\n");
    for (const Command& command : Commands())
        std::printf("  %s\n      %s\n", command.usage, command.help);
    // Repeats by hand values held elsewhere, such as the 8000..192000 range of --rate and the exit
    // statuses, so a change there needs one here.
    std::printf(
        "\nRenders exactly what a tap in the app plays: the clip, the effect's chain and its\n"
        "tail until the chain is removed, trailing silence trimmed. --rate runs the mixer at HZ\n"
        "(8000..192000) instead of its default rate.\n"
        "\nOutputs take their name only when complete (a hidden temporary in the same folder,\n"
        "removed on a failure or on SIGINT/SIGTERM/SIGHUP), so the previous file survives. An\n"
        "output that is a symbolic link keeps the link and replaces its target; a FIFO or a\n"
        "character device (/dev/stdout, a pipe) is written into. Inputs must be regular files\n"
        "(a FIFO is refused, not waited on) at 1000 Hz or more and at most 2^27 frames long.\n"
        "\nexit status: 0 done, 1 failed (e.g. output not writable), 2 bad command line,\n"
        "3 an input that cannot be read\n");
    return EXIT_OK;
}

}  // namespace fx
