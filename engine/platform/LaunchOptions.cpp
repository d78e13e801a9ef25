/*
 * Turns the argument list into one LaunchOptions value, or into an error message and no value.
 * Parse walks the arguments once: plain switches set a flag, options with a value go through a
 * table of setters that store and check it, and what remains is the one file to open. Rules that
 * join several options are checked after the walk, so the options may come in any order. Nothing
 * is started or printed here; help and version are only flags for the caller.
 */
#include "engine/platform/LaunchOptions.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace engine {
namespace {

// The whole string must be a number: "0.02" passes, while "1/60" stops at the slash and is
// refused. The empty string needs its own test, because there the end pointer already stands on
// the terminator. Infinity, NaN and values too large for a float fail isfinite.
bool ParseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (s.empty() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Accepts decimal whole numbers from 0 to 1000000000. The upper bound keeps the cast to int in
// range and also catches overflow, where strtol returns the largest long. As in ParseFloat,
// trailing characters such as the "s" in "30s" are refused.
bool ParseInt(const std::string& s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 0 || v > 1000000000L) return false;
    out = static_cast<int>(v);
    return true;
}

// One audio file to open; a second one is refused rather than silently ignored.
bool AddFile(LaunchOptions& o, const std::string& path, std::string& error) {
    if (!o.file.empty()) {
        error = "only one file can be opened (got '" + o.file + "' and '" + path + "')";
        return false;
    }
    o.file = path;
    return true;
}

}  // namespace

std::optional<LaunchOptions> LaunchOptions::Parse(const std::vector<std::string>& args,
                                                  std::string& error) {
    // Filled in place as arguments are read. A setter may store a value before refusing it, which
    // does no harm because each failure returns nullopt and drops the whole object.
    LaunchOptions o;
    using Setter = std::function<bool(const std::string&)>;
    // Options that take a value, each with a setter that returns false to refuse it. The lambdas
    // hold references to o, so the map must not outlive this call. When an option is repeated, the
    // last value wins. A new option with a value needs an entry here and its own text in Usage.
    const std::map<std::string, Setter> withValue = {
        {"--fixed-dt",
         [&](const std::string& v) { return ParseFloat(v, o.fixedDelta) && o.fixedDelta > 0; }},
        {"--frames", [&](const std::string& v) { return ParseInt(v, o.frames); }},
        {"--script",
         [&](const std::string& v) {
             o.script = v;
             return !v.empty();
         }},
        {"--mic-file",
         [&](const std::string& v) {
             o.micFile = v;
             return !v.empty();
         }},
        {"--data-dir",
         [&](const std::string& v) {
             o.dataDir = v;
             return !v.empty();
         }},
        {"--lang",
         [&](const std::string& v) {
             o.language = v;
             return !v.empty();
         }},
        {"--screenshots",
         [&](const std::string& v) {
             o.screenshotsDir = v;
             return !v.empty();
         }},
        {"--scene",
         [&](const std::string& v) {
             o.scene = v;
             return !v.empty();
         }},
        {"--audio-out",
         [&](const std::string& v) {
             o.audioOut = v;
             return !v.empty();
         }},
        {"--take",
         [&](const std::string& v) {
             o.take = v;
             return !v.empty();
         }},
        {"--take-out",
         [&](const std::string& v) {
             o.takeOut = v;
             return !v.empty();
         }},
        {"--permission",
         [&](const std::string& v) {
             o.permission = v;
             return v == "grant" || v == "deny" || v == "deny-forever";
         }},
    };
    // Starts at index 0, so the list must not include the program's name: it would be taken as the
    // file.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later in the line still gives an error
            // instead of the help.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (auto it = withValue.find(a); it != withValue.end()) {
            // Must come before the setter call, which reads the next element.
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return std::nullopt;
            }
            // The increment consumes the value, so the loop does not see it as an argument, and
            // args[i] in the message below is then the value. It is taken whatever it looks like:
            // "--script --headless" names a script called "--headless" and leaves headless off.
            if (!it->second(args[++i])) {
                error = "bad value for " + a + ": '" + args[i] + "'";
                return std::nullopt;
            }
        } else if (a == "--") {
            // Everything after "--" is a file, even a name that starts with a dash.
            for (++i; i < args.size(); ++i)
                if (!AddFile(o, args[i], error)) return std::nullopt;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to get here and is passed on as a file name.
            error = "unknown option '" + a + "'";
            return std::nullopt;
        } else if (!AddFile(o, a, error)) {
            return std::nullopt;
        }
    }
    // A take needs all three options. --mic-file alone is fine, since it also serves ordinary
    // runs, but --take-out alone is refused by the next check.
    if (!o.take.empty() && (o.micFile.empty() || o.takeOut.empty())) {
        error = "--take needs --mic-file (the clip) and --take-out (the video file)";
        return std::nullopt;
    }
    if (o.take.empty() && !o.takeOut.empty()) {
        error = "--take-out needs --take (the character)";
        return std::nullopt;
    }
    // The mixed sound is a WAV whose header is finished at the end and which is renamed into
    // place: only a regular file (a link's target) or a new name can take it.
    if (!o.audioOut.empty()) {
        // stat follows links, so a link to a regular file passes and a link to a device does not.
        // When stat fails, as for a new name, the path is let through.
        struct stat st {};
        if (stat(o.audioOut.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            error = "--audio-out: '" + o.audioOut + "' is not a regular file";
            return std::nullopt;
        }
    }
    return o;
}

// A single literal that lives as long as the program, so the caller must not free it.
const char* LaunchOptions::Usage() {
    return "usage: chirppuppet [options] [FILE]\n"
           "\n"
           "ChirpPuppet, the cartoon voice changer. Without options it opens its window (or runs\n"
           "headless when there is no display) and starts with the splash and the menu.\n"
           "\n"
           "  --headless          no window and no sound card: draw offscreen, mix in step with\n"
           "                      the frame clock (chosen by itself when there is no display)\n"
           "  --fixed-dt S        every frame lasts exactly S seconds (reproducible runs;\n"
           "                      headless runs use 1/60 unless told)\n"
           "  --frames N          stop after N frames (a headless run without it stops after a\n"
           "                      short demo length)\n"
           "  --script FILE       play a JSON journey of timed taps, keys, text and screenshots\n"
           "  --mic-file WAV      a virtual microphone that speaks this file when recording "
           "starts\n"
           "  --permission A      answer the microphone permission with A: grant, deny or\n"
           "                      deny-forever (default: granted when a microphone exists)\n"
           "  --data-dir DIR      keep recordings and settings in DIR instead of the user's data\n"
           "                      folder\n"
           "  --lang CODE         show the texts in this language (\"es\", \"en\")\n"
           "  --screenshots DIR   write PNG screenshots into DIR: the script's screenshot steps, "
           "or\n"
           "                      every frame without a script\n"
           "  --audio-out FILE    write the mixed sound, as the speakers would get it, to FILE as "
           "a\n"
           "                      32-bit float WAV (the speakers then stay silent); one file for\n"
           "                      the whole run, in the mixer's first format, each restart of\n"
           "                      the mixer appended and converted to it; the time the mixer was\n"
           "                      stopped is left out; FILE must be a regular file or a new name\n"
           "  --take NAME         make a video take of the character NAME (its node name, such as\n"
           "                      Helium) speaking the --mic-file clip, headless, and write it\n"
           "                      to --take-out FILE as MP4; exit status 1 when it fails\n"
           "  --take-out FILE     where the video of --take goes\n"
           "  --scene NAME        start the scene NAME (Splash, Game, Gallery, ToolkitDemo)\n"
           "  --help, -h          show this help\n"
           "\n"
           "\n"
           "FILE, an audio file (WAV, FLAC, Ogg, MP3, AIFF...), becomes the recording to play "
           "with,\n"
           "as when it is dropped on the window or opened from the load dialog.\n"
           "\n"
           "Keys: Escape or the mouse's back button is the back key.\n";
}

// Looks only at the environment and connects to nothing. A variable set to an empty string counts
// as unset: DISPLAY="" with no WAYLAND_DISPLAY gives true, while DISPLAY=":0" gives false.
bool LaunchOptions::NoDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (!x || !*x) && (!w || !*w);
}

}  // namespace engine
