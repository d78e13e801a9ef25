// A programming error inside a move (a key put twice into the argument bag) is loud, and the
// navigator is not left stuck: later moves and the back key still work.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SubSceneFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/subscenes/Bundle.h"

using namespace subscenetest;

namespace {

struct ErrorCase {
    const char* name;
    bool nested;  // opened from inside a hook of a running move
    bool caught;  // that hook catches what the open throws
    friend std::ostream& operator<<(std::ostream& o, const ErrorCase& c) { return o << c.name; }
};

// A back button, so the back key finishes the screen.
void GiveBackButton(RecordingScene* s) {
    engine::Node* b = engine::Node::Create("Back", s->node()->Find("Canvas"));
    engine::RectTransform::Of(b)->SetSizeDelta({80, 80});
    b->AddComponent<engine::Image>();
    s->backButton = b->AddComponent<engine::Button>();
}

void PutTwice(Wendor::Bundle& b) {
    b.PutInt("answer", 1);
    b.PutInt("answer", 2);
}

class TransitionErrorTest : public NavigatorFixture,
                            public ::testing::WithParamInterface<ErrorCase> {
public:
    void SetUp() override {
        NavigatorFixture::SetUp();
        menu = AddScene("Menu");
        play = AddScene("Play");
        other = AddScene("Other");
        GiveBackButton(menu);
        GiveBackButton(play);
        AddNavigator(menu);
        SettleOn(menu);
    }
    RecordingScene *menu = nullptr, *play = nullptr, *other = nullptr;
};

TEST_P(TransitionErrorTest, TheErrorReachesTheCallerOrTheFrameAndTheNavigatorGoesOn) {
    const ErrorCase c = GetParam();
    bool caughtAtOnce = false;
    if (c.nested) {
        play->actions["create"] = [&] {
            if (!c.caught) {
                nav->ShowSubScene(other, PutTwice);
                return;
            }
            try {
                nav->ShowSubScene(other, PutTwice);
            } catch (const Wendor::BundleError&) {
                caughtAtOnce = true;
            }
        };
        nav->ShowSubScene(play);
    } else {
        nav->ShowSubScene(play, PutTwice);
    }

    if (c.caught) {
        SettleOn(play);
        EXPECT_TRUE(caughtAtOnce) << "the nested open threw to the hook that asked for it";
    } else {
        bool thrown = false;
        for (int i = 0; i < 10 && !thrown; ++i) {
            try {
                world.Step();
            } catch (const Wendor::BundleError&) {
                thrown = true;
            }
        }
        EXPECT_TRUE(thrown) << "the error after the move's first wait left the frame";
    }
    EXPECT_FALSE(nav->IsDoingSubSceneTransition());
    EXPECT_NE(nav->GetCurrentSubScene(), other);

    // Moves still run: back from Play to Menu (by the back key where Play got on screen; a move
    // cut short in Play's creation left it off screen), and the back key on Menu leaves the app.
    play->actions.erase("create");
    if (nav->GetCurrentSubScene() == play) {
        if (play->IsShown())
            PressBack();
        else
            nav->BackToPreviousSubScene();
        SettleOn(menu);
    }
    ASSERT_EQ(nav->GetCurrentSubScene(), menu);
    PressBack();
    Steps(2);
    EXPECT_TRUE(engine::Application::IsQuitRequested());
}

INSTANTIATE_TEST_SUITE_P(Cases, TransitionErrorTest,
                         ::testing::Values(ErrorCase{"FromOutside", false, false},
                                           ErrorCase{"NestedAndCaught", true, true},
                                           ErrorCase{"NestedAndUncaught", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
