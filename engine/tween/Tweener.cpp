#include "engine/tween/Tweener.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine {

using tween_detail::Kind;
using tween_detail::NO_SLOT;
using tween_detail::Pack;
using tween_detail::Record;
using tween_detail::SequenceStep;
using tween_detail::State;
using tween_detail::Unpack;
using tween_detail::Value4;

namespace {

// An id is a serial number above the record's slot, so finding a tween by id is one index and
// one compare, and a slot used again never answers to an old id.
constexpr int SLOT_BITS = 24;
constexpr uint64_t SLOT_MASK = (uint64_t{1} << SLOT_BITS) - 1;
uint64_t lastSerial = 0;  // shared by every tweener: ids are unique in the whole program

Quat Slerp(Quat a, Quat b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    float s0, s1;
    if (dot > 0.9995f) {
        s0 = 1.0f - t;
        s1 = t;
    } else {
        const float theta0 = std::acos(dot);
        const float sin0 = std::sin(theta0);
        s0 = std::sin((1.0f - t) * theta0) / sin0;
        s1 = std::sin(t * theta0) / sin0;
    }
    return Quat{s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w}
        .Normalized();
}

float Wrap180(float degrees) {
    float d = std::fmod(degrees + 180.0f, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d - 180.0f;
}

Vec3 WithAxis(Vec3 v, int axis, float value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}
Vec2 WithAxis(Vec2 v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
    return v;
}
float AxisOf(Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void CallSink(const tween_detail::Sink& sink, const Value4& v) {
    switch (sink.index()) {
        case 1:
            std::get<1>(sink)(Unpack<float>(v));
            break;
        case 2:
            std::get<2>(sink)(Unpack<Vec2>(v));
            break;
        case 3:
            std::get<3>(sink)(Unpack<Vec3>(v));
            break;
        case 4:
            std::get<4>(sink)(Unpack<Color>(v));
            break;
        case 5:
            std::get<5>(sink)(Unpack<Quat>(v));
            break;
        default:
            break;
    }
}

Value4 ReadSource(const tween_detail::Source& source) {
    switch (source.index()) {
        case 1:
            return Pack(std::get<1>(source)());
        case 2:
            return Pack(std::get<2>(source)());
        case 3:
            return Pack(std::get<3>(source)());
        case 4:
            return Pack(std::get<4>(source)());
        default:
            return {};
    }
}

bool IsNodeKind(Kind k) {
    return k != Kind::Value && k != Kind::Property && k != Kind::Call && k != Kind::Sequence;
}

std::unordered_map<const World*, std::weak_ptr<Tweener>>& Registry() {
    static std::unordered_map<const World*, std::weak_ptr<Tweener>> registry;
    return registry;
}

}  // namespace

// Lifetime --------------------------------------------------------------------------------------

Tweener& Tweener::For(World& world) {
    auto& registry = Registry();
    if (auto it = registry.find(&world); it != registry.end())
        if (auto alive = it->second.lock()) return *alive;
    // The world's tween system owns the tweener: it is destroyed with the world's systems, and
    // a later world at the same address finds the expired entry and gets a fresh one.
    auto tweener = std::make_shared<Tweener>();
    world.AddSystem(FramePhase::Tween, [tweener] { tweener->Step(); });
    registry[&world] = tweener;
    return *tweener;
}

Tweener& Tweener::Current() {
    World* world = World::Current();
    if (!world) throw std::logic_error("Tween: no world exists to run tweens in");
    return For(*world);
}

Tweener::Tweener() = default;
Tweener::~Tweener() = default;

// Records ---------------------------------------------------------------------------------------

uint32_t Tweener::Allocate(Kind kind) {
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        if (records.size() > SLOT_MASK) throw std::length_error("Tween: too many tweens at once");
        slot = static_cast<uint32_t>(records.size());
        records.emplace_back();
    }
    Record& r = records[slot];
    r.id = (++lastSerial << SLOT_BITS) | slot;
    r.state = State::Pending;
    r.kind = kind;
    return slot;
}

void Tweener::Launch(uint32_t slot) {
    Record& r = records[slot];
    r.state = State::Running;
    r.fresh = true;
    r.starter = Object::Running();
    active.push_back(slot);
}

void Tweener::Release(uint32_t slot) {
    Record& r = records[slot];
    if (r.state == State::Free) return;
    for (const SequenceStep& s : r.steps)
        if (s.type == SequenceStep::Type::Tween) Release(s.slot);
    auto steps = std::move(r.steps);  // keep the step list's storage for the next sequence
    steps.clear();
    r = Record{};
    r.steps = std::move(steps);
    freeSlots.push_back(slot);
}

uint32_t Tweener::SlotOf(TweenId id) const {
    const auto slot = static_cast<uint32_t>(id & SLOT_MASK);
    if (id == 0 || slot >= records.size() || records[slot].id != id) return NO_SLOT;
    return slot;
}

bool Tweener::ChainRunning(uint32_t slot) const {
    for (uint32_t s = slot; s != NO_SLOT; s = records[s].parent)
        if (records[s].state != State::Running) return false;
    return true;
}

bool Tweener::OwnerGone(const Record& r) const {
    return (r.owner.id() != 0 && !r.owner.get()) || (r.starter.id() != 0 && !r.starter.get());
}

template <class F>
void Tweener::ForEachRunning(uint32_t slot, F&& f) {
    if (records[slot].state != State::Running) return;
    f(slot);
    if (records[slot].kind != Kind::Sequence) return;
    for (size_t i = 0; i < records[slot].steps.size(); ++i) {
        const SequenceStep& s = records[slot].steps[i];
        if (s.type == SequenceStep::Type::Tween) ForEachRunning(s.slot, f);
    }
}

// Stepping --------------------------------------------------------------------------------------

void Tweener::Step() { Step(Time::deltaTime(), Time::unscaledDeltaTime()); }

void Tweener::Step(float gameDelta, float realDelta) {
    if (stepping) return;  // a callback stepping the tweener again would run tweens twice
    stepping = true;
    // Tweens started by callbacks join the end of the list and get their first (zero) step in
    // this same pass.
    for (size_t i = 0; i < active.size(); ++i) {
        const uint32_t slot = active[i];
        Record& r = records[slot];
        if (r.state != State::Running || r.paused) continue;
        const double dt = r.fresh ? 0.0 : (r.realTime ? realDelta : gameDelta);
        r.fresh = false;
        Advance(slot, dt);
    }
    size_t kept = 0;
    for (const uint32_t slot : active) {
        if (records[slot].state == State::Running)
            active[kept++] = slot;
        else
            Release(slot);
    }
    active.resize(kept);
    stepping = false;
}

double Tweener::Advance(uint32_t slot, double dt) {
    if (records[slot].kind == Kind::Sequence) return AdvanceSequence(slot, dt);
    Record& r = records[slot];
    r.elapsed += dt;
    if (r.elapsed < r.delay) return NOT_DONE;
    if (!r.begun) {
        r.begun = true;
        if (!Begin(r)) {
            Kill(slot, State::Cancelled);
            return NOT_DONE;
        }
    }
    const double local = r.elapsed - r.delay;
    const double d = r.duration;
    const bool endless = r.loops < 0 && d > 0.0;
    const double runs = endless ? 0.0 : std::max(r.loops, 1);
    if (!endless && local >= d * runs) {
        // The exact end: the far end after an odd number of ping-pong runs, else the start.
        const bool backAtStart =
            r.loopType == LoopType::PingPong && static_cast<int>(runs) % 2 == 0;
        if (!ApplyAt(slot, backAtStart ? 0.0f : 1.0f)) return NOT_DONE;
        Finish(slot);
        return local - d * runs;
    }
    const double run = std::floor(local / d);
    const auto t = static_cast<float>((local - run * d) / d);
    const bool backwards = r.loopType == LoopType::PingPong && static_cast<int64_t>(run) % 2 == 1;
    const float p = backwards ? 1.0f - t : t;
    ApplyAt(slot, r.curve ? r.curve(p) : Evaluate(r.ease, p));
    return NOT_DONE;
}

double Tweener::AdvanceSequence(uint32_t slot, double dt) {
    Record& r = records[slot];
    r.elapsed += dt;
    if (r.elapsed < r.delay) return NOT_DONE;
    if (!r.begun) {
        r.begun = true;
        dt = r.elapsed - r.delay;
    }
    if (OwnerGone(r)) {
        Kill(slot, State::Cancelled);
        return NOT_DONE;
    }
    for (;;) {
        const double runStart = dt;
        while (r.stepIndex < r.steps.size()) {
            SequenceStep& s = r.steps[r.stepIndex];
            switch (s.type) {
                case SequenceStep::Type::Delay:
                    s.clock += dt;
                    if (s.clock < s.duration) return NOT_DONE;
                    dt = s.clock - s.duration;
                    break;
                case SequenceStep::Type::Call:
                    if (s.call) {
                        Object::RunningScope running(r.starter.get());
                        s.call();
                    }
                    if (r.state != State::Running) return NOT_DONE;
                    break;
                case SequenceStep::Type::Tween: {
                    Record& c = records[s.slot];
                    if (c.state != State::Running) break;  // cancelled alone: passed over
                    if (c.paused) return NOT_DONE;
                    const double left = Advance(s.slot, dt);
                    if (r.state != State::Running) return NOT_DONE;
                    if (left == NOT_DONE) {
                        if (c.state == State::Running) return NOT_DONE;
                        dt = 0.0;  // ended quietly or cancelled by its own callback
                    } else {
                        dt = left;
                    }
                    break;
                }
            }
            ++r.stepIndex;
        }
        ++r.runsDone;
        if (r.loops >= 0 && r.runsDone >= std::max(r.loops, 1)) {
            Finish(slot);
            return dt;
        }
        Restart(slot);
        // A run that took no time waits for the next frame instead of spinning here.
        if (dt <= 0.0 || dt >= runStart) return NOT_DONE;
    }
}

void Tweener::Restart(uint32_t slot) {
    Record& r = records[slot];
    r.stepIndex = 0;
    for (SequenceStep& s : r.steps) {
        s.clock = 0.0;
        if (s.type != SequenceStep::Type::Tween) continue;
        Record& c = records[s.slot];
        if (c.state != State::Finished) continue;  // a step cancelled alone stays cancelled
        c.state = State::Running;
        c.elapsed = 0.0;
        c.begun = false;
        c.runsDone = 0;
        if (c.kind == Kind::Sequence) Restart(s.slot);
    }
}

bool Tweener::Begin(Record& r) {
    if (OwnerGone(r)) return false;
    Node* node = IsNodeKind(r.kind) ? static_cast<Node*>(r.owner.get()) : nullptr;
    auto vector = [&](Vec3 v) {
        if (r.hasFrom) return;
        r.from = r.axis < 0 ? Pack(v) : Pack(AxisOf(v, r.axis));
    };
    switch (r.kind) {
        case Kind::Value:
        case Kind::Call:
        case Kind::Sequence:
            break;
        case Kind::Property:
            if (r.hasFrom) break;
            r.from = ReadSource(r.source);
            if (r.axis >= 0) r.from = Pack(r.from.v[r.axis]);
            break;
        case Kind::Position:
            vector(node->position());
            break;
        case Kind::LocalPosition:
            vector(node->localPosition());
            break;
        case Kind::Scale:
            vector(node->localScale());
            break;
        case Kind::Rotation:
            if (!r.hasFrom) r.from = Pack(node->rotation());
            break;
        case Kind::LocalRotation:
            if (!r.hasFrom) r.from = Pack(node->localRotation());
            break;
        case Kind::RotateAround:
            if (!r.hasFrom) r.from = Pack(node->localRotation());
            r.to.v[0] = r.angle;
            break;
        case Kind::RotateZ: {
            if (!r.hasFrom) r.from = Pack(node->localRotation());
            const float current = Unpack<Quat>(r.from).EulerAngles().z;
            r.to.v[0] = Wrap180(r.angle - current);
            break;
        }
    }
    return true;
}

bool Tweener::ApplyAt(uint32_t slot, float e) {
    Record& r = records[slot];
    if (OwnerGone(r)) {
        Kill(slot, State::Cancelled);
        return false;
    }
    if (r.kind == Kind::Call) return true;
    Value4 v;
    switch (r.kind) {
        case Kind::Rotation:
        case Kind::LocalRotation:
            v = Pack(Slerp(Unpack<Quat>(r.from), Unpack<Quat>(r.to), e));
            break;
        case Kind::RotateAround:
        case Kind::RotateZ:
            v = Pack(Unpack<Quat>(r.from) * Quat::AngleAxis(r.to.v[0] * e, r.axisVector));
            break;
        default:
            for (int i = 0; i < 4; ++i) v.v[i] = r.from.v[i] + (r.to.v[i] - r.from.v[i]) * e;
            break;
    }
    Node* node = IsNodeKind(r.kind) ? static_cast<Node*>(r.owner.get()) : nullptr;
    switch (r.kind) {
        case Kind::Position:
            node->SetPosition(r.axis < 0 ? Unpack<Vec3>(v)
                                         : WithAxis(node->position(), r.axis, v.v[0]));
            break;
        case Kind::LocalPosition:
            node->SetLocalPosition(r.axis < 0 ? Unpack<Vec3>(v)
                                              : WithAxis(node->localPosition(), r.axis, v.v[0]));
            break;
        case Kind::Scale:
            node->SetLocalScale(r.axis < 0 ? Unpack<Vec3>(v)
                                           : WithAxis(node->localScale(), r.axis, v.v[0]));
            break;
        case Kind::Rotation:
            node->SetRotation(Unpack<Quat>(v));
            break;
        case Kind::LocalRotation:
        case Kind::RotateAround:
        case Kind::RotateZ:
            node->SetLocalRotation(Unpack<Quat>(v));
            break;
        case Kind::Property:
            if (r.axis < 0) {
                CallSink(r.sink, v);
            } else if (auto* get2 = std::get_if<std::function<Vec2()>>(&r.source)) {
                CallSink(r.sink, Pack(WithAxis((*get2)(), r.axis, v.v[0])));
            } else if (auto* get3 = std::get_if<std::function<Vec3()>>(&r.source)) {
                CallSink(r.sink, Pack(WithAxis((*get3)(), r.axis, v.v[0])));
            }
            break;
        default:
            break;
    }
    if (r.state != State::Running) return false;
    CallSink(r.onUpdate, v);
    return r.state == State::Running;
}

void Tweener::Finish(uint32_t slot) {
    Record& r = records[slot];
    r.state = State::Finished;
    if (!r.onComplete) return;
    // A tween started from the completion belongs to whoever started this one.
    uint32_t top = slot;
    while (records[top].parent != NO_SLOT) top = records[top].parent;
    Object::RunningScope running(records[top].starter.get());
    r.onComplete();
}

void Tweener::Kill(uint32_t slot, State state) {
    Record& r = records[slot];
    if (r.state == State::Running) r.state = state;
    if (r.kind != Kind::Sequence) return;
    for (const SequenceStep& s : r.steps)
        if (s.type == SequenceStep::Type::Tween) Kill(s.slot, State::Cancelled);
}

// Control ---------------------------------------------------------------------------------------

bool Tweener::Cancel(TweenId id, bool callComplete) {
    const uint32_t slot = SlotOf(id);
    if (slot == NO_SLOT || !ChainRunning(slot)) return false;
    Kill(slot, State::Cancelled);
    if (callComplete && records[slot].onComplete) records[slot].onComplete();
    return true;
}

int Tweener::Cancel(const Object* target, bool callComplete) {
    return Cancel(static_cast<const void*>(target), callComplete);
}

int Tweener::Cancel(const void* target, bool callComplete) {
    if (!target) return 0;
    std::vector<uint32_t> found;
    found.swap(scratch);  // a completion callback may cancel by target again
    for (size_t i = 0; i < active.size(); ++i)
        ForEachRunning(active[i], [&](uint32_t s) {
            if (records[s].target == target) found.push_back(s);
        });
    int n = 0;
    for (const uint32_t s : found) {
        if (records[s].state != State::Running) continue;  // went with a cancelled sequence
        Kill(s, State::Cancelled);
        ++n;
        if (callComplete && records[s].onComplete) records[s].onComplete();
    }
    found.clear();
    scratch.swap(found);
    return n;
}

int Tweener::CancelAll(bool callComplete) {
    int n = 0;
    for (size_t i = 0; i < active.size(); ++i) {
        const uint32_t s = active[i];
        if (records[s].state != State::Running) continue;
        Kill(s, State::Cancelled);
        ++n;
        if (callComplete && records[s].onComplete) records[s].onComplete();
    }
    return n;
}

bool Tweener::IsTweening(TweenId id) const {
    const uint32_t slot = SlotOf(id);
    return slot != NO_SLOT && ChainRunning(slot);
}

bool Tweener::IsTweening(const Object* target) const {
    return IsTweening(static_cast<const void*>(target));
}

bool Tweener::IsTweening(const void* target) const {
    if (!target) return false;
    bool found = false;
    auto* self = const_cast<Tweener*>(this);  // the walk changes nothing
    for (size_t i = 0; i < active.size() && !found; ++i)
        self->ForEachRunning(active[i], [&](uint32_t s) { found |= records[s].target == target; });
    return found;
}

bool Tweener::Pause(TweenId id) {
    const uint32_t slot = SlotOf(id);
    if (slot == NO_SLOT || !ChainRunning(slot)) return false;
    records[slot].paused = true;
    return true;
}

bool Tweener::Resume(TweenId id) {
    const uint32_t slot = SlotOf(id);
    if (slot == NO_SLOT || !ChainRunning(slot) || !records[slot].paused) return false;
    records[slot].paused = false;
    return true;
}

int Tweener::Pause(const void* target) {
    int n = 0;
    for (size_t i = 0; i < active.size(); ++i)
        ForEachRunning(active[i], [&](uint32_t s) {
            if (records[s].target == target && !records[s].paused) {
                records[s].paused = true;
                ++n;
            }
        });
    return n;
}

int Tweener::Resume(const void* target) {
    int n = 0;
    for (size_t i = 0; i < active.size(); ++i)
        ForEachRunning(active[i], [&](uint32_t s) {
            if (records[s].target == target && records[s].paused) {
                records[s].paused = false;
                ++n;
            }
        });
    return n;
}

size_t Tweener::RunningCount() const {
    return static_cast<size_t>(std::count_if(active.begin(), active.end(), [this](uint32_t s) {
        return records[s].state == State::Running;
    }));
}

// Factories -------------------------------------------------------------------------------------

namespace {

Node* Require(Node* node, const char* what) {
    if (!node) throw std::invalid_argument(std::string("Tween::") + what + ": the node is null");
    return node;
}

float ClampSeconds(float duration) {
    return std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
}

}  // namespace

template <class T>
static void Fill(Record& r, const T& from, const T& to, float duration, bool hasFrom) {
    r.from = Pack(from);
    r.to = Pack(to);
    r.hasFrom = hasFrom;
    r.duration = ClampSeconds(duration);
}

static void Aim(Record& r, Node* node) {
    r.owner = node;
    r.target = static_cast<const void*>(static_cast<const Object*>(node));
}

#define CHIRP_TWEEN_VALUE(Type)                                             \
    TweenBuilder<Type> Tweener::Value(Type from, Type to, float duration) { \
        TweenBuilder<Type> b(*this, Kind::Value);                           \
        Fill(b.rec(), from, to, duration, true);                            \
        return b;                                                           \
    }
CHIRP_TWEEN_VALUE(float)
CHIRP_TWEEN_VALUE(Vec2)
CHIRP_TWEEN_VALUE(Vec3)
CHIRP_TWEEN_VALUE(Color)
#undef CHIRP_TWEEN_VALUE

#define CHIRP_NODE_TWEEN(Name, Type, KindValue, Axis)                       \
    TweenBuilder<Type> Tweener::Name(Node* node, Type to, float duration) { \
        TweenBuilder<Type> b(*this, KindValue);                             \
        Record& r = b.rec();                                                \
        Aim(r, Require(node, #Name));                                       \
        Fill(r, Type{}, to, duration, false);                               \
        r.axis = Axis;                                                      \
        return b;                                                           \
    }
CHIRP_NODE_TWEEN(Move, Vec3, Kind::Position, -1)
CHIRP_NODE_TWEEN(MoveX, float, Kind::Position, 0)
CHIRP_NODE_TWEEN(MoveY, float, Kind::Position, 1)
CHIRP_NODE_TWEEN(MoveZ, float, Kind::Position, 2)
CHIRP_NODE_TWEEN(MoveLocal, Vec3, Kind::LocalPosition, -1)
CHIRP_NODE_TWEEN(MoveLocalX, float, Kind::LocalPosition, 0)
CHIRP_NODE_TWEEN(MoveLocalY, float, Kind::LocalPosition, 1)
CHIRP_NODE_TWEEN(MoveLocalZ, float, Kind::LocalPosition, 2)
CHIRP_NODE_TWEEN(Scale, Vec3, Kind::Scale, -1)
CHIRP_NODE_TWEEN(RotateLocal, Quat, Kind::LocalRotation, -1)
CHIRP_NODE_TWEEN(Rotate, Quat, Kind::Rotation, -1)
#undef CHIRP_NODE_TWEEN

TweenBuilder<Vec3> Tweener::Scale(Node* node, float uniform, float duration) {
    return Scale(node, Vec3{uniform, uniform, uniform}, duration);
}

TweenBuilder<Quat> Tweener::RotateLocal(Node* node, Vec3 eulerDegrees, float duration) {
    return RotateLocal(node, Quat::Euler(eulerDegrees), duration);
}

TweenBuilder<Quat> Tweener::RotateZ(Node* node, float degrees, float duration) {
    TweenBuilder<Quat> b(*this, Kind::RotateZ);
    Record& r = b.rec();
    Aim(r, Require(node, "RotateZ"));
    r.angle = degrees;
    r.axisVector = {0, 0, 1};
    r.duration = ClampSeconds(duration);
    return b;
}

TweenBuilder<Quat> Tweener::RotateAround(Node* node, Vec3 axis, float degrees, float duration) {
    if (axis.Length() < 1e-6f) throw std::invalid_argument("Tween::RotateAround: the axis is zero");
    TweenBuilder<Quat> b(*this, Kind::RotateAround);
    Record& r = b.rec();
    Aim(r, Require(node, "RotateAround"));
    r.angle = degrees;
    r.axisVector = axis.Normalized();
    r.duration = ClampSeconds(duration);
    return b;
}

TweenBuilder<Vec2> Tweener::MoveAnchored(std::function<Vec2()> get, std::function<void(Vec2)> set,
                                         Vec2 to, float duration) {
    return Property<Vec2>(std::move(get), std::move(set), to, ClampSeconds(duration));
}

static void AnchoredAxis(Record& r, std::function<Vec2()> get, std::function<void(Vec2)> set,
                         int axis, float to, float duration) {
    r.source = std::move(get);
    r.sink = std::move(set);
    r.axis = static_cast<int8_t>(axis);
    r.to = Pack(to);
    r.duration = ClampSeconds(duration);
}

TweenBuilder<float> Tweener::MoveAnchoredX(std::function<Vec2()> get, std::function<void(Vec2)> set,
                                           float to, float duration) {
    TweenBuilder<float> b(*this, Kind::Property);
    AnchoredAxis(b.rec(), std::move(get), std::move(set), 0, to, duration);
    return b;
}

TweenBuilder<float> Tweener::MoveAnchoredY(std::function<Vec2()> get, std::function<void(Vec2)> set,
                                           float to, float duration) {
    TweenBuilder<float> b(*this, Kind::Property);
    AnchoredAxis(b.rec(), std::move(get), std::move(set), 1, to, duration);
    return b;
}

TweenBuilder<float> Tweener::Alpha(std::function<float()> get, std::function<void(float)> set,
                                   float to, float duration) {
    return Property<float>(std::move(get), std::move(set), to, ClampSeconds(duration));
}

TweenBuilder<void> Tweener::DelayedCall(float seconds, std::function<void()> call) {
    TweenBuilder<void> b(*this, Kind::Call);
    Record& r = b.rec();
    r.duration = ClampSeconds(seconds);
    r.onComplete = std::move(call);
    return b;
}

SequenceBuilder Tweener::Sequence() { return SequenceBuilder(*this); }

}  // namespace engine
