#pragma once
// The commands of chirppuppet-fx. main() picks the one whose flag appears on the command line
// and hands it every argument; the command parses its own options.
//
// Adding a command: write its function in its own file (e.g. RecordCommand.cpp) with the
// signature of CommandFunction, declare it below, and add one line to COMMANDS in Commands.cpp:
//     {"--record", RunRecord, "--record [options] OUT.wav", "one line saying what it does"},
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/audio/effects/AudioFileFormat.h"
#include "app/audio/effects/SoundFileWriter.h"
#include "engine/platform/OutputFile.h"

namespace fx {

// Exit statuses of the program.
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_FAILED = 1,  // the work itself failed (an output that cannot be written, ...)
    EXIT_USAGE = 2,   // bad command line
    EXIT_INPUT = 3,   // an input file that cannot be read
};

using Args = std::vector<std::string>;  // the command line without the program name
using CommandFunction = int (*)(const Args& args);

struct Command {
    const char* flag;  // selects the command, e.g. "--effect"
    CommandFunction run;
    const char* usage;  // the command line it takes
    const char* help;   // one line for --help
    // Flags of other commands that this one takes as its own options, space-separated
    // (--levels takes --effect NAME); they do not count as a second command.
    const char* sharedOptions = nullptr;
};

std::span<const Command> Commands();

// Command functions, one file each.
int RunVersion(const Args& args);
int RunHelp(const Args& args);    // HelpCommand.cpp
int RunList(const Args& args);    // ListCommand.cpp
int RunEffect(const Args& args);  // RenderCommand.cpp
int RunAll(const Args& args);     // RenderCommand.cpp
int RunRecord(const Args& args);  // RecordCommand.cpp
int RunLevels(const Args& args);  // LevelsCommand.cpp

// Shared helpers (CommandSupport.cpp)
int UsageError(const std::string& message);   // prints the message and a hint; EXIT_USAGE
void PrintError(const std::string& message);  // "chirppuppet-fx: <message>" on stderr
// Where a command's report line goes: stderr when `output` is this program's standard output
// (/dev/stdout into a pipe), so that the sound stays whole; stdout otherwise.
std::FILE* ReportStream(const std::string& output);

}  // namespace fx
