/*
 * Parses animation clips from JSON and poses nodes with them. An asset's text goes through
 * ParseText to Parse, which rejects bad input, so Sample and Apply can rely on every curve having
 * keys in strictly increasing time and on the length covering them. Apply clamps the time, finds
 * each curve's node below the root, samples the curve and writes the property. Events are only
 * checked, sorted and stored here. The one thing that changes after parsing is each sprite curve's
 * cache, filled by the first Apply that reaches it.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/anim/AnimJson.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"

namespace engine {

namespace {

using json = nlohmann::json;
using P = AnimationClip::Property;

// Ties a property's JSON name to its enum value and to the shape of its keys. The width chooses
// the branch in ReadKeyValue, and a width of 0 or below makes Parse force constant interpolation.
// A new property needs a row in the table and a case in Apply.
struct PropertyName {
    const char* name;
    P property;
    int width;  // floats per key: 1 number, 3 vector, 4 colour; 0 sprite name; -1 bool
};
constexpr PropertyName PROPERTIES[] = {
    {"position", P::Position, 3},    {"position.x", P::PositionX, 1},
    {"position.y", P::PositionY, 1}, {"position.z", P::PositionZ, 1},
    {"rotation", P::Rotation, 3},    {"rotation.x", P::RotationX, 1},
    {"rotation.y", P::RotationY, 1}, {"rotation.z", P::RotationZ, 1},
    {"scale", P::Scale, 3},          {"scale.x", P::ScaleX, 1},
    {"scale.y", P::ScaleY, 1},       {"scale.z", P::ScaleZ, 1},
    {"color", P::Color, 4},          {"alpha", P::Alpha, 1},
    {"sprite", P::Sprite, 0},        {"active", P::Active, -1},
};

// Exact, case-sensitive match. Null means unknown, which Parse reports as an error.
const PropertyName* FindProperty(const std::string& name) {
    for (const PropertyName& p : PROPERTIES)
        if (name == p.name) return &p;
    return nullptr;
}

// Fills the key's numbers or its name according to the width, and fails through the reader at the
// path the caller has entered.
void ReadKeyValue(const json& v, int width, AnimationClip::Key& k, anim_json::Reader& r) {
    if (width == 1) {
        k.v[0] = r.Number(v, "a number");
    } else if (width == 3) {
        if (!v.is_array() || v.size() < 2 || v.size() > 3) r.Fail("expected [x, y] or [x, y, z]");
        k.v[2] = 0.0f;
        for (size_t i = 0; i < v.size(); ++i) k.v[i] = r.Number(v[i], "a number");
        // NaN marks "no z given" and survives blending: between keys [0, 0] and [1, 1, 5] the
        // result's z is NaN, so Apply keeps the node's own z until the second key is reached.
        if (v.size() == 2) k.v[2] = std::nanf("");  // z is left as the node has it
    } else if (width == 4) {
        const Color c = r.ColorValue(v);
        k.v[0] = c.r, k.v[1] = c.g, k.v[2] = c.b, k.v[3] = c.a;
    } else if (width == 0) {
        if (!v.is_string() || v.get<std::string>().empty()) r.Fail("expected a sprite name");
        k.name = v.get<std::string>();
    } else {
        if (!v.is_boolean()) r.Fail("expected true or false");
        k.v[0] = v.get<bool>() ? 1.0f : 0.0f;
    }
}

float Ease(float t, AnimationClip::Interpolation i) {
    return i == AnimationClip::Interpolation::Smooth ? t * t * (3.0f - 2.0f * t) : t;
}

}  // namespace

Assets::Kind<AnimationClip> AnimationClip::AssetKind() {
    Assets::Kind<AnimationClip> k;
    k.name = "animation clip";
    k.extensions = {".json"};
    k.decode = [](const AssetSource& s) {
        return ParseText(anim_json::ReadFile(s.file, s.displayName), s.displayName);
    };
    return k;
}

std::shared_ptr<const AnimationClip> AnimationClip::ParseText(const std::string& text,
                                                              const std::string& fileName) {
    const json j = anim_json::ParseJson(text, fileName);
    // Without a "name" field the clip is called after the file's stem: "clips/wave.json" gives
    // "wave".
    return Parse(j, fileName, std::filesystem::path(fileName).stem().string());
}

// Builds the clip in one pass over curves, then events, and settles the length last because it
// depends on both. The scopes opened on the way only serve error paths. The caller gets either a
// complete clip or an exception.
std::shared_ptr<const AnimationClip> AnimationClip::Parse(const json& j, const std::string& file,
                                                          const std::string& defaultName) {
    anim_json::Reader r(file);
    auto clip = std::make_shared<AnimationClip>();
    r.Object(j, {"name", "length", "loop", "curves", "events"});
    clip->clipName = j.contains("name") ? r.Text(j["name"], "name") : defaultName;
    clip->loop = j.contains("loop") ? r.Bool(j["loop"], "loop") : false;
    // Latest key or event time seen so far; it becomes the length when the file gives none.
    float last = 0.0f;

    if (j.contains("curves")) {
        auto scope = r.Enter("curves");
        if (!j["curves"].is_array()) r.Fail("expected a list of curves");
        for (size_t ci = 0; ci < j["curves"].size(); ++ci) {
            auto cs = r.Enter("[" + std::to_string(ci) + "]");
            const json& cj = j["curves"][ci];
            r.Object(cj, {"path", "property", "keys", "interpolation"});
            Curve c;
            // A missing path means the same as an empty one: the root node itself.
            c.path = cj.contains("path") ? r.TextOrEmpty(cj["path"], "path") : "";
            if (!cj.contains("property")) r.Fail("a curve needs \"property\"");
            const std::string pname = r.Text(cj["property"], "property");
            const PropertyName* p = FindProperty(pname);
            if (!p) {
                // Text has already left its own scope, so the field is entered again to appear in
                // the error path.
                auto s = r.Enter("property");
                r.Fail("unknown property \"" + pname +
                       "\" (position, rotation, scale (each also .x .y .z), color, alpha, "
                       "sprite, active)");
            }
            c.property = p->property;
            if (cj.contains("interpolation")) {
                const std::string i = r.Text(cj["interpolation"], "interpolation");
                auto s = r.Enter("interpolation");
                if (i == "linear")
                    c.interpolation = Interpolation::Linear;
                else if (i == "smooth")
                    c.interpolation = Interpolation::Smooth;
                else if (i == "constant")
                    c.interpolation = Interpolation::Constant;
                else
                    r.Fail("expected \"linear\", \"smooth\" or \"constant\"");
            }
            // Overrides whatever the file asked for, because a name or a flag has no value in
            // between.
            if (p->width <= 0) c.interpolation = Interpolation::Constant;  // sprites, flags hold
            auto ks = r.Enter("keys");
            // Sample reads the first and last key unchecked, so a curve without keys must not get
            // past this point.
            if (!cj.contains("keys") || !cj["keys"].is_array() || cj["keys"].empty())
                r.Fail("expected a list of [time, value] keys");
            for (size_t ki = 0; ki < cj["keys"].size(); ++ki) {
                auto kscope = r.Enter("[" + std::to_string(ki) + "]");
                const json& kj = cj["keys"][ki];
                if (!kj.is_array() || kj.size() != 2) r.Fail("expected [time, value]");
                Key k;
                k.time = r.Number(kj[0], "a time in seconds");
                if (k.time < 0.0f) r.Fail("a key's time cannot be negative");
                // Equal times are refused as well; Sample divides by the gap between neighbouring
                // keys, which must not be zero.
                if (!c.keys.empty() && k.time <= c.keys.back().time)
                    r.Fail("keys must be in increasing time");
                ReadKeyValue(kj[1], p->width, k, r);
                c.keys.push_back(std::move(k));
            }
            // Times increase, so the curve's last key is also its latest.
            last = std::max(last, c.keys.back().time);
            clip->curveList.push_back(std::move(c));
        }
    }

    if (j.contains("events")) {
        auto scope = r.Enter("events");
        if (!j["events"].is_array()) r.Fail("expected a list of events");
        for (size_t ei = 0; ei < j["events"].size(); ++ei) {
            auto es = r.Enter("[" + std::to_string(ei) + "]");
            const json& ej = j["events"][ei];
            r.Object(ej, {"time", "function", "int", "float", "string"});
            AnimationEvent e;
            if (!ej.contains("time") || !ej.contains("function"))
                r.Fail("an event needs \"time\" and \"function\"");
            e.time = r.Number(ej["time"], "a time in seconds");
            if (e.time < 0.0f) r.Fail("an event's time cannot be negative");
            e.functionName = r.Text(ej["function"], "function");
            if (ej.contains("int")) e.intParameter = r.Int(ej["int"], "int");
            if (ej.contains("float")) e.floatParameter = r.Number(ej["float"], "a number");
            if (ej.contains("string")) e.stringParameter = r.TextOrEmpty(ej["string"], "string");
            last = std::max(last, e.time);
            clip->eventList.push_back(std::move(e));
        }
        // The stable sort keeps events that share a time in the order the file lists them.
        std::stable_sort(
            clip->eventList.begin(), clip->eventList.end(),
            [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }

    clip->clipLength = last;
    if (j.contains("length")) {
        const float len = r.Number(j["length"], "a length in seconds");
        auto s = r.Enter("length");
        // A length equal to the last time is accepted: with a last key at 1.5, 1.5 passes and 1.4
        // fails.
        if (len < last) r.Fail("shorter than the clip's last key or event");
        clip->clipLength = len;
    }
    // A single key at time 0 with no "length" gives a length of 0, which is allowed only for a
    // clip that does not loop.
    if (clip->loop && clip->clipLength <= 0.0f) r.Fail("a looping clip needs a length above 0");
    return clip;
}

// Holds the first key before the curve starts and the last one after it ends, and blends in
// between. The curve needs at least one key.
AnimationClip::Key AnimationClip::Sample(const Curve& c, float t) {
    const auto& keys = c.keys;
    // These two checks also settle curves with a single key. Past them, t lies strictly between
    // the first and last times, so the search below always has a key on both sides.
    if (t <= keys.front().time) return keys.front();
    if (t >= keys.back().time) return keys.back();
    // The last key at or before t.
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float time, const Key& k) { return time < k.time; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    if (c.interpolation == Interpolation::Constant) return a;
    // With keys 10 at 0 s and 20 at 2 s, t = 0.5 gives a fraction of 0.25: linear returns 12.5,
    // smooth 11.5625.
    const float u = Ease((t - a.time) / (b.time - a.time), c.interpolation);
    Key out = a;
    out.time = t;
    for (int i = 0; i < 4; ++i) out.v[i] = a.v[i] + (b.v[i] - a.v[i]) * u;
    return out;
}

// Curves run in file order, so when two set the same property of a node, the later one wins. A
// null root does nothing.
void AnimationClip::Apply(Node* root, float time) const {
    if (!root) return;
    // Time is not wrapped for looping clips here: beyond the length, the final pose is held. Parse
    // never yields a negative length, so the bounds are in order.
    const float t = std::clamp(time, 0.0f, clipLength);
    for (const Curve& c : curveList) {
        Node* n = c.path.empty() ? root : root->Find(c.path);
        if (!n) continue;
        const Key k = Sample(c, t);
        const float* v = k.v;
        // Uses the node's current z where the sampled z is NaN, that is, where a key gave only x
        // and y.
        auto vec = [&](Vec3 current) {
            return Vec3{v[0], v[1], std::isnan(v[2]) ? current.z : v[2]};
        };
        switch (c.property) {
            case P::Position:
                n->SetLocalPosition(vec(n->localPosition()));
                break;
            case P::PositionX: {
                // The single-axis cases read the current vector and change one component, so
                // separate x and y curves on one node combine instead of erasing each other.
                Vec3 p = n->localPosition();
                p.x = v[0];
                n->SetLocalPosition(p);
                break;
            }
            case P::PositionY: {
                Vec3 p = n->localPosition();
                p.y = v[0];
                n->SetLocalPosition(p);
                break;
            }
            case P::PositionZ: {
                Vec3 p = n->localPosition();
                p.z = v[0];
                n->SetLocalPosition(p);
                break;
            }
            case P::Rotation:
                // Angles blend as plain numbers, not along the shortest turn: halfway from 350 to
                // 10 is 180. To go on turning past 360, a clip needs keys such as 350 and 370.
                n->SetLocalEulerAngles(vec(n->localEulerAngles()));
                break;
            case P::RotationX: {
                Vec3 e = n->localEulerAngles();
                e.x = v[0];
                n->SetLocalEulerAngles(e);
                break;
            }
            case P::RotationY: {
                Vec3 e = n->localEulerAngles();
                e.y = v[0];
                n->SetLocalEulerAngles(e);
                break;
            }
            case P::RotationZ: {
                Vec3 e = n->localEulerAngles();
                e.z = v[0];
                n->SetLocalEulerAngles(e);
                break;
            }
            case P::Scale:
                n->SetLocalScale(vec(n->localScale()));
                break;
            case P::ScaleX: {
                Vec3 s = n->localScale();
                s.x = v[0];
                n->SetLocalScale(s);
                break;
            }
            case P::ScaleY: {
                Vec3 s = n->localScale();
                s.y = v[0];
                n->SetLocalScale(s);
                break;
            }
            case P::ScaleZ: {
                Vec3 s = n->localScale();
                s.z = v[0];
                n->SetLocalScale(s);
                break;
            }
            case P::Color:
            case P::Alpha: {
                const bool alphaOnly = c.property == P::Alpha;
                // An alpha curve keeps the component's current colour and replaces only its alpha;
                // a colour curve replaces all four channels.
                auto blend = [&](Color cur) {
                    return alphaOnly ? cur.WithAlpha(v[0]) : Color{v[0], v[1], v[2], v[3]};
                };
                // Only the first component found is changed. A full colour curve has no effect on
                // a node that has just a canvas group.
                if (auto* sr = n->GetComponent<SpriteRenderer>())
                    sr->color = blend(sr->color);
                else if (auto* g = n->GetComponent<Graphic>())
                    g->color = blend(g->color);
                else if (auto* cg = n->GetComponent<CanvasGroup>(); cg && alphaOnly)
                    cg->alpha = v[0];
                break;
            }
            case P::Sprite: {
                if (!c.spritesResolved) {
                    // Set before the lookups, so they are made once per curve, and names that
                    // failed are not tried or logged again on later frames.
                    c.spritesResolved = true;
                    for (const Key& key : c.keys) {
                        std::shared_ptr<engine::Sprite> s;
                        try {
                            s = engine::Sprite::Find(key.name);
                        } catch (const std::exception& e) {
                            Log::Warning("AnimationClip '" + clipName + "': sprite '" + key.name +
                                         "': " + e.what());
                        }
                        // Pushed even when the lookup threw, so that sprites[i] still belongs to
                        // keys[i].
                        c.sprites.push_back(std::move(s));
                    }
                }
                // The cache goes by key index, which Sample does not return, so the key is
                // searched again. With keys at 0, 0.5 and 1, t = 0.7 stops at index 1; before the
                // first key, index 0 holds, as in Sample.
                size_t i = 0;  // the key that holds now
                while (i + 1 < c.keys.size() && c.keys[i + 1].time <= t) ++i;
                const auto& s = c.sprites[i];
                if (auto* sr = n->GetComponent<SpriteRenderer>())
                    sr->sprite = s;
                else if (auto* img = n->GetComponent<Image>())
                    img->sprite = s;
                break;
            }
            case P::Active:
                // Flags are stored as 0 or 1 and never blended, so 0.5 separates them cleanly.
                // SetActive is called only on a change, not on every frame.
                if (n->activeSelf() != (v[0] > 0.5f)) n->SetActive(v[0] > 0.5f);
                break;
        }
    }
}

}  // namespace engine
