#pragma once
// The backwards character's clock: its clip points turn every needle's direction. The needles
// are the BackwardsNeedle components among the active nodes below "backwards-head/backwards-clock",
// found once at creation (none when the path is missing).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
template <class C>
class Fields;
}

class BackwardsNeedle;

class Backwards : public engine::Component {
public:
    static inline const char* CLOCK_PATH = "backwards-head/backwards-clock";

    static void Describe(engine::Fields<Backwards>& f);

    void SetClockwise();    // clip point
    void SetCounterwise();  // clip point

    const std::vector<engine::Ref<BackwardsNeedle>>& needles() const { return needleList; }

protected:
    void Awake() override;

private:
    void SetAll(bool clockwise);
    std::vector<engine::Ref<BackwardsNeedle>> needleList;
};
