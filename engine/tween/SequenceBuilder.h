#pragma once
// A sequence plays its steps one after another: tweens, pauses and calls. Steps follow the
// sequence's clock (its game or real time), and a step's start value is read when that step
// begins, so "move to A, then to B" moves from wherever A left the node.
//
//   Tween::Sequence()
//       .Append(Tween::RotateZ(icon, -15, 0.1f).SetEase(Ease::InSine))
//       .Append(Tween::RotateZ(icon, 15, 0.1f))
//       .AppendDelay(0.2f)
//       .AppendCall([] { ... })
//       .Start();
//
// A step with endless loops is refused (std::invalid_argument): the sequence could never go on.
// Sequences loop by restarting only.
#include <functional>
#include <utility>

#include "engine/tween/TweenBuilder.h"

namespace engine {

class SequenceBuilder : public TweenBuilderBase {
public:
    explicit SequenceBuilder(Tweener& tweener);
    SequenceBuilder(SequenceBuilder&&) noexcept = default;

    template <class T>
    SequenceBuilder& Append(TweenBuilder<T>& step) {
        AppendTween(step);
        return *this;
    }
    template <class T>
    SequenceBuilder& Append(TweenBuilder<T>&& step) {
        AppendTween(step);
        return *this;
    }
    SequenceBuilder& Append(SequenceBuilder& step) { AppendTween(step); return *this; }
    SequenceBuilder& Append(SequenceBuilder&& step) { AppendTween(step); return *this; }
    SequenceBuilder& AppendDelay(float seconds);
    SequenceBuilder& AppendCall(std::function<void()> call);

    SequenceBuilder& SetDelay(float seconds) { SetDelaySeconds(seconds); return *this; }
    SequenceBuilder& SetUseRealTime(bool realTime = true) {
        rec().realTime = realTime;
        return *this;
    }
    SequenceBuilder& SetLoops(int count) { SetLoopCount(count, LoopType::Restart); return *this; }
    SequenceBuilder& SetTarget(const Object* target) { SetTargetObject(target); return *this; }
    SequenceBuilder& SetTarget(const void* target) { SetTargetPointer(target); return *this; }
    SequenceBuilder& OnComplete(std::function<void()> f) {
        rec().onComplete = std::move(f);
        return *this;
    }

private:
    void AppendTween(TweenBuilderBase& step);
};

}  // namespace engine
