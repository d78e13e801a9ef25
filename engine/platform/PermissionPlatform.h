#pragma once
// The platform's run-time permissions, as the app asks for them: whether one is granted, a
// request whose answer comes later, and the system's settings page where the user can change an
// answer for good.
//
// The desktop has no permission dialogs; it answers from what exists. The microphone
// ("android.permission.RECORD_AUDIO") is granted when a capture device (or a virtual microphone)
// can be used, and refused with the reason NoDevice when there is none. Every other permission
// is granted. A scripted answer (--permission grant|deny|deny-forever, tests) replaces all of
// that, so every path of the permission screen can be walked on any machine.
//
//   auto& p = engine::PermissionPlatform::Current();
//   if (!p.IsGranted(perm)) p.Request(perm, [](PermissionAnswer a) { ... });  // later, main thread
//
// Answers are delivered in a later frame, never inside Request, as on a phone. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

enum class PermissionAnswer {
    Granted,        // the user allowed it
    Denied,         // refused; the app may ask again
    DeniedForever,  // refused with "don't ask again": only the settings page can change it
};

// Why a refusal happened when the platform knows more than the answer.
enum class PermissionDenialReason {
    None,      // the user said no
    NoDevice,  // there is nothing to grant: no microphone exists
};

// Parses "grant", "deny", "deny-forever"; nullopt for anything else.
std::optional<PermissionAnswer> ParsePermissionAnswer(const std::string& text);

class PermissionPlatform {
public:
    static constexpr const char* RECORD_AUDIO = "android.permission.RECORD_AUDIO";

    using AnswerCallback = std::function<void(PermissionAnswer)>;
    // Opens the settings page; false with `message` set to what the user should do instead.
    using SettingsOpener = std::function<bool(std::string& message)>;

    virtual ~PermissionPlatform() = default;

    virtual bool IsGranted(const std::string& permission) = 0;
    // Asks; `answer` runs once, in a later frame.
    virtual void Request(const std::string& permission, AnswerCallback answer) = 0;
    virtual PermissionDenialReason DenialReason(const std::string& permission) = 0;
    // The system settings page for the app (desktop: the sound settings). False, with a message
    // for the user, when none can be opened.
    virtual bool ShowSettings(std::string& message) = 0;

    // The platform in use (the desktop one unless replaced).
    static PermissionPlatform& Current();
    // Replaces it (tests, other platforms); null restores the desktop one.
    static void Set(std::unique_ptr<PermissionPlatform> platform);
};

// The desktop's answers.
class DesktopPermissionPlatform final : public PermissionPlatform {
public:
    DesktopPermissionPlatform();

    bool IsGranted(const std::string& permission) override;
    void Request(const std::string& permission, AnswerCallback answer) override;
    PermissionDenialReason DenialReason(const std::string& permission) override;
    bool ShowSettings(std::string& message) override;

    // Every request and IsGranted answer this from now on (nullopt: from the devices again).
    // A scripted Denied or DeniedForever makes IsGranted false; Granted makes it true.
    void SetScriptedAnswer(std::optional<PermissionAnswer> answer) { scripted = answer; }
    std::optional<PermissionAnswer> ScriptedAnswer() const { return scripted; }
    // How the settings page is opened; empty: the system's sound settings, where a known
    // program for them is installed and a display is open (never in a headless run).
    void SetSettingsOpener(SettingsOpener opener) { settingsOpener = std::move(opener); }

    // Whether a microphone can be used now: a virtual microphone, or a capture device that opens.
    static bool MicrophoneAvailable();
    // The desktop's own opener of the sound settings (see ShowSettings).
    static bool OpenSoundSettings(std::string& message);

    int settingsOpened = 0;  // how often ShowSettings succeeded (tests, journeys)

private:
    std::optional<PermissionAnswer> scripted;
    SettingsOpener settingsOpener;
};

// The desktop platform itself while it is the one in use, else null (for --permission).
DesktopPermissionPlatform* DesktopPermissions();

}  // namespace engine
