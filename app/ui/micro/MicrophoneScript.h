#pragma once
// The record screen's microphone character: it sleeps, wakes up when tapped, holds up its hand
// while recording and freezes when tapped again. Its look is four authored animation controllers:
//
//   controller             on its own node: "Microphone_sleeping" -> (wakeup) waking ->
//                          "Microphone_Recording"; the waking clip calls StartRecording when it
//                          reaches its recording pose
//   leftHandController     "micro-left-arm-and-hand/micro-left_hand" ("record" ->
//                          "micro-left_hand_recording")
//   sleepBubbleController  "micro-sleep-bubble-explosion" ("explode")
//   eyesController         "micro-eyes" ("open", "blink")
//
// Touch: a touch-up on its area wakes a sleeping microphone or stops a recording one (and is
// handled); in any other state it is left to others.
//
// Disabling the microphone puts every descendant back as authored (active flags included).
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/input/ITouchAreaEventListener.h"

namespace engine {
class Animator;
class SpriteRenderer;
template <class C>
class Fields;
}  // namespace engine

namespace Wendor {
class InitialValuesRecursive;
}

class MicrophoneScript final : public engine::Component, public Wendor::ITouchAreaEventListener {
public:
    static inline const std::string SPRITES_SORTING_LAYER_NAME = "Microphone";
    static inline const std::string STATE_SLEEPING = "Microphone_sleeping";
    static inline const std::string STATE_RECORDING = "Microphone_Recording";
    static inline const std::string STATE_HAND_RECORDING = "micro-left_hand_recording";

    engine::Event<> OnWakeUp, OnStartRecording, OnStopRecording;

    static void Describe(engine::Fields<MicrophoneScript>& f);

    bool IsSleeping() const;
    bool IsRecording() const;

    void WakeUp();
    void StartRecording();  // called by the waking clip
    void StopRecording();
    void Reset();
    void OpenEyes();  // called by the waking clip

    // Its sprites draw above the fading background (the flight to the play screen) and back.
    void MoveInfrontOfFadingSprite();
    void MoveBehindFadingSprite();

    void OnAreaTouched(Wendor::TouchArea* area, Wendor::TouchAreaEventArgs& e) override;

    const std::vector<engine::Ref<engine::SpriteRenderer>>& GetSpriteRenderers() const {
        return spriteRenderers;
    }
    engine::Animator* GetController() const { return controller.get(); }
    engine::Animator* GetLeftHandController() const { return leftHandController.get(); }
    engine::Animator* GetEyesController() const { return eyesController.get(); }
    engine::Animator* GetSleepBubbleController() const { return sleepBubbleController.get(); }

protected:
    void Awake() override;
    void OnDisable() override;

private:
    void CollectSprites(engine::Node* n);
    void SetSpritesLayer(const std::string& layer);

    engine::Ref<engine::Animator> controller;
    engine::Ref<engine::Animator> leftHandController;
    engine::Ref<engine::Animator> sleepBubbleController;
    engine::Ref<engine::Animator> eyesController;
    std::vector<engine::Ref<engine::SpriteRenderer>> spriteRenderers;
    engine::Ref<Wendor::InitialValuesRecursive> initialValues;
};
