/*
 * Counts recording time and shows it as digits, a bar and a blink near the limit. While the base
 * class's recording flag is set, Update adds the frame time, and Refresh turns the total into the
 * display; SetSeconds feeds a total in directly. The bar follows every refresh, but digits and
 * blink are looked at only when the whole second changes. StopRecording and Reset both end the
 * blink.
 */
#include "app/ui/monitors/MonitorTimeScript.h"

#include <cmath>
#include <cstdio>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

ENGINE_REGISTER_COMPONENT(MonitorTimeScript);

void MonitorTimeScript::Describe(engine::Fields<MonitorTimeScript>& f) {
    f.Include<MonitorScript>();
}

void MonitorTimeScript::Awake() {
    MonitorScript::Awake();
    if (engine::Node* n = node()->Find("monitor-body/canvas/Time/MinutesText"))
        minutesText = n->GetComponent<engine::Label>();
    if (engine::Node* n = node()->Find("monitor-body/canvas/Time/SecondsText"))
        secondsText = n->GetComponent<engine::Label>();
    if (engine::Node* n = node()->Find("monitor-body/canvas/FullProgressBarImage"))
        progressBarImage = n->GetComponent<engine::Image>();
    if (engine::Node* n = node()->Find("monitor-body/canvas/Time"))
        timeFadeGroup = n->GetComponent<engine::CanvasGroup>();
}

void MonitorTimeScript::Update() {
    // The base switches the layer's visibility here; without this call the digits would not follow
    // the animator's state.
    MonitorScript::Update();
    if (recording) secondsElapsed += engine::Time::deltaTime();
    Refresh();
}

// Counting goes on from the current total; Reset is what takes it back to zero.
void MonitorTimeScript::StartRecording(int pMaxSeconds) {
    MonitorScript::StartRecording();
    maxSeconds = pMaxSeconds;
}

void MonitorTimeScript::StopRecording() {
    MonitorScript::StopRecording();
    CancelBlink();
}

void MonitorTimeScript::Reset() {
    MonitorScript::Reset();
    secondsElapsed = 0.0f;
    CancelBlink();
}

void MonitorTimeScript::SetSeconds(int seconds) {
    secondsElapsed = static_cast<float>(seconds);
    Refresh();
}

void MonitorTimeScript::SetTimeFadeGroupAlpha(float alpha) {
    if (timeFadeGroup) timeFadeGroup->alpha = alpha;
}

bool MonitorTimeScript::IsBlinking() const {
    return blinkTweenId != 0 && engine::Tween::IsTweening(blinkTweenId);
}

void MonitorTimeScript::Refresh() {
    if (progressBarImage)
        progressBarImage->fillAmount = maxSeconds != 0 ? secondsElapsed / maxSeconds : 0.0f;
    const int s = static_cast<int>(secondsElapsed);
    // secondsInMonitor starts at 0, so the authored digits stay until the first full second.
    if (s == secondsInMonitor) return;
    secondsInMonitor = s;
    const long long ms = static_cast<long long>(secondsElapsed * 1000.0);
    const long long totalSeconds = ms / 1000;
    char minutes[8], seconds[8];
    // 125.5 s becomes 125500 ms, then 125 s, shown as "02" and "05". Minutes wrap at 60, so 3600 s
    // reads "00" and "00".
    std::snprintf(minutes, sizeof minutes, "%02lld", (totalSeconds / 60) % 60);
    std::snprintf(seconds, sizeof seconds, "%02lld", totalSeconds % 60);
    if (minutesText) minutesText->SetText(minutes);
    if (secondsText) secondsText->SetText(seconds);
    // With a limit of 60 the blink starts at second 50. The IsBlinking test keeps each later
    // second from starting another tween on top.
    if (s >= maxSeconds - BLINK_SECONDS && !IsBlinking()) {
        blinkTweenId = engine::Tween::Value(1.0f, 0.0f, BLINK_DURATION)
                           .SetEase(engine::Ease::InQuad)
                           .SetLoopPingPong(-1)
                           .SetTarget(this)
                           .OnUpdate([this](float a) { SetTimeFadeGroupAlpha(a); })
                           .Start();
    }
}

void MonitorTimeScript::CancelBlink() {
    if (blinkTweenId != 0) engine::Tween::Cancel(blinkTweenId);
    // Zeroing the id makes a second cancel do nothing and IsBlinking answer false at once.
    blinkTweenId = 0;
}
