#pragma once
// Plays frame-by-frame sprite animations on the node's sprite renderer: each frame shows one
// sprite of `sprites` for its own duration, and the sequence loops until paused or replaced.
//
//   {"type": "SpriteAnimator",
//    "sprites": ["characters/Robot#antenna", ...],
//    "animations": [{"name": "blink", "frameSequence": [{"spriteIndex": 0, "duration": 0.4}]}]}
//
// At creation the authored animations are entered by name and, when none is current yet, the
// first one becomes current. While enabled and not paused the current sequence plays: a step
// shows the next frame (the index wraps) and schedules the next step after that frame's duration
// of game time, never in the same frame. Disabling or Pause cancels the pending step; enabling
// or Resume plays the next frame.
//
// Clip events may drive it when it sits on the animator's node: "PlaySpriteAnimation" (string:
// the name), "PauseSpriteAnimation", "ResumeSpriteAnimation".
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "framework/sprites/SpriteAnimation.h"

namespace engine {
template <class C>
class Fields;
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace Wendor {

class SpriteAnimator : public engine::Component {
public:
    std::vector<std::shared_ptr<engine::Sprite>> sprites;  // authored or added at run time
    std::vector<SpriteAnimation> animations;               // authored

    static void Describe(engine::Fields<SpriteAnimator>& f);

    // Sprites
    void AddSprites(const std::vector<std::shared_ptr<engine::Sprite>>& more);
    void SetSprites(const std::vector<std::shared_ptr<engine::Sprite>>& list);  // clear, then add
    void AddSprite(std::shared_ptr<engine::Sprite> sprite);
    int SpriteCount() const { return static_cast<int>(sprites.size()); }

    // Animations: enter or replace by name; the new one becomes current only when there is no
    // current name. The duration-list form throws std::invalid_argument when the two lists
    // differ in length.
    void AddAnimation(const SpriteAnimation& animation);
    void AddAnimation(const std::string& name, const std::vector<int>& sequence,
                      const std::vector<float>& frameDurations);
    void AddAnimation(const std::string& name, const std::vector<int>& sequence,
                      float frameDuration);
    const std::optional<std::string>& GetCurrentAnimationName() const {
        return currentAnimationName;
    }

    // Playing. Each shows frame `startFrameIndex` (modulo the sequence length) at once.
    void Play(const std::string& name, int startFrameIndex = 0);  // ignored for an unknown name
    void Play(int startFrameIndex = 0);                           // the current sequence
    void Play(const std::vector<int>& sequence, float frameDuration, int startFrameIndex = 0);
    void Play(const std::vector<int>& sequence, const std::vector<float>& frameDurations,
              int startFrameIndex = 0);
    void Play(float frameDuration, int startFrameIndex = 0);  // every sprite in list order
    void Pause();
    void Resume();

    // State, for callers and tests
    bool paused() const { return isPaused; }
    int currentFrameIndex() const { return currentAnimationFrameIndex; }
    const std::vector<SpriteAnimationFrame>& currentSequence() const {
        return currentAnimationFrameSequence;
    }
    bool HasPendingStep() const { return stepPending; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void PlayNextFrame();
    void CancelStep() { stepPending = false; }
    void StartSequence(std::vector<SpriteAnimationFrame> frames, int startFrameIndex);
    static std::vector<SpriteAnimationFrame> BuildSequence(const std::vector<int>& sequence,
                                                           const std::vector<float>& durations);

    std::map<std::string, SpriteAnimation> animsDict;
    std::optional<std::string> currentAnimationName;
    std::vector<SpriteAnimationFrame> currentAnimationFrameSequence;  // a copy of the frames
    int currentAnimationFrameIndex = 0;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    bool isPaused = false;

    bool stepPending = false;
    double stepDueTime = 0.0;  // game time of the next step
    int64_t stepScheduledFrame = 0;
    bool reportedBadIndex = false;
};

}  // namespace Wendor
