// chirppuppet-fx: renders WAV files through the characters' voice effects with the real mixer,
// offline and deterministically. main() only picks the command (see Commands.h).
#include <string>

#include "Commands.h"
#include "engine/platform/OutputFile.h"
#include "framework/logging/Logger.h"

namespace {
bool TakesAsOption(const fx::Command& command, const std::string& flag) {
    if (!command.sharedOptions) return false;
    const std::string options = std::string(" ") + command.sharedOptions + " ";
    return options.find(" " + flag + " ") != std::string::npos;
}
}  // namespace

int main(int argc, char** argv) {
    Wendor::Logger::active = false;  // the engine's step log is for the app, not for batch work
    engine::OutputFile::RemoveTemporariesOnSignals();  // an interrupted render leaves no part file
    const fx::Args args(argv + 1, argv + argc);
    if (args.empty()) return fx::UsageError("no command given");
    const fx::Command* chosen = nullptr;
    for (const std::string& arg : args) {
        if (arg == "-h") return fx::RunHelp(args);
        for (const fx::Command& command : fx::Commands()) {
            if (arg != command.flag) continue;
            if (chosen && chosen != &command) {
                if (TakesAsOption(*chosen, command.flag)) continue;
                if (!TakesAsOption(command, chosen->flag))
                    return fx::UsageError(std::string(chosen->flag) + " and " + command.flag +
                                          " cannot be combined");
            }
            chosen = &command;
        }
    }
    if (!chosen) return fx::UsageError("no command given (unknown option '" + args[0] + "')");
    try {
        return chosen->run(args);
    } catch (const std::exception& e) {
        fx::PrintError(e.what());
        return fx::EXIT_FAILED;
    }
}
