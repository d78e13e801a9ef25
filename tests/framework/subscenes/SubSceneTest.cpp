/*
 * Tests one sub-scene and its transition components by calling the hooks directly, in the place of
 * a navigator. A probe transition notes the frame and duration of its runs, which shows when a
 * delay starts it and for how long. The first tests cover showing, hiding, events and the
 * switching of hit testers; the next ones cover delays and cancelling. The last one writes scene
 * files to a temporary folder and loads them, to check where an authored transition takes its
 * duration from.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "SubSceneFixture.h"
#include "TestSupport.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/SceneLoader.h"
#include "engine/tween/Tween.h"
#include "framework/persistence/SharedVariableAssets.h"
#include "framework/subscenes/transitions/SubSceneTransition.h"

using namespace subscenetest;

namespace {

// A transition that only records when it ran and for how long.
class ProbeTransition : public Wendor::SubSceneTransition {
public:
    std::vector<std::pair<int64_t, float>> runs;  // frame, duration
    int cancels = 0;
    void Cancel() override {
        // The base class has to run as well: it drops a delay that is still waiting, which the
        // test of a cancelled hide depends on. The count is just for the checks.
        SubSceneTransition::Cancel();
        ++cancels;
    }

protected:
    // Receives the time that is left to run, which is shorter than the authored duration when a
    // delay has used up part of it.
    void RunTransition(float duration) override {
        runs.emplace_back(engine::Time::frameCount(), duration);
    }
};

// One sub-scene driven by hand, without a navigator.
class SubSceneTest : public NavigatorFixture {
public:
    void SetUp() override {
        NavigatorFixture::SetUp();
        scene = AddScene("Screen");
    }
    // Call it before Awaken, since waking the sub-scene is when it collects its transitions. The
    // shared duration is turned off so that the given value counts without any variable being
    // bound.
    ProbeTransition* AddTransition(Wendor::SubSceneTransitionType type, float duration,
                                   float delay = 0.0f) {
        auto* t = scene->node()->AddComponent<ProbeTransition>();
        t->type = type;
        t->sharedForDuration = false;
        t->durationValue = duration;
        t->delay = delay;
        return t;
    }
    // Does by hand what the sub-scene needs before use: the wake call collects its parts while the
    // node may still be inactive, and the node is then activated.
    void Awaken() {
        scene->OnSubSceneNodeAwake();
        scene->node()->SetActive(true);
    }
    RecordingScene* scene = nullptr;
};

constexpr auto Forward = Wendor::SubSceneTransitionType::Forward;
constexpr auto Back = Wendor::SubSceneTransitionType::Back;

}  // namespace

TEST_F(SubSceneTest, ShowAndHideSwitchCanvasAndContent) {
    Awaken();
    scene->Hide();
    EXPECT_FALSE(scene->IsActive());
    EXPECT_TRUE(scene->node()->activeSelf()) << "the sub-scene's own node stays active";
    EXPECT_FALSE(scene->GetCanvas()->node()->activeSelf());
    scene->Show();
    EXPECT_TRUE(scene->IsActive());
    EXPECT_TRUE(scene->GetCanvas()->node()->activeSelf());

    // With this flag, hiding turns off the canvas component and leaves its node active, so the
    // checks move from activeSelf to enabled.
    scene->neverDeactivateCanvas = true;
    scene->Hide();
    EXPECT_TRUE(scene->GetCanvas()->node()->activeSelf());
    EXPECT_FALSE(scene->GetCanvas()->enabled());
    scene->Show();
    EXPECT_TRUE(scene->GetCanvas()->enabled());
}

TEST_F(SubSceneTest, MissingContentIsAClearError) {
    engine::Node* n = engine::Node::Create("Broken", scenes);
    auto* broken = n->AddComponent<RecordingScene>();
    // Waking up without content is tolerated and leaves GetContent null; the error comes when the
    // screen is to be shown.
    broken->OnSubSceneNodeAwake();
    EXPECT_EQ(broken->GetContent(), nullptr);
    EXPECT_THROW(broken->Show(), std::logic_error);
}

TEST_F(SubSceneTest, TransitionsAreSortedByTypeAndReportTheLongest) {
    auto* a = AddTransition(Forward, 0.3f);
    auto* b = AddTransition(Forward, 0.5f);
    auto* h = AddTransition(Back, 0.25f);
    Awaken();
    // The type set on a component decides its list, Forward for showing and Back for hiding, and
    // within a list the order of adding is kept.
    EXPECT_EQ(scene->ShowTransitions(), (std::vector<Wendor::SubSceneTransition*>{a, b}));
    EXPECT_EQ(scene->HideTransitions(), (std::vector<Wendor::SubSceneTransition*>{h}));
    // The longest of 0.3 and 0.5 is reported, because the move has to wait for the slowest
    // transition. Both have run without a step, since neither has a delay.
    EXPECT_FLOAT_EQ(scene->OnSubSceneShowTransition(Forward, nullptr), 0.5f);
    EXPECT_EQ(h->cancels, 1) << "the other kind is cancelled first";
    EXPECT_EQ(a->runs.size(), 1u);
    EXPECT_EQ(b->runs.size(), 1u);
    EXPECT_FLOAT_EQ(scene->OnSubSceneHideTransition(Back, nullptr), 0.25f);
    EXPECT_FALSE(scene->IsShowTransitionFinished());
}

TEST_F(SubSceneTest, NoTransitionComponentsReportZero) {
    Awaken();
    EXPECT_EQ(scene->OnSubSceneShowTransition(Forward, nullptr), 0.0f);
    EXPECT_EQ(scene->OnSubSceneHideTransition(Back, nullptr), 0.0f);
}

TEST_F(SubSceneTest, TransitionEventsCarryTypeAndOtherScene) {
    Awaken();
    std::vector<std::pair<Wendor::SubSceneTransitionType, Wendor::SubScene*>> seen;
    scene->OnShowTransitionEvent.Add([&](auto t, auto* s) { seen.emplace_back(t, s); });
    scene->OnHideTransitionEvent.Add([&](auto t, auto* s) { seen.emplace_back(t, s); });
    RecordingScene* other = AddScene("Other");
    // Both arguments are handed on to the listeners unchanged, and the other scene may be null.
    scene->OnSubSceneShowTransition(Back, other);
    scene->OnSubSceneHideTransition(Forward, nullptr);
    ASSERT_EQ(seen.size(), 2u);
    // The casts give the pairs the same element types as the entries in seen; otherwise make_pair
    // would deduce RecordingScene* or nullptr_t.
    EXPECT_EQ(seen[0], std::make_pair(Back, static_cast<Wendor::SubScene*>(other)));
    EXPECT_EQ(seen[1], std::make_pair(Forward, static_cast<Wendor::SubScene*>(nullptr)));
}

TEST_F(SubSceneTest, UiHitTestersSwitchOnlyOnceCollected) {
    scene->SetTouchUIEnabled(false);  // the node was never active: nothing collected yet
    EXPECT_TRUE(scene->IsUiRaycastersEnabled());
    Awaken();
    // The call before waking changed nothing, so it has to be made again now that the hit testers
    // are known.
    scene->SetTouchUIEnabled(false);
    EXPECT_FALSE(scene->IsUiRaycastersEnabled());
    EXPECT_FALSE(scene->GetCanvas()->GetComponent<engine::UiRaycaster>()->enabled());
}

TEST_F(SubSceneTest, BackButtonClickWithoutABackButtonDoesNothing) {
    Awaken();
    EXPECT_NO_THROW(scene->OnBackButtonClick()) << "no navigator is needed: nothing is finished";
}

// Delay rules: a delay inside the duration starts later for the rest; any other runs at once.
struct DelayCase {
    float delay, duration;
    int startFrames;  // frames after Run (the tween clock counts from the first step after it)
    float runFor;
};

class TransitionDelayTest : public SubSceneTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(TransitionDelayTest, DelayRules) {
    const DelayCase c = GetParam();
    auto* t = AddTransition(Forward, c.duration, c.delay);
    Awaken();
    Steps(1);
    // Taken right before the call, so the difference checked below counts frames from the request.
    // The eight steps leave ample room for the longest expected wait of three.
    const int64_t runFrame = engine::Time::frameCount();
    EXPECT_FLOAT_EQ(scene->OnSubSceneShowTransition(Forward, nullptr), c.duration)
        << "the full duration is reported";
    Steps(8);
    ASSERT_EQ(t->runs.size(), 1u);
    EXPECT_EQ(t->runs[0].first - runFrame, c.startFrames);
    EXPECT_FLOAT_EQ(t->runs[0].second, c.runFor);
}

// A delay of 0.25 in a duration of 0.5 starts after three frames and runs for 0.5 - 0.25 = 0.25.
// Delays of 0.75 and 0.5 are not inside the duration, the second being the exact limit, so they
// are ignored and the full 0.5 runs at once.
INSTANTIATE_TEST_SUITE_P(Cases, TransitionDelayTest,
                         ::testing::Values(DelayCase{0.25f, 0.5f, 3, 0.25f},
                                           DelayCase{0.0f, 0.5f, 0, 0.5f},
                                           DelayCase{0.75f, 0.5f, 0, 0.5f},
                                           DelayCase{0.5f, 0.5f, 0, 0.5f}));

TEST_F(SubSceneTest, DelayRunsWhileTheTimeScaleIsZero) {
    auto* t = AddTransition(Forward, 0.5f, 0.25f);
    Awaken();
    engine::Time::setTimeScale(0.0f);
    scene->OnSubSceneShowTransition(Forward, nullptr);
    // The same delay of 0.25 took three frames in the cases above, so four steps are enough,
    // provided that the delay does not follow the time scale.
    Steps(4);
    EXPECT_EQ(t->runs.size(), 1u);
}

TEST_F(SubSceneTest, ShowCancelsAPendingHide) {
    auto* hide = AddTransition(Back, 0.5f, 0.25f);
    AddTransition(Forward, 0.5f);
    Awaken();
    scene->OnSubSceneHideTransition(Back, nullptr);
    // A nonzero id shows that the hide is really waiting. Without this check the test could pass
    // with nothing to cancel.
    const engine::TweenId pending = hide->DelayTweenId();
    ASSERT_NE(pending, 0u);
    scene->OnSubSceneShowTransition(Forward, nullptr);
    EXPECT_FALSE(engine::Tween::IsTweening(pending));
    // Steps well past the three frames the delay would have needed, so a hide that had survived
    // would show up in runs.
    Steps(6);
    EXPECT_TRUE(hide->runs.empty()) << "the delayed hide never starts";
}

TEST_F(SubSceneTest, AuthoredTransitionsTakeTheSharedDurationOrTheirOwnAndNeverFallBackSilently) {
    testsupport::TempDir content;
    // The test's own scenes come from the temporary folder, while the shared variable comes from
    // the real content. The cache is cleared so that the variable is loaded afresh from these
    // roots.
    engine::ContentRoots::SetRoots({content.path(), CHIRP_SOURCE_CONTENT_DIR});
    Wendor::SharedVariableAssets::Clear();
    struct Case {
        const char* fields;  // the transition's authored fields
        float duration;      // < 0: Duration is an authoring error
    };
    // The first two cases show that the shared variable wins even when durationValue is 2. The
    // fourth turns sharing off without giving a value, and gets the default of 1.0 although a
    // variable is bound. The last has a value but still shares, so it must fail instead of quietly
    // using 0.25.
    const Case cases[] = {
        {R"("durationShared": "variables/DefaultTransitionSecs")", 0.5f},
        {R"("durationShared": "variables/DefaultTransitionSecs", "durationValue": 2)", 0.5f},
        {R"("sharedForDuration": false, "durationValue": 0.25)", 0.25f},
        {R"("sharedForDuration": false, "durationShared": "variables/DefaultTransitionSecs")",
         1.0f},
        {R"("durationValue": 0.25)", -1.0f},  // shared by default, nothing bound
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "T" + std::to_string(i++);
        std::filesystem::create_directories(content.path() / "scenes");
        // The stream is a temporary, so it is closed and the file complete at the end of this
        // statement, before the loader reads it.
        std::ofstream(content.path() / "scenes" / (name + ".json"))
            << R"({"nodes": [{"name": ")" << name
            << R"(", "components": [{"type": "SubSceneVisibilityTransition", )" << c.fields
            << "}]}]}";
        const auto roots = engine::SceneLoader::Load("scenes/" + name);
        ASSERT_EQ(roots.size(), 1u);
        auto* t = roots[0]->GetComponent<Wendor::SubSceneTransition>();
        ASSERT_NE(t, nullptr);
        if (c.duration < 0.0f) {
            try {
                t->Duration();
                ADD_FAILURE() << c.fields << ": no error";
            } catch (const std::logic_error& e) {
                // The message has to name the node, "T4" for the failing case, so that an author
                // can find the faulty transition.
                EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            }
        } else {
            EXPECT_FLOAT_EQ(t->Duration(), c.duration) << c.fields;
        }
    }

    // Bound, not copied: a change of the variable reaches the next Run.
    auto* bound = world.FindNode("T0")->GetComponent<Wendor::SubSceneTransition>();
    // Loading again gives the same variable that T0 is bound to, so setting 0.3 changes T0's
    // duration from 0.5 without reloading its scene.
    Wendor::SharedVariableAssets::Load<Wendor::SharedFloat>("variables/DefaultTransitionSecs")
        ->SetValue(0.3f);
    EXPECT_FLOAT_EQ(bound->Duration(), 0.3f);

    // A variable that does not exist is a load error naming the field.
    std::ofstream(content.path() / "scenes" / "Bad.json")
        << R"({"nodes": [{"name": "Bad", "components": [{"type": "SubSceneVisibilityTransition", )"
        << R"("durationShared": "variables/Nope"}]}]})";
    try {
        engine::SceneLoader::Load("scenes/Bad");
        ADD_FAILURE() << "no error";
    } catch (const engine::AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("durationShared"), std::string::npos) << e.what();
    }
    // The cached variable now holds 0.3 and the roots name the temporary folder, so both are reset
    // to keep them away from later tests.
    Wendor::SharedVariableAssets::Clear();
    engine::ContentRoots::SetRoots({});
}
