// The play screen from its template with the record screen beside it: the characters on the
// swipe panel, performances through the audio engine, the name message, the toolbar's save and
// load entries, and the first run through the record screen. The characters' visual parts here
// are small stand-ins with the talk controller every character has, so these tests do not
// depend on the drawings.
#include <sndfile.h>

#include <fstream>

#include "ScreensFixture.h"
#include "app/characters/CharacterLoader.h"
#include "app/characters/CharacterScript.h"
#include "app/screens/PlaySceneScript.h"
#include "app/screens/RecordSceneScript.h"
#include "app/ui/dialogs/AlertDialogScript.h"
#include "app/ui/dialogs/LoadRecordingAlertDialog.h"
#include "app/ui/dialogs/SaveRecordingAlertDialog.h"
#include "app/ui/micro/MicrophoneScript.h"
#include "engine/anim/Animator.h"
#include "engine/ui/InputField.h"
#include "framework/persistence/Preferences.h"
#include "framework/swipepanel/SwipePanel.h"

namespace screenstest {
namespace {

namespace fs = std::filesystem;
using CStatus = CharacterScript::Status;

// The talk controller's graph: Idle -(click)-> PreTalk -> TalkN (N = talk_level, following it)
// -(stop_talk)-> PostTalk -> PreIdle -> Idle.
std::string TalkController() {
    std::string states = R"({"name": "Idle"}, {"name": "PreIdle", "clip": {"length": 0.1}},
        {"name": "PreTalk", "clip": {"length": 0.1}}, {"name": "PostTalk", "clip": {"length": 0.1}})";
    // The order of a performance is fixed here, with two shortcuts: stop_talk during PreTalk goes
    // straight to PostTalk without passing a talk state, and click during PreIdle starts the next
    // performance before Idle is reached.
    std::string transitions =
        R"({"from": "*", "to": "Idle", "conditions": [{"parameter": "reset", "mode": "if"}]},
           {"from": "Idle", "to": "PreTalk", "conditions": [{"parameter": "click", "mode": "if"}]},
           {"from": "PreIdle", "to": "PreTalk", "conditions": [{"parameter": "click", "mode": "if"}]},
           {"from": "PreTalk", "to": "PostTalk", "conditions": [{"parameter": "stop_talk", "mode": "if"}]},
           {"from": "PostTalk", "to": "PreIdle", "exitTime": 1},
           {"from": "PreIdle", "to": "Idle", "exitTime": 1})";
    // The levels 0 to 6 are generated because every talk state needs a transition to each of the
    // other six; written by hand that would be 42 entries.
    for (int n = 0; n <= 6; ++n) {
        const std::string s = "Talk" + std::to_string(n);
        states += R"(, {"name": ")" + s + R"(", "clip": {"length": 0.2, "loop": true}})";
        // PreTalk plays to its end (exitTime 1) and then goes to the one state whose number equals
        // talk_level. A level outside 0 to 6 would match none of them.
        transitions +=
            R"(, {"from": "PreTalk", "to": ")" + s +
            R"(", "exitTime": 1, "conditions": [{"parameter": "talk_level", "mode": "equals", "threshold": )" +
            std::to_string(n) + "}]}";
        transitions +=
            R"(, {"from": ")" + s +
            R"(", "to": "PostTalk", "conditions": [{"parameter": "stop_talk", "mode": "if"}]})";
        // The state's own level is left out, so an unchanged talk_level leaves the looping clip
        // running instead of entering the same state again.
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

// The tests rely on this order for their panel indices: Helium is 0, Devil 1, Monster 12 and Ogre
// 13. SantaClaus, the seasonal one, is at 16, behind all the indices used, so its absence does not
// shift them.
const char* const EFFECTS[] = {
    "Helium",           "Devil",   "Robot",     "Alien",      "DarthVader",   "Squirrel",
    "Extraterrestrial", "Hamster", "Duck",      "Giant",      "Overlord",     "Zombie",
    "Monster",          "Ogre",    "Backwards", "Terminator", "SantaClaus",   "Drunk",
    "LowBattery",       "Death",   "Rabbit",    "RobotMecha", "MonkeyRapper", "Poop"};

// Makes a clip of known length and loudness to stand as the working recording, so a test can skip
// the record screen. An existing file at the path is replaced.
void WriteWav(const fs::path& path, double seconds, float amplitude) {
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // One float per sample: 0.5 seconds gives 8000 of them, 3.0 seconds 48000. With a single
    // channel the sample count is also the frame count that sf_writef_float expects.
    std::vector<float> s(static_cast<size_t>(seconds * info.samplerate));
    // The second factor moves between 0.2 and 1.0 three times a second, which gives the tone loud
    // and quiet stretches as speech has, rather than one constant level.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(6.2831853f * 300.0f * i / 16000.0f) *
               (0.6f + 0.4f * std::sin(6.2831853f * 3.0f * i / 16000.0f));
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
}

// Being in the unnamed namespace, this class is separate from the one of the same name in
// PlayScreenFixture.h, which is not included here. A change to the set-up or the helpers in one
// does not reach the other.
class PlayScreenTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // Stand-in visual parts, found before the shipped ones.
        auto write = [&](const std::string& rel, const std::string& text) {
            const fs::path p = characters.path() / rel;
            fs::create_directories(p.parent_path());
            std::ofstream(p) << text;
        };
        write("anim/test/Talk.json", TalkController());
        // Every effect gets a root with the shared talk controller and one body sprite 1.2 units
        // above it. For Duck the root is DuckVisual and the sprite is characters/Duck#body.
        for (const char* e : EFFECTS)
            write(
                std::string("templates/characters/") + e + ".json",
                std::string(R"({"name": ")") + e +
                    R"(Visual", "components": [{"type": "Animator", "controller": "anim/test/Talk"}],
                  "children": [{"name": "body", "position": [0, 1.2, 0], "components": [{"type": "SpriteRenderer",
                  "sprite": "characters/)" +
                    e + R"(#body", "sortingLayerName": "Characters"}]}]})");
        // Setting the roots replaces the whole list, so the generated and source folders are named
        // again; the screen templates and other shipped content still come from them.
        ContentRoots::SetRoots(
            {characters.path(), CHIRP_GENERATED_CONTENT_DIR, CHIRP_SOURCE_CONTENT_DIR});
        UseMicrophone(testsupport::Fixture("speech_en_16k.wav"));
        common = AddCommonScene();
        record = AddScreen<RecordSceneScript>("templates/screens/Record");
        play = AddScreen<PlaySceneScript>("templates/screens/Play");
        ASSERT_NE(record, nullptr);
        ASSERT_NE(play, nullptr);
        // This is a static of the engine and so shared by the tests in the process; setting it
        // here gives each test the same starting value.
        AudioEngine::REMOVE_EFFECT_DELAY = 3.0f;
    }

    // Call this only with a recording in place. Without one the navigator moves on to the record
    // screen, the play screen does not settle and the wait fails.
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
        // The position is read at the time of the tap, because the character moves with the panel.
        // The tap lands two units above the node's origin, which is not where the body is.
        const Vec3 p = Selected()->node()->position();
        TapWorld({p.x, p.y + 2.0f});
    }
    // The index counts the items on the panel. All three conditions are needed: the panel at rest,
    // the wanted item selected, and its visual loaded, since Selected() is used right afterwards.
    void Select(int index) {
        Panel()->SelectItem(index, false);
        ASSERT_TRUE(StepUntilThreaded([&] {
            return Panel()->IsStopped() && Panel()->selectedItemIndex == index &&
                   !Selected()->characterLoader->IsLoading();
        }));
        Steps(2);
    }
    std::vector<std::string> LoadedNames() const {
        std::vector<std::string> names;
        // Anything but NotLoaded counts, so a character whose loading has only begun already shows
        // up as part of the loaded window.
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

// No WriteWav here: the missing recording is what sends the navigator from the play screen to the
// record screen. The second tap on the microphone ends the recording and brings the play screen
// back with the new clip in the audio engine.
TEST_F(PlayScreenTest, FirstRunGoesThroughTheRecordScreenAndTheCharacterSpeaksTheClip) {
    AddNavigator(play, common);
    ASSERT_TRUE(StepUntilThreaded([&] {
        return Settled(record) && record->GetStatus() == RecordSceneScript::Status::SLEEP;
    }));
    // The play screen stays beneath the record screen, so finishing the recording returns to it
    // instead of opening it anew.
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<Wendor::SubScene*>{play, record}));
    const Vec3 mic = record->GetMicrophone()->node()->position();
    TapWorld({mic.x, mic.y});
    ASSERT_TRUE(
        StepUntil([&] { return record->GetStatus() == RecordSceneScript::Status::RECORD; }, 120));
    Seconds(2.5f);
    TapWorld({mic.x, mic.y});
    ASSERT_TRUE(
        StepUntilThreaded([&] { return Settled(play) && play->IsShowTransitionFinished(); }));
    EXPECT_EQ(nav->SubSceneStack(), std::vector<Wendor::SubScene*>{play});
    ASSERT_TRUE(audioEngine->IsInitialized());

    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->node()->name(), "Helium");
    ASSERT_TRUE(StepUntilThreaded([&] { return Selected()->GetStatus() == CStatus::IDLE; }));
    TapSelected();
    ASSERT_TRUE(StepUntil([&] { return Selected()->GetStatus() == CStatus::TALKING; }, 30));
    // The character's status changes first; one more step lets the audio engine follow before it
    // is checked.
    Steps(1);
    EXPECT_TRUE(audioEngine->IsPlaying());
    ASSERT_NE(audioEngine->GetCurrentEffect(), nullptr);
    EXPECT_EQ(*audioEngine->GetCurrentEffect(), "Helium");
    EXPECT_TRUE(analyzer->IsExecuting());
    // The mouth follows the talk level while the clip plays.
    bool opened = false;
    // Polls step by step because the level rises and falls with the sound; a single look could
    // fall in a quiet moment.
    for (int i = 0; i < 60 && !opened; ++i) {
        Steps(1);
        opened = Selected()->animator->GetInteger("talk_level") > 0;
    }
    EXPECT_TRUE(opened);
    ASSERT_TRUE(StepUntil([&] { return !audioEngine->IsPlaying(); }, 200));
    ASSERT_TRUE(StepUntil([&] { return Selected()->GetStatus() == CStatus::IDLE; }, 30));
    EXPECT_FALSE(analyzer->IsExecuting());
    EXPECT_TRUE(Wendor::Preferences::GetMaxAmplitudeForPlay().has_value());
}

// The first run again, but left with the back key. With nothing to play, the play screen asks the
// application to quit instead of opening the record screen a second time.
TEST_F(PlayScreenTest, ComingBackFromTheRecordScreenWithoutARecordingEndsTheApp) {
    AddNavigator(play, common);
    ASSERT_TRUE(StepUntilThreaded([&] {
        return Settled(record) && record->GetStatus() == RecordSceneScript::Status::SLEEP;
    }));
    Steps(2);
    // The key is held down for one step, so that the screen gets to see the press before the
    // release.
    Input::InjectKey(KeyCode::Escape, true);
    Steps(1);
    Input::InjectKey(KeyCode::Escape, false);
    const bool quit = StepUntil([&] { return Application::IsQuitRequested(); }, 200);
    ASSERT_TRUE(quit);
}

// The window is always five wide here. At index 0 there is nothing to the left, so it covers 0 to
// 4; at 12 it covers 10 to 14, and at 13 it covers 11 to 15, dropping Overlord and adding
// Terminator. The expected names are alphabetical because LoadedNames sorts them.
TEST_F(PlayScreenTest, TheFiveCharactersNearestTheCentreAreLoaded) {
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    OpenPlay();
    // The first item centred: the four after it.
    EXPECT_EQ(LoadedNames(),
              (std::vector<std::string>{"Alien", "DarthVader", "Devil", "Helium", "Robot"}));
    Select(12);  // Monster: two on either side
    EXPECT_EQ(LoadedNames(),
              (std::vector<std::string>{"Backwards", "Monster", "Ogre", "Overlord", "Zombie"}));
    Select(13);  // one step on: Overlord, now third on the left, goes
    EXPECT_EQ(LoadedNames(),
              (std::vector<std::string>{"Backwards", "Monster", "Ogre", "Terminator", "Zombie"}));
}

TEST_F(PlayScreenTest, TheSelectedCharactersNameShowsOnceThePanelStops) {
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    OpenPlay();
    ASSERT_TRUE(StepUntil([&] { return snackBar->IsShown(); }, 60));
    EXPECT_EQ(snackBar->GetCurrent().text, "Helium");
    EXPECT_EQ(snackBar->GetCurrent().category, PlaySceneScript::SNACKBAR_CATEGORY_SELECTED_CHAR);
    Screenshot("play_name_message");
    Panel()->SelectItem(1, true);
    // The old name leaves while the panel still moves.
    EXPECT_TRUE(StepUntil([&] { return !snackBar->IsShown(); }, 12));
    // Shows that the message was gone before the panel came to rest, not as a result of it
    // stopping.
    EXPECT_FALSE(Panel()->IsStopped());
    ASSERT_TRUE(StepUntil([&] { return snackBar->IsShown(); }, 120));
    EXPECT_EQ(snackBar->GetCurrent().text, "Devil");
    // Compares the node itself as well as the text, so the message is tied to the item on the
    // panel.
    EXPECT_EQ(play->GetCharacterInSnackbar(), Panel()->GetItemAt(1));
}

// The clip lasts three seconds so that it is still running when the selection changes; silence
// after that comes from the swipe and not from the clip's end.
TEST_F(PlayScreenTest, SwipingToAnotherCharacterStopsTheVoiceAtOnce) {
    WriteWav(Files::RECORDING_FILE_PATH, 3.0, 0.3f);
    OpenPlay();
    ASSERT_TRUE(StepUntilThreaded([&] { return Selected()->GetStatus() == CStatus::IDLE; }));
    CharacterScript* first = Selected();
    TapSelected();
    ASSERT_TRUE(StepUntil([&] { return audioEngine->IsPlaying(); }, 30));
    Panel()->SelectItem(1, true);
    ASSERT_TRUE(StepUntil([&] { return Selected() != first; }, 60));
    EXPECT_FALSE(audioEngine->IsPlaying());
    // The new character's status drives the engine now, the old one's no longer.
    ASSERT_TRUE(StepUntilThreaded(
        [&] { return Panel()->IsStopped() && Selected()->GetStatus() == CStatus::IDLE; }));
    // Clicks the old character directly, since a tap on the screen would reach the centred one. It
    // must no longer be able to start the engine.
    first->Click();
    Steps(10);
    EXPECT_FALSE(audioEngine->IsPlaying());
    TapSelected();
    ASSERT_TRUE(StepUntil([&] { return audioEngine->IsPlaying(); }, 30));
    EXPECT_EQ(*audioEngine->GetCurrentEffect(), "Devil");
}

// Holds on any date: the expected values follow from the same season check. The character's node
// stays under the panel and is only inactive out of season, so Find still returns it while the
// item count drops from 24 to 23.
TEST_F(PlayScreenTest, ACharacterOutOfSeasonIsNotOnThePanel) {
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    OpenPlay();
    Node* santa = Panel()->node()->Find("SantaClaus");
    const bool christmas = Wendor::SeasonsMethods::IsNow(Wendor::Seasons::Christmas);
    EXPECT_EQ(santa->activeSelf(), christmas);
    EXPECT_EQ(Panel()->ItemCount(), christmas ? 24 : 23);
    // The count alone would not tell which character is missing, so the items are looked through
    // by name.
    for (int i = 0; i < Panel()->ItemCount(); ++i)
        EXPECT_NE(Panel()->GetItemAt(i)->name(), christmas ? "" : "SantaClaus");
}

// The recording is not touched between the two requests. The first opens the dialog and saves
// under the typed name; the second must open no dialog and name the existing copy instead.
TEST_F(PlayScreenTest, SavingTwiceTellsWhereTheUnchangedRecordingIsAlreadySaved) {
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    OpenPlay();
    play->OnSaveRecordingButtonClick();
    StepUntilThreaded([&] { return !popups->IsDoingTransition(); });
    ASSERT_TRUE(popups->IsShowing(play->saveRecordingAlertDialog->node()));
    Screenshot("save");
    play->saveRecordingAlertDialog->GetInputField()->SetText("Hello there");
    play->saveRecordingAlertDialog->OnPositiveButtonClick();
    ASSERT_TRUE(StepUntilThreaded([&] { return !popups->IsShowing(); }));
    Seconds(0.5f);
    play->OnSaveRecordingButtonClick();
    // Gives a dialog the chance to come up before its absence is checked.
    Steps(2);
    EXPECT_FALSE(popups->IsShowing());
    EXPECT_TRUE(StepUntil(
        [&] {
            return snackBar->GetCurrent().text ==
                   "This recording is already saved as \"Hello there\".";
        },
        60))
        << snackBar->GetCurrent().text;
}

// The saved clip and the working one differ in length and loudness, 0.5 against 1.5 seconds, so
// the comparison at the end can only succeed if loading really replaced the working file.
TEST_F(PlayScreenTest, LoadingASavedRecordingMakesItTheWorkingOneAndSaysSo) {
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    ASSERT_TRUE(Files::SaveRecording("Short one"));
    WriteWav(Files::RECORDING_FILE_PATH, 1.5, 0.2f);  // a newer working recording
    OpenPlay();
    play->OnLoadRecordingButtonClick();
    auto* load = play->loadRecordingAlertDialog.get();
    ASSERT_TRUE(
        StepUntilThreaded([&] { return !load->IsLoading() && !popups->IsDoingTransition(); }));
    ASSERT_EQ(load->Rows().size(), 1u);
    // Clicking the row only chooses it. The load button then brings up a confirmation, and its
    // positive button is what starts the replacement.
    load->OnItemClick(load->Rows()[0]);
    load->OnLoadButtonClick();
    StepUntilThreaded([&] { return !popups->IsDoingTransition(); });
    // The confirmation on top.
    Node* top = popups->StackNodes().back();
    top->GetComponent<AlertDialogScript>()->GetPositiveButton()->Press();
    ASSERT_TRUE(StepUntilThreaded(
        [&] { return snackBar->GetCurrent().text.find("Short one") != std::string::npos; }));
    std::vector<Files::AudioFile> list;
    Files::GetSavedRecordings(list);
    // Compares both files byte for byte: the working recording has to be an exact copy of the
    // saved one.
    std::ifstream a(Files::RECORDING_FILE_PATH, std::ios::binary),
        b(list[0].filePath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
    EXPECT_TRUE(audioEngine->IsInitialized());
}

// Opened directly, the play screen shows the real button at once. Coming back from a recording,
// the fake one takes its place first and the two swap later, so exactly one of them is active at
// each check.
TEST_F(PlayScreenTest, ArrivingFromTheRecordScreenTheFakeRecordButtonStandsInForAWhile) {
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    OpenPlay();
    Node* real = play->GetToolbar()->GetButton("RecordButton");
    EXPECT_TRUE(real->activeInHierarchy());
    EXPECT_FALSE(play->GetFakeRecordButton()->activeSelf());
    real->GetComponent<engine::Button>()->Press();
    ASSERT_TRUE(StepUntilThreaded([&] {
        return Settled(record) && record->GetStatus() == RecordSceneScript::Status::SLEEP;
    }));
    const Vec3 mic = record->GetMicrophone()->node()->position();
    TapWorld({mic.x, mic.y});
    ASSERT_TRUE(
        StepUntil([&] { return record->GetStatus() == RecordSceneScript::Status::RECORD; }, 120));
    Seconds(0.5f);
    TapWorld({mic.x, mic.y});
    // Waits only until the play screen is current, not until it has settled, because the fake
    // button is there for a limited time and a longer wait could miss it.
    ASSERT_TRUE(StepUntil([&] { return nav->GetCurrentSubScene() == play; }, 120));
    EXPECT_FALSE(real->activeSelf());
    EXPECT_TRUE(play->GetFakeRecordButton()->activeSelf());
    ASSERT_TRUE(StepUntil([&] { return real->activeSelf(); }, 60));
    EXPECT_FALSE(play->GetFakeRecordButton()->activeSelf());
}

}  // namespace
}  // namespace screenstest
