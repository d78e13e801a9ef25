#pragma once
// The two errors of the event bus, each carrying its message.
#include <stdexcept>
#include <string>

namespace Wendor {

// Adding or removing a listener that does not fit the event.
class ListenerException : public std::runtime_error {
public:
    explicit ListenerException(const std::string& message) : std::runtime_error(message) {}
};

// Broadcasting with no listener (when one is required) or with the wrong signature.
class BroadcastException : public std::runtime_error {
public:
    explicit BroadcastException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Wendor
