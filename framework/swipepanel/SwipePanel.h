#pragma once
// The horizontal chooser the characters stand on. Its items are the active children of its node,
// laid out in a row; the panel follows the finger, flings with inertia, slows at both ends and
// snaps so that one item stands exactly at the main camera's horizontal centre. The item nearest
// that centre is the selected one at every frame; items scale and fade with their distance from
// it. A tap on an item that is not centred scrolls to it; a tap on the centred item is a click.
//
// Touch: the panel listens to whichever touch areas name its node as a listener (the scene picks
// them, typically one area over the whole row). The items' own touch areas serve only to find
// which item a tap hit. Units: world units; speeds are world units per frame.
//
// Motion states: dragging (touching), flinging (speed != 0, not touching), snapping (a tween is
// running), idle-centred (IsStopped). Any touch cancels a snap; a release starts a fling, or at
// zero speed the next frame starts a snap. Disable the component to freeze the panel.
//
// Main thread only. The per-frame step is linear in the item count and allocates nothing; the
// item lists change only in Initialize/Refresh.
#include <functional>
#include <optional>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "engine/tween/TweenRecord.h"
#include "framework/input/ITouchAreaEventListener.h"

namespace engine {
class Camera;
class SpriteRenderer;
}  // namespace engine

namespace Wendor {

class ISwipePanelItemEvents;
class SwipePanelItem;
class TouchArea;

class SwipePanel : public engine::Component, public ITouchAreaEventListener {
public:
    // Logs every SelectItem in debug builds.
    static inline bool debug = false;

    // Settings
    bool autoInitialize = true;       // Initialize when the component wakes
    bool autoPositionItems = true;    // lay the items out in a row in Initialize
    bool autoAlignVertically = true;  // put the row at the panel's y + autoAlignVOffset
    float autoAlignVOffset = 0.0f;
    int selectedItemIndex = 0;    // -1: none chosen yet (Initialize then picks the nearest)
    float itemSeparation = 0.5f;  // gap between items; also where the looks reach unselected
    float tweenDuration = 0.5f;   // seconds of a snap
    float maxSpeed = 10.0f;       // fling speed bound
    float selectedScale = 1.0f;
    float unselectedScale = 0.5f;
    float selectedAlpha = 1.0f;
    float unselectedAlpha = 0.35f;

    // Item lists, index-aligned; rebuilt by Initialize. Entries other than the node may be null
    // (and read null once their object is destroyed).
    std::vector<engine::Ref<engine::Node>> itemNodeList;
    std::vector<engine::Ref<SwipePanelItem>> swipePanelItemList;
    std::vector<engine::Ref<engine::SpriteRenderer>> rendererList;
    std::vector<engine::Ref<TouchArea>> touchAreaList;
    std::vector<engine::Ref<engine::Component>> swipePanelItemEventsList;  // implements the events

    // Motion state
    engine::Vec2 lastTouch{0.0f, 0.0f};
    bool touching = false;
    float speed = 0.0f;
    float lastSpeed = 0.0f;      // the speed a touch-down interrupted (a stopping tap is no click)
    float inertiaSpeed = 0.0f;   // applied on release: 0.75 of the last non-zero drag step
    float distanceMoved = 0.0f;  // sum of |drag steps| since the touch-down
    std::optional<engine::TweenId> tweenId;

    // Events
    engine::Event<engine::Node*, engine::Node*> OnSelectedItemChanged;  // (selected, previous)
    engine::Event<engine::Node*> OnItemClicked;
    engine::Event<> OnInitialized;

    static void Describe(engine::Fields<SwipePanel>& f);

    // Rebuilds the lists, lays the items out and establishes the selection. Refresh is the same,
    // for owners that changed the children.
    void Initialize();
    void Refresh() { Initialize(); }

    int ItemCount() const { return static_cast<int>(itemNodeList.size()); }

    // Moves the panel so the item stands at the camera centre: a snap tween or a jump. An index
    // out of range is ignored.
    void SelectItem(int index, bool animate);
    void SelectItem(engine::Node* item, bool animate);

    engine::Node* GetSelectedItem() const { return GetItemAt(selectedItemIndex); }
    template <class T>
    T* GetSelectedItem() const {
        engine::Node* n = GetSelectedItem();
        return n ? n->GetComponent<T>() : nullptr;
    }
    engine::Node* GetItemAt(int index) const;
    engine::Node* FindItem(const std::function<bool(engine::Node*)>& predicate) const;
    template <class T>
    engine::Node* FindItem(const std::function<bool(T*)>& predicate) const {
        return FindItem([&](engine::Node* n) { return predicate(n->GetComponent<T>()); });
    }

    // Nearest item to the camera centre; on equal distances the lower index.
    engine::Node* GetClosestItemToCenter() const;
    float GetDistanceToCenter(const engine::Node* node) const;
    // The panel world x that would centre the node.
    float GetSelectedPositionXFor(const engine::Node* node) const;
    // A drag shorter than this is still a tap: the camera's half-height / 20.
    float GetDragThreshold() const;
    // Past either end: the first item right of the centre, or the last left of it.
    bool OutOfBounds() const;

    void Stop() { speed = 0.0f; }
    bool IsStopped() const;
    bool IsSnapping() const;

    // The events component of an item, or null.
    ISwipePanelItemEvents* EventsAt(int index) const;

    void OnAreaTouched(TouchArea* area, TouchAreaEventArgs& e) override;

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Camera* camera() const;
    float CameraX() const;
    float DistanceOf(int index) const;
    void CancelSnap();
    void PlaceItem(int index);
    void UpdateLooks();
    void Move();
    void Snap();
    void SetPanelX(float x);
    void Centre(engine::Node* item, float x);

    mutable engine::Ref<engine::Camera> mainCamera;
};

}  // namespace Wendor
