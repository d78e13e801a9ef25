#include "engine/tween/TweenBuilderBase.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/tween/Tweener.h"

namespace engine {

using tween_detail::NO_SLOT;

TweenBuilderBase::TweenBuilderBase(Tweener& t, tween_detail::Kind kind)
    : tweener(&t), slot(t.Allocate(kind)), tweenId(t.At(slot).id) {}

TweenBuilderBase::TweenBuilderBase(TweenBuilderBase&& o) noexcept
    : tweener(o.tweener), slot(o.slot), tweenId(o.tweenId) {
    o.slot = NO_SLOT;
}

TweenBuilderBase::~TweenBuilderBase() {
    if (slot != NO_SLOT) tweener->Release(slot);  // never started: nothing runs
}

tween_detail::Record& TweenBuilderBase::rec() {
    if (slot == NO_SLOT) throw std::logic_error("Tween: this builder was started or appended already");
    return tweener->At(slot);
}

TweenId TweenBuilderBase::Start() {
    rec();
    tweener->Launch(slot);
    slot = NO_SLOT;
    return tweenId;
}

uint32_t TweenBuilderBase::Detach() {
    rec();
    const uint32_t s = slot;
    slot = NO_SLOT;
    return s;
}

void TweenBuilderBase::SetEaseCurve(Ease ease) {
    auto& r = rec();
    r.ease = ease;
    r.curve = nullptr;
}

void TweenBuilderBase::SetEaseCurve(std::string_view name) {
    const auto ease = EaseFromName(name);
    if (!ease) throw std::invalid_argument("Tween: unknown ease curve \"" + std::string(name) + "\"");
    SetEaseCurve(*ease);
}

void TweenBuilderBase::SetEaseCurve(std::function<float(float)> curve) {
    rec().curve = std::move(curve);
}

void TweenBuilderBase::SetDelaySeconds(float seconds) {
    rec().delay = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

void TweenBuilderBase::SetLoopCount(int count, LoopType type) {
    auto& r = rec();
    r.loops = count < 0 ? -1 : (count == 0 ? 1 : count);
    r.loopType = type;
}

void TweenBuilderBase::SetTargetObject(const Object* target) {
    auto& r = rec();
    r.owner = const_cast<Object*>(target);
    r.target = static_cast<const void*>(target);
}

void TweenBuilderBase::SetTargetPointer(const void* target) {
    auto& r = rec();
    r.owner = nullptr;
    r.target = target;
}

}  // namespace engine
