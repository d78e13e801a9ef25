/*
 * Runs coroutines on a component and checks in which frame each part resumes, how they are stopped
 * and where their errors go. Tests start a routine, step the world and compare a log of
 * "what@frame" entries. StartRoutine runs the body up to its first wait at once; later parts run
 * inside World::Step. The first fixture repeats its tests at time scales 1 and 0, and the second
 * covers errors that no routine catches.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// Adds nothing to Component; it is there to own routines.
class Host : public Component {};

// Steps a fixed-clock world and records the frame at which each routine step runs.
class RoutineTest : public ::testing::TestWithParam<float> {
public:
    void SetUp() override {
        // Two steps make exactly 0.5 seconds, without rounding, so the half-second waits end on a
        // known frame.
        Time::SetFixedDelta(0.25f);
        Time::Reset();
        Time::setTimeScale(GetParam());
        host = Node::Create("Host")->AddComponent<Host>();
        // Routines started by a test body therefore begin in frame 1 and can resume from frame 2
        // on.
        world.Step();  // frame 1: no elapsed time yet
    }
    void TearDown() override {
        // Scale and step are static, so a paused clock would carry over into later tests.
        Time::setTimeScale(1.0f);
        Time::SetFixedDelta(0.0f);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }
    // The frame number is read when the routine gets here, so an entry tells when a part ran as
    // well as in which order.
    void Mark(const std::string& what) {
        log.push_back(what + "@" + std::to_string(Time::frameCount()));
    }

    World world;
    Host* host = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_P(RoutineTest, NextFrameResumesAfterTheNextFramesUpdates) {
    // The test is passed as a parameter because the coroutine keeps its own copy of parameters,
    // while captures stay in the lambda object, which must then outlive the routine. Lambdas below
    // that do capture are locals kept until their routines have ended.
    auto r = [](RoutineTest* t) -> Routine {
        t->Mark("start");
        co_await NextFrame();
        t->Mark("a");
        co_await NextFrame();
        t->Mark("b");
    };
    EXPECT_NE(host->StartRoutine(r(this)), 0u);
    Steps(3);
    EXPECT_EQ(log, (Log{"start@1", "a@2", "b@3"}));  // time scale does not matter
}

TEST_P(RoutineTest, SecondsFollowGameTimeAndRealSecondsDoNot) {
    auto game = [](RoutineTest* t) -> Routine {
        co_await Seconds(0.5);
        t->Mark("game");
    };
    auto real = [](RoutineTest* t) -> Routine {
        co_await RealSeconds(0.5);
        t->Mark("real");
    };
    auto zero = [](RoutineTest* t) -> Routine {
        co_await Seconds(0);
        t->Mark("zero");
    };
    host->StartRoutine(game(this));
    host->StartRoutine(real(this));
    host->StartRoutine(zero(this));
    // Goes on to frame 5, past the frame 3 in which both half-second waits would end, so a game
    // wait that wrongly ended while paused would show.
    Steps(4);
    const float scale = GetParam();
    if (scale == 0.0f) {
        // Game time stands still: only the real-time wait and the zero wait end.
        EXPECT_EQ(log, (Log{"zero@2", "real@3"}));
    } else {
        // A wait of zero seconds still gives up one frame. Waits that end in the same frame resume
        // here in the order their routines were started.
        EXPECT_EQ(log, (Log{"zero@2", "game@3", "real@3"}));
    }
}

TEST_P(RoutineTest, EndOfFrameRunsAfterRenderingOfTheSameFrame) {
    std::vector<std::string>* out = &log;
    world.AddSystem(FramePhase::Render, [out] { out->push_back("render"); });
    auto r = [](RoutineTest* t) -> Routine {
        co_await NextFrame();
        t->Mark("updated");
        co_await EndOfFrame();
        t->Mark("end");
        co_await EndOfFrame();
        t->Mark("end2");
    };
    host->StartRoutine(r(this));
    Steps(2);
    // After "end@2" the second EndOfFrame waits for the following frame's end, so another "render"
    // comes first.
    EXPECT_EQ(log, (Log{"updated@2", "render", "end@2", "render", "end2@3"}));
}

TEST_P(RoutineTest, UntilAndWhileCheckNowThenEveryFrame) {
    int counter = 0;
    auto r = [](RoutineTest* t, int* c) -> Routine {
        co_await Until([] { return true; });  // already true: no wait
        t->Mark("passed");
        co_await Until([c] { return *c >= 2; });
        t->Mark("until");
        co_await While([c] { return *c < 4; });
        t->Mark("while");
    };
    host->StartRoutine(r(this, &counter));
    for (int i = 0; i < 5; ++i) {
        // Raised before the step, so the counter is the frame number minus one: it is 2 in frame
        // 3, which ends Until, and 4 in frame 5, which ends While.
        ++counter;
        world.Step();
    }
    EXPECT_EQ(log, (Log{"passed@1", "until@3", "while@5"}));
}

TEST_P(RoutineTest, NestedRoutinesRunInlineAndResumeTheirParent) {
    // The name is taken by value: the caller's temporary string is gone by the time the routine
    // resumes, and a reference would dangle.
    auto child = [](RoutineTest* t, std::string name) -> Routine {
        t->Mark(name + ".in");
        co_await NextFrame();
        t->Mark(name + ".out");
    };
    auto instant = [](RoutineTest* t) -> Routine {
        t->Mark("instant");
        co_return;
    };
    auto parent = [child, instant](RoutineTest* t) -> Routine {
        co_await instant(t);  // finishes at once: no frame passes
        co_await child(t, "c1");
        t->Mark("between");
        co_await child(t, "c2");
        t->Mark("done");
    };
    host->StartRoutine(parent(this));
    Steps(3);
    // When c1 ends in frame 2, the parent goes on in that same frame and enters c2; a nested
    // routine costs no frame beyond its own waits.
    EXPECT_EQ(log, (Log{"instant@1", "c1.in@1", "c1.out@2", "between@2", "c2.in@2", "c2.out@3",
                        "done@3"}));
}

TEST_P(RoutineTest, ErrorInANestedRoutineReachesTheParent) {
    auto failing = []() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("boom");
    };
    auto parent = [failing](RoutineTest* t) -> Routine {
        try {
            // The error is thrown again at this co_await, so an ordinary try block around it
            // works, even though the child failed a frame after it was started.
            co_await failing();
        } catch (const std::runtime_error& e) {
            t->Mark(e.what());
        }
    };
    host->StartRoutine(parent(this));
    Steps(2);
    EXPECT_EQ(log, (Log{"boom@2"}));
    // Caught or not, a finished routine must leave the scheduler's list.
    EXPECT_EQ(world.routines().Count(), 0u);
}

TEST_P(RoutineTest, StoppedByHandleDestructionAndDeactivationButNotByDisabling) {
    auto forever = [](RoutineTest* t, std::string name) -> Routine {
        for (;;) {
            co_await NextFrame();
            t->Mark(name);
        }
    };
    const RoutineHandle h = host->StartRoutine(forever(this, "h"));
    Steps(1);
    host->StopRoutine(h);
    Steps(1);
    // Frame 3 was stepped after the stop and added nothing.
    EXPECT_EQ(log, (Log{"h@2"}));

    log.clear();
    host->StartRoutine(forever(this, "d"));
    host->SetEnabled(false);  // a disabled component keeps its routines
    Steps(1);
    host->SetEnabled(true);
    host->node()->SetActive(false);  // deactivation stops them
    Steps(1);
    host->node()->SetActive(true);
    Steps(1);
    // Started in frame 3, it runs in frame 4 while the component is disabled. Frame 5 passes
    // inactive, and in frame 6 the node is active again but the routine does not come back.
    EXPECT_EQ(log, (Log{"d@4"}));

    log.clear();
    Node* other = Node::Create("Other");
    auto* owner = other->AddComponent<Host>();
    owner->StartRoutine(forever(this, "x"));
    Steps(1);
    Destroy(other);  // takes effect at the end of the next frame, which still runs the routine
    Steps(2);
    EXPECT_EQ(log, (Log{"x@7", "x@8"}));
    EXPECT_EQ(world.routines().Count(), 0u);
}

TEST_P(RoutineTest, InactiveNodeCannotStartARoutine) {
    host->node()->SetActive(false);
    auto r = [](RoutineTest* t) -> Routine {
        t->Mark("ran");
        co_return;
    };
    // Handle 0 means not started: even the part before a first wait does not run.
    EXPECT_EQ(host->StartRoutine(r(this)), 0u);
    EXPECT_TRUE(log.empty());
}

TEST_P(RoutineTest, ARoutineMayStopItselfAndStartOthers) {
    RoutineHandle self = 0;
    auto other = [](RoutineTest* t) -> Routine {
        t->Mark("other");
        co_await NextFrame();
        t->Mark("other2");
    };
    auto r = [other](RoutineTest* t, Host* h, RoutineHandle* me) -> Routine {
        // Needed before *me is read: the handle is stored in self only once StartRoutine returns,
        // and that happens at this first wait.
        co_await NextFrame();
        h->StartRoutine(other(t));
        // The running code is not cut off here; it carries on to the next co_await and is not
        // resumed from there. The routine it has just started is unaffected.
        h->StopRoutine(*me);
        co_await NextFrame();
        t->Mark("never");
    };
    self = host->StartRoutine(r(this, host, &self));
    Steps(3);
    EXPECT_EQ(log, (Log{"other@2", "other2@3"}));
}

// The expected logs are the same at both scales, except in the test of Seconds, which branches on
// the parameter.
INSTANTIATE_TEST_SUITE_P(TimeScale, RoutineTest, ::testing::Values(1.0f, 0.0f),
                         [](const auto& info) { return info.param == 0.0f ? "Paused" : "Normal"; });

// Where an uncaught error goes: before the routine's first wait it is the starter's (also when a
// nested routine throws before its own first wait); after a wait it leaves the frame, once the
// other routines of that phase have run, and only once.
struct ErrorCase {
    const char* name;
    int waitsBeforeThrow;  // in the failing routine
    bool nested;           // the failing routine is awaited by a parent
    // Lets a failing test print the case's name instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& o, const ErrorCase& c) { return o << c.name; }
};

class RoutineErrorTest : public ::testing::TestWithParam<ErrorCase> {
public:
    void SetUp() override {
        Time::SetFixedDelta(0.25f);
        Time::Reset();
        host = Node::Create("Host")->AddComponent<Host>();
        world.Step();
    }
    void TearDown() override { Time::SetFixedDelta(0.0f); }
    World world;
    Host* host = nullptr;
};

TEST_P(RoutineErrorTest, ReachesTheStarterBeforeTheFirstWaitAndTheFrameAfterIt) {
    const ErrorCase c = GetParam();
    auto failing = [](int waits) -> Routine {
        for (int i = 0; i < waits; ++i) co_await NextFrame();
        throw std::logic_error("duplicate key");
    };
    auto parent = [failing](int waits) -> Routine { co_await failing(waits); };
    // Counts the frames in which an unrelated routine resumed, to show that a failing neighbour
    // does not hold it up.
    int siblingFrames = 0;
    auto sibling = [](int* frames) -> Routine {
        for (;;) {
            co_await NextFrame();
            ++*frames;
        }
    };
    host->StartRoutine(sibling(&siblingFrames));
    // Creating the routine runs none of its body. With zero waits the throw comes inside
    // StartRoutine, where the test expects it, and not on this line.
    Routine r = c.nested ? parent(c.waitsBeforeThrow) : failing(c.waitsBeforeThrow);

    if (c.waitsBeforeThrow == 0) {
        EXPECT_THROW(host->StartRoutine(std::move(r)), std::logic_error);
        EXPECT_NO_THROW(world.Step());
    } else {
        EXPECT_NE(host->StartRoutine(std::move(r)), 0u);
        // With two waits one step passes quietly and the next one throws; with one wait this loop
        // does nothing and the very next step throws.
        for (int i = 1; i < c.waitsBeforeThrow; ++i) EXPECT_NO_THROW(world.Step());
        const int before = siblingFrames;
        EXPECT_THROW(world.Step(), std::logic_error);
        EXPECT_EQ(siblingFrames, before + 1) << "the other routines of the phase still ran";
        EXPECT_NO_THROW(world.Step()) << "thrown once";
    }
    // The failed routine is gone in both branches, and with it the parent that awaited it.
    EXPECT_EQ(world.routines().Count(), 1u) << "only the sibling is left";
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutineErrorTest,
                         ::testing::Values(ErrorCase{"AtOnce", 0, false},
                                           ErrorCase{"NestedAtOnce", 0, true},
                                           ErrorCase{"AfterAWait", 1, false},
                                           ErrorCase{"NestedAfterTwoWaits", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });
