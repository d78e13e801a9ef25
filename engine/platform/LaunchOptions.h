#pragma once
// The program's command line:
//   --headless          no window, no sound card (also chosen when no display exists)
//   --fixed-dt S        every frame lasts S seconds (reproducible runs)
//   --frames N          stop after N frames
//   --script FILE       timed touches and keys
//   --mic-file WAV      a virtual microphone fed from the file
//   --data-dir DIR      the private data folder
//   --lang CODE         the language of the texts ("es", "zh-rTW")
//   --screenshots DIR   write frames as PNG into DIR
//   --scene NAME        start this scene instead of the app's first one
//   --audio-out FILE    write the mixed sound to FILE as a WAV
//   --permission A      answer every permission request with A: grant, deny, deny-forever
//   --take NAME         make a video of the character NAME speaking --mic-file, into --take-out
//   --take-out FILE     where that video goes
//   --help
//   FILE                an audio file to open as the recording
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct LaunchOptions {
    bool headless = false;
    float fixedDelta = 0.0f;  // 0 = real time
    int frames = -1;          // -1 = until quit
    std::string script;
    std::string micFile;
    std::string dataDir;
    std::string language;
    std::string screenshotsDir;
    std::string scene;
    std::string audioOut;
    std::string permission;  // "", "grant", "deny" or "deny-forever"
    std::string file;        // the positional FILE: an audio file to open as the recording
    std::string take;        // character of a headless take; needs micFile and takeOut
    std::string takeOut;
    bool help = false;
    bool version = false;  // --version: print "ChirpPuppet <version>" and exit

    // Parses argv; on a bad flag or value returns nullopt and sets `error` to a message that names
    // it.
    static std::optional<LaunchOptions> Parse(const std::vector<std::string>& args,
                                              std::string& error);
    // The whole help: every flag and what it does.
    static const char* Usage();
    // True when neither an X11 nor a Wayland display is reachable.
    static bool NoDisplay();
};

}  // namespace engine
