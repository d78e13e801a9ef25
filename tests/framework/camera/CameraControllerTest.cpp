// Following a target through a dead zone, with look-ahead, damping, bounds and shake; the
// rotating shake; parallax layers.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/math/Random.h"
#include "engine/render/Camera.h"
#include "framework/camera/CameraController.h"
#include "framework/camera/CameraRotatingShake.h"
#include "framework/camera/CameraShakeTrigger.h"
#include "framework/camera/ParallaxCamera.h"
#include "framework/camera/ParallaxElement.h"

namespace {

using engine::Vec3;
using Wendor::CameraController;

// Drives a CameraController and its companions on one camera node in a small world with fixed 1/60
// s steps. Some tests call a component directly and read the camera's place at once; others set
// fields, step the world and read what a frame produced. Controller gives the setup with a
// followed target, while the table tests build their own component for each row. The world, the
// time step and the random seed are global state, so SetUp must run before any node is made, and
// the seed makes the shakes repeat from run to run.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::Time::Reset();
        engine::Random::Seed(7);
        world = std::make_unique<engine::World>();
        camNode = engine::Node::Create("Main Camera");
        camNode->SetPosition({0, 0, -10});
        auto* cam = camNode->AddComponent<engine::Camera>();
        cam->isMainCamera = true;
        target = engine::Node::Create("Target");
    }
    void TearDown() override {
        world.reset();
        // The time step outlives the world, so it goes back to 0 here and the next fixture does
        // not inherit 1/60 s.
        engine::Time::SetFixedDelta(0.0f);
    }
    // Adds a controller that follows the target. The node is inactive while the fields are set, so
    // the controller does not become active before it has its damping and its target. Other fields
    // keep their defaults and can still be changed before the first Steps call.
    CameraController* Controller(float damping = 0.0f) {
        camNode->SetActive(false);
        auto* c = camNode->AddComponent<CameraController>();
        c->dampingTime = damping;
        c->followingObject = target;
        camNode->SetActive(true);
        return c;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    std::unique_ptr<engine::World> world;
    engine::Node* camNode = nullptr;
    engine::Node* target = nullptr;
};

// One row of the dead zone table. The window moves only as far as it must to keep the target on
// its edge, and the camera stands at the window's centre plus the look-ahead in the direction of
// that move. For a target at 1.5 the window, reaching 1 to each side, moves to 0.5 and the camera
// to 0.5 + 0.5 = 1.0. For -3 they are at -2 and -2.5.
struct DeadZoneCase {
    const char* name;
    float targetX;
    float expectedCameraX;
    float expectedTrapX;
};

// Window centred at 0, 2 wide; look-ahead 0.5; no damping.
const DeadZoneCase kDeadZone[] = {
    {"inside the window the camera stays", 0.5f, 0.0f, 0.0f},
    {"on the edge counts as inside", 1.0f, 0.0f, 0.0f},
    {"past the right edge the window follows and the camera leads right", 1.5f, 1.0f, 0.5f},
    {"past the left edge the camera leads left", -3.0f, -2.5f, -2.0f},
};

// Calls Move directly, without stepping the world, so each row checks a single follow step.
TEST_F(CameraTest, TheDeadZoneWindowDecidesWhenTheCameraMoves) {
    for (const auto& c : kDeadZone) {
        SCOPED_TRACE(c.name);
        auto* cc = camNode->AddComponent<CameraController>();
        cc->dampingTime = 0.0f;
        cc->trapSize = {2, 2, 2};
        cc->lookAhead = {0.5f, 0, 0};
        cc->Move({c.targetX, 0, 0}, false);
        EXPECT_NEAR(camNode->position().x, c.expectedCameraX, 1e-5);
        EXPECT_NEAR(cc->trapPos.x, c.expectedTrapX, 1e-5);
        EXPECT_NEAR(camNode->position().z, -10.0f, 1e-6);  // two dimensions: z stays
        // The window's place is kept in the controller, so each row needs a new one and the camera
        // back at its start. Otherwise the window would begin where the previous row left it.
        engine::World::Current()->DestroyImmediate(cc);
        camNode->SetPosition({0, 0, -10});
    }
}

// The window is 2 wide, so a target at 5 puts its centre, and the camera, at 4. It then covers 3
// to 5, and the four positions tried next all lie within that.
TEST_F(CameraTest, ATargetInsideTheWindowDoesNotMoveTheCameraBeyondDamping) {
    auto* c = Controller(0.3f);
    c->trapSize = {2, 2, 2};
    target->SetPosition({5, 0, 0});
    Steps(1);
    // The first frame jumps without damping.
    EXPECT_NEAR(camNode->position().x, 4.0f, 1e-5);
    // Moving inside the window: the camera's target stays, so the camera stays.
    for (float x : {4.2f, 3.4f, 4.9f, 3.1f}) {
        target->SetPosition({x, 0, 0});
        Steps(10);
        EXPECT_NEAR(camNode->position().x, 4.0f, 1e-5) << x;
    }
    // Leaving it: damped, never past the new target, close to it after a second.
    target->SetPosition({8, 0, 0});
    float last = camNode->position().x;
    // Sixty steps are one second. With the target at 8 the window's centre is 7, which is the
    // value the camera approaches.
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        const float x = camNode->position().x;
        EXPECT_GE(x, last - 1e-6f);
        EXPECT_LE(x, 7.0f + 1e-5f);
        last = x;
    }
    EXPECT_NEAR(last, 7.0f, 0.05f);
    // Damping closes the gap by degrees, so after a second a small rest must remain. A rest of
    // exactly zero would mean that the camera had jumped.
    EXPECT_GT(std::fabs(7.0f - camNode->position().x), 0.0f);
}

struct BoundsCase {
    const char* name;
    bool ignoreMin, ignoreMax;
    float targetX;
    float expected;
};

const BoundsCase kBounds[] = {
    {"below the lower bound", false, true, -3.0f, 0.0f},
    {"above the upper bound", true, false, 5.0f, 2.0f},
    {"bounds ignored", true, true, -3.0f, -2.5f},
    {"between the bounds", false, false, 1.8f, 1.3f},
};

TEST_F(CameraTest, BoundsClampTheFollowStep) {
    for (const auto& b : kBounds) {
        SCOPED_TRACE(b.name);
        auto* cc = camNode->AddComponent<CameraController>();
        cc->dampingTime = 0.0f;
        cc->ignoreMin = b.ignoreMin;
        cc->ignoreMax = b.ignoreMax;
        // The limits on y and z are far enough away that only x can be clamped.
        cc->min = {0, -100, -100};
        cc->max = {2, 100, 100};
        cc->Move({b.targetX, 0, 0}, false);
        EXPECT_NEAR(camNode->position().x, b.expected, 1e-5);
        engine::World::Current()->DestroyImmediate(cc);
        camNode->SetPosition({0, 0, -10});
    }
}

// The target at -3 would pull the camera to -2.5, but the lower bound holds it at 0. From there a
// negative x can only come from the shake, which shows that the shake is added after the clamp.
TEST_F(CameraTest, AShakeAddsAfterTheClampFadesOutAndLeavesTheCameraWhereItStood) {
    auto* c = Controller(0.0f);
    c->ignoreMin = false;
    c->min = {0, -100, -100};
    target->SetPosition({-3, 0, 0});
    Steps(1);
    ASSERT_NEAR(camNode->position().x, 0.0f, 1e-6);
    c->Shake(0.5f, 0.5f);
    bool wentBelowBound = false;
    for (int i = 0; i < 30; ++i) {
        // Read before the step, because the step itself shortens the remaining time and the offset
        // is measured against the time left before it.
        const float remaining = c->shakeRemainingTime;
        Steps(1);
        const Vec3 p = camNode->position();
        // The offset may be at most the amount times the share of time left. With 0.25 s of the
        // 0.5 s left, that is 0.5 * 0.25 / 0.5 = 0.25.
        const float bound = 0.5f * remaining / 0.5f + 1e-5f;
        EXPECT_LE(std::hypot(p.x, p.y), bound) << "frame " << i;
        EXPECT_NEAR(p.z, -10.0f, 1e-6);
        wentBelowBound |= p.x < 0.0f;
    }
    EXPECT_TRUE(wentBelowBound);
    // The thirty steps above are the whole 0.5 s. Two more let the shake finish, after which the
    // camera must be back exactly, with no offset left over.
    Steps(2);
    EXPECT_EQ(camNode->position(), (Vec3{0, 0, -10}));

    // A camera that follows nothing shakes around its place and comes back to it.
    c->followingObject = nullptr;
    camNode->SetPosition({3, 1, -10});
    c->Shake(1.0f, 0.25f);
    Steps(3);
    EXPECT_NE(camNode->position(), (Vec3{3, 1, -10}));
    // The shake lasts 15 steps and 23 have passed by the end of this call, so it is over.
    Steps(20);
    EXPECT_NEAR(camNode->position().x, 3.0f, 1e-5);
    EXPECT_NEAR(camNode->position().y, 1.0f, 1e-5);
    EXPECT_EQ(c->shakeRemainingTime <= 0.0f, true);
}

// With no window and no damping the camera sits at the target plus the offset, so z becomes 3 - 10
// = -7. It arrives on the first step and then stands still, yet the event still comes on all four
// steps.
TEST_F(CameraTest, ThreeDimensionsFollowZAndEveryStepIsAnnounced) {
    auto* c = Controller(0.0f);
    c->dimensions = 3;
    c->trapSize = {0, 0, 0};
    c->offset = {0, 0, -10};
    int updates = 0;
    c->OnPositionUpdated.Add([&](CameraController* who) {
        EXPECT_EQ(who, c);
        ++updates;
    });
    target->SetPosition({1, 2, 3});
    Steps(4);
    EXPECT_EQ(updates, 4);
    EXPECT_NEAR(camNode->position().x, 1.0f, 1e-5);
    EXPECT_NEAR(camNode->position().y, 2.0f, 1e-5);
    EXPECT_NEAR(camNode->position().z, -7.0f, 1e-5);
}

// The component is made through the registry and belongs to no node, so reading its fields must
// work without one.
TEST_F(CameraTest, AuthoredFieldsReadFromJson) {
    const auto* type = engine::ComponentRegistry::Find("CameraController");
    ASSERT_NE(type, nullptr);
    auto made = type->create();
    engine::FieldContext ctx("scene.json", "Main Camera", "CameraController", nullptr);
    type->read(*made, nlohmann::json::parse(R"({"dimensions": 3, "trapSize": [2, 1, 1],
        "lookAhead": [0.5, 0, 0], "dampingTime": 0, "ignoreMin": false, "min": [-1, -2, -3]})"),
               ctx);
    auto* c = static_cast<CameraController*>(made.get());
    EXPECT_EQ(c->dimensions, 3);
    EXPECT_EQ(c->trapSize, (Vec3{2, 1, 1}));
    EXPECT_FALSE(c->ignoreMin);
    EXPECT_EQ(c->min, (Vec3{-1, -2, -3}));
    // The field is called dampingTime, so the key "damping" is unknown. Reading must throw rather
    // than skip it, or a misspelt key in a scene would go unnoticed.
    auto other = type->create();
    EXPECT_THROW(type->read(*other, nlohmann::json::parse(R"({"damping": 1})"), ctx),
                 engine::AssetError);
}

TEST_F(CameraTest, ARotatingShakeFallsOffAndReturnsToNoRotation) {
    auto* shake = camNode->AddComponent<Wendor::CameraRotatingShake>();
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "direct");
        shake->smooth = smooth;
        shake->ShakeCamera(6.0f, 0.5f);
        EXPECT_TRUE(shake->IsShaking());
        float maxEarly = 0.0f, maxLate = 0.0f;
        for (int i = 0; i < 30; ++i) {
            const float angle =
                engine::Quat::Angle(camNode->localRotation(), engine::Quat::Identity());
            // Up to 6 degrees on each of three axes combine to at most 6 * sqrt(3), about 10.39
            // degrees.
            EXPECT_LE(angle, 6.0f * std::sqrt(3.0f) + 0.01f);
            if (i < 10) maxEarly = std::max(maxEarly, angle);
            if (i >= 20) maxLate = std::max(maxLate, angle);
            Steps(1);
        }
        EXPECT_GT(maxEarly, 0.0f);
        // After two thirds of the time the strength is down to a third.
        if (!smooth) {
            // From frame 20 on at most 10 of the 30 frames are left, so each axis is down to 2
            // degrees and the total to about 3.46.
            EXPECT_LE(maxLate, 2.0f * std::sqrt(3.0f) + 0.01f);
        }
        Steps(2);
        EXPECT_FALSE(shake->IsShaking());
        EXPECT_EQ(camNode->localRotation(), engine::Quat::Identity());
    }
    // A new shake replaces a running one.
    shake->ShakeCamera(2.0f, 10.0f);
    Steps(5);
    shake->ShakeCamera(1.0f, 0.1f);
    // Eight steps cover the 0.1 s of the second shake, which takes six. The first one would have
    // gone on for 10 s, so a camera at rest here shows that it was dropped.
    Steps(8);
    EXPECT_EQ(camNode->localRotation(), engine::Quat::Identity());
}

// The trigger sits on another node and still reaches both shakers on the camera. Its argument
// scales the trigger's own values: 2 turns 0.2 into 0.4 and 3 degrees into 6. An argument of 0
// does not silence the shake but uses the values unscaled.
TEST_F(CameraTest, AShakeTriggerReachesTheMainCamerasShakers) {
    auto* c = camNode->AddComponent<CameraController>();
    auto* r = camNode->AddComponent<Wendor::CameraRotatingShake>();
    auto* trigger = target->AddComponent<Wendor::CameraShakeTrigger>();
    trigger->amount = 0.2f;
    trigger->duration = 0.4f;
    trigger->rotationDegrees = 3.0f;
    trigger->ShakeCamera(0.0f);
    EXPECT_FLOAT_EQ(c->shakeAmount, 0.2f);
    EXPECT_FLOAT_EQ(c->shakeRemainingTime, 0.4f);
    EXPECT_TRUE(r->IsShaking());
    trigger->ShakeCamera(2.0f);
    EXPECT_FLOAT_EQ(c->shakeAmount, 0.4f);
    EXPECT_FLOAT_EQ(r->shakeAmount, 6.0f);
}

// One row of the parallax table. On x and y the layer moves by the camera's move times its speed,
// with the sign turned when opposite is set: -4 * 0.25 turned is 1, and 2 * 1 turned is -2.
struct ParallaxCase {
    const char* name;
    float horizontal, vertical;
    bool opposite;
    Vec3 cameraMove;
    Vec3 expectedMove;
};

const ParallaxCase kParallax[] = {
    {"half speed lags behind the camera", 0.5f, 0.5f, false, {2, 1, 0}, {1, 0.5f, 0}},
    {"full speed stays on screen", 1.0f, 0.0f, false, {2, 1, 0}, {2, 0, 0}},
    {"opposite direction", 0.25f, 1.0f, true, {-4, 2, 0}, {1, -2, 0}},
    {"z never moves", 1.0f, 1.0f, false, {0, 0, 5}, {0, 0, 0}},
};

// The camera is not put back between rows. Each row makes a new layer, which takes the camera's
// current place as its start on its first step, so only the move after that counts.
TEST_F(CameraTest, ParallaxLayersMoveByTheirSpeedTimesTheCamerasMove) {
    auto* c = camNode->AddComponent<CameraController>();
    auto* sw = camNode->AddComponent<Wendor::ParallaxCamera>();
    for (const auto& p : kParallax) {
        SCOPED_TRACE(p.name);
        engine::Node* layer = engine::Node::Create("Layer");
        layer->SetPosition({0, 0, 20});
        auto* e = layer->AddComponent<Wendor::ParallaxElement>();
        e->horizontalSpeed = p.horizontal;
        e->verticalSpeed = p.vertical;
        e->moveInOppositeDirection = p.opposite;
        Steps(1);  // takes the camera's place as the start
        EXPECT_EQ(layer->position(), (Vec3{0, 0, 20}));
        camNode->SetPosition(camNode->position() + p.cameraMove);
        Steps(1);
        const Vec3 moved = layer->position() - Vec3{0, 0, 20};
        EXPECT_NEAR(moved.x, p.expectedMove.x, 1e-5);
        EXPECT_NEAR(moved.y, p.expectedMove.y, 1e-5);
        EXPECT_NEAR(moved.z, p.expectedMove.z, 1e-5);
        engine::World::Current()->DestroyImmediate(layer);
    }
    // Turning the switch back on starts from the camera's place then: no jump.
    engine::Node* layer = engine::Node::Create("Layer");
    auto* e = layer->AddComponent<Wendor::ParallaxElement>();
    e->horizontalSpeed = 1.0f;
    Steps(1);
    sw->MoveParallax = false;
    Steps(1);
    camNode->SetPosition(camNode->position() + Vec3{10, 0, 0});
    sw->MoveParallax = true;
    Steps(1);
    EXPECT_NEAR(layer->position().x, 0.0f, 1e-5);
    // Back from a pool: the same.
    e->OnRetrievePoolItem();
    camNode->SetPosition(camNode->position() + Vec3{3, 0, 0});
    Steps(1);
    EXPECT_NEAR(layer->position().x, 0.0f, 1e-5);
    // Only this last unit moves the layer. The camera has gone 10 + 3 + 1 = 14 since the layer's
    // first step, but both restarts took a new starting place and dropped the earlier moves.
    camNode->SetPosition(camNode->position() + Vec3{1, 0, 0});
    Steps(1);
    EXPECT_NEAR(layer->position().x, 1.0f, 1e-5);
    (void)c;
}

// The camera has a controller but no ParallaxCamera. At full speed the layer would otherwise end
// up at x = 5.
TEST_F(CameraTest, AParallaxLayerWithoutTheSwitchStaysPut) {
    camNode->AddComponent<CameraController>();
    engine::Node* layer = engine::Node::Create("Layer");
    layer->AddComponent<Wendor::ParallaxElement>()->horizontalSpeed = 1.0f;
    Steps(1);
    camNode->SetPosition({5, 0, -10});
    Steps(2);
    EXPECT_EQ(layer->position(), (Vec3{0, 0, 0}));
}

}  // namespace
