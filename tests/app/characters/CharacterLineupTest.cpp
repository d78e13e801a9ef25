// The authored characters and the lineup scene, from content as the app loads them: every
// character honours the talk contract; a performance of the fixture clip drives the mouth frame
// by frame and ends idle; the lineup and the talk levels look as they should (checked at pixels).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "app/audio/VoiceAnalyzer.h"
#include "app/characters/CharacterLineupScript.h"
#include "app/characters/CharacterLoader.h"
#include "app/characters/CharacterScript.h"
#include "app/characters/EyeBlink.h"
#include "app/characters/themes/BackgroundSpriteThemer.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteSheet.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "framework/sprites/SpriteAnimator.h"
#include "framework/swipepanel/SwipePanel.h"
#include "support/TestSupport.h"

namespace {

using namespace engine;
using Status = CharacterScript::Status;
using Pixel = FrameImage::Pixel;

// Each name is also the file name of a template under templates/characters/, so an entry here
// needs its file there.
const char* const EFFECTS[] = {"Helium",     "Devil",      "Robot",        "Alien",
                               "Squirrel",   "DarthVader", "Duck",         "Giant",
                               "Overlord",   "Zombie",     "Hamster",      "Monster",
                               "Ogre",       "Backwards",  "Terminator",   "Extraterrestrial",
                               "SantaClaus", "Drunk",      "LowBattery",   "Death",
                               "Rabbit",     "RobotMecha", "MonkeyRapper", "Poop"};

const char* const STATES[] = {"Idle",  "PreIdle", "PreTalk", "Talk0", "Talk1",   "Talk2",
                              "Talk3", "Talk4",   "Talk5",   "Talk6", "PostTalk"};

// One sheet stands for all of them: if it cannot be resolved, both fixtures skip their tests
// instead of failing them.
bool ArtBuilt() { return ContentRoots::Resolve("sprites/characters/Helium.json").has_value(); }

// Every frame loads what it can; background loads get the CPU between frames.
template <class Pred>
bool StepUntil(World& world, Pred pred, int maxFrames = 3000) {
    // The condition is tested before each step, so one that already holds costs no frame. Callers
    // that need a frame to pass first must step the world themselves.
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        world.Step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The last step may have been the one that made the condition true, so it is tested once more.
    return pred();
}

class CharacterContent : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp before the display and the world exist. TearDown still runs,
        // which is why it checks display before detaching it.
        if (!ArtBuilt()) GTEST_SKIP() << "the sprite sheets were not built";
        // A fixed step makes a count of frames a length of time, whatever the speed of the
        // machine: 60 frames are one second.
        Time::SetFixedDelta(1.0f / 60.0f);
        Time::Reset();
        SortingLayers::SetNames({});
        SpriteSheet::ClearCache();
        Assets::Clear();
        // Pictures need a renderer; a small one is enough here.
        display = std::make_unique<Display>(DisplayOptions{DisplayOptions::Mode::Headless, 54, 96});
        world = std::make_unique<World>();
        display->Attach(*world);
    }
    void TearDown() override {
        // The display lets go of the world while both still exist. The world then goes before the
        // caches its nodes drew from, and the display, which provides the renderer, goes last.
        if (display) display->Detach();
        world.reset();
        SpriteSheet::ClearCache();
        Assets::Clear();
        display.reset();
        Time::SetFixedDelta(0.0f);
    }
    std::unique_ptr<Display> display;
    std::unique_ptr<World> world;
};

TEST_F(CharacterContent, EveryCharacterIsRiggedForTheTalkContract) {
    for (const char* effect : EFFECTS) {
        SCOPED_TRACE(effect);
        auto tmpl = Assets::Load<Template>(std::string("templates/characters/") + effect);
        ASSERT_TRUE(tmpl.get());
        Node* part = nullptr;
        ASSERT_NO_THROW(part = Instantiate(*tmpl.get()));
        auto* animator = part->GetComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        for (const char* s : STATES) EXPECT_TRUE(animator->HasState(0, s)) << s;
        std::set<std::string> params;
        for (const auto& p : animator->parameters()) params.insert(p.name);
        // Comparing whole sets catches a surplus or misspelt parameter as well as a missing one.
        EXPECT_EQ(params, (std::set<std::string>{"talk_level", "click", "stop_talk", "reset"}));

        // Every sprite resolves; one blink lid; the seven mouths.
        std::vector<SpriteRenderer*> sprites;
        part->GetComponentsInChildren(sprites, true);
        // (A frame animator's empty frame is authored: it shows nothing on purpose.)
        for (auto* s : sprites)
            if (!s->node()->GetComponent<Wendor::SpriteAnimator>())
                EXPECT_NE(s->sprite, nullptr) << s->node()->Path();
        std::vector<EyeBlink*> blinks;
        part->GetComponentsInChildren(blinks, true);
        EXPECT_EQ(blinks.size(), 1u);
        std::vector<Node*> mouths;
        for (int i = 0; i < 7; ++i) {
            std::vector<SpriteRenderer*> all;
            part->GetComponentsInChildren(all, true);
            // The mouths are found by name, mouth_0 to mouth_6, and stored in that order, so an
            // index into mouths is the talk level it belongs to. The search has to take in
            // inactive nodes, since only one mouth is shown at a time.
            auto it = std::find_if(all.begin(), all.end(), [i](SpriteRenderer* s) {
                return s->node()->name() == "mouth_" + std::to_string(i);
            });
            ASSERT_NE(it, all.end()) << i;
            mouths.push_back((*it)->node());
        }
        // Each talk state shows its own mouth and no other; idle shows the closed one. The
        // louder the level, the higher the body rises at the beat.
        float lastLift = -1.0f;
        // Starting from -1, the first level passes at any height above that; from then on each
        // level must lift the body strictly higher than the one before.
        for (int level = 0; level <= 6; ++level) {
            animator->SetInteger("talk_level", level);
            animator->Play("Talk" + std::to_string(level), 0);
            // A step of zero applies the pose of the state just played without moving time on, so
            // all levels are compared at the same point of their animation.
            animator->Evaluate(0.0f);
            for (int m = 0; m < 7; ++m) EXPECT_EQ(mouths[m]->activeSelf(), m == level) << level;
            EXPECT_GT(part->localPosition().y, lastLift) << level;
            lastLift = part->localPosition().y;
        }
        animator->Play("Idle", 0);
        animator->Evaluate(0.0f);
        // The parameter talk_level is still 6 from the loop above, so this also shows that Idle
        // goes by its own pose and not by the last level.
        for (int m = 0; m < 7; ++m) EXPECT_EQ(mouths[m]->activeSelf(), m == 0);
        // The step after Destroy lets the world finish with this character before the next one is
        // created.
        Destroy(part);
        world->Step();
    }
}

// The lineup scene, headless: at full size for the pictures, else on a small frame for speed.
class LineupScene : public ::testing::Test {
protected:
    // Only the check for the art happens here. Each test calls Open itself, because it chooses the
    // frame size and may have to put an overlay in place first.
    void SetUp() override {
        if (!ArtBuilt()) GTEST_SKIP() << "the sprite sheets were not built";
    }
    // A fatal assertion in here ends only this method, not the test that called it, so callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE. The same holds for Select.
    void Open(bool fullSize) {
        Time::SetFixedDelta(1.0f / 60.0f);
        Time::Reset();
        SortingLayers::SetNames({});
        Canvas::SetScreenSize({});
        SpriteSheet::ClearCache();
        Assets::Clear();
        // The background stores the day's colours: in a folder of the test's own.
        Application::SetPersistentDataPath(dataDir.path().string());
        // Settings held in memory from an earlier test are dropped, now that the path points at
        // this test's folder.
        SettingsStore::Unload();
        // Frames here run as fast as the machine allows, so sound must not be tied to the wall
        // clock. This is set before the scene is loaded.
        AudioEngine::UseNonRealTimeOutput();
        // Both sizes have the same 9:16 shape, so the layout keeps its proportions; the small one
        // has a hundredth of the pixels.
        display = std::make_unique<Display>(DisplayOptions{
            DisplayOptions::Mode::Headless, fullSize ? 540 : 54, fullSize ? 960 : 96});
        world = std::make_unique<World>();
        display->Attach(*world);
        Input::Install(*world);
        ASSERT_NO_THROW(SceneLoader::Load("scenes/CharacterLineup"));
        lineup = world->FindNode("Lineup")->GetComponent<CharacterLineupScript>();
        panel = world->FindNode("CharacterPanel")->GetComponent<Wendor::SwipePanel>();
        analyzer = world->FindNode("VoiceAnalyzer")->GetComponent<VoiceAnalyzer>();
        ASSERT_TRUE(lineup && panel && analyzer);
        analyzer->waitForReduction = true;  // each frame's level from that frame's sound
        // Settled tests its condition before stepping. Without this first frame it could find a
        // still panel and no loads merely because nothing had been asked for yet.
        world->Step();
        ASSERT_TRUE(Settled());
    }
    void TearDown() override {
        if (display) display->Detach();
        world.reset();
        SpriteSheet::ClearCache();
        Assets::Clear();
        display.reset();
        AudioEngine::RestoreDefaultOutput();
        Time::SetFixedDelta(0.0f);
        // Empty means that Overlay was not called and the roots were left alone.
        if (!savedRoots.empty()) ContentRoots::SetRoots(savedRoots);
        // The folder in dataDir still exists at this point: it is a member of the fixture, and
        // members are destroyed after TearDown.
        SettingsStore::Unload();
        Application::SetPersistentDataPath("");
    }
    testsupport::TempDir dataDir;
    // Content roots with `dir` in front of the real ones, so a file there replaces its twin.
    void Overlay(const std::filesystem::path& dir) {
        savedRoots = ContentRoots::Roots();
        // Roots are searched in order, so the overlay has to come first to win. Call this before
        // Open, which loads the scene from these roots.
        std::vector<std::filesystem::path> roots{dir};
        roots.insert(roots.end(), savedRoots.begin(), savedRoots.end());
        ContentRoots::SetRoots(roots);
    }
    std::vector<std::filesystem::path> savedRoots;
    std::vector<CharacterLoader*> Loaders() const {
        std::vector<CharacterLoader*> out;
        panel->node()->GetComponentsInChildren(out, true);
        return out;
    }
    // Selection centred, every wanted visual part loaded.
    bool Settled() {
        // Both conditions are needed, since a panel at rest may still have parts loading.
        // Characters outside the loaded window are not loading either, so they do not hold this
        // up.
        return StepUntil(*world, [&] {
            if (!panel->IsStopped()) return false;
            for (CharacterLoader* l : Loaders())
                if (l->IsLoading()) return false;
            return true;
        });
    }
    void Select(int index) {
        panel->SelectItem(index, false);
        ASSERT_TRUE(Settled());
    }
    CharacterScript* Centred() const { return panel->GetSelectedItem<CharacterScript>(); }
    // Finds the first node of that name that carries a SpriteRenderer; a plain node is not found
    // even if the name fits. The result is null when there is none.
    Node* Part(CharacterScript* c, const std::string& name) const {
        std::vector<SpriteRenderer*> all;
        c->dynamicNode->GetComponentsInChildren(all, true);
        for (auto* s : all)
            if (s->node()->name() == name) return s->node();
        return nullptr;
    }
    void Save(const std::string& name) const {
        // Pictures are written only when this variable names a folder; otherwise the call does
        // nothing.
        if (const char* dir = std::getenv("CHIRP_TEST_SCREENSHOTS"))
            display->SaveScreenshot(std::string(dir) + "/" + name + ".png");
    }

    std::unique_ptr<Display> display;
    std::unique_ptr<World> world;
    // These three point into the scene and are owned by the world, so they are not valid once
    // TearDown has reset it.
    CharacterLineupScript* lineup = nullptr;
    Wendor::SwipePanel* panel = nullptr;
    VoiceAnalyzer* analyzer = nullptr;
};

TEST_F(LineupScene, KeepsTheFiveNearestLoadedWhileSwipingThroughAllAndBack) {
    ASSERT_NO_FATAL_FAILURE(Open(false));
    auto check = [&](int selected) {
        SCOPED_TRACE(selected);
        int loaded = 0;
        for (CharacterLoader* l : Loaders()) {
            const int index = l->node()->GetSiblingIndex();
            // The window is always five wide and is pushed inward at the ends. With 10 selected it
            // is 8 to 12; with 1 selected, distance alone gives 0 to 3 and the second condition
            // adds 4; with 22 selected, the third adds 19 to 20 to 23.
            const bool near = std::abs(index - selected) <= 2 || (selected < 2 && index <= 4) ||
                              (selected > 21 && index >= 19);
            EXPECT_EQ(l->IsLoaded(), near) << l->node()->name();
            loaded += l->IsLoaded() ? 1 : 0;
        }
        EXPECT_EQ(loaded, 5);
    };
    check(0);
    for (int i = 1; i < 24; ++i) {
        panel->SelectItem(i, true);
        ASSERT_TRUE(Settled());
        check(i);
    }
    // Going back in threes replaces several characters at once: from 19 to 16 the window moves
    // from 17 to 21 down to 14 to 18, so three are released and three loaded. The last stop is 1.
    for (int i = 22; i >= 0; i -= 3) {
        ASSERT_NO_FATAL_FAILURE(Select(i));
        check(i);
    }
}

TEST_F(LineupScene, APerformanceDrivesTheMouthFrameByFrameAndEndsIdle) {
    ASSERT_NO_FATAL_FAILURE(Open(false));
    CharacterScript* helium = Centred();
    ASSERT_EQ(helium->node()->name(), "Helium");
    Animator* animator = helium->animator.get();
    ASSERT_NE(animator, nullptr);
    lineup->TapSelected();

    std::vector<int> levelsSeen;
    int previousLevel = -1;
    bool wasTalking = false;
    int talkingFrames = 0, mismatches = 0;
    // Runs until a performance that was seen talking has ended. The cap of 1200 frames is 20
    // seconds, which leaves room for the clip's 747 or so and keeps a performance that never ends
    // from hanging the test.
    for (int frame = 0; frame < 60 * 20 && !(talkingFrames > 0 && !lineup->IsPerforming());
         ++frame) {
        world->Step();
        const bool talking = helium->GetStatus() == Status::TALKING;
        // Two talking frames in a row are required, because the level kept from the frame before
        // is only meaningful if that frame was already talking.
        if (talking && wasTalking && lineup->IsPerforming()) {
            ++talkingFrames;
            // The level passed on after the last frame's animation decides this frame's state.
            const std::string state = animator->GetCurrentAnimatorStateInfo(0).name;
            // Counted rather than asserted, so a wrong timing shows as one number at the end
            // instead of a failure for each frame.
            if (state != "Talk" + std::to_string(previousLevel)) ++mismatches;
            Node* mouth = Part(helium, "mouth_" + std::to_string(previousLevel));
            EXPECT_TRUE(mouth && mouth->activeSelf()) << frame;
            levelsSeen.push_back(previousLevel);
        }
        wasTalking = talking;
        // Read after the step and compared in the next round: a level of 4 read here must show as
        // state Talk4 and mouth_4 one frame later.
        previousLevel = animator->GetInteger("talk_level");
    }
    // The clip (12.45 s through the helium voice) was heard through, silence and speech.
    EXPECT_GT(talkingFrames, 60 * 5);
    EXPECT_EQ(mismatches, 0);
    const auto silent = std::count(levelsSeen.begin(), levelsSeen.end(), 0);
    const auto loud =
        std::count_if(levelsSeen.begin(), levelsSeen.end(), [](int l) { return l >= 5; });
    // Asking for both quiet and loud frames rules out a level that sticks at one value, which
    // would otherwise pass the state check above.
    EXPECT_GT(silent, 10);
    EXPECT_GT(loud, 10);

    // After the clip: the settle, then idle, with the sound stopped.
    ASSERT_TRUE(StepUntil(
        *world, [&] { return animator->GetCurrentAnimatorStateInfo(0).name == "Idle"; }, 120));
    EXPECT_EQ(helium->GetStatus(), Status::IDLE);
    EXPECT_FALSE(AudioEngine::instance->IsPlaying());
    EXPECT_TRUE(Part(helium, "mouth_0")->activeSelf());
}

TEST_F(LineupScene, ArrowsTheWheelAndSpaceChooseAndTap) {
    ASSERT_NO_FATAL_FAILURE(Open(false));
    struct Case {
        const char* what;
        std::function<void()> act;
        int selected;
    };
    // The rows build on each other: each one starts from the selection the row before it left, so
    // they cannot be reordered or removed alone. The last row shows that the selection stops at 0
    // and does not wrap round.
    const Case cases[] = {
        {"right", [] { Input::InjectKey(KeyCode::Right, true); }, 1},
        {"right", [] { Input::InjectKey(KeyCode::Right, true); }, 2},
        {"wheel towards",
         [] {
             Input::InjectMouseWheel({0, -1});
         },
         3},
        {"wheel away",
         [] {
             Input::InjectMouseWheel({0, 1});
         },
         2},
        {"left", [] { Input::InjectKey(KeyCode::Left, true); }, 1},
        {"left", [] { Input::InjectKey(KeyCode::Left, true); }, 0},
        {"left at the start", [] { Input::InjectKey(KeyCode::Left, true); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        world->Step();
        // Keys are released after the one step that saw them, so that the next row's press is a
        // new one. Releasing both is simpler than tracking which was used, and the wheel rows
        // pressed neither.
        Input::InjectKey(KeyCode::Right, false);
        Input::InjectKey(KeyCode::Left, false);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(panel->selectedItemIndex, c.selected);
    }
    CharacterScript* helium = Centred();
    Input::InjectKey(KeyCode::Space, true);
    world->Step();
    Input::InjectKey(KeyCode::Space, false);
    ASSERT_TRUE(StepUntil(
        *world, [&] { return lineup->IsPerforming(); }, 60));
    EXPECT_EQ(helium->GetStatus(), Status::TALKING);
    EXPECT_EQ(*AudioEngine::instance->GetCurrentEffect(), "Helium");
    // Choosing another character ends the performance.
    Input::InjectKey(KeyCode::Right, true);
    ASSERT_TRUE(StepUntil(
        *world, [&] { return !lineup->IsPerforming(); }, 60));
    EXPECT_FALSE(AudioEngine::instance->IsPlaying());
}

TEST_F(LineupScene, ABrokenCharacterIsLeftOutAndTheOthersGoOn) {
    testsupport::TempDir overlay;
    std::filesystem::create_directories(overlay.path() / "templates/characters");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the scene is loaded. The unknown key "sped" is what makes the template invalid.
    std::ofstream(overlay.path() / "templates/characters/Devil.json")
        << R"({"name": "Devil", "components": [{"type": "Animator", "controller": "anim/characters/Devil", "sped": 2}]})";
    Overlay(overlay.path());
    std::vector<std::string> errors;
    // Installed before Open, because the error is logged while the scene loads. The line arrives
    // as a view, so the vector keeps its own copy.
    Log::ScopedSink sink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    ASSERT_NO_FATAL_FAILURE(Open(false));
    ASSERT_FALSE(errors.empty());
    // The message has to name both the file and the key at fault, so that an author can find the
    // mistake from the log alone.
    EXPECT_NE(errors.front().find("templates/characters/Devil"), std::string::npos)
        << errors.front();
    EXPECT_NE(errors.front().find("sped"), std::string::npos) << errors.front();
    EXPECT_EQ(panel->ItemCount(), 23);
    EXPECT_EQ(panel->FindItem([](Node* n) { return n->name() == "Devil"; }), nullptr);
    // Its neighbours close up and talk as before.
    ASSERT_NO_FATAL_FAILURE(Select(1));
    // Devil stood at index 1; with it left out, Robot moves down from 2 to 1.
    EXPECT_EQ(Centred()->node()->name(), "Robot");
    lineup->TapSelected();
    ASSERT_TRUE(StepUntil(
        *world, [&] { return lineup->IsPerforming(); }, 60));
    EXPECT_EQ(*AudioEngine::instance->GetCurrentEffect(), "Robot");
}

// The projected position is cut down to whole pixels and not checked against the frame, so the
// point given must be in view of the main camera.
Pixel PixelAtWorld(const FrameImage& frame, Vec3 world) {
    const Vec3 p = Camera::main()->WorldToPixel(world);
    return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
}

// Each channel is compared by itself, and alpha is ignored.
bool Near(Pixel a, Pixel b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

TEST_F(LineupScene, TheCentredCharacterStandsLargeInTheMiddleWithItsName) {
    ASSERT_NO_FATAL_FAILURE(Open(true));
    struct Case {
        int index;
        const char* effect;
        const char* name;
        const char* part;  // a part whose colour says who stands there
        float dx, dy;      // from the part's centre, world units at scale 1
        Pixel colour;
    };
    const Case cases[] = {
        {0, "Helium", "Helium", "body", 0.35f, 0.0f, {168, 224, 255, 255}},  // pale blue suit
        {12, "Ogre", "Ogre", "head", 0.55f, -0.1f, {143, 174, 78, 255}},     // green cheek
        {23, "Poop", "Poop", "body", 0.35f, 0.0f, {160, 103, 60, 255}},      // brown swirl
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        ASSERT_NO_FATAL_FAILURE(Select(c.index));
        // Select may return without a step if everything had settled already; this one brings the
        // label and the picture up to date before the capture.
        world->Step();
        const FrameImage frame = display->CaptureFrame();
        Save(std::string("lineup_") + c.effect);
        CharacterScript* centred = Centred();
        ASSERT_EQ(centred->node()->name(), c.effect);
        EXPECT_EQ(centred->node()->position().x, 0.0f);
        EXPECT_FLOAT_EQ(centred->node()->localScale().x, panel->selectedScale);
        // The first character has no left neighbour and the last no right one, so a null item is
        // simply passed over.
        for (int side : {-1, 1})
            if (Node* n = panel->GetItemAt(c.index + side))
                EXPECT_FLOAT_EQ(n->localScale().x, panel->unselectedScale);
        EXPECT_EQ(world->FindNode("Canvas/Name")->GetComponent<Label>()->text, c.name);

        Node* part = Part(centred, c.part);
        // The offsets in the table are for scale 1, while the centred figure is enlarged, so they
        // are multiplied by its scale to land on the same spot of the art.
        const Vec3 at = part->position() + Vec3{c.dx, c.dy, 0.0f} * centred->node()->localScale().x;
        const Pixel seen = PixelAtWorld(frame, at);
        EXPECT_TRUE(Near(seen, c.colour, 30))
            << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
        // The sky stays the sky above the figure: the day's gradient, between its two colours.
        const auto* themer = BackgroundSpriteThemer::instance;
        ASSERT_TRUE(themer && themer->currentColorGradient());
        const Pixel sky = frame.At(20, 300);
        const auto g = *themer->currentColorGradient();
        // Either end of the gradient may be the brighter one in a given channel, hence min and
        // max. The colours run from 0 to 1 and get a slack of 12 steps: ends of 0.2 and 0.6 are 51
        // and 153, so 39 to 165 pass.
        auto between = [](uint8_t v, float a, float b) {
            return v + 12 >= std::min(a, b) * 255.0f && v <= std::max(a, b) * 255.0f + 12;
        };
        EXPECT_TRUE(between(sky.r, g.color1.r, g.color2.r) &&
                    between(sky.g, g.color1.g, g.color2.g) &&
                    between(sky.b, g.color1.b, g.color2.b))
            << int(sky.r) << "," << int(sky.g) << "," << int(sky.b);
    }
}

TEST_F(LineupScene, AMouthOpensWiderWithEachTalkLevel) {
    ASSERT_NO_FATAL_FAILURE(Open(true));
    ASSERT_NO_FATAL_FAILURE(Select(11));  // the monster: a big mouth
    CharacterScript* monster = Centred();
    ASSERT_EQ(monster->node()->name(), "Monster");
    // The states are set by hand below, so the panel is switched off to keep it from acting on the
    // character meanwhile.
    panel->SetEnabled(false);
    Animator* animator = monster->animator.get();
    Node* widest = Part(monster, "mouth_6");
    ASSERT_NE(widest, nullptr);

    std::vector<int> dark;
    for (int level : {0, 3, 6}) {
        animator->SetInteger("talk_level", level);
        animator->Play("Talk" + std::to_string(level), 0);
        world->Step();
        const FrameImage frame = display->CaptureFrame();
        Save("talk_level_" + std::to_string(level));
        // Dark mouth-inside pixels in the rectangle the widest mouth covers.
        widest->SetActive(true);
        Vec3 corners[4];
        // The widest mouth is switched on only after the capture, to measure its rectangle, so it
        // does not appear in the frame being counted. Afterwards it is put back to what the level
        // calls for.
        widest->GetComponent<SpriteRenderer>()->GetWorldCorners(corners);
        widest->SetActive(level == 6);
        const Vec3 lo = Camera::main()->WorldToPixel(corners[3]);
        const Vec3 hi = Camera::main()->WorldToPixel(corners[1]);
        int n = 0;
        // Opposite corners are ordered with min and max, so the scan does not depend on which way
        // the pixel rows run.
        for (int y = static_cast<int>(std::min(lo.y, hi.y)); y < std::max(lo.y, hi.y); ++y)
            for (int x = static_cast<int>(std::min(lo.x, hi.x)); x < std::max(lo.x, hi.x); ++x) {
                const Pixel p = frame.At(x, y);
                // The sum under 270 means an average under 90 per channel: 120, 60, 60 counts as
                // dark, and 100, 90, 90 does not.
                if (p.r + p.g + p.b < 3 * 90) ++n;
            }
        dark.push_back(n);
    }
    // Half open must show more than twice the dark area of closed: 100 pixels at level 0 call for
    // at least 201 at level 3. From there to level 6 any increase will do.
    EXPECT_LT(dark[0] * 2, dark[1]) << dark[0] << " " << dark[1];
    EXPECT_LT(dark[1], dark[2]) << dark[1] << " " << dark[2];
}

}  // namespace
