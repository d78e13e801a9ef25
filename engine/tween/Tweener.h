#pragma once
// The tweens of one world. Its step runs in the world's Tween phase (after LateUpdate, before
// rendering), so a tween's value is on screen in the frame it was computed.
//
// One Tweener per World, made on first use by For(world) and kept alive by the world's tween
// system: it goes away with the world. Screen code normally uses the static facade Tween
// (engine/tween/Tween.h), which works on the current world's Tweener.
//
// Timing: a tween's clock starts at the first tween step after Start (that step only applies the
// start value, or counts nothing towards a delay); each later step advances it by the frame's
// deltaTime, or unscaledDeltaTime for real-time tweens. Time left over when a step ends carries
// into the next step of a sequence or the next run of a loop.
//
// Ends: finishing applies the exact end value, then the completion callback. Cancelling stops a
// tween where it is; with callComplete its completion callback runs (the value is not snapped).
// A tween whose node (or target object) was destroyed ends quietly, without completion; so does
// one whose starter is gone: the object whose code was running when it was started (a component's
// hook or routine, a listener it owns, a completion of a tween it started; Object::Running), so a
// callback that captured a destroyed component is never called. Tweens started by no object
// (from outside the frame loop) end only with their target.
//
// Records are pooled: a running tween costs no allocation per frame. Callbacks may start, cancel
// and query tweens, themselves included. Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/SequenceBuilder.h"
#include "engine/tween/TweenBuilder.h"
#include "engine/tween/TweenRecord.h"

namespace engine {

class Node;
class World;

class Tweener {
public:
    // The world's tweener, made (and hooked into its Tween phase) on first use.
    static Tweener& For(World& world);
    // The tweener of World::Current(); std::logic_error when there is no world.
    static Tweener& Current();

    Tweener();
    ~Tweener();
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    // Factories; Start() on the returned builder runs the tween. Durations are in seconds. A node
    // tween reads its start value from the node when it begins (after its delay), has the node as
    // target, and ends quietly when the node is destroyed. A null node is std::invalid_argument.
    TweenBuilder<float> Value(float from, float to, float duration);
    TweenBuilder<Vec2> Value(Vec2 from, Vec2 to, float duration);
    TweenBuilder<Vec3> Value(Vec3 from, Vec3 to, float duration);
    TweenBuilder<Color> Value(Color from, Color to, float duration);

    TweenBuilder<Vec3> Move(Node* node, Vec3 to, float duration);  // world position
    TweenBuilder<float> MoveX(Node* node, float to, float duration);
    TweenBuilder<float> MoveY(Node* node, float to, float duration);
    TweenBuilder<float> MoveZ(Node* node, float to, float duration);
    TweenBuilder<Vec3> MoveLocal(Node* node, Vec3 to, float duration);
    TweenBuilder<float> MoveLocalX(Node* node, float to, float duration);
    TweenBuilder<float> MoveLocalY(Node* node, float to, float duration);
    TweenBuilder<float> MoveLocalZ(Node* node, float to, float duration);
    // A position reached through a getter and a setter (a UI rectangle's anchored position).
    // The per-axis forms read the whole position at every step and change one axis only, so an
    // x tween and a y tween of the same rectangle run side by side. Give SetTarget(rect) to
    // cancel them by target and to end them with the rectangle.
    TweenBuilder<Vec2> MoveAnchored(std::function<Vec2()> get, std::function<void(Vec2)> set,
                                    Vec2 to, float duration);
    TweenBuilder<float> MoveAnchoredX(std::function<Vec2()> get, std::function<void(Vec2)> set,
                                      float to, float duration);
    TweenBuilder<float> MoveAnchoredY(std::function<Vec2()> get, std::function<void(Vec2)> set,
                                      float to, float duration);

    TweenBuilder<Vec3> Scale(Node* node, Vec3 to, float duration);  // local scale
    TweenBuilder<Vec3> Scale(Node* node, float uniform, float duration);

    // Local rotation about z to an angle in degrees, the short way round (the 2D rotation).
    TweenBuilder<Quat> RotateZ(Node* node, float degrees, float duration);
    // Local rotation turned by `degrees` about a local axis (a full turn is 360).
    TweenBuilder<Quat> RotateAround(Node* node, Vec3 axis, float degrees, float duration);
    TweenBuilder<Quat> RotateLocal(Node* node, Quat to, float duration);
    TweenBuilder<Quat> RotateLocal(Node* node, Vec3 eulerDegrees, float duration);
    TweenBuilder<Quat> Rotate(Node* node, Quat worldTo, float duration);

    // Alpha (or any float) through a getter and a setter.
    TweenBuilder<float> Alpha(std::function<float()> get, std::function<void(float)> set, float to,
                              float duration);
    template <class T>
    TweenBuilder<T> Property(std::function<T()> get, std::function<void(T)> set, T to,
                             float duration);

    // Runs `call` after `seconds` (its completion; OnComplete would replace it).
    TweenBuilder<void> DelayedCall(float seconds, std::function<void()> call);
    SequenceBuilder Sequence();

    // One frame with the clock's deltas (the world's tween system calls this).
    void Step();
    // One frame with explicit deltas: game time for ordinary tweens, real time for the others.
    void Step(float gameDelta, float realDelta);

    // Cancelling. Each returns how many tweens it stopped (or whether it stopped one). A step of
    // a sequence may be cancelled alone; the sequence then goes on with the next step.
    bool Cancel(TweenId id, bool callComplete = false);
    int Cancel(const Object* target, bool callComplete = false);
    int Cancel(const void* target, bool callComplete = false);
    int CancelAll(bool callComplete = false);

    // Running: started, not finished, not cancelled (a paused tween is still running).
    bool IsTweening(TweenId id) const;
    bool IsTweening(const Object* target) const;
    bool IsTweening(const void* target) const;

    // A paused tween keeps its place; its clock (and a sequence holding it) waits.
    bool Pause(TweenId id);
    bool Resume(TweenId id);
    int Pause(const void* target);
    int Resume(const void* target);

    size_t RunningCount() const;  // top-level tweens and sequences
    size_t PooledRecords() const { return records.size(); }

private:
    friend class TweenBuilderBase;
    template <class T>
    friend class TweenBuilder;
    friend class SequenceBuilder;
    using Record = tween_detail::Record;

    // Builders: a pending record, filled in before Start.
    uint32_t Allocate(tween_detail::Kind kind);
    void Launch(uint32_t slot);   // Pending -> Running, stepped from the next tween step
    void Release(uint32_t slot);  // back to the pool, steps of a sequence too
    Record& At(uint32_t slot) { return records[slot]; }
    uint32_t SlotOf(TweenId id) const;  // NO_SLOT when the id is unknown or stale

    // Returns the time left over when the record ended in this call, otherwise NOT_DONE.
    double Advance(uint32_t slot, double dt);
    double AdvanceSequence(uint32_t slot, double dt);
    bool Begin(Record& r);                     // false: the target is gone
    bool ApplyAt(uint32_t slot, float eased);  // false: ended (gone or cancelled by a callback)
    void Finish(uint32_t slot);
    void Kill(uint32_t slot, tween_detail::State state);
    void Restart(uint32_t slot);
    bool OwnerGone(const Record& r) const;
    bool ChainRunning(uint32_t slot) const;
    template <class F>
    void ForEachRunning(uint32_t slot, F&& f);  // the record and its steps, depth first

    static constexpr double NOT_DONE = -1.0;

    std::deque<Record> records;  // stable addresses while callbacks add records
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> active;   // top-level records, in start order
    std::vector<uint32_t> scratch;  // slots collected for cancel/pause by target
    bool stepping = false;
};

template <class T>
TweenBuilder<T> Tweener::Property(std::function<T()> get, std::function<void(T)> set, T to,
                                  float duration) {
    TweenBuilder<T> b(*this, tween_detail::Kind::Property);
    auto& r = b.rec();
    r.source = std::move(get);
    r.sink = std::move(set);
    r.to = tween_detail::Pack(to);
    r.duration = duration > 0.0f ? duration : 0.0f;
    return b;
}

}  // namespace engine
