/*
 * Decides from stored settings when the rating prompt is due and records the user's answer.
 * AppLaunched counts the run, fills in the first launch date if needed and then asks IsPromptDue,
 * which itself changes nothing. Either answer writes to the same settings, so it takes effect the
 * next time IsPromptDue is asked. Init should come before AppLaunched, or the default thresholds
 * decide.
 */
#include "app/services/AppRater.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "framework/logging/Logger.h"
#include "framework/persistence/Preferences.h"

using engine::SettingsStore;

namespace {

constexpr long long SECONDS_PER_DAY = 24LL * 60 * 60;

// The whole text must be one number that fits: empty text, "123x" and values out of range all give
// nullopt.
std::optional<long long> ParseSeconds(const std::string& text) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

AppRater& AppRater::Instance() {
    static AppRater rater;
    return rater;
}

AppRater::AppRater() = default;

void AppRater::Init(std::string url, int launches, int days) {
    reviewUrl = std::move(url);
    launchesUntilPrompt = std::max(launches, 0);
    daysUntilPrompt = std::max(days, 0);
}

void AppRater::SetClock(Clock c) { clock = std::move(c); }

long long AppRater::NowSeconds() const {
    const auto now = clock ? clock() : std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

// Falling back to the current time makes the age 0, so a missing date cannot make the prompt due
// unless the day threshold is 0.
long long AppRater::FirstLaunchSeconds() const {
    return ParseSeconds(SettingsStore::GetString(KEY_FIRST_LAUNCH, "")).value_or(NowSeconds());
}

int AppRater::GetLaunchCount() const { return SettingsStore::GetInt(KEY_LAUNCH_COUNT, 0); }

bool AppRater::AppLaunched() {
    if (!launchCounted) {
        launchCounted = true;
        const std::string first = SettingsStore::GetString(KEY_FIRST_LAUNCH, "");
        if (!ParseSeconds(first)) {
            // Empty text is a normal first launch and passes silently; the warning is for text
            // that is present but unreadable.
            if (!first.empty())
                Wendor::Logger::WriteWarning(
                    "AppRater -> unreadable first launch date, counting from now");
            SettingsStore::SetString(KEY_FIRST_LAUNCH, std::to_string(NowSeconds()));
        }
        const int count = GetLaunchCount();
        // The count stops at the largest value, since one more would overflow.
        if (count < INT32_MAX) SettingsStore::SetInt(KEY_LAUNCH_COUNT, count + 1);
    }
    // Asked after counting, so this launch is included: with a threshold of 5, the fifth launch
    // can already be due.
    const bool due = IsPromptDue();
    if (due && SettingsStore::GetInt(Wendor::Preferences::KEY_APP_RATER_BUTTON_VISIBLE, 0) != 1)
        SettingsStore::SetInt(Wendor::Preferences::KEY_APP_RATER_BUTTON_VISIBLE, 1);
    return due;
}

bool AppRater::IsPromptDue() const {
    if (SettingsStore::GetInt(KEY_DONT_SHOW_AGAIN, 0) == 1) return false;
    if (GetLaunchCount() < launchesUntilPrompt) return false;
    // Three days are 259200 seconds, and the prompt is due from exactly that age on. The product
    // is computed as long long, so a large day count does not overflow an int.
    return NowSeconds() - FirstLaunchSeconds() >= daysUntilPrompt * SECONDS_PER_DAY;
}

void AppRater::OnPositiveAnswer() {
    // Set before the address is checked, so the prompting ends even when there is no page to open.
    SettingsStore::SetInt(KEY_DONT_SHOW_AGAIN, 1);
    if (reviewUrl.empty()) {
        Wendor::Logger::WriteError("AppRater -> no review address");
        return;
    }
    engine::Application::OpenURL(reviewUrl);
}

void AppRater::OnNegativeAnswer() { RestartCounts(); }

// launchCounted stays set, so the current run is not counted again and the next run becomes launch
// 1.
void AppRater::RestartCounts() {
    SettingsStore::SetInt(KEY_LAUNCH_COUNT, 0);
    SettingsStore::SetString(KEY_FIRST_LAUNCH, std::to_string(NowSeconds()));
}
