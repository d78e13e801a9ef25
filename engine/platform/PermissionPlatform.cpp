/*
 * Answers permission questions on a desktop from whether a microphone can be used, unless a
 * scripted answer is set, which then overrides the devices. One platform object sits in a static
 * slot, is created on first use and is reached through Current(). A request settles its answer at
 * once but leaves the callback to Later. The settings page is a separate program, looked up on
 * PATH and started without the caller waiting for it.
 */
#include "engine/platform/PermissionPlatform.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/Microphone.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"

extern char** environ;

namespace engine {
namespace {

std::unique_ptr<PermissionPlatform>& Slot() {
    static std::unique_ptr<PermissionPlatform> platform;
    return platform;
}

// Runs `fn` once, in the Input phase of the next frame of the current world (at once without one:
// nothing else would ever run it).
void Later(std::function<void()> fn) {
    World* world = World::Current();
    if (!world) {
        fn();
        return;
    }
    // The system needs its own id to remove itself, but AddSystem returns that id only after the
    // lambda is built, so both share it through the heap.
    auto id = std::make_shared<uint64_t>(0);
    *id = world->AddSystem(FramePhase::Input, [world, id, fn = std::move(fn)] {
        world->RemoveSystem(*id);
        fn();
    });
}

// Walks PATH in order and skips empty entries: "/usr/bin::/bin" tries /usr/bin, passes over the
// empty middle, then tries /bin. On the last entry find gives npos, so substr takes all that is
// left and the loop ends.
std::optional<std::filesystem::path> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::filesystem::path candidate = std::filesystem::path(dir) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<PermissionAnswer> ParsePermissionAnswer(const std::string& text) {
    if (text == "grant") return PermissionAnswer::Granted;
    if (text == "deny") return PermissionAnswer::Denied;
    if (text == "deny-forever") return PermissionAnswer::DeniedForever;
    return std::nullopt;
}

PermissionPlatform& PermissionPlatform::Current() {
    auto& slot = Slot();
    // The slot is empty before the first use and after Set(nullptr); both cases end in a fresh
    // desktop platform.
    if (!slot) slot = std::make_unique<DesktopPermissionPlatform>();
    return *slot;
}

// The old platform is destroyed here, so a reference taken from Current() earlier must not be used
// afterwards.
void PermissionPlatform::Set(std::unique_ptr<PermissionPlatform> platform) {
    Slot() = std::move(platform);
}

DesktopPermissionPlatform* DesktopPermissions() {
    return dynamic_cast<DesktopPermissionPlatform*>(&PermissionPlatform::Current());
}

DesktopPermissionPlatform::DesktopPermissionPlatform() = default;

// Nothing is cached: a call looks at the devices again, so the result can change when one is
// plugged in or removed.
bool DesktopPermissionPlatform::MicrophoneAvailable() {
    if (Microphone::HasVirtualInput() || !Microphone::devices().empty()) return true;
    // Some sound servers list no device but still open a default one.
    if (Microphone::Start("", false, 1, 16000)) {
        Microphone::End("");
        return true;
    }
    return false;
}

bool DesktopPermissionPlatform::IsGranted(const std::string& permission) {
    if (scripted) return *scripted == PermissionAnswer::Granted;
    if (permission == RECORD_AUDIO) return MicrophoneAvailable();
    return true;
}

void DesktopPermissionPlatform::Request(const std::string& permission, AnswerCallback answer) {
    PermissionAnswer a = PermissionAnswer::Granted;
    if (scripted)
        a = *scripted;
    else if (permission == RECORD_AUDIO && !MicrophoneAvailable())
        a = PermissionAnswer::Denied;
    // The answer is fixed now and only its delivery waits, so a microphone plugged in before the
    // next frame does not change it.
    Later([answer = std::move(answer), a] { answer(a); });
}

PermissionDenialReason DesktopPermissionPlatform::DenialReason(const std::string& permission) {
    if (scripted) return PermissionDenialReason::None;
    if (permission == RECORD_AUDIO && !MicrophoneAvailable())
        return PermissionDenialReason::NoDevice;
    return PermissionDenialReason::None;
}

bool DesktopPermissionPlatform::ShowSettings(std::string& message) {
    const bool opened = settingsOpener ? settingsOpener(message) : OpenSoundSettings(message);
    if (opened) ++settingsOpened;
    return opened;
}

bool DesktopPermissionPlatform::OpenSoundSettings(std::string& message) {
    // Set first and cleared only once a program has started, so each false return leaves the user
    // an instruction.
    message = "Open your system's sound settings and allow ChirpPuppet to use the microphone.";
    const Display* display = Display::Current();
    if (!display || display->isHeadless()) return false;  // nothing to show it on
    // The sound page of the desktop's own settings first, then the common mixers.
    const std::vector<std::vector<std::string>> candidates = {
        {"gnome-control-center", "sound"}, {"kcmshell6", "kcm_pulseaudio"},
        {"kcmshell5", "kcm_pulseaudio"},   {"xfce4-pulseaudio-plugin"},
        {"pavucontrol", "--tab=4"},        {"pavucontrol-qt"},
    };
    for (const auto& argvText : candidates) {
        const auto program = FindProgram(argvText.front());
        if (!program) continue;
        std::vector<char*> argv;
        // The pointers refer to strings held by candidates, which outlive the spawn call; the list
        // must end with a null.
        for (const auto& a : argvText) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Started directly (no shell) and left running on its own.
        if (posix_spawn(&pid, program->c_str(), nullptr, nullptr, argv.data(), environ) == 0) {
            std::thread([pid] {
                int status = 0;
                waitpid(pid, &status, 0);  // reaped when it closes, so no zombie stays behind
            }).detach();
            message.clear();
            return true;
        }
    }
    Log::Warning("PermissionPlatform: no sound settings program found");
    return false;
}

}  // namespace engine
