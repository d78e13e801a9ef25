#pragma once
// What every tween builder shares: the pooled record it fills in, its id, and Start. A builder
// owns its record until Start (or until a sequence takes it); a builder dropped without Start
// gives the record back and nothing runs. Builders are move-only.
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/tween/TweenRecord.h"

namespace engine {

class Tweener;
class SequenceBuilder;

class TweenBuilderBase {
public:
    TweenBuilderBase(TweenBuilderBase&& other) noexcept;
    TweenBuilderBase& operator=(TweenBuilderBase&&) = delete;
    TweenBuilderBase(const TweenBuilderBase&) = delete;
    TweenBuilderBase& operator=(const TweenBuilderBase&) = delete;
    ~TweenBuilderBase();

    // Known before Start, so a callback can refer to its own tween.
    TweenId id() const { return tweenId; }
    // Hands the tween to its tweener and returns its id; std::logic_error when this builder
    // was started already or appended to a sequence.
    TweenId Start();

protected:
    TweenBuilderBase(Tweener& tweener, tween_detail::Kind kind);
    // The record being built; std::logic_error once it was handed on.
    tween_detail::Record& rec();

    void SetEaseCurve(Ease ease);
    void SetEaseCurve(std::string_view name);  // std::invalid_argument for an unknown name
    void SetEaseCurve(std::function<float(float)> curve);
    void SetDelaySeconds(float seconds);
    void SetLoopCount(int count, LoopType type);
    void SetTargetObject(const Object* target);
    void SetTargetPointer(const void* target);

private:
    friend class SequenceBuilder;
    friend class Tweener;
    uint32_t Detach();  // gives the record to a sequence; this builder is spent

    Tweener* tweener;
    uint32_t slot;
    TweenId tweenId;
};

}  // namespace engine
