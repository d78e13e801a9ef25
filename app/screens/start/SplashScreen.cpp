/*
 * Shows two logos while the main scene loads, then swaps that scene in. Awake finds the logos and
 * places the second one, and Start launches a single routine that does the rest in order: load,
 * minimum showing time, fade, pause, build. A failed load or build stores its text in loadError,
 * logs it and quits the app.
 */
#include "app/screens/start/SplashScreen.h"

#include <algorithm>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Scene.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/render/Sprite.h"
#include "framework/screen/ScreenUtils.h"

ENGINE_REGISTER_COMPONENT(SplashScreen);

namespace {

// Searches depth first and returns the first match. A node with the right name but no sprite
// renderer does not end the search, which goes on into its children.
engine::SpriteRenderer* FindSprite(engine::Node* root, const std::string& name) {
    if (root->name() == name)
        if (auto* s = root->GetComponent<engine::SpriteRenderer>()) return s;
    for (int i = 0; i < root->childCount(); ++i)
        if (auto* s = FindSprite(root->GetChild(i), name)) return s;
    return nullptr;
}

}  // namespace

void SplashScreen::Describe(engine::Fields<SplashScreen>& f) {
    f.Field("sceneToLoad", &SplashScreen::sceneToLoad);
}

// The y runs upwards from the screen's centre, so H / 2 + y - h / 2 is the margin below the logo.
// On a 16 x 10 screen a 2 x 1 logo at y = -4 has a bottom margin of 0.5, which gives x = 6.5 and a
// right edge at 7.5, also 0.5 from the side.
float SplashScreen::CornerX(float W, float H, float w, float h, float y) {
    return W / 2 - w / 2 - (H / 2 + y - h / 2);
}

void SplashScreen::Awake() {
    // The desktop never dims the screen while the app runs, and the frame loop paces itself, so
    // there is nothing to switch for "never sleep" and the target frame rate of 60.
    wendorLogo = FindSprite(node(), "WendorLogo");
    mixerLogo = FindSprite(node(), "MixerLogo");
    // Without a sprite there is no size to compute from, so the logo then keeps its authored
    // position.
    if (engine::SpriteRenderer* logo = mixerLogo.get(); logo && logo->sprite) {
        engine::Node* n = logo->node();
        const engine::Vec2 size = logo->sprite->size();
        const float w = size.x * n->localScale().x;
        const float h = size.y * n->localScale().y;
        engine::Vec3 p = n->position();
        p.x = CornerX(Wendor::ScreenUtils::ScreenWidthUnits(),
                      Wendor::ScreenUtils::ScreenHeightUnits(), w, h, p.y);
        n->SetPosition(p);
    }
}

void SplashScreen::Start() { StartRoutine(SplashRoutine()); }

void SplashScreen::SetLogosAlpha(float alpha) {
    engine::Color c = wendorLogo ? wendorLogo->color : engine::Color::White();
    c.a = alpha;
    if (wendorLogo) wendorLogo->color = c;
    if (mixerLogo) mixerLogo->color = c;
}

engine::Routine SplashScreen::SplashRoutine() {
    const double startMs = engine::Time::realtimeSinceStartup() * 1000.0;
    auto request = engine::Assets::LoadAsync<engine::Scene>(sceneToLoad);
    while (request.progress() < LOAD_PROGRESS_READY && !request.isDone())
        co_await engine::NextFrame();
    co_await engine::Until([&request] { return request.isDone(); });

    const double shownMs = engine::Time::realtimeSinceStartup() * 1000.0 - startMs;
    // Loading time counts towards the minimum: after a load of 1200 ms only 0.8 s are left to
    // wait, and after one of 2000 ms or more nothing is.
    if (shownMs < MIN_SHOW_MS) co_await engine::RealSeconds((MIN_SHOW_MS - shownMs) / 1000.0);

    for (float elapsed = 0.0f;; elapsed += engine::Time::unscaledDeltaTime()) {
        // The clamp makes the last step land on exactly 1, so the logos end at alpha 0 whatever
        // the frame times. After 0.25 s p is 0.5 and the alpha 0.5.
        const float p = std::min(1.0f, elapsed / FADE_SECS);
        SetLogosAlpha(1.0f - p);
        if (p >= 1.0f) break;
        co_await engine::NextFrame();
    }
    co_await engine::RealSeconds(PAUSE_SECS);

    auto scene = request.asset();
    // A failed load is noticed only here, after the fade and the pause. The routine must end,
    // since there is no scene to build.
    if (!scene) {
        loadError = request.error().empty() ? "cannot load " + sceneToLoad : request.error();
        engine::Log::Error("SplashScreen: " + loadError);
        engine::Application::Quit();
        co_return;
    }
    try {
        // Building in Single mode replaces the splash scene, so this stays the last step, and the
        // handler below uses only static state.
        engine::SceneLoader::Build(*scene, engine::SceneLoader::Mode::Single);
    } catch (const std::exception& e) {
        loadError = e.what();
        engine::Log::Error(std::string("SplashScreen: ") + e.what());
        engine::Application::Quit();
    }
}
