#pragma once
// One argument of a formatted text: anything that reads as text. Strings are taken as they are,
// numbers in their shortest decimal form.
#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace Wendor {

class FormatArg {
public:
    FormatArg(const std::string& s) : value(s) {}
    FormatArg(std::string&& s) : value(std::move(s)) {}
    FormatArg(std::string_view s) : value(s) {}
    FormatArg(const char* s) : value(s ? s : "") {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T n)
        : value(std::to_string(n)) {}
    template <std::floating_point T>
    FormatArg(T x) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
        value.assign(buf, ec == std::errc{} ? end : buf);
    }

    const std::string& text() const { return value; }

private:
    std::string value;
};

}  // namespace Wendor
