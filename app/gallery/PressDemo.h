#pragma once
// Presses the middle of its UI element through the event system, as a finger would, after
// `delay` seconds of game time, and lifts the finger `hold` seconds later (a negative hold keeps
// it down). The gallery uses it so that still frames show a control's pressed look and ripple.
#include "engine/core/Component.h"

namespace engine {
template <class C>
class Fields;
}

class PressDemo final : public engine::Component {
public:
    static constexpr int POINTER_ID = 9;  // a finger of its own: real touches use 0, 1, ...

    float delay = 0.2f;
    float hold = -1.0f;

    bool isPressing() const { return phase == Phase::Down; }

    static void Describe(engine::Fields<PressDemo>& f);  // delay, hold

protected:
    void Update() override;
    void OnDisable() override;

private:
    enum class Phase { Waiting, Down, Done };
    void Send(bool down);
    Phase phase = Phase::Waiting;
    float elapsed = 0.0f;
};
