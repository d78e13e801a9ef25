#pragma once
// One frame of a frame-by-frame sprite animation: which sprite of the animator's list it shows
// and for how long.
namespace engine {
template <class C>
class Fields;
}

namespace Wendor {

struct SpriteAnimationFrame {
    int spriteIndex = 0;    // index into SpriteAnimator::sprites
    float duration = 0.1f;  // seconds

    static void Describe(engine::Fields<SpriteAnimationFrame>& f);
};

}  // namespace Wendor
