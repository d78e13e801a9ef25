#pragma once
// A sprite that takes the background's colour of the day: its colour is the authored one
// moved `amount` of the way towards the theme's edge colour (alpha kept), again whenever the
// theme changes. Background scenery (hills, glows) uses it so the whole scene shares the day's
// colouring. Without a themer, or before it has painted, the sprite keeps its colour.
//
//   {"type": "ThemedSprite", "amount": 0.6}
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"

namespace engine {
template <class C>
class Fields;
class SpriteRenderer;
}  // namespace engine

class BackgroundSpriteThemer;

class ThemedSprite : public engine::Component {
public:
    float amount = 0.5f;  // 0: the authored colour; 1: the theme colour

    static void Describe(engine::Fields<ThemedSprite>& f);

    static engine::Color ColorFor(engine::Color authored, engine::Color theme, float amount);
    void UpdateColor();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    void Subscribe();
    engine::Ref<engine::SpriteRenderer> sprite;
    engine::Ref<BackgroundSpriteThemer> themer;
    engine::Color authored;
    engine::EventHandle handle = 0;
};
