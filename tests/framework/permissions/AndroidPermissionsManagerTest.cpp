// The permission service over the desktop platform: what it answers, when the answer arrives
// and where it goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "framework/permissions/AndroidPermissionsManager.h"
#include "framework/permissions/IPermissionReceiver.h"

namespace {

using namespace engine;
using Wendor::AndroidPermissions::AndroidPermissionsManager;

// Notes each answer with a word for the callback that brought it, so a test can check the kind of
// answer, the permission and the number of calls at once.
class Receiver : public Component, public Wendor::AndroidPermissions::IPermissionReceiver {
public:
    std::vector<std::string> heard;
    void OnPermissionGranted(const std::string& p) override { heard.push_back("granted " + p); }
    void OnPermissionDenied(const std::string& p) override { heard.push_back("denied " + p); }
    void OnPermissionDeniedAndDontAskAgainChecked(const std::string& p) override {
        heard.push_back("forever " + p);
    }
};

class PermissionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PermissionPlatform::Set(nullptr);  // a fresh desktop platform
        // Without a scripted answer the desktop platform grants the microphone only if there is
        // one, so a sound file stands in for the device. If this fails, the test body does not
        // run.
        ASSERT_TRUE(
            Microphone::SetVirtualInput(testsupport::Fixture("speech_en_48k.wav").string()));
    }
    // The virtual input and the platform belong to the whole process, so both are undone for the
    // tests that follow.
    void TearDown() override {
        Microphone::ClearVirtualInput();
        PermissionPlatform::Set(nullptr);
    }
    // Needs the desktop platform to be the current one, which SetUp arranges.
    DesktopPermissionPlatform& Desktop() { return *DesktopPermissions(); }

    World world;
};

const std::string MIC = PermissionPlatform::RECORD_AUDIO;

TEST_F(PermissionsTest, AnswersComeInALaterFrameToTheNamedReceiver) {
    struct Case {
        // An empty optional means that nothing is scripted and the platform decides for itself.
        std::optional<PermissionAnswer> scripted;
        bool granted;
        std::string heard;
    };
    const Case cases[] = {
        {std::nullopt, true, "granted " + MIC},  // the virtual microphone exists
        {PermissionAnswer::Granted, true, "granted " + MIC},
        {PermissionAnswer::Denied, false, "denied " + MIC},
        {PermissionAnswer::DeniedForever, false, "forever " + MIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        // Set before the query and the request, because both take their answer from it.
        Desktop().SetScriptedAnswer(c.scripted);
        // This receiver sits on a node with another name and must hear nothing.
        Node* other = Node::Create("Other");
        auto* bystander = other->AddComponent<Receiver>();
        // The node lies below a parent, so the lookup by name has to search deeper than the top
        // level.
        Node* screen = Node::Create("Screen", Node::Create("Scenes"));
        screen->SetActive(false);  // inactive receivers are found too
        auto* receiver = screen->AddComponent<Receiver>();

        EXPECT_EQ(AndroidPermissionsManager::IsPermissionGranted(MIC), c.granted);
        AndroidPermissionsManager::RequestPermission({MIC}, "Screen");
        // The request only queues the answer, and the next step of the world delivers it. Callers
        // can therefore finish their own work before a callback arrives.
        EXPECT_TRUE(receiver->heard.empty()) << "answered inside the request";
        world.Step();
        ASSERT_EQ(receiver->heard.size(), 1u);
        EXPECT_EQ(receiver->heard[0], c.heard);
        EXPECT_TRUE(bystander->heard.empty());
        // A second step shows that a delivered answer is not kept and sent again.
        world.Step();
        EXPECT_EQ(receiver->heard.size(), 1u) << "answered twice";
        // Destroying the parent takes the screen with it. Otherwise the next case would find two
        // nodes named "Screen", and the answer could go to the old one.
        world.DestroyImmediate(screen->parent());
        world.DestroyImmediate(other);
    }
}

TEST_F(PermissionsTest, AnAnswerWithoutItsReceiverIsDropped) {
    Node* screen = Node::Create("Screen");
    auto* receiver = screen->AddComponent<Receiver>();
    // No node has this name. The answer is not passed to the receiver that does exist, and the
    // step runs through without an error.
    AndroidPermissionsManager::RequestPermission({MIC}, "Gone");
    world.Step();
    EXPECT_TRUE(receiver->heard.empty());
}

TEST_F(PermissionsTest, OtherPermissionsAreGrantedAndOnlyTheMicrophoneNeedsADevice) {
    EXPECT_TRUE(AndroidPermissionsManager::IsPermissionGranted("android.permission.VIBRATE"));
    // There is no reason for a denial, since the virtual microphone makes the permission granted.
    EXPECT_EQ(AndroidPermissionsManager::GetDenialReason(MIC), PermissionDenialReason::None);
    EXPECT_TRUE(DesktopPermissionPlatform::MicrophoneAvailable());
}

TEST_F(PermissionsTest, TheSettingsPageOpensOrSaysWhatToDo) {
    // Nothing to show it on (no display here): no program is started, and the user is told.
    EXPECT_FALSE(AndroidPermissionsManager::ShowSettingsActivity());
    EXPECT_NE(AndroidPermissionsManager::LastSettingsMessage().find("sound settings"),
              std::string::npos);
    // The failed attempt is not counted as an opening.
    EXPECT_EQ(Desktop().settingsOpened, 0);

    int opened = 0;
    // The opener takes the place of the real settings program. It reports success by returning
    // true and clears the message, so the hint from the failed attempt does not linger.
    Desktop().SetSettingsOpener([&](std::string& message) {
        ++opened;
        message.clear();
        return true;
    });
    EXPECT_TRUE(AndroidPermissionsManager::ShowSettingsActivity());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Desktop().settingsOpened, 1);
    EXPECT_TRUE(AndroidPermissionsManager::LastSettingsMessage().empty());
}

TEST(PermissionAnswers, ParseTheCommandLineWords) {
    EXPECT_EQ(ParsePermissionAnswer("grant"), PermissionAnswer::Granted);
    EXPECT_EQ(ParsePermissionAnswer("deny"), PermissionAnswer::Denied);
    EXPECT_EQ(ParsePermissionAnswer("deny-forever"), PermissionAnswer::DeniedForever);
    // The words must match exactly: another case, a space for the hyphen or an empty text gives no
    // answer at all, not a default one.
    for (const char* bad : {"", "Grant", "yes", "deny forever"})
        EXPECT_EQ(ParsePermissionAnswer(bad), std::nullopt) << bad;
}

}  // namespace
