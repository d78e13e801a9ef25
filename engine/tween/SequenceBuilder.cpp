/*
 * Adds tweens, pauses and calls to a sequence's record as steps, in the order of the calls.
 */
#include "engine/tween/SequenceBuilder.h"

#include <cmath>
#include <stdexcept>

#include "engine/tween/Tweener.h"

namespace engine {

using tween_detail::SequenceStep;

SequenceBuilder::SequenceBuilder(Tweener& t) : TweenBuilderBase(t, tween_detail::Kind::Sequence) {}

// Both checks come before Detach, so a refused step is not detached.
void SequenceBuilder::AppendTween(TweenBuilderBase& step) {
    if (&step == this) throw std::invalid_argument("Tween: a sequence cannot contain itself");
    auto& seq = rec();
    if (step.rec().loops < 0)
        throw std::invalid_argument("Tween: a step with endless loops would never let the sequence go on");
    const uint32_t child = step.Detach();
    auto& c = tweener->At(child);
    c.state = tween_detail::State::Running;
    // Parent and child refer to each other by slot number: the child through parent, the sequence
    // through the step's slot.
    c.parent = slot;
    SequenceStep s;
    s.type = SequenceStep::Type::Tween;
    s.slot = child;
    seq.steps.push_back(std::move(s));
}

SequenceBuilder& SequenceBuilder::AppendDelay(float seconds) {
    SequenceStep s;
    s.type = SequenceStep::Type::Delay;
    // Negative, NaN and infinite pauses become 0, so the step adds no wait.
    s.duration = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    rec().steps.push_back(std::move(s));
    return *this;
}

SequenceBuilder& SequenceBuilder::AppendCall(std::function<void()> call) {
    SequenceStep s;
    s.type = SequenceStep::Type::Call;
    s.call = std::move(call);
    rec().steps.push_back(std::move(s));
    return *this;
}

}  // namespace engine
