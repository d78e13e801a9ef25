// The play screen from its template with the record screen beside it: the characters on the
// swipe panel, performances through the audio engine, the name message, the toolbar's save and
// load entries, and the first run through the record screen. The characters' visual parts here
// are small stand-ins with the talk controller every character has, so these tests do not
// depend on the drawings.
#include <sndfile.h>

#include <fstream>

#include "PlayScreenFixture.h"
#include "app/characters/CharacterLoader.h"
#include "app/characters/CharacterScript.h"
#include "app/screens/PlaySceneScript.h"
#include "app/screens/RecordSceneScript.h"
#include "app/services/InterstitialAdView.h"
#include "app/ui/dialogs/AlertDialogScript.h"
#include "app/ui/dialogs/LoadRecordingAlertDialog.h"
#include "app/ui/dialogs/SaveRecordingAlertDialog.h"
#include "app/ui/micro/MicrophoneScript.h"
#include "app/ui/toolbar/MoreOptionsButton.h"
#include "engine/anim/Animator.h"
#include "engine/ui/InputField.h"
#include "framework/persistence/Preferences.h"
#include "framework/resources/StringResourceManager.h"
#include "framework/swipepanel/SwipePanel.h"

namespace screenstest {
namespace {

namespace fs = std::filesystem;
using CStatus = CharacterScript::Status;

TEST_F(PlayScreenTest, FirstRunGoesThroughTheRecordScreenAndTheCharacterSpeaksTheClip) {
    AddNavigator(play, common);
    ASSERT_TRUE(StepUntilThreaded([&] {
        return Settled(record) && record->GetStatus() == RecordSceneScript::Status::SLEEP;
    }));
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
    Steps(1);
    EXPECT_TRUE(audioEngine->IsPlaying());
    ASSERT_NE(audioEngine->GetCurrentEffect(), nullptr);
    EXPECT_EQ(*audioEngine->GetCurrentEffect(), "Helium");
    EXPECT_TRUE(analyzer->IsExecuting());
    // The mouth follows the talk level while the clip plays.
    bool opened = false;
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

TEST_F(PlayScreenTest, ComingBackFromTheRecordScreenWithoutARecordingEndsTheApp) {
    AddNavigator(play, common);
    ASSERT_TRUE(StepUntilThreaded([&] {
        return Settled(record) && record->GetStatus() == RecordSceneScript::Status::SLEEP;
    }));
    Steps(2);
    Input::InjectKey(KeyCode::Escape, true);
    Steps(1);
    Input::InjectKey(KeyCode::Escape, false);
    const bool quit = StepUntil([&] { return Application::IsQuitRequested(); }, 200);
    ASSERT_TRUE(quit);
}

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
    EXPECT_FALSE(Panel()->IsStopped());
    ASSERT_TRUE(StepUntil([&] { return snackBar->IsShown(); }, 120));
    EXPECT_EQ(snackBar->GetCurrent().text, "Devil");
    EXPECT_EQ(play->GetCharacterInSnackbar(), Panel()->GetItemAt(1));
}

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
    first->Click();
    Steps(10);
    EXPECT_FALSE(audioEngine->IsPlaying());
    TapSelected();
    ASSERT_TRUE(StepUntil([&] { return audioEngine->IsPlaying(); }, 30));
    EXPECT_EQ(*audioEngine->GetCurrentEffect(), "Devil");
}

TEST_F(PlayScreenTest, ACharacterOutOfSeasonIsNotOnThePanel) {
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    OpenPlay();
    Node* santa = Panel()->node()->Find("SantaClaus");
    const bool christmas = Wendor::SeasonsMethods::IsNow(Wendor::Seasons::Christmas);
    EXPECT_EQ(santa->activeSelf(), christmas);
    EXPECT_EQ(Panel()->ItemCount(), christmas ? 24 : 23);
    for (int i = 0; i < Panel()->ItemCount(); ++i)
        EXPECT_NE(Panel()->GetItemAt(i)->name(), christmas ? "" : "SantaClaus");
}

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
    std::ifstream a(Files::RECORDING_FILE_PATH, std::ios::binary),
        b(list[0].filePath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}));
    EXPECT_TRUE(audioEngine->IsInitialized());
}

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
    ASSERT_TRUE(StepUntil([&] { return nav->GetCurrentSubScene() == play; }, 120));
    EXPECT_FALSE(real->activeSelf());
    EXPECT_TRUE(play->GetFakeRecordButton()->activeSelf());
    ASSERT_TRUE(StepUntil([&] { return real->activeSelf(); }, 60));
    EXPECT_FALSE(play->GetFakeRecordButton()->activeSelf());
}

// Every second new recording brings up a (simulated) interstitial when the play screen comes
// in after the record screen; the screen's loading waits behind it, and the count lives in the
// stored settings. Back from the record screen without a recording counts nothing.
class PlayScreenInterstitialTest : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        AdvertisingService::Settings s;
        s.simulatedInterstitialSecs = 1.0f;
        s.interstitialEveryNewRecordings = 2;
        s.interstitialMinIntervalSecs = 0.0f;
        AdvertisingService::Instance().Configure(s);
        AdvertisingService::Instance().EnableAds(0.0f);
        view = Instantiate(*Load("templates/ui/Interstitial"), InstantiateParams{})
                   ->GetComponent<InterstitialAdView>();
        ASSERT_NE(view, nullptr);
    }
    // From the play screen: record half a second, stop, and wait until the play screen is in
    // front and loading (or loaded).
    void RecordAgain() {
        play->GetToolbar()->GetButton("RecordButton")->GetComponent<engine::Button>()->Press();
        ASSERT_TRUE(StepUntilThreaded([&] {
            return Settled(record) && record->GetStatus() == RecordSceneScript::Status::SLEEP;
        }));
        const Vec3 mic = record->GetMicrophone()->node()->position();
        TapWorld({mic.x, mic.y});
        ASSERT_TRUE(StepUntil(
            [&] { return record->GetStatus() == RecordSceneScript::Status::RECORD; }, 120));
        Seconds(0.5f);
        TapWorld({mic.x, mic.y});
        ASSERT_TRUE(StepUntil([&] { return nav->GetCurrentSubScene() == play; }, 200));
    }
    static int StoredCount() {
        return SettingsStore::GetInt(AdvertisingService::KEY_NEW_RECORDINGS, -1);
    }
    InterstitialAdView* view = nullptr;
};

TEST_F(PlayScreenInterstitialTest, EverySecondNewRecordingShowsOneAndTheScreenWaitsBehindIt) {
    AdvertisingService& ads = AdvertisingService::Instance();
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    OpenPlay();
    EXPECT_FALSE(ads.IsInterstitialShowing()) << "opened from the menu, not after a recording";
    EXPECT_EQ(StoredCount(), -1);

    RecordAgain();
    EXPECT_FALSE(ads.IsInterstitialShowing());
    EXPECT_EQ(StoredCount(), 1);
    ASSERT_TRUE(
        StepUntilThreaded([&] { return Settled(play) && play->IsShowTransitionFinished(); }));

    RecordAgain();
    ASSERT_TRUE(ads.IsInterstitialShowing());
    EXPECT_EQ(StoredCount(), 0) << "the count starts again once one is due";
    // Written to storage at once: what a restart would read.
    SettingsStore::Unload();
    EXPECT_EQ(StoredCount(), 0);
    Steps(1);
    EXPECT_TRUE(view->IsCardShown());
    Screenshot("interstitial");
    EXPECT_GT(CountColour(40, 130, 500, 830, Color{1.0f, 0xF4 / 255.0f, 0xD6 / 255.0f, 1}, 4),
              250000)
        << "the card covers the screen";
    // Loading holds for the second the advert stays, then goes on.
    int held = 0;
    while (ads.IsInterstitialShowing() && held < 100) {
        EXPECT_TRUE(play->IsLoading());
        EXPECT_FALSE(play->IsStarted());
        Steps(1);
        ++held;
    }
    EXPECT_NEAR(held * DT, 1.0f, 2 * DT);
    ASSERT_TRUE(
        StepUntilThreaded([&] { return Settled(play) && play->IsShowTransitionFinished(); }));
    EXPECT_FALSE(view->IsCardShown());
    EXPECT_TRUE(audioEngine->IsInitialized());

    // Opened and left with the back key: no new recording, nothing counted.
    play->GetToolbar()->GetButton("RecordButton")->GetComponent<engine::Button>()->Press();
    ASSERT_TRUE(StepUntilThreaded([&] {
        return Settled(record) && record->GetStatus() == RecordSceneScript::Status::SLEEP;
    }));
    Input::InjectKey(KeyCode::Escape, true);
    Steps(1);
    Input::InjectKey(KeyCode::Escape, false);
    ASSERT_TRUE(StepUntilThreaded([&] { return Settled(play); }));
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_FALSE(ads.IsInterstitialShowing());
}

TEST_F(PlayScreenInterstitialTest, TheDesktopShowsNoneAndNeverHoldsTheScreen) {
    AdvertisingService::Instance().Configure({});
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    OpenPlay();
    for (int i = 0; i < 3; ++i) {
        RecordAgain();
        EXPECT_FALSE(AdvertisingService::Instance().IsInterstitialShowing());
        ASSERT_TRUE(
            StepUntilThreaded([&] { return Settled(play) && play->IsShowTransitionFinished(); }));
    }
    EXPECT_FALSE(view->IsCardShown());
    EXPECT_EQ(StoredCount(), 0) << "counted all the same: three is one interstitial due";
}

// The more-options entries keep their texts on one line at their authored size, in each
// language the app ships.
class PlayScreenLanguageTest : public PlayScreenTest,
                               public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        Wendor::StringResourceManager::SetLanguageOverride(GetParam());
        PlayScreenTest::SetUp();
    }
    void TearDown() override {
        PlayScreenTest::TearDown();
        Wendor::StringResourceManager::SetLanguageOverride("");
    }
};

TEST_P(PlayScreenLanguageTest, TheMoreOptionsEntriesFitOnOneLine) {
    WriteWav(Files::RECORDING_FILE_PATH, 0.5, 0.3f);
    OpenPlay();
    Node* panel = play->GetToolbar()->node()->Find("Buttons/Right/MoreOptionsGroup/OptionsPanel");
    ASSERT_NE(panel, nullptr);
    auto* more = play->GetToolbar()
                     ->node()
                     ->Find("Buttons/Right/MoreOptionsGroup/MoreOptionsButton")
                     ->GetComponent<MoreOptionsButton>();
    more->OnClick();
    Seconds(1.0f);
    ASSERT_EQ(more->GetStatus(), MoreOptionsButton::Status::OPEN);
    const std::pair<const char*, const char*> entries[] = {
        {"OpenFileButton", "load_recording"},
        {"SaveFileButton", "save_recording"},
        {"VideoButton", "create_and_share_video"},
        {"ExportButton", "export_voice"}};
    const Rect panelRect = RectTransform::Of(panel)->WorldBounds();
    for (const auto& [entry, key] : entries) {
        Node* button = panel->Find(entry);
        ASSERT_NE(button, nullptr) << entry;
        Label* text = button->Find("Text")->GetComponent<Label>();
        EXPECT_EQ(text->text, play->GetString(key)) << entry;
        EXPECT_FALSE(text->text.empty()) << entry;
        EXPECT_EQ(text->layout().lineCount, 1) << entry << ": " << text->text;
        EXPECT_LE(text->PreferredSize().x, text->rectTransform()->rect().width) << entry;
        EXPECT_GE(text->fontSize, 26.0f) << entry;
        // Inside the panel, and the panel inside the screen.
        const Rect r = RectTransform::Of(button)->WorldBounds();
        EXPECT_GE(r.x, panelRect.x) << entry;
        EXPECT_LE(r.xMax(), panelRect.xMax()) << entry;
    }
    EXPECT_GE(panelRect.x, 0.0f);
    EXPECT_LE(panelRect.xMax(), Canvas::screenSize().x);
    // The export entry's text stops before its format button.
    Node* exportButton = panel->Find("ExportButton");
    EXPECT_LE(RectTransform::Of(exportButton->Find("Text"))->WorldBounds().xMax(),
              RectTransform::Of(exportButton->Find("FormatButton"))->WorldBounds().x);
    Screenshot(std::string("more_options_") + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Languages, PlayScreenLanguageTest, ::testing::Values("en", "es"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace screenstest
