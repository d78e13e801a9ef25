/*
 * Steps through UTF-8 text by lead and continuation bytes. SequenceLength judges one position and
 * the other functions build on it, so stepping, counting and cleaning agree on where characters
 * begin.
 */
#include "engine/ui/Utf8.h"

namespace engine::utf8 {

size_t SequenceLength(std::string_view s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80           ? 1
                 : (b >> 5) == 0x6  ? 2
                 : (b >> 4) == 0xE  ? 3
                 : (b >> 3) == 0x1E ? 4
                                    : 0;
    // A stray continuation byte, or a sequence the text ends inside, counts as one byte, so a step
    // still advances.
    if (len == 0 || i + len > s.size()) return 1;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return len;
}

size_t Next(std::string_view s, size_t i) {
    if (i >= s.size()) return s.size();
    return i + SequenceLength(s, i);
}

size_t Previous(std::string_view s, size_t i) {
    if (i == 0) return 0;
    if (i > s.size()) i = s.size();
    // Walk back over continuation bytes (at most three), then check the sequence spans to i.
    size_t start = i - 1;
    for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80;
         ++k)
        --start;
    // For "a" followed by a lone 0x80, the walk reaches "a", whose length 1 does not end at i, so
    // only the stray byte is stepped over.
    return start + SequenceLength(s, start) == i ? start : i - 1;
}

size_t CodePointCount(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i = Next(s, i)) ++n;
    return n;
}

std::string Sanitize(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const size_t len = SequenceLength(s, i);
        const auto b = static_cast<unsigned char>(s[i]);
        const bool malformed = len == 1 && b >= 0x80;
        const bool control = len == 1 && (b < 0x20 || b == 0x7F);
        if (!malformed && !control) out.append(s.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace engine::utf8
