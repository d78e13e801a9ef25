#pragma once
// The time monitor: elapsed recording time as minutes and seconds, and a bar that fills up to the
// time limit. In the last 10 s before the limit the digits blink.
//
//   minutesText        "monitor-body/canvas/Time/MinutesText"
//   secondsText        "monitor-body/canvas/Time/SecondsText"
//   progressBarImage   "monitor-body/canvas/FullProgressBarImage" (a filled image)
//   timeFadeGroup      "monitor-body/canvas/Time" (its group's alpha blinks)
//
// The labels are rewritten only when the whole second changes.
#include "app/ui/monitors/MonitorScript.h"
#include "engine/tween/TweenRecord.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

namespace engine {
class Image;
class Label;
}  // namespace engine

class MonitorTimeScript final : public MonitorScript {
public:
    static constexpr int BLINK_SECONDS = 10;        // before the limit
    static constexpr float BLINK_DURATION = 0.25f;  // one fade, s

    static void Describe(engine::Fields<MonitorTimeScript>& f);

    using MonitorScript::StartRecording;
    void StartRecording(int pMaxSeconds);
    void StopRecording() override;
    void Reset() override;

    void SetSeconds(int seconds);
    void SetMaxSeconds(int seconds) { maxSeconds = seconds; }
    void SetTimeFadeGroupAlpha(float alpha);

    float GetSecondsElapsed() const { return secondsElapsed; }
    int GetMaxSeconds() const { return maxSeconds; }
    bool IsBlinking() const;
    engine::Label* GetMinutesText() const { return minutesText.get(); }
    engine::Label* GetSecondsText() const { return secondsText.get(); }
    engine::Image* GetProgressBarImage() const { return progressBarImage.get(); }
    engine::CanvasGroup* GetTimeFadeGroup() const { return timeFadeGroup.get(); }

protected:
    void Awake() override;
    void Update() override;

private:
    void Refresh();
    void CancelBlink();

    engine::Ref<engine::Label> minutesText;
    engine::Ref<engine::Label> secondsText;
    engine::Ref<engine::Image> progressBarImage;
    engine::Ref<engine::CanvasGroup> timeFadeGroup;
    float secondsElapsed = 0.0f;
    int secondsInMonitor = 0;
    int maxSeconds = 0;
    engine::TweenId blinkTweenId = 0;  // 0: none running
};
