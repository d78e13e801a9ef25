/*
 * Sends the commands' errors to stderr under the program's name and picks the stream for their
 * reports.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Commands.h"

namespace fx {

void PrintError(const std::string& message) {
    std::fprintf(stderr, "chirppuppet-fx: %s\n", message.c_str());
}

std::FILE* ReportStream(const std::string& output) {
    struct stat out {
    }, standard{};
    // Compares device and inode rather than names; a failed stat, as for a file not yet created,
    // gives stdout.
    const bool same = ::stat(output.c_str(), &out) == 0 && ::fstat(STDOUT_FILENO, &standard) == 0 &&
                      out.st_dev == standard.st_dev && out.st_ino == standard.st_ino;
    return same ? stderr : stdout;
}

int UsageError(const std::string& message) {
    PrintError(message);
    std::fprintf(stderr, "Try 'chirppuppet-fx --help'.\n");
    return EXIT_USAGE;
}

}  // namespace fx
