#pragma once
// Base of the record screen's two monitors (time and level). The monitor's look is an authored
// animation controller on its own node (states "Monitor_Off", "Monitor_PowerOn",
// "Monitor_Recording"; triggers "wakeup", "start", "stop", "reset"); this component triggers it
// and shows the screen's contents only while the monitor is on.
//
//   fadeGroup   the group of the monitor's UI layer at "monitor-body/canvas": alpha 1 in
//               "Monitor_PowerOn" and "Monitor_Recording", 0 otherwise.
//
// The UI layer is a screen overlay; its direct children are authored around the monitor's screen
// centre and kept over it every frame (the node at "monitor-body/screen" marks the centre), so the
// digits and cells follow the monitor when the window changes size.
//
// Disabling the monitor puts every descendant back as authored (active flags included).
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {
class Animator;
class CanvasGroup;
class Canvas;
template <class C>
class Fields;
}  // namespace engine

namespace Wendor {
class InitialValuesRecursive;
}

class MonitorScript : public engine::Component {
public:
    static inline const char* const STATE_POWER_ON = "Monitor_PowerOn";
    static inline const char* const STATE_RECORDING = "Monitor_Recording";

    static void Describe(engine::Fields<MonitorScript>& f);

    virtual void WakeUp();
    virtual void StartRecording();
    virtual void StopRecording();
    virtual void Reset();

    bool IsRecording() const { return recording; }
    engine::Animator* GetController() const { return controller.get(); }
    engine::CanvasGroup* GetFadeGroup() const { return fadeGroup.get(); }
    // Where the layer's children are centred now, in layer units from the layer's centre.
    engine::Vec2 LayerOffset() const { return placedOffset; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    // Called on creation once the parts are found, before the subtree is recorded.
    virtual void CreateParts() {}

    engine::Ref<engine::Animator> controller;
    bool recording = false;
    engine::Ref<engine::CanvasGroup> fadeGroup;
    engine::Ref<engine::Canvas> layer;

private:
    void PlaceLayer();

    engine::Ref<engine::Node> screenCentre;
    engine::Ref<Wendor::InitialValuesRecursive> initialValues;
    engine::Vec2 placedOffset{0, 0};
};
