#pragma once
// Opening inputs that a user or a script names, without hanging on what is not a file: a FIFO
// would block the open until a writer comes, a device such as /dev/zero never ends. The open
// does not block (O_NONBLOCK), and only a regular file (links followed) is accepted.
#include <cstddef>
#include <string>

namespace engine {

// "" when `path` names a regular file that can be opened for reading; otherwise why not
// ("no such file", "is a folder", "is not a regular file (a FIFO)", the system's reason).
std::string CheckRegularFile(const std::string& path);

// Reads a regular file whole when it holds at most `maxBytes`; false with the reason in `error`
// otherwise ("is larger than 4194304 bytes", or what CheckRegularFile says).
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string& text, std::string& error);

}  // namespace engine
