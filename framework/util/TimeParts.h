#pragma once
// A duration split into the texts a clock shows: "01", "02", "03", "45" for 1:02:03.45.
#include <string>

namespace Wendor {

struct TimeParts {
    std::string hours;         // two digits below 1000 hours, all digits above
    std::string minutes;       // "00".."59"
    std::string seconds;       // "00".."59"
    std::string centiseconds;  // "00".."99"

    bool operator==(const TimeParts&) const = default;
};

}  // namespace Wendor
