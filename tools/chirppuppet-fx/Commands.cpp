/*
 * Holds the constant table that ties each command's flag to its function, usage and help text, and
 * hands it out as a read-only view. RunHelp prints from this same table, so a new line here also
 * appears in the help.
 */
#include "Commands.h"

namespace fx {

namespace {
// The command table: one line per command, in the order --help lists them.
constexpr Command COMMANDS[] = {
    {"--help", RunHelp, "--help", "print this help"},
    {"--version", RunVersion, "--version", "print the program's version"},
    {"--list", RunList, "--list", "print the names of the 24 voice effects, one a line"},
    {"--effect", RunEffect, "--effect NAME [--rate HZ] IN.wav OUT.wav",
     "render IN.wav through effect NAME into a 16-bit mono OUT.wav"},
    {"--all", RunAll, "--all DIR [--rate HZ] IN.wav",
     "render IN.wav through every effect into DIR/<Name>.wav"},
    {"--record", RunRecord, "--record SECONDS [--mic-file WAV] OUT.wav",
     "record the default microphone (or WAV as the microphone) into a 16-bit mono OUT.wav"},
    {"--levels", RunLevels, "--levels IN.wav [--effect NAME]",
     "play IN.wav (through effect NAME) and print 'FRAME LEVEL', the talk level 0..6 per frame",
     "--effect"},
};
}  // namespace

// The view points into static storage, so it stays valid.
std::span<const Command> Commands() { return COMMANDS; }

}  // namespace fx
