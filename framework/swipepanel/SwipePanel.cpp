/*
 * Scrolls a row of items by moving their parent node, with the main camera's x as the fixed
 * centre. Initialize fills the index-aligned lists that the other methods read. Touch events set
 * the speed and the touching flag, and a tap may call SelectItem directly. Update then acts on
 * that state once a frame: UpdateLooks makes the nearest item the selected one, Move shifts the
 * panel by the current speed, and Snap starts a tween when the panel rests off centre.
 */
#include "framework/swipepanel/SwipePanel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweener.h"
#include "framework/input/TouchArea.h"
#include "framework/input/TouchEventArgs.h"
#include "framework/logging/Logger.h"
#include "framework/screen/ScreenUtils.h"
#include "framework/swipepanel/ISwipePanelItemEvents.h"
#include "framework/swipepanel/SwipePanelItem.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::SwipePanel, "SwipePanel");

namespace {
constexpr float INERTIA_FACTOR = 0.75f;
// At 60 frames per second each frame takes about 0.033 off the speed, so a fling of 0.3 units per
// frame lasts about nine frames.
constexpr float FLING_DECELERATION = 2.0f;  // speed lost per second
constexpr float DRAG_THRESHOLD_DIVISOR = 20.0f;
}  // namespace

void SwipePanel::Describe(engine::Fields<SwipePanel>& f) {
    f.Field("autoInitialize", &SwipePanel::autoInitialize)
        .Field("autoPositionItems", &SwipePanel::autoPositionItems)
        .Field("autoAlignVertically", &SwipePanel::autoAlignVertically)
        .Field("autoAlignVOffset", &SwipePanel::autoAlignVOffset)
        .Field("selectedItemIndex", &SwipePanel::selectedItemIndex)
        .Field("itemSeparation", &SwipePanel::itemSeparation)
        .Field("tweenDuration", &SwipePanel::tweenDuration)
        .Field("maxSpeed", &SwipePanel::maxSpeed)
        .Field("selectedScale", &SwipePanel::selectedScale)
        .Field("unselectedScale", &SwipePanel::unselectedScale)
        .Field("selectedAlpha", &SwipePanel::selectedAlpha)
        .Field("unselectedAlpha", &SwipePanel::unselectedAlpha);
}

void SwipePanel::Awake() {
    mainCamera = engine::Camera::main();
    if (autoInitialize) Initialize();
}

engine::Camera* SwipePanel::camera() const {
    if (!mainCamera) mainCamera = engine::Camera::main();
    return mainCamera.get();
}

float SwipePanel::CameraX() const {
    engine::Camera* c = camera();
    return c ? c->node()->position().x : 0.0f;
}

void SwipePanel::Initialize() {
    itemNodeList.clear();
    swipePanelItemList.clear();
    rendererList.clear();
    touchAreaList.clear();
    swipePanelItemEventsList.clear();

    engine::Node* panel = node();
    for (int i = 0; i < panel->childCount(); ++i) {
        engine::Node* child = panel->GetChild(i);
        if (!child->activeSelf()) continue;
        engine::Component* events = nullptr;
        for (const auto& c : child->components())
            if (dynamic_cast<ISwipePanelItemEvents*>(c.get())) {
                events = c.get();
                break;
            }
        // Every list gets one entry per item, null where the component is missing, which keeps one
        // index valid for all five lists.
        touchAreaList.emplace_back(child->GetComponent<TouchArea>());
        swipePanelItemEventsList.emplace_back(events);
        itemNodeList.emplace_back(child);
        swipePanelItemList.emplace_back(child->GetComponent<SwipePanelItem>());
        rendererList.emplace_back(child->GetComponent<engine::SpriteRenderer>());
        // PlaceItem reads the entries of this item and of the one before it, so it runs after they
        // are appended, in child order.
        if (autoPositionItems) PlaceItem(ItemCount() - 1);
    }

    const int count = ItemCount();
    if (selectedItemIndex == -1 && count > 0) {
        // Nothing chosen yet: the per-frame snap brings the nearest item to the centre.
        selectedItemIndex = 0;
        OnInitialized.Invoke();
        return;
    }
    // An index past the end becomes the last item, for example 7 with three items becomes 2, or -1
    // if there are none. No jump is made then; the per-frame step centres the nearest item.
    if (selectedItemIndex < count)
        SelectItem(selectedItemIndex, false);
    else
        selectedItemIndex = count - 1;
    OnInitialized.Invoke();
}

void SwipePanel::PlaceItem(int index) {
    engine::Node* panel = node();
    engine::Node* child = itemNodeList[index].get();
    engine::Node* previous = index == 0 ? panel : itemNodeList[index - 1].get();
    float previousMarginRight = 0.0f;
    if (index > 0)
        if (SwipePanelItem* p = swipePanelItemList[index - 1].get())
            previousMarginRight = p->marginRight;
    float marginLeft = 0.0f;
    if (SwipePanelItem* own = swipePanelItemList[index].get()) marginLeft = own->marginLeft;

    const engine::Vec3 at = child->position();
    // The gap runs from origin to origin and ignores the items' widths; the first item is measured
    // from the panel itself. With a separation of 0.5, a previous right margin of 0.2, an own left
    // margin of 0.1 and a panel scale of 2, the item stands 1.6 units right of the previous one.
    const float x = previous->position().x +
                    (marginLeft + previousMarginRight + itemSeparation) * panel->localScale().x;
    const float y = autoAlignVertically ? panel->position().y + autoAlignVOffset : at.y;
    child->SetPosition({x, y, at.z});
}

engine::Node* SwipePanel::GetItemAt(int index) const {
    if (index < 0 || index >= ItemCount()) return nullptr;
    return itemNodeList[index].get();
}

ISwipePanelItemEvents* SwipePanel::EventsAt(int index) const {
    if (index < 0 || index >= ItemCount()) return nullptr;
    return dynamic_cast<ISwipePanelItemEvents*>(swipePanelItemEventsList[index].get());
}

engine::Node* SwipePanel::FindItem(const std::function<bool(engine::Node*)>& predicate) const {
    for (const auto& ref : itemNodeList)
        if (engine::Node* n = ref.get(); n && predicate(n)) return n;
    return nullptr;
}

float SwipePanel::GetDistanceToCenter(const engine::Node* n) const {
    return std::fabs(n->position().x - CameraX());
}

float SwipePanel::DistanceOf(int index) const {
    // Infinity makes a missing or destroyed item lose against one that exists, so a selected index
    // of -1 gives way to the first live item that UpdateLooks meets.
    if (index < 0 || index >= ItemCount()) return std::numeric_limits<float>::infinity();
    engine::Node* n = itemNodeList[index].get();
    return n ? GetDistanceToCenter(n) : std::numeric_limits<float>::infinity();
}

engine::Node* SwipePanel::GetClosestItemToCenter() const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (int i = 0; i < ItemCount(); ++i) {
        const float d = DistanceOf(i);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return GetItemAt(best);
}

float SwipePanel::GetSelectedPositionXFor(const engine::Node* n) const {
    // With the panel at 2, the item at 5 and the camera at 1 the result is -2: the panel shifts by
    // -4 and carries the item to 1.
    return node()->position().x - (n->position().x - CameraX());
}

float SwipePanel::GetDragThreshold() const {
    engine::Camera* c = camera();
    return c ? c->orthographicSize / DRAG_THRESHOLD_DIVISOR : 0.0f;
}

bool SwipePanel::OutOfBounds() const {
    if (itemNodeList.empty()) return false;
    engine::Node* first = itemNodeList.front().get();
    engine::Node* last = itemNodeList.back().get();
    const float cx = CameraX();
    return (first && first->position().x > cx) || (last && last->position().x < cx);
}

bool SwipePanel::IsSnapping() const {
    return tweenId && engine::World::Current() && engine::Tweener::Current().IsTweening(*tweenId);
}

bool SwipePanel::IsStopped() const {
    if (touching || speed != 0.0f || IsSnapping()) return false;
    engine::Node* selected = GetSelectedItem();
    return selected && GetDistanceToCenter(selected) == 0.0f;
}

void SwipePanel::CancelSnap() {
    if (tweenId && engine::World::Current()) engine::Tweener::Current().Cancel(*tweenId);
}

void SwipePanel::SetPanelX(float x) {
    engine::Vec3 p = node()->position();
    p.x = x;
    node()->SetPosition(p);
}

void SwipePanel::SelectItem(int index, bool animate) {
    if (index < 0 || index >= ItemCount()) return;
    if (engine::Node* n = itemNodeList[index].get()) SelectItem(n, animate);
}

void SwipePanel::SelectItem(engine::Node* item, bool animate) {
    if (!item) return;
    if (debug) Logger::Write("Selecting " + item->name() + " in " + node()->name());
    CancelSnap();
    const float newX = GetSelectedPositionXFor(item);
    if (newX == node()->position().x) return;
    if (animate) {
        engine::Node* panel = node();
        // The item may be destroyed while the tween runs, so the callback holds a reference that
        // then reads null; Centre still sets x and skips the correction.
        engine::Ref<engine::Node> target = item;
        tweenId = engine::Tweener::Current()
                      .MoveX(panel, newX, tweenDuration)
                      .SetEase(engine::Ease::OutExpo)
                      .OnComplete([this, newX, target] { Centre(target.get(), newX); })
                      .Start();
    } else {
        Centre(item, newX);
    }
}

void SwipePanel::Centre(engine::Node* item, float x) {
    SetPanelX(x);
    // The target x was computed from rounded world positions: without this the item may stand a
    // rounding error off the centre, which the next frame would answer with another whole snap.
    for (int i = 0; i < 3 && item; ++i) {
        const float off = item->position().x - CameraX();
        if (off == 0.0f) break;
        SetPanelX(node()->position().x - off);
    }
}

void SwipePanel::OnAreaTouched(TouchArea*, TouchAreaEventArgs& e) {
    const engine::Vec2 p = e.worldTouchPoint;
    CancelSnap();
    auto dragStep = [&] {
        const float step = p.x - lastTouch.x;
        speed = step;
        distanceMoved += std::fabs(step);
        // A motionless event just before the release sets speed to zero but leaves this value, so
        // the fling still follows the last real movement.
        if (step != 0.0f) inertiaSpeed = step * INERTIA_FACTOR;
    };
    switch (e.type) {
        case TouchAreaEventType::Down:
        case TouchAreaEventType::Enter:
            touching = true;
            // If an Enter follows a Down, speed is already zero; the test then keeps the fling
            // speed that Down saved for the click check at release.
            if (speed != 0.0f) lastSpeed = speed;
            speed = 0.0f;
            inertiaSpeed = 0.0f;
            distanceMoved = 0.0f;
            break;
        case TouchAreaEventType::Move:
            touching = true;
            dragStep();
            break;
        case TouchAreaEventType::Up:
        case TouchAreaEventType::Exit: {
            touching = false;
            if (distanceMoved == 0.0f) dragStep();  // the whole gesture as one step
            const float magnitude = std::min(std::fabs(maxSpeed), std::fabs(inertiaSpeed));
            speed = inertiaSpeed < 0.0f ? -magnitude : magnitude;
            const float threshold = GetDragThreshold();
            if (e.type == TouchAreaEventType::Up && distanceMoved <= threshold) {
                for (int i = 0; i < ItemCount(); ++i) {
                    TouchArea* area = touchAreaList[i].get();
                    if (!area || !area->IsTouchingMe(p.x, p.y)) continue;
                    // The first item hit decides. An unselected one is scrolled to; the selected
                    // one is clicked if it is near the centre and the touch did not stop a fast
                    // fling. With a camera size of 5 the threshold is 0.25, so a touch that
                    // interrupted a speed of 0.3 is no click.
                    if (i != selectedItemIndex) {
                        SelectItem(i, true);
                    } else if (engine::Node* item = itemNodeList[i].get();
                               item && GetDistanceToCenter(item) <= threshold &&
                               std::fabs(lastSpeed) <= threshold) {
                        if (ISwipePanelItemEvents* events = EventsAt(i)) events->OnClick();
                        OnItemClicked.Invoke(item);
                    }
                    break;
                }
            }
            lastSpeed = 0.0f;
            inertiaSpeed = 0.0f;
            break;
        }
    }
    lastTouch = p;
    e.handled = true;
}

void SwipePanel::Update() {
    // Looks and selection use the positions from before this frame's move. Snap comes after Move
    // so that a fling ending in this frame can start its snap at once.
    UpdateLooks();
    if (speed != 0.0f) Move();
    Snap();
}

void SwipePanel::UpdateLooks() {
    const int oldIndex = selectedItemIndex;
    const bool scales = selectedScale != unselectedScale;
    const bool fades = selectedAlpha != unselectedAlpha;
    for (int i = 0; i < ItemCount(); ++i) {
        engine::Node* item = itemNodeList[i].get();
        if (!item) continue;
        const float d = GetDistanceToCenter(item);
        // The comparison is strict, so an item exactly as far from the centre as the selected one
        // does not take over. The index may change several times within the loop; the events wait
        // until it has settled.
        if (d < DistanceOf(selectedItemIndex)) selectedItemIndex = i;
        // With a separation of 0.5 and a distance of 0.25, t is 0.5 and the default scales give
        // 0.75. Zero separation gives t 0, which avoids the division and shows every item as
        // selected.
        const float t = itemSeparation == 0.0f ? 0.0f : std::clamp(d / itemSeparation, 0.0f, 1.0f);
        if (scales) {
            const float s = selectedScale + (unselectedScale - selectedScale) * t;
            item->SetLocalScale({s, s, item->localScale().z});
        }
        if (fades)
            if (engine::SpriteRenderer* sprite = rendererList[i].get())
                sprite->color = engine::Color{
                    1.0f, 1.0f, 1.0f, selectedAlpha + (unselectedAlpha - selectedAlpha) * t};
    }
    if (selectedItemIndex == oldIndex) return;
    if (ISwipePanelItemEvents* old = EventsAt(oldIndex)) old->OnUnselected();
    if (ISwipePanelItemEvents* now = EventsAt(selectedItemIndex)) now->OnSelected();
    OnSelectedItemChanged.Invoke(GetItemAt(selectedItemIndex), GetItemAt(oldIndex));
}

void SwipePanel::Move() {
    const bool out = OutOfBounds();
    // Friction acts only after the release. At 60 frames per second a speed of 0.02 would fall to
    // about -0.013; the sign change is caught and the speed becomes 0.
    if (!touching) {
        float s = speed > 0.0f ? speed - engine::Time::deltaTime() * FLING_DECELERATION
                               : speed + engine::Time::deltaTime() * FLING_DECELERATION;
        // A fling never reverses, and past an end it stops at once.
        if (out || (s >= 0.0f) != (speed >= 0.0f)) s = 0.0f;
        speed = s;
    }
    float factor = 1.0f;
    if (out) {
        engine::Node* selected = GetSelectedItem();
        const float d = selected ? GetDistanceToCenter(selected) : 0.0f;
        engine::Camera* c = camera();
        const float w = c ? ScreenUtils::ScreenWidthUnits(c) : 0.0f;
        // The further the selected item is from the centre, the more the panel resists: with a
        // width of 10 units a distance of 0 gives 0.5 and a distance of 2 gives 0.45. This affects
        // drags only, since a released panel past its end has just had its speed set to 0.
        factor = w > 0.0f ? (1.0f - (d / w) * 0.5f) * 0.5f : 0.5f;
    }
    SetPanelX(node()->position().x + speed * factor);
}

void SwipePanel::Snap() {
    if (touching || speed != 0.0f || selectedItemIndex < 0 || selectedItemIndex >= ItemCount())
        return;
    engine::Node* selected = itemNodeList[selectedItemIndex].get();
    if (!selected || GetDistanceToCenter(selected) == 0.0f || IsSnapping()) return;
    // The nearest item is searched afresh because Move may have shifted the panel since
    // UpdateLooks chose selectedItemIndex.
    SelectItem(GetClosestItemToCenter(), true);
}

}  // namespace Wendor
