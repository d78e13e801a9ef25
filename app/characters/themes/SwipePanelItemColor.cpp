/*
 * Keeps the colours of one swipe panel item in step with its position and the background theme.
 * Collecting records each renderer's and graphic's untinted colour, and every update computes from
 * those records, so tints do not build up. Updates come from the themer's colour event while
 * enabled, from a change of x in the late update, and from explicit calls. Visual parts added
 * later need Initialize, since an update touches just what was collected.
 */
#include "app/characters/themes/SwipePanelItemColor.h"

#include <algorithm>
#include <cmath>

#include "app/characters/themes/BackgroundSpriteThemer.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "framework/input/TouchArea.h"
#include "framework/screen/ScreenUtils.h"

using engine::Color;

ENGINE_REGISTER_COMPONENT(SwipePanelItemColor);

void SwipePanelItemColor::Describe(engine::Fields<SwipePanelItemColor>&) {}

BackgroundSpriteThemer* SwipePanelItemColor::FindThemer() {
    // A themer once found is reused. Otherwise the scene path is tried first, then the global
    // instance; if both fail, null is stored and the next call searches again.
    if (bgThemer) return bgThemer.get();
    engine::World* w = node()->world();
    engine::Node* n = w ? w->FindNode(BackgroundSpriteThemer::PATH) : nullptr;
    BackgroundSpriteThemer* t = n ? n->GetComponent<BackgroundSpriteThemer>() : nullptr;
    if (!t) t = BackgroundSpriteThemer::instance;
    bgThemer = t;
    return t;
}

void SwipePanelItemColor::Awake() { FindThemer(); }

void SwipePanelItemColor::OnEnable() {
    // A handle of 0 means not subscribed. The test prevents a second subscription when Start calls
    // this method again.
    if (BackgroundSpriteThemer* t = FindThemer(); t && !colorHandle)
        colorHandle = t->OnColorChanged.Add([this] { UpdateColor(); });
}

void SwipePanelItemColor::OnDisable() {
    if (BackgroundSpriteThemer* t = bgThemer.get(); t && colorHandle)
        t->OnColorChanged.Remove(colorHandle);
    colorHandle = 0;
}

void SwipePanelItemColor::Measure() {
    if (engine::Camera* cam = engine::Camera::main())
        screenWidth = Wendor::ScreenUtils::ScreenWidthUnits(cam);
    // Fallback for an item without a touch area. With an area 2 wide and a scale of -1.5, the
    // width is 2 x 1.5 + 0.5 = 3.5; the absolute value covers mirrored items.
    itemWidth = 0.5f;
    if (auto* area = GetComponent<Wendor::TouchArea>())
        itemWidth = area->size.x * std::fabs(node()->lossyScale().x) + 0.5f;
}

void SwipePanelItemColor::Start() {
    OnEnable();  // the themer may have woken after this item
    Measure();
    CollectComponents();
    UpdateColor();
    positionLastFrame = node()->position().xy();
}

void SwipePanelItemColor::LateUpdate() {
    const engine::Vec3 p = node()->position();
    // Vertical movement is ignored because the tint depends on x alone.
    if (positionLastFrame && positionLastFrame->x == p.x) return;
    UpdateColor();
    positionLastFrame = p.xy();
}

void SwipePanelItemColor::Initialize() {
    CollectComponents();
    UpdateColor();
}

void SwipePanelItemColor::Refresh() { UpdateColor(); }

void SwipePanelItemColor::CollectComponents() {
    // Back to the recorded colours first, so a second collection never records a tint.
    for (auto& s : partsSprites)
        if (auto* r = s.sprite.get()) r->color = s.color;
    for (auto& s : shadowSprites)
        if (auto* r = s.sprite.get()) r->color = s.color;
    for (auto& g : uiGraphics)
        if (auto* r = g.graphic.get()) r->color = g.color;
    partsSprites.clear();
    shadowSprites.clear();
    uiGraphics.clear();

    std::vector<engine::SpriteRenderer*> sprites;
    node()->GetComponentsInChildren(sprites, true);
    for (engine::SpriteRenderer* r : sprites) {
        auto& list = r->sortingLayerName() == SHADOWS_LAYER ? shadowSprites : partsSprites;
        list.push_back({r, r->color});
    }
    std::vector<engine::Graphic*> graphics;
    node()->GetComponentsInChildren(graphics, true);
    for (engine::Graphic* g : graphics) uiGraphics.push_back({g, g->color});
}

void SwipePanelItemColor::UpdateColor() {
    const float x = node()->position().x;
    if (engine::Camera* cam = engine::Camera::main()) {
        const float camX = cam->node()->position().x;
        // With the camera at 0, a screen 6 wide and an item 2 wide, the item is skipped once |x|
        // exceeds 4. It keeps its old colours until a later update finds it in view. Without a
        // main camera the test is left out and the item is tinted.
        if (x + itemWidth / 2.0f < camX - screenWidth / 2.0f ||
            x - itemWidth / 2.0f > camX + screenWidth / 2.0f)
            return;
    }
    // At x = 3.5: t = 0.5, a = 0.05 and d = 0.925. A background red of 0.2 gives a tint of 1 +
    // 0.05 x (0.2 - 1) = 0.96, so recorded red is multiplied by 0.96 x 0.925 = 0.888. Without a
    // themer the background counts as black.
    const float t = std::min(std::fabs(x), MAX_DISTANCE) / MAX_DISTANCE;
    const float a = MAX_TINT * t;
    const float d = 1.0f - MAX_DARKENING * t;
    const BackgroundSpriteThemer* themer = bgThemer.get();
    const Color b = themer ? themer->GetColor() : Color::Clear();
    const Color tint{1.0f + a * (b.r - 1.0f), 1.0f + a * (b.g - 1.0f), 1.0f + a * (b.b - 1.0f),
                     1.0f};
    auto tinted = [&](Color rec, float alpha) {
        return Color{rec.r * tint.r * d, rec.g * tint.g * d, rec.b * tint.b * d, alpha};
    };
    // Alpha comes from the renderer's present colour, not the record, so a fade applied elsewhere
    // is preserved.
    for (auto& s : partsSprites)
        if (auto* r = s.sprite.get()) r->color = tinted(s.color, r->color.a);
    for (auto& g : uiGraphics)
        if (auto* r = g.graphic.get()) r->color = tinted(g.color, r->color.a);
    // Here alpha does start from the record: 0.5 at t = 0.5 becomes 0.5 + 0.5 x (0.09 - 0.5) =
    // 0.295.
    for (auto& s : shadowSprites)
        if (auto* r = s.sprite.get()) r->color.a = s.color.a + t * (FAR_SHADOW_ALPHA - s.color.a);
}

BackgroundSpriteThemer* SwipePanelItemColor::themer() const { return bgThemer.get(); }
