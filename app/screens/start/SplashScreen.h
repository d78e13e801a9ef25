#pragma once
// The splash scene's one component: two logos (the maker's, "WendorLogo", and the sound engine's,
// "MixerLogo", in the bottom-right corner) while the main scene loads in the background. The
// logos stay at least MIN_SHOW_MS, fade out over FADE_SECS, and after PAUSE_SECS the main scene
// replaces the splash scene.
//
// Loading: the scene file is read and parsed on a worker (the "background load"); it is built
// into the world only after the fade (the "activation"), so the splash never stutters while
// the screens are made. A scene that cannot be loaded ends the app with loadError set.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/SpriteRenderer.h"

class SplashScreen : public engine::Component {
public:
    static constexpr double MIN_SHOW_MS = 2000.0;
    static constexpr float FADE_SECS = 0.5f;
    static constexpr float PAUSE_SECS = 0.25f;
    static constexpr float LOAD_PROGRESS_READY = 0.9f;  // loaded, waiting for activation
    static constexpr int TARGET_FRAME_RATE = 60;

    // Authored
    std::string sceneToLoad = "scenes/Game";
    static void Describe(engine::Fields<SplashScreen>& f);

    // Set when the main scene could not be loaded (the app then quits).
    static inline std::string loadError;

    engine::SpriteRenderer* GetWendorLogo() const { return wendorLogo.get(); }
    engine::SpriteRenderer* GetMixerLogo() const { return mixerLogo.get(); }
    // The engine logo's corner: its x for equal right and bottom margins on a W x H screen.
    static float CornerX(float screenWidth, float screenHeight, float logoWidth, float logoHeight,
                         float logoY);

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Routine SplashRoutine();
    void SetLogosAlpha(float alpha);

    engine::Ref<engine::SpriteRenderer> wendorLogo;
    engine::Ref<engine::SpriteRenderer> mixerLogo;
};
