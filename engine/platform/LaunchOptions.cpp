#include "engine/platform/LaunchOptions.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace engine {
namespace {

bool ParseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParseInt(const std::string& s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 0 || v > 1000000000L) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

std::optional<LaunchOptions> LaunchOptions::Parse(const std::vector<std::string>& args,
                                                  std::string& error) {
    LaunchOptions o;
    using Setter = std::function<bool(const std::string&)>;
    const std::map<std::string, Setter> withValue = {
        {"--fixed-dt", [&](const std::string& v) { return ParseFloat(v, o.fixedDelta) && o.fixedDelta > 0; }},
        {"--frames", [&](const std::string& v) { return ParseInt(v, o.frames); }},
        {"--script", [&](const std::string& v) { o.script = v; return !v.empty(); }},
        {"--mic-file", [&](const std::string& v) { o.micFile = v; return !v.empty(); }},
        {"--data-dir", [&](const std::string& v) { o.dataDir = v; return !v.empty(); }},
        {"--lang", [&](const std::string& v) { o.language = v; return !v.empty(); }},
        {"--screenshots", [&](const std::string& v) { o.screenshotsDir = v; return !v.empty(); }},
        {"--scene", [&](const std::string& v) { o.scene = v; return !v.empty(); }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (auto it = withValue.find(a); it != withValue.end()) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            if (!it->second(args[++i])) {
                error = "bad value for " + a + ": '" + args[i] + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

const char* LaunchOptions::Usage() {
    return "usage: chirppuppet [--headless] [--fixed-dt S] [--frames N] [--script FILE]\n"
           "                   [--mic-file WAV] [--data-dir DIR] [--lang CODE]\n"
           "                   [--screenshots DIR] [--scene NAME]\n";
}

bool LaunchOptions::NoDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (!x || !*x) && (!w || !*w);
}

}  // namespace engine
