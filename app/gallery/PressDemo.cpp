/*
 * Adds up game time and steps a one-way phase from waiting to down to done, sending one pointer
 * event at each step; disabling the component while the finger is down takes the last step early.
 */
#include "app/gallery/PressDemo.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

ENGINE_REGISTER_COMPONENT(PressDemo);

void PressDemo::Describe(engine::Fields<PressDemo>& f) {
    f.Field("delay", &PressDemo::delay).Field("hold", &PressDemo::hold);
}

void PressDemo::Update() {
    elapsed += engine::Time::deltaTime();
    if (phase == Phase::Waiting && elapsed >= delay) {
        Send(true);
    } else if (phase == Phase::Down && hold >= 0.0f && elapsed >= delay + hold) {
        // With a hold of 0 the release still comes an update later than the press, because one
        // call takes at most one branch.
        Send(false);
    }
}

void PressDemo::OnDisable() {
    if (phase == Phase::Down) Send(false);  // never leave a finger on the screen
}

void PressDemo::Send(bool down) {
    phase = down ? Phase::Down : Phase::Done;
    engine::EventSystem* events = engine::EventSystem::current;
    if (!events) return;
    // UI world coordinates are screen pixels (y up): the corners' middle is the pressed point.
    const auto corners = engine::RectTransform::Of(node())->GetWorldCorners();
    // Two opposite corners are enough: (100, 40) and (300, 100) give (200, 70).
    const engine::Vec2 middle{(corners[0].x + corners[2].x) * 0.5f,
                              (corners[0].y + corners[2].y) * 0.5f};
    events->ProcessPointer(POINTER_ID, middle,
                           down ? engine::PointerAction::Down : engine::PointerAction::Up);
}
