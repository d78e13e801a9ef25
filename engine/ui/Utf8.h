#pragma once
// Code-point steps through UTF-8 text, for caret movement and deletion that never split a
// character. Malformed bytes count as one character each.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

// Byte length of the sequence starting at s[i] (1 for a malformed byte).
size_t SequenceLength(std::string_view s, size_t i);
// Start of the character after the one at byte `i` (s.size() at the end).
size_t Next(std::string_view s, size_t i);
// Start of the character before byte `i` (0 at the start).
size_t Previous(std::string_view s, size_t i);
size_t CodePointCount(std::string_view s);
// The text with malformed sequences and control characters removed.
std::string Sanitize(std::string_view s);

}  // namespace engine::utf8
