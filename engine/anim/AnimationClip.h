#pragma once
// A clip: curves that set properties of nodes over time, and events that call component
// operations at points of its timeline. Clips are immutable once parsed and shared between the
// animators that play them. The JSON format is in engine/anim/README.md.
//
// Curves reach their node by a path relative to the animator's node ("" is that node itself,
// "Body/Mouth" a descendant). Properties:
//   position, position.x|y|z        local position (Vec3 keys, or one axis as numbers)
//   rotation, rotation.x|y|z        local rotation as Euler degrees (z alone is the 2D turn)
//   scale, scale.x|y|z              local scale
//   color, alpha                    the sprite renderer's colour, else the UI graphic's, else
//                                   (alpha only) the canvas group's alpha
//   sprite                          the sprite renderer's or UI image's sprite, by name
//                                   ("characters/Helium#mouth_3"); keys hold, never blend
//   active                          the node's active flag; keys hold
// Number, vector and colour curves interpolate "linear" (default), "smooth" (ease in and out
// between keys) or "constant" (hold each key until the next).
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {

class Node;
class Sprite;

struct AnimationEvent {
    float time = 0.0f;         // seconds into the clip
    std::string functionName;  // the operation called (see AnimationOperations.h)
    int intParameter = 0;
    float floatParameter = 0.0f;
    std::string stringParameter;
};

class AnimationClip {
public:
    enum class Property {
        Position,
        PositionX,
        PositionY,
        PositionZ,
        Rotation,
        RotationX,
        RotationY,
        RotationZ,
        Scale,
        ScaleX,
        ScaleY,
        ScaleZ,
        Color,
        Alpha,
        Sprite,
        Active,
    };
    enum class Interpolation { Linear, Smooth, Constant };

    struct Key {
        float time = 0.0f;
        float v[4] = {0, 0, 0, 0};  // number: v[0]; vector: x y z; colour: r g b a; bool: 0/1
        std::string name;           // sprite keys
    };

    struct Curve {
        std::string path;
        Property property = Property::Position;
        Interpolation interpolation = Interpolation::Linear;
        std::vector<Key> keys;  // ascending time, at least one
        // Sprites found on first use (main thread), one per key.
        mutable std::vector<std::shared_ptr<engine::Sprite>> sprites;
        mutable bool spritesResolved = false;
    };

    static Assets::Kind<AnimationClip> AssetKind();  // ".json" files

    // Throws AssetError naming the file and the field at fault.
    static std::shared_ptr<const AnimationClip> Parse(const nlohmann::json& j,
                                                      const std::string& fileName,
                                                      const std::string& defaultName);
    static std::shared_ptr<const AnimationClip> ParseText(const std::string& text,
                                                          const std::string& fileName);

    const std::string& name() const { return clipName; }
    float length() const { return clipLength; }  // seconds; at least the last key or event
    bool isLooping() const { return loop; }
    const std::vector<Curve>& curves() const { return curveList; }
    const std::vector<AnimationEvent>& events() const { return eventList; }  // by time

    // Sets every curve's property at `time` seconds (clamped to the clip) on the nodes below
    // `root`. Curves whose node is missing are skipped.
    void Apply(Node* root, float time) const;
    // The value of a number curve at a time (tests, tools): v[0] of the interpolated key.
    static Key Sample(const Curve& curve, float time);

private:
    std::string clipName;
    float clipLength = 0.0f;
    bool loop = false;
    std::vector<Curve> curveList;
    std::vector<AnimationEvent> eventList;
};

}  // namespace engine
