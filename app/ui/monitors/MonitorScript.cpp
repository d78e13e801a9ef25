/*
 * Keeps a monitor's overlay contents visible and in place to match its animator and its position
 * in the world. Awake finds the parts, lets a subclass create more, and records the subtree for
 * the restore on disable. Update then sets the layer's alpha from the animator's state, and
 * LateUpdate moves the layer's children after the screen centre. The control methods only set
 * triggers and the recording flag, so visibility follows the animator and not the calls.
 */
#include "app/ui/monitors/MonitorScript.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "framework/graphics/InitialValues.h"

using engine::Node;

ENGINE_REGISTER_COMPONENT(MonitorScript);

void MonitorScript::Describe(engine::Fields<MonitorScript>&) {}

void MonitorScript::Awake() {
    controller = GetComponent<engine::Animator>();
    if (Node* layerNode = node()->Find("monitor-body/canvas")) {
        fadeGroup = layerNode->GetComponent<engine::CanvasGroup>();
        layer = layerNode->GetComponent<engine::Canvas>();
    }
    screenCentre = node()->Find("monitor-body/screen");
    CreateParts();
    // Recorded on creation, level by level, so a disable can put the whole subtree back.
    initialValues = GetComponent<Wendor::InitialValuesRecursive>();
    if (!initialValues) initialValues = node()->AddComponent<Wendor::InitialValuesRecursive>();
    initialValues->Initialize();
}

void MonitorScript::Start() { PlaceLayer(); }

void MonitorScript::Update() {
    if (!fadeGroup) return;
    bool on = false;
    if (controller) {
        const auto state = controller->GetCurrentAnimatorStateInfo(0);
        on = state.IsName(STATE_POWER_ON) || state.IsName(STATE_RECORDING);
    }
    // Written on every Update, so an alpha set elsewhere on this group lasts only until the next
    // one.
    fadeGroup->alpha = on ? 1.0f : 0.0f;
}

void MonitorScript::LateUpdate() { PlaceLayer(); }

// The children and placedOffset must go back together. If an offset of {40, 0} were kept, an
// unmoved monitor would give a delta of 0 and the children would stay at the centre.
void MonitorScript::OnDisable() {
    if (initialValues) initialValues->RestoreValues(false, true);
    // The restore put the layer's children back where they were authored (around the centre).
    placedOffset = {0, 0};
}

// Turns the centre's screen position into layer units and moves the children by the change since
// last time. On a 1920x1080 screen at scale 2, a centre at (1160, 540) gives the offset (100, 0);
// if (80, 0) was already placed, the children move by 20.
void MonitorScript::PlaceLayer() {
    if (!layer || !screenCentre) return;
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    const engine::Vec3 screen = cam->WorldToScreenPoint(screenCentre->position());
    const engine::Vec2 size = engine::Canvas::screenSize();
    const float scale = layer->scaleFactor();
    // Avoids dividing by zero; placedOffset is unchanged, so a later frame makes up the whole
    // move.
    if (scale <= 0.0f) return;
    const engine::Vec2 offset{(screen.x - size.x * 0.5f) / scale,
                              (screen.y - size.y * 0.5f) / scale};
    const engine::Vec2 delta{offset.x - placedOffset.x, offset.y - placedOffset.y};
    if (delta.x == 0.0f && delta.y == 0.0f) return;
    Node* layerNode = layer->node();
    for (int i = 0; i < layerNode->childCount(); ++i) {
        auto* rt = engine::RectTransform::Of(layerNode->GetChild(i));
        const engine::Vec2 p = rt->anchoredPosition();
        // Adding the delta, not setting a position, keeps the children's authored spacing.
        rt->SetAnchoredPosition({p.x + delta.x, p.y + delta.y});
    }
    placedOffset = offset;
}

void MonitorScript::WakeUp() {
    if (controller) controller->SetTrigger("wakeup");
}

void MonitorScript::StartRecording() {
    if (controller) controller->SetTrigger("start");
    recording = true;
}

void MonitorScript::StopRecording() {
    if (controller) controller->SetTrigger("stop");
    recording = false;
}

void MonitorScript::Reset() {
    if (controller) controller->SetTrigger("reset");
}
