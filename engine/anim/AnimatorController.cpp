/*
 * Turns controller JSON into an AnimatorController whose parameters, states and transitions refer
 * to one another by index. Text passes through ParseText to Parse, which reads the parameters
 * first, then for each layer its states, default state and transitions, because later parts look
 * up names from earlier ones. Names are resolved and checked here so that Animator can index the
 * lists without checks of its own. A Reader tracks the place in the document through the guards
 * returned by Enter, and the lines after a Fail call count on it not returning.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/AnimJson.h"
#include "engine/assets/ContentRoots.h"

namespace engine {

namespace {

using json = nlohmann::json;
using Type = AnimatorController::ParameterType;
using Mode = AnimatorController::ConditionMode;

std::shared_ptr<const AnimationClip> LoadClip(const std::string& path, anim_json::Reader& r) {
    // The extension may be left out: "clips/walk" becomes "clips/walk.json", while a path that
    // already ends in it stays as it is. A bare ".json" has no name before the extension and gets
    // a second one.
    const std::string rel = path.size() > 5 && path.ends_with(".json") ? path : path + ".json";
    const auto file = ContentRoots::Resolve(rel);
    // Has to come before the dereference below, as Resolve can come back empty.
    if (!file) r.Fail("no clip file '" + rel + "' in the content roots");
    return AnimationClip::ParseText(anim_json::ReadFile(*file, rel), rel);
}

}  // namespace

// Exact match by linear search, -1 when absent. Parse also calls it on the half-built layer to
// find duplicates.
int AnimatorController::Layer::FindState(const std::string& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

// The index returned is also the position of the parameter's value in each Animator, so the order
// of params must not change after parsing.
int AnimatorController::FindParameter(const std::string& n) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == n) return static_cast<int>(i);
    return -1;
}

Assets::Kind<AnimatorController> AnimatorController::AssetKind() {
    Assets::Kind<AnimatorController> k;
    k.name = "animator controller";
    k.extensions = {".json"};
    // Asset loading enters the parser here: the file is read from its real location, while the
    // display name is what the parser receives as the file name.
    k.decode = [](const AssetSource& s) {
        return ParseText(anim_json::ReadFile(s.file, s.displayName), s.displayName);
    };
    return k;
}

std::shared_ptr<const AnimatorController> AnimatorController::ParseText(const std::string& text,
                                                                        const std::string& file) {
    return Parse(anim_json::ParseJson(text, file), file);
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const json& j,
                                                                    const std::string& file) {
    anim_json::Reader r(file);
    auto c = std::make_shared<AnimatorController>();
    c->fileName = file;
    r.Object(j, {"parameters", "layers"});

    // Parameters are optional, but they must be read before the layers: speedParameter and
    // conditions look them up by name and fail if they are not there yet.
    if (j.contains("parameters")) {
        auto ps = r.Enter("parameters");
        if (!j["parameters"].is_array()) r.Fail("expected a list of parameters");
        for (size_t i = 0; i < j["parameters"].size(); ++i) {
            auto s = r.Enter("[" + std::to_string(i) + "]");
            const json& pj = j["parameters"][i];
            r.Object(pj, {"name", "type", "default"});
            Parameter p;
            if (!pj.contains("name") || !pj.contains("type"))
                r.Fail("a parameter needs \"name\" and \"type\"");
            p.name = r.Text(pj["name"], "name");
            // FindParameter returns the first match, so a second parameter of the same name could
            // never be reached.
            if (c->FindParameter(p.name) >= 0) r.Fail("a second parameter \"" + p.name + "\"");
            const std::string t = r.Text(pj["type"], "type");
            if (t == "float")
                p.type = Type::Float;
            else if (t == "int")
                p.type = Type::Int;
            else if (t == "bool")
                p.type = Type::Bool;
            else if (t == "trigger")
                p.type = Type::Trigger;
            else {
                // The guard has to be a named variable, so that it still lives when Fail is called
                // and the message points at "type".
                auto ts = r.Enter("type");
                r.Fail("expected \"int\", \"float\", \"bool\" or \"trigger\"");
            }
            // Only the default field that matches the type is filled; the others keep their
            // initial values.
            if (pj.contains("default")) {
                const json& d = pj["default"];
                auto ds = r.Enter("default");
                switch (p.type) {
                    case Type::Float:
                        p.defaultFloat = r.Number(d, "a number");
                        break;
                    case Type::Int:
                        // Tests how the number is written: 3 passes, 3.0 does not.
                        if (!d.is_number_integer()) r.Fail("expected a whole number");
                        p.defaultInt = d.get<int>();
                        break;
                    case Type::Bool:
                    case Type::Trigger:
                        // A trigger takes a default like a bool; with true it is set from the
                        // start, until a transition consumes it.
                        if (!d.is_boolean()) r.Fail("expected true or false");
                        p.defaultBool = d.get<bool>();
                        break;
                }
            }
            c->params.push_back(std::move(p));
        }
    }

    // Opened before the check so that a missing list is also reported under "layers". Unlike
    // parameters, layers are required.
    auto ls = r.Enter("layers");
    if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
        r.Fail("expected a list of at least one layer");
    for (size_t li = 0; li < j["layers"].size(); ++li) {
        auto lscope = r.Enter("[" + std::to_string(li) + "]");
        const json& lj = j["layers"][li];
        r.Object(lj, {"name", "defaultState", "states", "transitions"});
        Layer layer;
        // Unnamed layers are numbered from zero: the first is "Base Layer", the second "Layer 1".
        layer.name = lj.contains("name") ? r.Text(lj["name"], "name")
                                         : (li == 0 ? "Base Layer" : "Layer " + std::to_string(li));
        {
            // This guard sits in its own block, so it closes before defaultState and transitions
            // are read and their messages are not placed under "states".
            auto ss = r.Enter("states");
            // Animator indexes a layer's current state without checking, so a layer with no states
            // cannot be accepted.
            if (!lj.contains("states") || !lj["states"].is_array() || lj["states"].empty())
                r.Fail("expected a list of at least one state");
            for (size_t si = 0; si < lj["states"].size(); ++si) {
                auto sscope = r.Enter("[" + std::to_string(si) + "]");
                const json& sj = lj["states"][si];
                r.Object(sj, {"name", "clip", "speed", "speedParameter"});
                State st;
                if (!sj.contains("name")) r.Fail("a state needs \"name\"");
                st.name = r.Text(sj["name"], "name");
                // A transition's "from" uses this name as its wildcard, so a state called that
                // could not be told apart from it.
                if (st.name == "*") r.Fail("\"*\" stands for any state and cannot name one");
                if (layer.FindState(st.name) >= 0) r.Fail("a second state \"" + st.name + "\"");
                if (sj.contains("clip")) {
                    auto cs = r.Enter("clip");
                    const json& cj = sj["clip"];
                    // A string is the path of a clip file, an object is a clip written in place,
                    // and null means the same as leaving the key out: a state without a clip.
                    if (cj.is_string())
                        st.clip = LoadClip(cj.get<std::string>(), r);
                    else if (cj.is_object()) {
                        // An inline clip reports problems with a field path of its own. Passing
                        // them on through r.Fail adds them to the path of the state being read.
                        try {
                            st.clip = AnimationClip::Parse(cj, file, st.name);
                        } catch (const AssetError& e) {
                            r.Fail(e.field().empty() ? e.problem()
                                                     : e.field() + ": " + e.problem());
                        }
                    } else if (!cj.is_null())
                        r.Fail("expected a clip's resource path or a clip object");
                }
                // No range is checked here, so 0 and negative speeds get through; a negative one
                // makes the state run backwards.
                if (sj.contains("speed")) {
                    auto sp = r.Enter("speed");
                    st.speed = r.Number(sj["speed"], "a number");
                }
                if (sj.contains("speedParameter")) {
                    const std::string n = r.Text(sj["speedParameter"], "speedParameter");
                    auto sp = r.Enter("speedParameter");
                    st.speedParameter = c->FindParameter(n);
                    // The type matters because StateSpeed reads the float field without looking at
                    // it. The index is tested first so that -1 is never used on params.
                    if (st.speedParameter < 0 || c->params[st.speedParameter].type != Type::Float)
                        r.Fail("no float parameter \"" + n + "\"");
                }
                layer.states.push_back(std::move(st));
            }
        }
        // Looked up after all states are read, so it may name any of them. Without the key the
        // layer keeps its initial defaultState.
        if (lj.contains("defaultState")) {
            const std::string n = r.Text(lj["defaultState"], "defaultState");
            layer.defaultState = layer.FindState(n);
            auto ds = r.Enter("defaultState");
            if (layer.defaultState < 0) r.Fail("no state \"" + n + "\"");
        }
        if (lj.contains("transitions")) {
            auto ts = r.Enter("transitions");
            if (!lj["transitions"].is_array()) r.Fail("expected a list of transitions");
            for (size_t ti = 0; ti < lj["transitions"].size(); ++ti) {
                auto tscope = r.Enter("[" + std::to_string(ti) + "]");
                const json& tj = lj["transitions"][ti];
                r.Object(tj,
                         {"from", "to", "conditions", "exitTime", "offset", "canTransitionToSelf"});
                Transition t;
                if (!tj.contains("from") || !tj.contains("to"))
                    r.Fail("a transition needs \"from\" and \"to\"");
                const std::string from = r.Text(tj["from"], "from");
                const std::string to = r.Text(tj["to"], "to");
                // For "*" t.from stays at its initial value, and a negative t.from is what marks
                // an any-state transition further down.
                if (from != "*") {
                    t.from = layer.FindState(from);
                    auto fs = r.Enter("from");
                    if (t.from < 0) r.Fail("no state \"" + from + "\"");
                }
                // The wildcard has no meaning as a target: no state can have that name, so "to"
                // set to "*" fails here.
                t.to = layer.FindState(to);
                {
                    auto tos = r.Enter("to");
                    if (t.to < 0) r.Fail("no state \"" + to + "\"");
                }
                // Measured in runs of the state: 0.5 is halfway through, 2 is after two full runs.
                // ExitTimeReached works from zero upwards, so negative values are refused.
                if (tj.contains("exitTime")) {
                    auto es = r.Enter("exitTime");
                    t.exitTime = r.Number(tj["exitTime"], "a normalized time");
                    if (*t.exitTime < 0.0f) r.Fail("cannot be negative");
                }
                // The normalized time at which the target state starts; Enter turns it into
                // seconds using the target's length.
                if (tj.contains("offset")) {
                    auto os = r.Enter("offset");
                    t.offset = r.Number(tj["offset"], "a normalized time");
                }
                if (tj.contains("canTransitionToSelf"))
                    t.canTransitionToSelf =
                        r.Bool(tj["canTransitionToSelf"], "canTransitionToSelf");
                if (tj.contains("conditions")) {
                    // The conditions of one transition are joined by "and". For an "or", the file
                    // needs several transitions with the same ends.
                    auto cs = r.Enter("conditions");
                    if (!tj["conditions"].is_array()) r.Fail("expected a list of conditions");
                    for (size_t ci = 0; ci < tj["conditions"].size(); ++ci) {
                        auto cscope = r.Enter("[" + std::to_string(ci) + "]");
                        const json& cj = tj["conditions"][ci];
                        r.Object(cj, {"parameter", "mode", "threshold"});
                        if (!cj.contains("parameter") || !cj.contains("mode"))
                            r.Fail("a condition needs \"parameter\" and \"mode\"");
                        Condition cond;
                        const std::string pn = r.Text(cj["parameter"], "parameter");
                        cond.parameter = c->FindParameter(pn);
                        if (cond.parameter < 0) {
                            auto ps = r.Enter("parameter");
                            r.Fail("no parameter \"" + pn + "\"");
                        }
                        // The parameter's type decides which modes are allowed below, so it has to
                        // be resolved before the mode is judged.
                        const Type pt = c->params[cond.parameter].type;
                        const std::string m = r.Text(cj["mode"], "mode");
                        auto ms = r.Enter("mode");
                        if (m == "if")
                            cond.mode = Mode::If;
                        else if (m == "ifNot")
                            cond.mode = Mode::IfNot;
                        else if (m == "greater")
                            cond.mode = Mode::Greater;
                        else if (m == "less")
                            cond.mode = Mode::Less;
                        else if (m == "equals")
                            cond.mode = Mode::Equals;
                        else if (m == "notEqual")
                            cond.mode = Mode::NotEqual;
                        else
                            r.Fail(
                                "expected \"if\", \"ifNot\", \"greater\", \"less\", \"equals\" "
                                "or \"notEqual\"");
                        const bool flag = pt == Type::Bool || pt == Type::Trigger;
                        const bool flagMode = cond.mode == Mode::If || cond.mode == Mode::IfNot;
                        // Bools take if and ifNot, triggers only if, ints the four comparisons,
                        // and floats only greater and less. So "equals" on a float passes the
                        // first test, as neither side is a flag, and is refused by the second.
                        // ConditionsHold depends on this: it reads the bool field for if and ifNot
                        // and a number for the rest.
                        if (flag != flagMode ||
                            (pt == Type::Float &&
                             (cond.mode == Mode::Equals || cond.mode == Mode::NotEqual)) ||
                            (pt == Type::Trigger && cond.mode == Mode::IfNot))
                            r.Fail("\"" + m + "\" does not apply to the parameter \"" + pn + "\"");
                        // Only comparisons need a threshold. One given with if or ifNot is let
                        // through and not used.
                        if (!flagMode) {
                            if (!cj.contains("threshold"))
                                r.Fail("\"" + m + "\" needs a threshold");
                            cond.threshold = r.Number(cj["threshold"], "a number");
                        }
                        t.conditions.push_back(cond);
                    }
                }
                // With neither, both tests in Animator would pass at once and the state would be
                // left on its first step.
                if (t.conditions.empty() && !t.exitTime)
                    r.Fail("a transition needs conditions or an exit time");
                // Taken before the push, so it equals the position the transition is about to get:
                // the third one in the file gets 2.
                const int index = static_cast<int>(layer.transitions.size());
                // Both lists hold indices in file order, and Animator takes the first that holds,
                // so the order in the file is the priority among transitions of the same kind.
                if (t.from < 0)
                    layer.anyStateTransitions.push_back(index);
                else
                    layer.states[static_cast<size_t>(t.from)].transitions.push_back(index);
                layer.transitions.push_back(std::move(t));
            }
        }
        c->layerList.push_back(std::move(layer));
    }
    // Handed out as const. What changes while playing lives in the Animator, so several of them
    // can share one controller.
    return c;
}

}  // namespace engine
