#pragma once
// Tints one character item of the swipe panel by its distance from the centre: the farther
// from world x = 0, the more it takes of the background's edge colour B and the darker it gets,
// and the more its shadows fade. With t = min(|x|, 7) / 7:
//   parts and UI graphics: recorded colour x (1 + 0.1 t (B - 1)) x (1 - 0.15 t), alpha kept
//   shadows (sorting layer "Shadows"): alpha = recorded + t (0.09 - recorded), colour kept
// Items outside the main camera's view are left as they are. Recomputed when the item's x
// changes and when the background's colour changes; the sprites and graphics (inactive ones
// included) are collected on the first frame and by Initialize after a visual part is created.
#include <optional>
#include <vector>

#include "app/characters/themes/SpriteColor.h"
#include "app/characters/themes/UiGraphicColor.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"

namespace engine {
template <class C>
class Fields;
}

class BackgroundSpriteThemer;

class SwipePanelItemColor : public engine::Component {
public:
    static inline const char* SHADOWS_LAYER = "Shadows";
    static constexpr float MAX_DISTANCE = 7.0f;  // world units at which the tint is full
    static constexpr float MAX_TINT = 0.1f;
    static constexpr float MAX_DARKENING = 0.15f;
    static constexpr float FAR_SHADOW_ALPHA = 0.09f;

    std::vector<SpriteColor> partsSprites;
    std::vector<SpriteColor> shadowSprites;
    std::vector<UiGraphicColor> uiGraphics;
    float itemWidth = 0.5f;    // touch area width + 0.5, world units
    float screenWidth = 0.0f;  // of the main camera, world units
    std::optional<engine::Vec2> positionLastFrame;

    static void Describe(engine::Fields<SwipePanelItemColor>& f);

    void Initialize();  // collect, then tint
    void Refresh();     // tint
    void UpdateColor();
    void CollectComponents();

    BackgroundSpriteThemer* themer() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void LateUpdate() override;

private:
    void Measure();
    BackgroundSpriteThemer* FindThemer();

    engine::Ref<BackgroundSpriteThemer> bgThemer;
    engine::EventHandle colorHandle = 0;
};
