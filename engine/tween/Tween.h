/*
 * Forwards static calls to whichever tweener Tweener::Current() returns at that moment. The class
 * holds no data: factory calls pass back the tweener's builder for the caller to configure and
 * start, and control calls pass back its result unchanged. Because the lookup is repeated on every
 * call, an id is searched for in the tweener that is current then, which need not be the one that
 * made it.
 */
#pragma once
// The tween facility for screen code: every call works on the current world's Tweener
// (Tweener::For(*World::Current()), made on first use). See Tweener.h for timing and end rules.
//
//   TweenId id = Tween::MoveY(node, 2.0f, 0.5f).SetEase(Ease::OutBounce).OnComplete(done).Start();
//   Tween::Value(0.0f, 1.0f, 0.4f).SetUseRealTime().OnUpdate([&](float a) { SetAlpha(a); }).Start();
//   Tween::DelayedCall(1.5f, [] { ... }).Start();
//   Tween::Cancel(id);             // stop it where it is
//   Tween::Cancel(node);           // every tween of the node
//   Tween::IsTweening(id);
#include <functional>
#include <utility>

#include "engine/tween/Tweener.h"

namespace engine {

class Tween {
public:
    // Hands out a reference, so a caller who stores it stays with that tweener even when another
    // becomes current.
    static Tweener& Current() { return Tweener::Current(); }

    // The overload is chosen by the type of from and to, and that type becomes the builder's T,
    // which is also what an OnUpdate callback receives.
    static TweenBuilder<float> Value(float from, float to, float d) { return Current().Value(from, to, d); }
    static TweenBuilder<Vec2> Value(Vec2 from, Vec2 to, float d) { return Current().Value(from, to, d); }
    static TweenBuilder<Vec3> Value(Vec3 from, Vec3 to, float d) { return Current().Value(from, to, d); }
    static TweenBuilder<Color> Value(Color from, Color to, float d) { return Current().Value(from, to, d); }

    // Unlike Value, the node forms pass no start value, only the node, the end value and the
    // duration. The single-axis forms build a float tween instead of a Vec3 one.
    static TweenBuilder<Vec3> Move(Node* n, Vec3 to, float d) { return Current().Move(n, to, d); }
    static TweenBuilder<float> MoveX(Node* n, float to, float d) { return Current().MoveX(n, to, d); }
    static TweenBuilder<float> MoveY(Node* n, float to, float d) { return Current().MoveY(n, to, d); }
    static TweenBuilder<float> MoveZ(Node* n, float to, float d) { return Current().MoveZ(n, to, d); }
    static TweenBuilder<Vec3> MoveLocal(Node* n, Vec3 to, float d) { return Current().MoveLocal(n, to, d); }
    static TweenBuilder<float> MoveLocalX(Node* n, float to, float d) { return Current().MoveLocalX(n, to, d); }
    static TweenBuilder<float> MoveLocalY(Node* n, float to, float d) { return Current().MoveLocalY(n, to, d); }
    static TweenBuilder<float> MoveLocalZ(Node* n, float to, float d) { return Current().MoveLocalZ(n, to, d); }
    // Takes accessors in place of a node. They are moved into the tweener, so anything they
    // capture by reference has to outlive the tween.
    static TweenBuilder<Vec2> MoveAnchored(std::function<Vec2()> get, std::function<void(Vec2)> set,
                                           Vec2 to, float d) {
        return Current().MoveAnchored(std::move(get), std::move(set), to, d);
    }
    // The accessors still exchange a whole Vec2, although the end value is one number.
    static TweenBuilder<float> MoveAnchoredX(std::function<Vec2()> get,
                                             std::function<void(Vec2)> set, float to, float d) {
        return Current().MoveAnchoredX(std::move(get), std::move(set), to, d);
    }
    static TweenBuilder<float> MoveAnchoredY(std::function<Vec2()> get,
                                             std::function<void(Vec2)> set, float to, float d) {
        return Current().MoveAnchoredY(std::move(get), std::move(set), to, d);
    }

    static TweenBuilder<Vec3> Scale(Node* n, Vec3 to, float d) { return Current().Scale(n, to, d); }
    // Takes one number but still yields a Vec3 builder, so both overloads chain alike.
    static TweenBuilder<Vec3> Scale(Node* n, float to, float d) { return Current().Scale(n, to, d); }

    // The angle is given in degrees as a float, yet the builder is typed Quat, as for the other
    // rotations below.
    static TweenBuilder<Quat> RotateZ(Node* n, float deg, float d) { return Current().RotateZ(n, deg, d); }
    static TweenBuilder<Quat> RotateAround(Node* n, Vec3 axis, float deg, float d) {
        return Current().RotateAround(n, axis, deg, d);
    }
    static TweenBuilder<Quat> RotateLocal(Node* n, Quat to, float d) { return Current().RotateLocal(n, to, d); }
    static TweenBuilder<Quat> RotateLocal(Node* n, Vec3 euler, float d) {
        return Current().RotateLocal(n, euler, d);
    }
    static TweenBuilder<Quat> Rotate(Node* n, Quat to, float d) { return Current().Rotate(n, to, d); }

    static TweenBuilder<float> Alpha(std::function<float()> get, std::function<void(float)> set,
                                     float to, float d) {
        return Current().Alpha(std::move(get), std::move(set), to, d);
    }
    // T cannot be deduced from a lambda, because std::function parameters only match real
    // std::function arguments. Callers passing lambdas name it, as in Property<float>(get, set,
    // 1.0f, 0.5f).
    template <class T>
    static TweenBuilder<T> Property(std::function<T()> get, std::function<void(T)> set, T to,
                                    float d) {
        return Current().Property<T>(std::move(get), std::move(set), to, d);
    }

    // The void builder carries no value type, since nothing is interpolated.
    static TweenBuilder<void> DelayedCall(float seconds, std::function<void()> call) {
        return Current().DelayedCall(seconds, std::move(call));
    }
    static SequenceBuilder Sequence() { return Current().Sequence(); }

    // An id yields a bool, while the target forms and CancelAll yield an int. callComplete is off
    // unless the caller asks for it.
    static bool Cancel(TweenId id, bool callComplete = false) { return Current().Cancel(id, callComplete); }
    // A pointer to a class derived from Object selects this overload, since C++ prefers a
    // conversion to a base class over one to void. The class must be fully defined at the call, or
    // the pointer falls to the void overload.
    static int Cancel(const Object* target, bool callComplete = false) {
        return Current().Cancel(target, callComplete);
    }
    static int Cancel(const void* target, bool callComplete = false) {
        return Current().Cancel(target, callComplete);
    }
    static int CancelAll(bool callComplete = false) { return Current().CancelAll(callComplete); }
    static bool IsTweening(TweenId id) { return Current().IsTweening(id); }
    // Overloads resolve as for Cancel, so a target should be passed with the same pointer type in
    // both places.
    static bool IsTweening(const Object* target) { return Current().IsTweening(target); }
    static bool IsTweening(const void* target) { return Current().IsTweening(target); }
    static bool Pause(TweenId id) { return Current().Pause(id); }
    static bool Resume(TweenId id) { return Current().Resume(id); }
};

}  // namespace engine
