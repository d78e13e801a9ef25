// Feeds arbitrary bytes to the settings file reader. Anything it accepts must write back to a
// file that reads as the same values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "engine/platform/SettingsStore.h"

namespace {
using engine::SettingsStore;

bool Same(const SettingsStore::Value& a, const SettingsStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        const float fb = std::get<float>(b);
        return (std::isnan(*fa) && std::isnan(fb)) || *fa == fb;
    }
    return a == b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto values = SettingsStore::Parse(text);
    if (!values) return 0;
    const auto again = SettingsStore::Parse(SettingsStore::Serialize(*values));
    if (!again || again->size() != values->size()) std::abort();
    for (const auto& [key, value] : *values) {
        const auto it = again->find(key);
        if (it == again->end() || !Same(it->second, value)) std::abort();
    }
    return 0;
}
