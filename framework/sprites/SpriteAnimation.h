#pragma once
// A named sequence of sprite frames, played in a loop by SpriteAnimator.
//
//   {"name": "blink", "frameSequence": [{"spriteIndex": 0, "duration": 0.2}, ...]}
#include <string>
#include <vector>

#include "framework/sprites/SpriteAnimationFrame.h"

namespace Wendor {

class SpriteAnimation {
public:
    std::string name;
    std::vector<SpriteAnimationFrame> frameSequence;

    SpriteAnimation() = default;
    explicit SpriteAnimation(std::string animationName) : name(std::move(animationName)) {}

    void AddFrame(const SpriteAnimationFrame& frame) { frameSequence.push_back(frame); }
    void AddFrame(int spriteIndex, float duration) {
        frameSequence.push_back({spriteIndex, duration});
    }
    int FrameCount() const { return static_cast<int>(frameSequence.size()); }
    // std::out_of_range for an index outside the sequence.
    const SpriteAnimationFrame& GetFrame(int index) const;

    static void Describe(engine::Fields<SpriteAnimation>& f);
};

}  // namespace Wendor
