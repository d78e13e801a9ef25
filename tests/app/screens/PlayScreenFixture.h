/*
 * Builds a play screen that tests can drive without the shipped character drawings. SetUp writes a
 * generated Animator controller and one small template per effect into a temporary folder, puts
 * that folder first among the content roots and only then adds the common, record and play scenes.
 * No screen is opened until a test calls OpenPlay, which adds the navigator and waits for the
 * transition to end. A recording has to be at Files::RECORDING_FILE_PATH before that, for instance
 * from WriteWav, because without one the play screen passes on to the record screen.
 */
#pragma once
// The play screen from its template with the record screen beside it. The characters' visual
// parts are small stand-ins with the talk controller every character has, so the screen's tests
// do not depend on the drawings.
#include <sndfile.h>

#include <algorithm>
#include <fstream>

#include "ScreensFixture.h"
#include "app/characters/CharacterLoader.h"
#include "app/characters/CharacterScript.h"
#include "app/screens/PlaySceneScript.h"
#include "app/screens/RecordSceneScript.h"
#include "framework/swipepanel/SwipePanel.h"

namespace screenstest {

// The talk controller's graph: Idle -(click)-> PreTalk -> TalkN (N = talk_level, following it)
// -(stop_talk)-> PostTalk -> PreIdle -> Idle.
inline std::string TalkController() {
    std::string states = R"({"name": "Idle"}, {"name": "PreIdle", "clip": {"length": 0.1}},
        {"name": "PreTalk", "clip": {"length": 0.1}}, {"name": "PostTalk", "clip": {"length": 0.1}})";
    // Besides the main path, stop_talk leads out of PreTalk, so a performance stopped before it
    // reaches a TalkN state still ends through PostTalk, and click leads out of PreIdle, so a new
    // tap need not wait for Idle.
    std::string transitions =
        R"({"from": "*", "to": "Idle", "conditions": [{"parameter": "reset", "mode": "if"}]},
           {"from": "Idle", "to": "PreTalk", "conditions": [{"parameter": "click", "mode": "if"}]},
           {"from": "PreIdle", "to": "PreTalk", "conditions": [{"parameter": "click", "mode": "if"}]},
           {"from": "PreTalk", "to": "PostTalk", "conditions": [{"parameter": "stop_talk", "mode": "if"}]},
           {"from": "PostTalk", "to": "PreIdle", "exitTime": 1},
           {"from": "PreIdle", "to": "Idle", "exitTime": 1})";
    // Each of the seven levels adds one way in from PreTalk, one way out to PostTalk and six to
    // the other levels: 7 x 8 = 56 transitions on top of the six fixed ones.
    for (int n = 0; n <= 6; ++n) {
        const std::string s = "Talk" + std::to_string(n);
        states += R"(, {"name": ")" + s + R"(", "clip": {"length": 0.2, "loop": true}})";
        transitions +=
            R"(, {"from": "PreTalk", "to": ")" + s +
            R"(", "exitTime": 1, "conditions": [{"parameter": "talk_level", "mode": "equals", "threshold": )" +
            std::to_string(n) + "}]}";
        transitions +=
            R"(, {"from": ")" + s +
            R"(", "to": "PostTalk", "conditions": [{"parameter": "stop_talk", "mode": "if"}]})";
        for (int m = 0; m <= 6; ++m)
            if (m != n)
                transitions +=
                    R"(, {"from": ")" + s + R"(", "to": "Talk)" + std::to_string(m) +
                    R"(", "conditions": [{"parameter": "talk_level", "mode": "equals", "threshold": )" +
                    std::to_string(m) + "}]}";
    }
    return R"({"parameters": [{"name": "talk_level", "type": "int"}, {"name": "click", "type": "trigger"},
               {"name": "stop_talk", "type": "trigger"}, {"name": "reset", "type": "trigger"}],
               "layers": [{"states": [)" +
           states + R"(], "transitions": [)" + transitions + "]}]}";
}

// Each name is used for the template file, its root node and its sprite, so Duck gives
// templates/characters/Duck.json with the node DuckVisual and the sprite characters/Duck#body.
inline const char* const EFFECTS[] = {
    "Helium",           "Devil",   "Robot",     "Alien",      "DarthVader",   "Squirrel",
    "Extraterrestrial", "Hamster", "Duck",      "Giant",      "Overlord",     "Zombie",
    "Monster",          "Ogre",    "Backwards", "Terminator", "SantaClaus",   "Drunk",
    "LowBattery",       "Death",   "Rabbit",    "RobotMecha", "MonkeyRapper", "Poop"};

// Writes a mono 16-bit WAV at 16 kHz: a 300 Hz tone whose loudness swings three times a second
// between 0.2 and 1.0 of the amplitude, so 0.3 gives peaks from 0.06 to 0.3. A failed ASSERT
// leaves only this function; the calling test runs on.
inline void WriteWav(const std::filesystem::path& path, double seconds, float amplitude) {
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::vector<float> s(static_cast<size_t>(seconds * info.samplerate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(6.2831853f * 300.0f * i / 16000.0f) *
               (0.6f + 0.4f * std::sin(6.2831853f * 3.0f * i / 16000.0f));
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
}

class PlayScreenTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // Stand-in visual parts, found before the shipped ones.
        auto write = [&](const std::string& rel, const std::string& text) {
            const std::filesystem::path p = characters.path() / rel;
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p) << text;
        };
        write("anim/test/Talk.json", TalkController());
        for (const char* e : EFFECTS)
            write(
                std::string("templates/characters/") + e + ".json",
                std::string(R"({"name": ")") + e +
                    R"(Visual", "components": [{"type": "Animator", "controller": "anim/test/Talk"}],
                  "children": [{"name": "body", "position": [0, 1.2, 0], "components": [{"type": "SpriteRenderer",
                  "sprite": "characters/)" +
                    e + R"(#body", "sortingLayerName": "Characters"}]}]})");
        // The temporary folder comes first so that its templates win over shipped ones of the same
        // path. This has to happen before the screens are added and start loading content.
        ContentRoots::SetRoots(
            {characters.path(), CHIRP_GENERATED_CONTENT_DIR, CHIRP_SOURCE_CONTENT_DIR});
        UseMicrophone(testsupport::Fixture("speech_en_16k.wav"));
        common = AddCommonScene();
        record = AddScreen<RecordSceneScript>("templates/screens/Record");
        play = AddScreen<PlaySceneScript>("templates/screens/Play");
        ASSERT_NE(record, nullptr);
        ASSERT_NE(play, nullptr);
        AudioEngine::REMOVE_EFFECT_DELAY = 3.0f;
    }

    void OpenPlay() {
        AddNavigator(play, common);
        ASSERT_TRUE(
            StepUntilThreaded([&] { return Settled(play) && play->IsShowTransitionFinished(); }));
        Steps(2);
    }
    Wendor::SwipePanel* Panel() const { return play->GetSwipePanel(); }
    CharacterScript* Selected() const { return play->GetSelectedCharacter(); }
    // Taps the centred character where its body stands.
    void TapSelected() {
        const Vec3 p = Selected()->node()->position();
        TapWorld({p.x, p.y + 2.0f});
    }
    // Waits for the loader as well as the panel, since the panel can come to rest on a character
    // whose visual is still loading.
    void Select(int index) {
        Panel()->SelectItem(index, false);
        ASSERT_TRUE(StepUntilThreaded([&] {
            return Panel()->IsStopped() && Panel()->selectedItemIndex == index &&
                   !Selected()->characterLoader->IsLoading();
        }));
        Steps(2);
    }
    // Counts a loader as soon as it has left NotLoaded, so one still loading is included. The
    // names are sorted, which makes the result independent of the panel's order.
    std::vector<std::string> LoadedNames() const {
        std::vector<std::string> names;
        for (CharacterLoader* l : play->GetCharacterLoaders())
            if (l->GetStatus() != Wendor::TemplateLoader::Status::NotLoaded)
                names.push_back(l->node()->name());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir characters;
    CommonScene* common = nullptr;
    RecordSceneScript* record = nullptr;
    PlaySceneScript* play = nullptr;
};

}  // namespace screenstest
