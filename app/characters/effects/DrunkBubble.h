#pragma once
// One bubble of the drunk character: it pops up now and then at the place it was authored,
// plays its frames, and vanishes again. While enabled a routine repeats: wait one of ten pause
// lengths (each drawn once, at creation, uniformly from [invisibleMinDuration,
// invisibleMaxDuration]), go back to the authored local position, show the sprite and play
// `sprites` in order, `frameDuration` each, then hide. A shown bubble stays where it appeared in
// the world while the body moves on. Nothing is allocated per cycle.
//
//   {"type": "DrunkBubble", "sprites": ["characters/Drunk#bubble_1", ...], "frameDuration": 0.08}
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector.h"

namespace engine {
template <class C>
class Fields;
class Sprite;
class SpriteRenderer;
}  // namespace engine

class DrunkBubble : public engine::Component {
public:
    static constexpr int PAUSE_COUNT = 10;

    std::vector<std::shared_ptr<engine::Sprite>> sprites;  // the frames, in order
    float invisibleMinDuration = 0.2f;
    float invisibleMaxDuration = 1.0f;
    float frameDuration = 0.1f;

    static void Describe(engine::Fields<DrunkBubble>& f);

    bool IsShown() const;
    const std::array<float, PAUSE_COUNT>& pauseDurations() const { return pauses; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    engine::Routine Run();
    void SetShown(bool shown);

    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    std::array<float, PAUSE_COUNT> pauses{};
    engine::RoutineHandle routine = 0;
    engine::Vec3 shownPostion{};
    engine::Vec3 initialLocalPosition{};
};
