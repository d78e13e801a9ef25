#pragma once
// Plays an AnimatorController on its node. Each enabled animator steps once a frame in the
// world's Animation phase (after Update and the routines, before LateUpdate), per layer:
//
//   1. advance the state's time by the frame time x state speed (x its speed parameter) x speed;
//   2. fire the clip events passed on the way: each event once per pass, also when a long frame
//      skips over it, and on a looping clip once per loop;
//   3. take the first transition that holds (any-state transitions first, then the state's own,
//      in file order; at most one per layer and frame), consuming the triggers it tested;
//   4. set the current state's curves at its time on the nodes below the animator.
//
// Normalized time is time / length: it passes 1 at the end of the first run and keeps growing
// (2 after two loops; a clip that does not loop holds its last pose). Parameters keep their
// values while the animator is disabled; a trigger stays set until a transition consumes it or
// ResetTrigger clears it. Unknown parameter names and wrong types are logged and ignored.
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;      // the state's name ("Idle"); empty without a controller
    std::string fullPath;  // "<layer name>.<state name>"
    float normalizedTime = 0.0f;
    float length = 0.0f;  // the state's clip length in seconds
    float speed = 1.0f;   // the state's speed (times its parameter), without Animator::speed
    bool loop = false;
    bool IsName(std::string_view n) const { return !name.empty() && (n == name || n == fullPath); }
};

struct AnimatorClipInfo {
    std::shared_ptr<const AnimationClip> clip;  // null for a state without a clip
    std::string name() const { return clip ? clip->name() : std::string(); }
    float length() const { return clip ? clip->length() : 0.0f; }
};

class Animator : public Component {
public:
    enum class UpdateMode { Normal, UnscaledTime };

    std::shared_ptr<const AnimatorController> controller;  // authored: a resource path
    float speed = 1.0f;                                    // multiplies every layer
    UpdateMode updateMode = UpdateMode::Normal;            // UnscaledTime ignores Time::timeScale

    static void Describe(Fields<Animator>& f);

    // Replaces the controller: parameters back to their defaults, layers to their default states.
    void SetController(std::shared_ptr<const AnimatorController> c);

    // Parameters
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetInteger(const std::string& name, int value);
    void SetFloat(const std::string& name, float value);
    void SetBool(const std::string& name, bool value);
    int GetInteger(const std::string& name) const;
    float GetFloat(const std::string& name) const;
    bool GetBool(const std::string& name) const;  // bools and triggers (set or not)
    const std::vector<AnimatorController::Parameter>& parameters() const;

    // Layers and states
    int layerCount() const;
    std::string GetLayerName(int layer) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorClipInfo GetCurrentAnimatorClipInfo(int layer) const;
    bool HasState(int layer, const std::string& state) const;
    // Switches to the state at once, at a normalized time; layer -1 is the first layer that has
    // the state. False (logged) when no such state exists. Events fire from that time on.
    bool Play(const std::string& state, int layer = -1, float normalizedTime = 0.0f);

    // One step by an explicit time (the frame loop passes the frame time; tests and tools may
    // call it directly; 0 applies the current pose).
    void Evaluate(float deltaTime);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct LayerState {
        int state = 0;
        double time = 0.0;  // seconds into the state, unwrapped across loops
    };
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };

    void Initialize();
    void EnsureInitialized();
    int Param(const std::string& name, AnimatorController::ParameterType a,
              AnimatorController::ParameterType b, const char* op) const;
    float StateSpeed(const AnimatorController::State& s) const;
    void FireEvents(const AnimatorController::State& s, double from, double to);
    bool ConditionsHold(const AnimatorController::Transition& t) const;
    bool ExitTimeReached(const AnimatorController::Transition& t, double prevNorm,
                         double norm) const;
    void Enter(LayerState& ls, int state, float normalizedTime);

    std::shared_ptr<const AnimatorController> initializedFor;
    std::vector<Value> values;
    std::vector<LayerState> layers;
};

}  // namespace engine
