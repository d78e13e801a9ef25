#pragma once
// The fluent builder of one tween, returned by the Tweener's (or Tween's) factories:
//
//   Tween::Value(0.0f, 1.0f, 0.5f).SetEase(Ease::OutQuad).OnUpdate(f).OnComplete(g).Start();
//
// T is the value handed to OnUpdate and accepted by SetFrom: float, Vec2, Vec3, Color or Quat;
// void for delayed calls, which have neither.
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/tween/TweenBuilderBase.h"

namespace engine {

template <class T>
class TweenBuilder : public TweenBuilderBase {
public:
    TweenBuilder(Tweener& tweener, tween_detail::Kind kind) : TweenBuilderBase(tweener, kind) {}
    TweenBuilder(TweenBuilder&&) noexcept = default;

    // Default: linear. A custom curve maps t in [0, 1] to the eased progress.
    TweenBuilder& SetEase(Ease ease) { SetEaseCurve(ease); return *this; }
    TweenBuilder& SetEase(std::string_view name) { SetEaseCurve(name); return *this; }
    TweenBuilder& SetEase(std::function<float(float)> curve) {
        SetEaseCurve(std::move(curve));
        return *this;
    }
    // Seconds before the tween begins; the start value is read when it begins.
    TweenBuilder& SetDelay(float seconds) { SetDelaySeconds(seconds); return *this; }
    // Unscaled time: runs on while the game's time scale is 0.
    TweenBuilder& SetUseRealTime(bool realTime = true) {
        rec().realTime = realTime;
        return *this;
    }
    // Runs in all (-1: endless). A ping-pong run there and back counts two.
    TweenBuilder& SetLoops(int count, LoopType type = LoopType::Restart) {
        SetLoopCount(count, type);
        return *this;
    }
    TweenBuilder& SetLoopPingPong(int count = -1) { return SetLoops(count, LoopType::PingPong); }
    // The object cancel-by-target and IsTweening(target) refer to. An engine object also ends
    // the tween quietly when it is destroyed. Node tweens have their node as target already.
    TweenBuilder& SetTarget(const Object* target) { SetTargetObject(target); return *this; }
    TweenBuilder& SetTarget(const void* target) { SetTargetPointer(target); return *this; }
    TweenBuilder& OnComplete(std::function<void()> f) {
        rec().onComplete = std::move(f);
        return *this;
    }

    // Called at every step with the current value (last with the exact end value).
    template <class U = T>
        requires(!std::is_void_v<U>)
    TweenBuilder& OnUpdate(std::function<void(std::type_identity_t<U>)> f) {
        rec().onUpdate = std::move(f);
        return *this;
    }
    // The start value, instead of the value read when the tween begins.
    template <class U = T>
        requires(!std::is_void_v<U>)
    TweenBuilder& SetFrom(std::type_identity_t<U> value) {
        auto& r = rec();
        r.from = tween_detail::Pack(value);
        r.hasFrom = true;
        return *this;
    }
};

}  // namespace engine
