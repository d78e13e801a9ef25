#pragma once
// One touch as the touch input manager hands it on. The manager reuses one record for every
// event, so a listener copies what it wants to keep.
#include "engine/input/Input.h"
#include "engine/math/Vector.h"

namespace Wendor {

using TouchPhase = engine::TouchPhase;  // Began 0, Moved 1, Stationary 2, Ended 3, Canceled 4

class TouchEventArgs {
public:
    virtual ~TouchEventArgs() = default;

    TouchPhase phase = TouchPhase::Began;
    engine::Vec2 screenTouchPoint;  // pixels, origin bottom-left, y up
    engine::Vec2 worldTouchPoint;   // the screen point through the main camera, z ignored
    bool handled = false;           // a listener sets it to stop further delivery
};

enum class TouchAreaEventType { Down = 0, Up = 1, Move = 2, Enter = 3, Exit = 4 };

class TouchAreaEventArgs : public TouchEventArgs {
public:
    TouchAreaEventType type = TouchAreaEventType::Down;
};

}  // namespace Wendor
