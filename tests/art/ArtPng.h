#pragma once
// Reads the size of a PNG from its header, enough to tell a real picture from a stray file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

namespace arttest {

inline std::optional<std::pair<uint32_t, uint32_t>> PngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (h[i] != sig[i]) return std::nullopt;
    if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return std::nullopt;
    auto be = [&](int o) {
        return uint32_t(h[o]) << 24 | uint32_t(h[o + 1]) << 16 | uint32_t(h[o + 2]) << 8 | h[o + 3];
    };
    return std::make_pair(be(16), be(20));
}

}  // namespace arttest
