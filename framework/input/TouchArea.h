#pragma once
// A rectangle in world space that receives touches through the TouchInputManager, for world
// objects that are not UI controls (characters, the microphone button).
//
// The rectangle is centred at the node's world position plus `offset`, `size` wide and high,
// both in the node's local units (times its local scale). Left and bottom edges are inside,
// right and top edges outside. On a UI rectangle the node's units are the canvas's: the area is
// measured in screen pixels (offset and size times the node's scale in the UI tree, canvas scale
// factor included), and a world point is taken there through the main camera, so the area is hit
// where the rectangle is drawn.
//
// Listeners: on creation the area takes, from its own node and then from each node of
// `additionalListeners`, the first component implementing ITouchAreaEventListener (a node
// without one is skipped). It registers with the manager on its first frame.
//
// Drawing order (how it ranks against other areas and the UI): the override fields when
// `overrideSorting` is set, else the node's sprite renderer, else, for an area on a UI
// rectangle, the canvas whose layer and order apply to it; else none (ranks behind).
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"

namespace engine {
class Canvas;
class SpriteRenderer;
}  // namespace engine

namespace Wendor {

class ITouchAreaEventListener;
class TouchAreaEventArgs;

class TouchArea : public engine::Component {
public:
    enum class SortingMode {
        AlwaysBehindUiObjects = 0,      // never touched while any UI element is under the pointer
        AlwaysInFrontOfUiObjects = 1,   // UI elements never block it
        CompareOrderWithUiObjects = 2,  // touched only when drawn in front of that UI element
    };

    engine::Vec2 offset{0.0f, 0.0f};
    engine::Vec2 size{1.0f, 1.0f};
    SortingMode sortingMode = SortingMode::AlwaysBehindUiObjects;
    bool overrideSorting = false;
    std::string sortingLayerName;
    int sortingOrder = 0;
    std::vector<engine::Ref<engine::Node>> additionalListeners;

    static void Describe(engine::Fields<TouchArea>& f);

    // Takes the node's listener component, if it has one.
    void AddListener(engine::Node* node);
    bool IsTouchingMe(float worldX, float worldY) const;
    std::optional<int> GetSortingLayerValue() const;
    std::optional<int> GetSortingOrder() const;

    bool HasListeners() const { return !listeners.empty(); }
    bool IsRegistered() const { return registered; }
    // Sends the event to every listener whose node is active and whose component is enabled.
    void Deliver(TouchAreaEventArgs& e);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void TryRegister();

    struct Listener {
        engine::Ref<engine::Node> node;
        engine::Ref<engine::Component> component;
        ITouchAreaEventListener* listener = nullptr;
    };
    std::vector<Listener> listeners;
    engine::Ref<engine::SpriteRenderer> sprite;
    engine::Ref<engine::Canvas> uiRoot;
    bool registered = false;
};

}  // namespace Wendor
