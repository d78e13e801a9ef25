/*
 * Gathers the clock's needles once at creation and hands each direction change from the clip
 * operations to all of them; the turning itself happens in the needles' own updates.
 */
#include "app/characters/effects/Backwards.h"

#include "app/characters/effects/BackwardsNeedle.h"
#include "engine/anim/AnimationOperations.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"

ENGINE_REGISTER_COMPONENT(Backwards);
ENGINE_REGISTER_OPERATION(Backwards, "SetClockwise", &Backwards::SetClockwise);
ENGINE_REGISTER_OPERATION(Backwards, "SetCounterwise", &Backwards::SetCounterwise);

void Backwards::Describe(engine::Fields<Backwards>&) {}

void Backwards::Awake() {
    needleList.clear();
    engine::Node* clock = node()->Find(CLOCK_PATH);
    if (!clock) return;
    std::vector<BackwardsNeedle*> found;
    clock->GetComponentsInChildren(found, false);
    for (BackwardsNeedle* n : found) needleList.push_back(n);
}

void Backwards::SetAll(bool clockwise) {
    // A reference that yields null is skipped, so the remaining needles still get the new
    // direction.
    for (const auto& n : needleList)
        if (BackwardsNeedle* needle = n.get()) needle->SetClockWise(clockwise);
}

void Backwards::SetClockwise() { SetAll(true); }

void Backwards::SetCounterwise() { SetAll(false); }
