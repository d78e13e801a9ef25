/*
 * Runs a microphone character by setting triggers on its animators and reading its state back from
 * them instead of keeping a flag. A touch-up on the sleeping character calls WakeUp; the waking
 * clip then calls StartRecording, and a touch-up while recording calls StopRecording, which
 * freezes body and hand. Each of these three steps also raises its event for listeners. Reset
 * undoes the freeze and triggers the animators back, and an animator that was not found is skipped
 * throughout.
 */
#include "app/ui/micro/MicrophoneScript.h"

#include "app/shell/CommonScene.h"
#include "engine/anim/AnimationOperations.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/graphics/InitialValues.h"
#include "framework/input/TouchEventArgs.h"

using engine::Animator;
using engine::Node;

ENGINE_REGISTER_COMPONENT(MicrophoneScript);
// The waking clip reaches these methods through the registered names, so a changed string must be
// changed in the clip as well.
ENGINE_REGISTER_OPERATION(MicrophoneScript, "StartRecording", &MicrophoneScript::StartRecording);
ENGINE_REGISTER_OPERATION(MicrophoneScript, "OpenEyes", &MicrophoneScript::OpenEyes);

void MicrophoneScript::Describe(engine::Fields<MicrophoneScript>&) {}

namespace {
// Gives null if the node or its animator is missing, which is why the other methods test each
// controller before use.
Animator* AnimatorAt(Node* root, const char* path) {
    Node* n = root->Find(path);
    return n ? n->GetComponent<Animator>() : nullptr;
}
}  // namespace

void MicrophoneScript::Awake() {
    controller = GetComponent<Animator>();
    leftHandController = AnimatorAt(node(), "micro-left-arm-and-hand/micro-left_hand");
    sleepBubbleController = AnimatorAt(node(), "micro-sleep-bubble-explosion");
    eyesController = AnimatorAt(node(), "micro-eyes");
    spriteRenderers.clear();
    // Has to run while the sprites are still on their authored layer, since that layer's name
    // decides which ones are collected.
    CollectSprites(node());
    initialValues = GetComponent<Wendor::InitialValuesRecursive>();
    if (!initialValues) initialValues = node()->AddComponent<Wendor::InitialValuesRecursive>();
    initialValues->Initialize();
}

void MicrophoneScript::CollectSprites(Node* n) {
    // Sprites authored on another layer are left out, so the moves in front of and behind the
    // fading sprite do not touch them. Their children are still searched.
    if (auto* r = n->GetComponent<engine::SpriteRenderer>();
        r && r->sortingLayerName() == SPRITES_SORTING_LAYER_NAME)
        spriteRenderers.emplace_back(r);
    for (int i = 0; i < n->childCount(); ++i) CollectSprites(n->GetChild(i));
}

void MicrophoneScript::OnDisable() {
    // The node's own flag is the screen's business; everything below goes back as authored.
    if (initialValues) initialValues->RestoreValues(false, true);
}

bool MicrophoneScript::IsSleeping() const {
    return controller && controller->GetCurrentAnimatorStateInfo(0).IsName(STATE_SLEEPING);
}

// Body and hand must both have arrived: a tap while the hand is still on its way up does not count
// as a stop.
bool MicrophoneScript::IsRecording() const {
    return controller && leftHandController &&
           controller->GetCurrentAnimatorStateInfo(0).IsName(STATE_RECORDING) &&
           leftHandController->GetCurrentAnimatorStateInfo(0).IsName(STATE_HAND_RECORDING);
}

// Recording does not start here; it begins when the clip set off by this trigger calls
// StartRecording. The sleeping state is checked by OnAreaTouched, not here.
void MicrophoneScript::WakeUp() {
    if (sleepBubbleController) sleepBubbleController->SetTrigger("explode");
    if (controller) controller->SetTrigger("wakeup");
    OnWakeUp.Invoke();
}

void MicrophoneScript::StartRecording() {
    if (leftHandController) leftHandController->SetTrigger("record");
    OnStartRecording.Invoke();
}

void MicrophoneScript::StopRecording() {
    // Speed 0 holds the current pose. The eyes have their own animator, which keeps running and
    // can still open.
    if (leftHandController) leftHandController->speed = 0.0f;
    if (controller) controller->speed = 0.0f;
    if (eyesController) eyesController->SetTrigger("open");
    OnStopRecording.Invoke();
}

void MicrophoneScript::Reset() {
    // StopRecording left both speeds at 0, and without this the reset triggers would act on frozen
    // animators.
    if (leftHandController) leftHandController->speed = 1.0f;
    if (controller) controller->speed = 1.0f;
    if (eyesController && eyesController->node()->activeInHierarchy())
        eyesController->SetTrigger("blink");
    if (leftHandController && leftHandController->node()->activeInHierarchy())
        leftHandController->SetTrigger("reset");
    if (controller) controller->SetTrigger("reset");
    // The bubble floats again over the sleeping microphone.
    if (sleepBubbleController && sleepBubbleController->node()->activeInHierarchy())
        sleepBubbleController->SetTrigger("reset");
}

void MicrophoneScript::OpenEyes() {
    if (eyesController) eyesController->SetTrigger("open");
}

void MicrophoneScript::SetSpritesLayer(const std::string& layer) {
    for (auto& r : spriteRenderers)
        if (r) r->SetSortingLayerName(layer);
}

void MicrophoneScript::MoveInfrontOfFadingSprite() {
    SetSpritesLayer(CommonScene::SROTING_LAYER_IN_FRONT_OF_FADING_IMAGE);
}

// This is the layer CollectSprites filtered on, so each collected sprite returns to where it was
// authored.
void MicrophoneScript::MoveBehindFadingSprite() { SetSpritesLayer(SPRITES_SORTING_LAYER_NAME); }

void MicrophoneScript::OnAreaTouched(Wendor::TouchArea*, Wendor::TouchAreaEventArgs& e) {
    // Only the lift of the finger counts; other touch events pass through with handled untouched.
    if (e.type != Wendor::TouchAreaEventType::Up) return;
    if (IsSleeping()) {
        WakeUp();
        e.handled = true;
    } else if (IsRecording()) {
        StopRecording();
        e.handled = true;
    }
}
