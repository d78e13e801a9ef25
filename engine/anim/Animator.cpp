/*
 * Runs controller state machines on nodes. One system per world steps the enabled animators in the
 * Animation phase; each step moves every layer's clock, fires the clip events it passed, tries
 * transitions and then poses the nodes. Parameter values and layer states sit in vectors parallel
 * to the controller's own lists, so methods that index them call EnsureInitialized first to
 * rebuild them after a controller change. Setters only store a value; conditions read it at the
 * next Evaluate. Event operations run in the middle of a step and may enable, disable or destroy
 * animators, which is why objects are looked up by id again after such calls.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/anim/AnimationOperations.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Animator);

namespace {

using Type = AnimatorController::ParameterType;
using Mode = AnimatorController::ConditionMode;

constexpr int MAX_PASSES_PER_STEP = 1000;  // a huge frame over a tiny loop stops counting here

// Enabled animators, in the order they were enabled.
std::vector<Animator*>& Enabled() {
    // Holds plain pointers without ownership: OnEnable adds them and OnDisable must take them out
    // again.
    static std::vector<Animator*> list;
    return list;
}

// One Animation-phase system per world; the token expires with the world's systems.
struct Installed {
    World* world;
    std::weak_ptr<int> token;
};
std::vector<Installed>& InstalledWorlds() {
    static std::vector<Installed> list;
    return list;
}

void EnsureSystem(World* world) {
    if (!world) return;
    auto& list = InstalledWorlds();
    // Dead entries go before the search. A new world could be allocated at a destroyed world's
    // address, and a stale entry would then keep it from getting a system.
    std::erase_if(list, [](const Installed& i) { return i.token.expired(); });
    for (const Installed& i : list)
        if (i.world == world) return;
    // After this function returns, the strong references are those in the lambda given to the
    // world, while the list holds a weak one. That is how the entry expires together with the
    // system.
    auto token = std::make_shared<int>(0);
    list.push_back({world, token});
    world->AddSystem(FramePhase::Animation, [token, world] {
        // Ids are collected before anything is evaluated, because operations called by clip events
        // can enable or disable animators and so change the list during the walk. An animator
        // enabled during the pass waits for the next frame.
        std::vector<ObjectId> ids;
        for (Animator* a : Enabled())
            if (a->node()->world() == world) ids.push_back(a->id());
        for (ObjectId id : ids) {
            auto* a = dynamic_cast<Animator*>(Object::Find(id));
            // An animator evaluated earlier in this pass may have destroyed or disabled this one,
            // so both are checked just before its turn.
            if (!a || !a->isActiveAndEnabled()) continue;
            a->Evaluate(a->updateMode == Animator::UpdateMode::UnscaledTime
                            ? Time::unscaledDeltaTime()
                            : Time::deltaTime());
        }
    });
}

const char* TypeName(Type t) {
    switch (t) {
        case Type::Float:
            return "float";
        case Type::Int:
            return "int";
        case Type::Bool:
            return "bool";
        case Type::Trigger:
            return "trigger";
    }
    return "?";
}

}  // namespace

void Animator::Describe(Fields<Animator>& f) {
    f.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("updateMode", &Animator::updateMode,
               {{"Normal", UpdateMode::Normal}, {"UnscaledTime", UpdateMode::UnscaledTime}});
}

void Animator::Awake() { EnsureInitialized(); }

void Animator::OnEnable() {
    auto& list = Enabled();
    // A second entry would step the animator twice a frame.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    EnsureSystem(node()->world());
}

// Only the list entry goes. Layer states and times stay, so enabling the animator again resumes
// where it stopped.
void Animator::OnDisable() { std::erase(Enabled(), this); }

// Initializes without comparing, so passing the controller already in use also resets parameters
// and layers.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    controller = std::move(c);
    Initialize();
}

// Compares pointers, which catches a controller assigned straight to the public field as well as
// the first use.
void Animator::EnsureInitialized() {
    if (initializedFor != controller) Initialize();
}

void Animator::Initialize() {
    initializedFor = controller;
    values.clear();
    layers.clear();
    if (!controller) return;
    // values[i] belongs to parameter i of the controller; the indices from FindParameter rely on
    // this order. Triggers share the b field with bools, so a trigger whose default is true starts
    // out set.
    for (const auto& p : controller->parameters()) {
        Value v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        values.push_back(v);
    }
    for (const auto& l : controller->layers()) {
        LayerState ls;
        ls.state = l.defaultState;
        layers.push_back(ls);
    }
}

// Parameters

int Animator::Param(const std::string& name, Type a, Type b, const char* op) const {
    // The getters are const but must still notice a replaced controller before they read values,
    // hence the cast.
    const_cast<Animator*>(this)->EnsureInitialized();
    // Without a controller this gives -1 with no warning, so setters do nothing and getters return
    // 0 or false.
    if (!controller) return -1;
    const int i = controller->FindParameter(name);
    if (i < 0) {
        Log::Warning("Animator on '" + node()->Path() + "': " + op + ": parameter '" + name +
                     "' does not exist");
        return -1;
    }
    const Type t = controller->parameters()[static_cast<size_t>(i)].type;
    // Two types can be accepted so that GetBool can read bools and triggers alike; the other
    // callers pass the same type twice.
    if (t != a && t != b) {
        Log::Warning("Animator on '" + node()->Path() + "': " + op + ": parameter '" + name +
                     "' is a " + TypeName(t));
        return -1;
    }
    return i;
}

void Animator::SetTrigger(const std::string& name) {
    if (int i = Param(name, Type::Trigger, Type::Trigger, "SetTrigger"); i >= 0) values[i].b = true;
}
void Animator::ResetTrigger(const std::string& name) {
    if (int i = Param(name, Type::Trigger, Type::Trigger, "ResetTrigger"); i >= 0)
        values[i].b = false;
}
void Animator::SetInteger(const std::string& name, int value) {
    if (int i = Param(name, Type::Int, Type::Int, "SetInteger"); i >= 0) values[i].i = value;
}
void Animator::SetFloat(const std::string& name, float value) {
    if (int i = Param(name, Type::Float, Type::Float, "SetFloat"); i >= 0) values[i].f = value;
}
void Animator::SetBool(const std::string& name, bool value) {
    if (int i = Param(name, Type::Bool, Type::Bool, "SetBool"); i >= 0) values[i].b = value;
}
int Animator::GetInteger(const std::string& name) const {
    const int i = Param(name, Type::Int, Type::Int, "GetInteger");
    return i >= 0 ? values[i].i : 0;
}
float Animator::GetFloat(const std::string& name) const {
    const int i = Param(name, Type::Float, Type::Float, "GetFloat");
    return i >= 0 ? values[i].f : 0.0f;
}
bool Animator::GetBool(const std::string& name) const {
    const int i = Param(name, Type::Bool, Type::Trigger, "GetBool");
    return i >= 0 && values[i].b;
}

const std::vector<AnimatorController::Parameter>& Animator::parameters() const {
    // Gives callers a valid reference to an empty list when there is no controller.
    static const std::vector<AnimatorController::Parameter> none;
    return controller ? controller->parameters() : none;
}

// Layers and states

int Animator::layerCount() const {
    // Being 0 without a controller, this makes the range checks in the layer methods reject every
    // index before the controller is dereferenced.
    return controller ? static_cast<int>(controller->layers().size()) : 0;
}

std::string Animator::GetLayerName(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return controller->layers()[static_cast<size_t>(layer)].name;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    const_cast<Animator*>(this)->EnsureInitialized();
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount()) return info;
    const auto& l = controller->layers()[static_cast<size_t>(layer)];
    const LayerState& ls = layers[static_cast<size_t>(layer)];
    const auto& s = l.states[static_cast<size_t>(ls.state)];
    info.name = s.name;
    info.fullPath = l.name + "." + s.name;
    info.length = s.length();
    // Not wrapped: 3 seconds into a 2 second clip gives 1.5.
    info.normalizedTime = static_cast<float>(ls.time / s.length());
    info.speed = StateSpeed(s);
    info.loop = s.looping();
    return info;
}

AnimatorClipInfo Animator::GetCurrentAnimatorClipInfo(int layer) const {
    const_cast<Animator*>(this)->EnsureInitialized();
    if (layer < 0 || layer >= layerCount()) return {};
    const auto& l = controller->layers()[static_cast<size_t>(layer)];
    return {l.states[static_cast<size_t>(layers[static_cast<size_t>(layer)].state)].clip};
}

bool Animator::HasState(int layer, const std::string& state) const {
    if (layer < 0 || layer >= layerCount()) return false;
    return controller->layers()[static_cast<size_t>(layer)].FindState(state) >= 0;
}

bool Animator::Play(const std::string& state, int layer, float normalizedTime) {
    EnsureInitialized();
    for (int li = 0; li < layerCount(); ++li) {
        // With a negative layer the search runs through the layers in order and stops at the first
        // one that has the state.
        if (layer >= 0 && li != layer) continue;
        const int s = controller->layers()[static_cast<size_t>(li)].FindState(state);
        if (s < 0) continue;
        // A NaN or infinite time would survive every later addition to the layer's clock, so it is
        // replaced by 0. The new pose appears at the next Evaluate, not here.
        Enter(layers[static_cast<size_t>(li)], s,
              std::isfinite(normalizedTime) ? normalizedTime : 0.0f);
        return true;
    }
    Log::Warning("Animator on '" + node()->Path() + "': Play: no state '" + state + "'" +
                 (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
    return false;
}

void Animator::Enter(LayerState& ls, int state, float normalizedTime) {
    // The layer's index comes from the address of ls, so ls must be an element of layers and not a
    // copy.
    const auto& l = controller->layers()[static_cast<size_t>(&ls - layers.data())];
    ls.state = state;
    // Normalized time becomes seconds: 0.25 in a 4 second state starts at 1 second.
    ls.time = static_cast<double>(normalizedTime) * l.states[static_cast<size_t>(state)].length();
}

// Stepping

float Animator::StateSpeed(const AnimatorController::State& s) const {
    // The factors multiply: a state speed of 2 with a parameter at 0.5 gives 1. A parameter at 0
    // holds the state still and a negative one turns its direction round.
    float v = s.speed;
    if (s.speedParameter >= 0) v *= values[static_cast<size_t>(s.speedParameter)].f;
    return v;
}

void Animator::FireEvents(const AnimatorController::State& s, double from, double to) {
    // A step that does not move the clock fires nothing, so Evaluate(0) can refresh the pose
    // without repeating events.
    if (!s.clip || s.clip->events().empty() || from == to) return;
    const bool forward = to > from;
    // The range is open at the end it moves towards. The next frame starts there, so an event on
    // the boundary between two frames fires in just one of them.
    const double lo = forward ? from : to, hi = forward ? to : from;
    const double len = s.clip->length();
    const bool loop = s.looping() && len > 0.0;
    // Each event at e (+ k lengths when looping) in [lo, hi) going forward, (lo, hi] backwards.
    // A clip played once ends at its end (or start, backwards): a frame that lands exactly there
    // fires the events there too, since the clip plays no further.
    struct Hit {
        double t;
        const AnimationEvent* e;
    };
    std::vector<Hit> hits;
    for (const AnimationEvent& e : s.clip->events()) {
        const double et = e.time;
        if (!loop) {
            // With a length of 1 and an event at 1, the step from 0.9 to 1.0 fires it because hi
            // has reached len. The next step starts at lo = 1.0, fails lo < len and does not fire
            // it again.
            const bool in = forward ? lo < len && et >= lo && (et < hi || (hi >= len && et <= len))
                                    : hi > 0.0 && et <= hi && (et > lo || (lo <= 0.0 && et >= 0.0));
            if (in) hits.push_back({et, &e});
            continue;
        }
        // The first pass at or after lo. With length 2, an event at 0.5 and a step from 3.9 to
        // 4.6, k is ceil(1.7) = 2, so the event falls at 4.5 and fires; the next pass at 6.5 ends
        // the loop.
        double k = std::ceil((lo - et) / len);
        for (int n = 0; n < MAX_PASSES_PER_STEP; ++n, k += 1.0) {
            const double t = et + k * len;
            if (forward ? t >= hi : t > hi) break;
            // Going backwards, the first pass can land exactly on lo, which that range leaves out.
            if (forward ? t >= lo : t > lo) hits.push_back({t, &e});
        }
    }
    // Hits were gathered event by event, so a frame spanning several loops has them out of time
    // order. The stable sort keeps events of equal time in clip order.
    std::stable_sort(hits.begin(), hits.end(), [forward](const Hit& a, const Hit& b) {
        return forward ? a.t < b.t : a.t > b.t;
    });
    const ObjectId self = id();
    for (const Hit& h : hits) {
        // An operation may have destroyed this animator, and node() could then not be called; the
        // remaining hits are dropped. Merely disabling it does not stop them.
        if (!Object::Find(self)) return;
        AnimationOperations::Invoke(node(), *h.e);
    }
}

bool Animator::ConditionsHold(const AnimatorController::Transition& t) const {
    // All conditions must hold. An empty list holds too, which leaves the decision to the exit
    // time alone.
    for (const auto& c : t.conditions) {
        const Value& v = values[static_cast<size_t>(c.parameter)];
        const Type type = controller->parameters()[static_cast<size_t>(c.parameter)].type;
        const float x = type == Type::Int ? static_cast<float>(v.i) : v.f;
        bool ok = false;
        switch (c.mode) {
            case Mode::If:
                ok = v.b;
                break;
            case Mode::IfNot:
                ok = !v.b;
                break;
            case Mode::Greater:
                ok = x > c.threshold;
                break;
            case Mode::Less:
                ok = x < c.threshold;
                break;
            case Mode::Equals:
                ok = x == c.threshold;
                break;
            case Mode::NotEqual:
                ok = x != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorController::Transition& t, double prev,
                               double norm) const {
    if (!t.exitTime) return true;
    const double e = *t.exitTime;
    if (norm < e) return false;
    // From 1 upwards the exit time counts whole runs since the state began, so once passed it
    // stays reached.
    if (e >= 1.0) return true;
    // Below 1 the exit time comes round again on every loop: reached when this loop is past it,
    // or when this frame crossed it (a long frame may have wrapped into the next loop).
    const double frac = norm - std::floor(norm);
    // The latest moment the exit time came round. With e = 0.9, a frame from 0.8 to 1.1 has frac
    // 0.1, but the last crossing is 0.9, after prev, so it counts. From 0.95 to 1.1 the crossing
    // lies before prev, and the transition waits for 1.9.
    const double lastCrossing = std::floor(norm - e) + e;
    return frac >= e || lastCrossing > prev;
}

void Animator::Evaluate(float dt) {
    EnsureInitialized();
    if (!controller) return;
    // Taken before any event runs, since a destroyed animator can no longer be asked for its id.
    const ObjectId self = id();
    for (size_t li = 0; li < layers.size(); ++li) {
        const auto& l = controller->layers()[li];
        LayerState& ls = layers[li];
        const auto& s = l.states[static_cast<size_t>(ls.state)];
        const double len = s.length();
        const double prev = ls.time;
        ls.time += static_cast<double>(dt) * StateSpeed(s) * speed;
        // Events come before transitions, so a state that is left in this frame still fires what
        // it passed.
        FireEvents(s, prev, ls.time);
        if (!Object::Find(self) || initializedFor != controller) return;  // an event changed us

        auto tryTake = [&](int index) {
            const auto& t = l.transitions[static_cast<size_t>(index)];
            // Without this, an any-state transition whose condition stays true would restart its
            // own target every frame.
            if (t.from < 0 && t.to == ls.state && !t.canTransitionToSelf) return false;
            if (!ExitTimeReached(t, prev / len, ls.time / len) || !ConditionsHold(t)) return false;
            // Triggers are cleared only once the transition is certain; a failed attempt leaves
            // them set. Values are shared by the layers, so a trigger used on one layer is already
            // clear when the next is stepped.
            for (const auto& c : t.conditions)
                if (controller->parameters()[static_cast<size_t>(c.parameter)].type ==
                    Type::Trigger)
                    values[static_cast<size_t>(c.parameter)].b = false;
            Enter(ls, t.to, t.offset);
            return true;
        };
        bool taken = false;
        for (int index : l.anyStateTransitions)
            if ((taken = tryTake(index))) break;
        if (!taken)
            for (int index : s.transitions)
                if (tryTake(index)) break;

        // Read again because a transition may have switched the state; the new state's pose then
        // shows in this same frame.
        const auto& cur = l.states[static_cast<size_t>(ls.state)];
        if (!cur.clip) continue;
        const double clen = cur.clip->length();
        double at = ls.time;
        if (cur.looping()) {
            // Only this local copy is wrapped, since exit times of 1 and above need the growing
            // ls.time. fmod keeps the sign, so -0.5 in a 2 second clip is moved up to 1.5.
            at = std::fmod(at, clen);
            if (at < 0.0) at += clen;
        }
        cur.clip->Apply(node(), static_cast<float>(at));
    }
}

}  // namespace engine
