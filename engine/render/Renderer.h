#pragma once
// Base of every component that draws: once a frame, while the component is enabled and its node
// active in the hierarchy, the scene renderer calls Submit with the frame's queue (in scene
// order: depth first, children in order). Sprites, UI graphics and labels derive from it.
#include "engine/core/Component.h"

namespace engine {

class RenderQueue;

class Renderer : public Component {
public:
    virtual void Submit(RenderQueue& queue) = 0;
};

}  // namespace engine
