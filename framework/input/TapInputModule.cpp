#include "framework/input/TapInputModule.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::TapInputModule, "TapInputModule");

namespace {

const engine::Touch* FirstFinger() {
    for (const engine::Touch& t : engine::Input::touches())
        if (t.type == engine::TouchType::Direct) return &t;
    return nullptr;
}

}  // namespace

void TapInputModule::OnEnable() {
    if (current != this) previous = current;
    current = this;
}

void TapInputModule::OnDisable() {
    if (current != this) return;
    TapInputModule* back = previous.get();
    current = back && back->isActiveAndEnabled() ? back : nullptr;
}

void TapInputModule::OnDestroy() {
    if (current == this) current = nullptr;
}

void TapInputModule::Update() { hasCache = false; }

engine::Vec2 TapInputModule::PointerPosition() {
    if (const engine::Touch* t = FirstFinger()) return t->position;
    return engine::Input::mousePosition();
}

std::optional<engine::UiHit> TapInputModule::GetPointerRaycast(std::optional<engine::Vec2> at) {
    if (at) return engine::UiHitTester::RaycastFirst(*at);
    // The cache lasts one frame, whichever runs first this frame: this module's update or a user.
    const int64_t frame = engine::Time::frameCount();
    if (hasCache && cachedFrame == frame) return cached;
    // Cast at the pointer rather than reading the event system's pointer record: the record is
    // refreshed only when the pointer moves, so a still finger would keep a stale hit.
    cached = engine::UiHitTester::RaycastFirst(PointerPosition());
    hasCache = true;
    cachedFrame = frame;
    return cached;
}

bool TapInputModule::IsPointerJustOverNode(const engine::Node* node,
                                           std::optional<engine::Vec2> at) {
    const auto hit = GetPointerRaycast(at);
    return node && hit && hit->node.get() == node;
}

bool TapInputModule::IsPointerJustOverNodeOrDescendant(const engine::Node* node,
                                                       std::optional<engine::Vec2> at) {
    const auto hit = GetPointerRaycast(at);
    engine::Node* n = hit ? hit->node.get() : nullptr;
    return node && n && n->IsChildOf(node);
}

}  // namespace Wendor
