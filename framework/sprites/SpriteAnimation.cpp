/*
 * Lists the animation's fields for the asset reader, nesting the frame fields inside the sequence,
 * and hands out single frames with a bounds check.
 */
#include "framework/sprites/SpriteAnimation.h"

#include <stdexcept>
#include <string>

#include "engine/assets/FieldReader.h"

namespace Wendor {

void SpriteAnimationFrame::Describe(engine::Fields<SpriteAnimationFrame>& f) {
    f.Field("spriteIndex", &SpriteAnimationFrame::spriteIndex)
        .Field("duration", &SpriteAnimationFrame::duration);
}

const SpriteAnimationFrame& SpriteAnimation::GetFrame(int index) const {
    // Negative indexes must be rejected before the cast to size_t turns them into huge ones. With
    // three frames, 0 to 2 pass while -1 and 3 throw.
    if (index < 0 || index >= FrameCount())
        throw std::out_of_range("SpriteAnimation '" + name + "': no frame " +
                                std::to_string(index));
    return frameSequence[static_cast<size_t>(index)];
}

void SpriteAnimation::Describe(engine::Fields<SpriteAnimation>& f) {
    f.Field("name", &SpriteAnimation::name).Field("frameSequence", &SpriteAnimation::frameSequence);
}

}  // namespace Wendor
