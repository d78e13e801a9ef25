#pragma once
// Blinks a sprite (the closed-eye picture over the open eyes): a leader shows it for
// visibleDuration, then hides it for a random pause in [invisibleDurationMin,
// invisibleDurationMax]; a follower (parentEyeBlink set) shows and hides in the same call as its
// leader, so two eyes or a face and its reflection blink together.
//
// Alpha only: the sprite's other colour channels are left alone. Timing goes through scheduled
// calls of the tween facility (nothing per frame); a deactivated blink stops and starts a new
// cycle, closed lid hidden, when it is enabled again. A follower whose leader is destroyed keeps
// its last alpha.
#include <random>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/tween/TweenRecord.h"

namespace engine {
class SpriteRenderer;
}

class EyeBlink : public engine::Component {
public:
    float visibleDuration = 0.1f;
    float invisibleDurationMin = 1.0f;
    float invisibleDurationMax = 6.0f;
    engine::Ref<EyeBlink> parentEyeBlink;

    engine::Event<> onShow;
    engine::Event<> onHide;

    static void Describe(engine::Fields<EyeBlink>& f);

    void Show();
    void Hide();

    // The pause after the last Hide of a leader, for tests and tools; 0 before any.
    float lastInvisibleDuration() const { return lastPause; }

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void SetAlpha(float alpha);
    void Schedule(float seconds, void (EyeBlink::*next)());
    void CancelScheduled();

    engine::Ref<engine::SpriteRenderer> sprite;
    engine::Ref<EyeBlink> subscribedTo;
    engine::EventHandle showHandle = 0;
    engine::EventHandle hideHandle = 0;
    engine::TweenId scheduled = 0;
    bool started = false;
    float lastPause = 0.0f;
    std::minstd_rand random;
};
