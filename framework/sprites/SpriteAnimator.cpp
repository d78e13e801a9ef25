/*
 * Steps through a private copy of a frame list and puts the matching sprite on the renderer. The
 * clip events, the Play overloads, enabling and Resume all end in PlayNextFrame, which shows a
 * frame and sets the due time that Update polls. To start at a given frame, the index before it is
 * stored, since the step increments first. Because the list is a copy, replacing a stored
 * animation does not touch the one playing until it is started again by name.
 */
#include "framework/sprites/SpriteAnimator.h"

#include <stdexcept>
#include <utility>

#include "engine/anim/AnimationOperations.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SpriteRenderer.h"

namespace Wendor {

using engine::Time;

ENGINE_REGISTER_COMPONENT(SpriteAnimator);
ENGINE_REGISTER_OPERATION(SpriteAnimator, "PlaySpriteAnimation",
                          [](SpriteAnimator& a, const engine::AnimationEvent& e) {
                              a.Play(e.stringParameter, e.intParameter);
                          });
ENGINE_REGISTER_OPERATION(SpriteAnimator, "PauseSpriteAnimation", &SpriteAnimator::Pause);
ENGINE_REGISTER_OPERATION(SpriteAnimator, "ResumeSpriteAnimation", &SpriteAnimator::Resume);

void SpriteAnimator::Describe(engine::Fields<SpriteAnimator>& f) {
    f.Custom("sprites", [](SpriteAnimator& a, const engine::FieldValue& v) {
         a.sprites = engine::ReadSpriteListField(v);
     }).Field("animations", &SpriteAnimator::animations);
}

void SpriteAnimator::Awake() {
    spriteRenderer = GetComponent<engine::SpriteRenderer>();
    // When two authored animations share a name, the later one wins in the map.
    for (const auto& a : animations) animsDict[a.name] = a;
    if (!animations.empty() && !currentAnimationName) {
        currentAnimationFrameSequence = animations.front().frameSequence;
        currentAnimationName = animations.front().name;
        currentAnimationFrameIndex = -1;  // the first step shows frame 0
    }
}

void SpriteAnimator::OnEnable() {
    // A sequence cut off by disabling goes on with the following frame, not the one last shown. A
    // paused animator stays still here.
    if (!isPaused && !currentAnimationFrameSequence.empty()) PlayNextFrame();
}

void SpriteAnimator::OnDisable() { CancelStep(); }

void SpriteAnimator::Update() {
    // The frame test allows one step per game frame at most, so a duration of 0 advances the
    // sequence once per frame.
    if (!stepPending || Time::frameCount() <= stepScheduledFrame) return;
    // A small tolerance: durations summed from frame times land a hair short of the due time.
    if (Time::time() + 1e-6 >= stepDueTime) PlayNextFrame();
}

void SpriteAnimator::PlayNextFrame() {
    // Clearing the flag here is what makes starting a sequence end a pause.
    isPaused = false;
    CancelStep();
    const int n = static_cast<int>(currentAnimationFrameSequence.size());
    if (n == 0) return;
    // The second modulo is for negative starts, since % keeps the sign in C++. With n = 4,
    // Play(-1) stores -2, the increment gives -1, and -1 + 4 = 3 is the last frame. Play(5) gives
    // 1.
    currentAnimationFrameIndex = ((currentAnimationFrameIndex + 1) % n + n) % n;
    const SpriteAnimationFrame& frame =
        currentAnimationFrameSequence[static_cast<size_t>(currentAnimationFrameIndex)];
    // A bad index leaves the previous sprite showing, yet the frame still takes up its duration
    // below, so the sequence keeps its timing.
    if (frame.spriteIndex >= 0 && frame.spriteIndex < SpriteCount()) {
        if (engine::SpriteRenderer* r = spriteRenderer.get())
            r->sprite = sprites[static_cast<size_t>(frame.spriteIndex)];
    } else if (!reportedBadIndex) {
        // Reported once per component, as a looping sequence would otherwise log it on each pass.
        reportedBadIndex = true;
        engine::Log::Error("SpriteAnimator -> " + node()->Path() + ": frame shows sprite " +
                           std::to_string(frame.spriteIndex) + " of " +
                           std::to_string(SpriteCount()));
    }
    stepPending = true;
    // Counted from now, not from the previous due time: a late step delays the ones after it, and
    // no frame is skipped to catch up. A 0.1 s frame due at 2.10 but stepped at 2.13 is followed
    // by one that lasts until 2.23.
    stepDueTime = Time::time() + static_cast<double>(frame.duration);
    stepScheduledFrame = Time::frameCount();
}

void SpriteAnimator::AddSprites(const std::vector<std::shared_ptr<engine::Sprite>>& more) {
    sprites.insert(sprites.end(), more.begin(), more.end());
}

void SpriteAnimator::SetSprites(const std::vector<std::shared_ptr<engine::Sprite>>& list) {
    sprites.clear();
    AddSprites(list);
}

void SpriteAnimator::AddSprite(std::shared_ptr<engine::Sprite> sprite) {
    sprites.push_back(std::move(sprite));
}

void SpriteAnimator::AddAnimation(const SpriteAnimation& animation) {
    animsDict[animation.name] = animation;
    // Becoming current only prepares the frames; it does not schedule a step.
    if (!currentAnimationName) {
        currentAnimationName = animation.name;
        currentAnimationFrameSequence = animation.frameSequence;
        currentAnimationFrameIndex = -1;
    }
}

std::vector<SpriteAnimationFrame> SpriteAnimator::BuildSequence(
    const std::vector<int>& sequence, const std::vector<float>& durations) {
    if (sequence.size() != durations.size())
        throw std::invalid_argument("sequence length and frameDurations length must be the same");
    std::vector<SpriteAnimationFrame> frames;
    frames.reserve(sequence.size());
    for (size_t i = 0; i < sequence.size(); ++i) frames.push_back({sequence[i], durations[i]});
    return frames;
}

void SpriteAnimator::AddAnimation(const std::string& name, const std::vector<int>& sequence,
                                  const std::vector<float>& frameDurations) {
    SpriteAnimation a(name);
    a.frameSequence = BuildSequence(sequence, frameDurations);
    AddAnimation(a);
}

void SpriteAnimator::AddAnimation(const std::string& name, const std::vector<int>& sequence,
                                  float frameDuration) {
    AddAnimation(name, sequence, std::vector<float>(sequence.size(), frameDuration));
}

void SpriteAnimator::StartSequence(std::vector<SpriteAnimationFrame> frames, int startFrameIndex) {
    currentAnimationFrameSequence = std::move(frames);
    currentAnimationFrameIndex = startFrameIndex - 1;
    PlayNextFrame();
}

void SpriteAnimator::Play(const std::string& name, int startFrameIndex) {
    auto it = animsDict.find(name);
    // An unknown name leaves the running sequence, and a pause, as they were.
    if (it == animsDict.end()) return;
    currentAnimationName = name;
    StartSequence(it->second.frameSequence, startFrameIndex);
}

void SpriteAnimator::Play(int startFrameIndex) {
    currentAnimationFrameIndex = startFrameIndex - 1;
    PlayNextFrame();
}

void SpriteAnimator::Play(const std::vector<int>& sequence, float frameDuration,
                          int startFrameIndex) {
    Play(sequence, std::vector<float>(sequence.size(), frameDuration), startFrameIndex);
}

void SpriteAnimator::Play(const std::vector<int>& sequence,
                          const std::vector<float>& frameDurations, int startFrameIndex) {
    // Built before any state changes, so a length mismatch throws while the running animation and
    // its name are still intact.
    auto frames = BuildSequence(sequence, frameDurations);
    // A raw sequence has no name. While none is set, the next AddAnimation makes its animation
    // current and replaces these frames.
    currentAnimationName.reset();
    StartSequence(std::move(frames), startFrameIndex);
}

void SpriteAnimator::Play(float frameDuration, int startFrameIndex) {
    // The indexes are fixed at this call: three sprites give 0, 1, 2, and sprites added later do
    // not join the run.
    std::vector<int> all(sprites.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    Play(all, frameDuration, startFrameIndex);
}

void SpriteAnimator::Pause() {
    // The flag outlives the cancelled step, so enabling the component again does not restart a
    // paused sequence.
    isPaused = true;
    CancelStep();
}

void SpriteAnimator::Resume() {
    // Without the pause test, a call on a running sequence would skip ahead one frame.
    if (isPaused && !currentAnimationFrameSequence.empty()) PlayNextFrame();
}

}  // namespace Wendor
