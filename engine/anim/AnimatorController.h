#pragma once
// An animation graph: parameters, and layers of states joined by transitions. Immutable once
// parsed; every Animator playing it keeps its own parameter values and playback. The JSON
// format is in engine/anim/README.md.
//
//   parameters   int, float, bool or trigger, each with a default
//   layers       each plays one state at a time, starting in its default state
//   states       a clip (by resource path, or inline) played at a speed (times an optional
//                float parameter); a state without a clip lasts EMPTY_STATE_LENGTH seconds
//   transitions  from a state (or from any state) to another when all conditions hold and,
//                with an exit time, once the state's normalized time has reached it; the
//                destination starts at `offset` (normalized). Transitions switch at once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationClip.h"
#include "engine/assets/Assets.h"

namespace engine {

class AnimatorController {
public:
    static constexpr float EMPTY_STATE_LENGTH = 1.0f;

    enum class ParameterType { Float, Int, Bool, Trigger };
    struct Parameter {
        std::string name;
        ParameterType type = ParameterType::Float;
        float defaultFloat = 0.0f;
        int defaultInt = 0;
        bool defaultBool = false;
    };

    enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
    struct Condition {
        int parameter = 0;  // index into parameters()
        ConditionMode mode = ConditionMode::If;
        float threshold = 0.0f;
    };

    struct Transition {
        int from = -1;  // state index; -1: any state
        int to = 0;
        std::vector<Condition> conditions;
        std::optional<float> exitTime;     // normalized; none: conditions alone
        float offset = 0.0f;               // normalized start time in the destination
        bool canTransitionToSelf = false;  // any-state transitions only
    };

    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;  // null: an empty state
        float speed = 1.0f;
        int speedParameter = -1;       // a float parameter multiplying speed; -1: none
        std::vector<int> transitions;  // indices into the layer's transitions, in order
        float length() const { return clip ? clip->length() : EMPTY_STATE_LENGTH; }
        bool looping() const { return clip && clip->isLooping(); }
    };

    struct Layer {
        std::string name;
        std::vector<State> states;
        int defaultState = 0;
        std::vector<Transition> transitions;
        std::vector<int> anyStateTransitions;          // tried before the current state's own
        int FindState(const std::string& name) const;  // -1 when missing
    };

    static Assets::Kind<AnimatorController> AssetKind();  // ".json" files

    // Throws AssetError naming the file and the field at fault. Clips given by resource path
    // are read from the content roots.
    static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& j,
                                                           const std::string& fileName);
    static std::shared_ptr<const AnimatorController> ParseText(const std::string& text,
                                                               const std::string& fileName);

    const std::string& file() const { return fileName; }
    const std::vector<Parameter>& parameters() const { return params; }
    int FindParameter(const std::string& name) const;  // -1 when missing
    const std::vector<Layer>& layers() const { return layerList; }

private:
    std::string fileName;
    std::vector<Parameter> params;
    std::vector<Layer> layerList;
};

}  // namespace engine
