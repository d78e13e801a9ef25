#pragma once
// When to ask the user to rate the app. The prompt is due once the app has been launched at
// least `launchesUntilPrompt` times and `daysUntilPrompt` days have passed since its first
// launch, unless the user already went to the review page. Answering "later" starts both counts
// again; answering yes opens the review address and ends the prompting for good.
//
// From the first time the prompt is due, the menu's rate-app button stays visible: the stored
// setting "apprtbtvs" becomes 1 then and is never reset here.
//
// Counts and dates live in the stored settings (written by the caller's SettingsStore::Save()).
// A launch is counted once per run of the program, however often the menu reports it. The clock
// can be replaced for tests. Main thread.
#include <chrono>
#include <functional>
#include <string>

class AppRater {
public:
    static constexpr int DEFAULT_LAUNCHES_UNTIL_PROMPT = 5;
    static constexpr int DEFAULT_DAYS_UNTIL_PROMPT = 3;

    static inline const std::string KEY_LAUNCH_COUNT = "apprtlnch";    // int
    static inline const std::string KEY_FIRST_LAUNCH = "apprtfrst";    // text: seconds since 1970
    static inline const std::string KEY_DONT_SHOW_AGAIN = "apprtdsa";  // int, 1 after rating

    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The app-wide rater.
    static AppRater& Instance();

    AppRater();
    // The review address and the thresholds (below 0 counts as 0).
    void Init(std::string reviewUrl, int launchesUntilPrompt = DEFAULT_LAUNCHES_UNTIL_PROMPT,
              int daysUntilPrompt = DEFAULT_DAYS_UNTIL_PROMPT);
    void SetClock(Clock clock);  // empty: the system clock

    // Counts this run's launch (the first call only) and answers IsPromptDue(); when due, sets
    // "apprtbtvs" to 1.
    bool AppLaunched();
    bool IsPromptDue() const;

    // The two answers of the prompt.
    void OnPositiveAnswer();  // opens the review address; no more prompts
    void OnNegativeAnswer();  // later: the launch and day counts start again from now

    const std::string& GetReviewUrl() const { return reviewUrl; }
    int GetLaunchCount() const;

private:
    long long NowSeconds() const;
    long long FirstLaunchSeconds() const;  // stored value; now when absent or unreadable
    void RestartCounts();

    std::string reviewUrl;
    int launchesUntilPrompt = DEFAULT_LAUNCHES_UNTIL_PROMPT;
    int daysUntilPrompt = DEFAULT_DAYS_UNTIL_PROMPT;
    Clock clock;
    bool launchCounted = false;
};
