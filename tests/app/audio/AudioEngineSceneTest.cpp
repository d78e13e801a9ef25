// The audio engine as the app's scene holds it: a node "AudioEngine" in a scene file.
#include <gtest/gtest.h>

#include <string>

#include "app/audio/AudioEngine.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "support/ContentTest.h"

namespace {

// Brings the content folder that Write fills and the world that the loaded nodes live in.
class AudioEngineSceneTest : public testsupport::ContentTest {};

// Loads the same scene with three component texts: two must give a working engine, and the one
// with a misspelt key must be refused with an error naming that key.
TEST_F(AudioEngineSceneTest, ASceneNodeHoldsTheEngineAndATypoInItIsRefused) {
    struct Case {
        const char* component;
        const char* error;  // empty: loads
    } cases[] = {
        {R"({"type": "AudioEngine"})", ""},
        {R"({"type": "AudioEngine", "enabled": true})", ""},
        {R"({"type": "AudioEngine", "volumme": 1})", "volumme"},
    };
    for (const auto& c : cases) {
        Write("scenes/Audio.json",
              std::string(R"({"nodes": [{"name": "AudioEngine", "components": [)") + c.component +
                  "]}]}");
        // Each case rewrites the same scene file, so what was loaded from it before must go first.
        engine::Assets::Clear();
        if (*c.error) {
            try {
                engine::SceneLoader::Load("scenes/Audio");
                // Reached only if the load did not throw; the failure is recorded and the loop
                // goes on.
                ADD_FAILURE() << c.component << " loaded";
            } catch (const engine::AssetError& e) {
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            }
            continue;
        }
        const auto roots =
            engine::SceneLoader::Load("scenes/Audio", engine::SceneLoader::Mode::Single);
        // An assertion, because roots[0] is read next.
        ASSERT_EQ(roots.size(), 1u) << c.component;
        auto* audio = roots[0]->GetComponent<AudioEngine>();
        ASSERT_NE(audio, nullptr) << c.component;
        EXPECT_EQ(AudioEngine::instance, audio);
        // A full effect list shows that the component was woken by the load, not merely created.
        EXPECT_EQ(audio->GetEffectNames().size(), static_cast<size_t>(AudioEngine::NUM_EFFECTS))
            << "woke like the app's own";
        world.Step();
    }
}

}  // namespace
