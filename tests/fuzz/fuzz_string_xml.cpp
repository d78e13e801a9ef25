// Feeds arbitrary bytes to the string-resource reader, the escape decoder, the placeholder
// conversion and the formatter. Bad input must end in the documented exceptions, never a crash;
// the placeholder scanner must also agree with the regular expression it stands for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/resources/StringResourceManager.h"

namespace {
using Wendor::StringResourceManager;

void CheckText(const std::string& text) {
    static const std::vector<std::string> args = {"a", "b", "c"};
    try {
        const std::string converted = StringResourceManager::ConvertPlaceHolders(text);
        StringResourceManager::FormatComposite(converted, args);
    } catch (const std::out_of_range&) {
    } catch (const std::invalid_argument&) {
    }
}

// What the regular expression makes of a short ASCII text, or "out of range".
std::string ByRegex(const std::string& s, bool& outOfRange) {
    std::string expected;
    auto last = s.cbegin();
    outOfRange = false;
    for (std::sregex_iterator it(s.begin(), s.end(), StringResourceManager::placeHoldersRegEx), end;
         it != end; ++it) {
        std::string digits = (*it)[1].str();
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
        const int n = digits.empty() ? 0 : digits.size() > 3 ? 1000 : std::stoi(digits);
        if (n < 1 || n > 20) {
            outOfRange = true;
            return "";
        }
        expected.append(last, (*it)[0].first);
        expected += "{" + std::to_string(n - 1) + "}";
        last = (*it)[0].second;
    }
    expected.append(last, s.cend());
    return expected;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    try {
        for (const auto& entry : StringResourceManager::ParseResource(input, "fuzz.xml")) {
            CheckText(entry.value);
        }
    } catch (const std::runtime_error&) {
    }

    try {
        CheckText(StringResourceManager::DecodeEscapes(input));
    } catch (const std::invalid_argument&) {
    }
    CheckText(input);

    bool ascii = size < 256;
    for (char c : input) ascii = ascii && c > 0 && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        bool outOfRange = false;
        const std::string expected = ByRegex(input, outOfRange);
        try {
            const std::string got = StringResourceManager::ConvertPlaceHolders(input);
            if (outOfRange || got != expected) std::abort();
        } catch (const std::out_of_range&) {
            if (!outOfRange) std::abort();
        }
    }
    return 0;
}
