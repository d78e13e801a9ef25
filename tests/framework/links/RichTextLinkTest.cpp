// Taps on rich-text links: absolute addresses open in the browser, other ids reach the screen,
// plain text does nothing; what the platform opener accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinksFixture.h"
#include "engine/core/Log.h"
#include "engine/ui/Label.h"
#include "framework/ui/links/RichTextLinkHandler.h"

using namespace engine;
using Wendor::RichTextLinkHandler;

namespace {

// One label holds an absolute address, a bare id and plain text between them. A tap therefore has
// three possible outcomes: an entry in opened, an entry in clicked, or neither.
class RichTextLink : public linkstest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Node* n = MakeRect("BottomText", canvas->node(), {0, 0}, {780, 40})->node();
        label = n->AddComponent<Label>();
        label->fontSize = 20;
        label->text =
            "(c) 2017 <link=\"https://wendor.example/\"><u>Wendor</u></link> - "
            "<link=\"policy\"><u>Privacy Policy</u></link>";
        handler = n->AddComponent<RichTextLinkHandler>();
        handler->OnClick.Add([this](const std::string& id) { clicked.push_back(id); });
    }
    // Screen point at the middle of the first fragment with this link (empty: plain text).
    Vec2 PointOf(const std::string& link) {
        // Fragments that are empty or a single space are passed over, so the plain-text case lands
        // on visible characters. The rectangle is in the label's local space; half its size is
        // added to reach the middle, and the node's transform then gives the screen point.
        for (const auto& f : label->layout().fragments)
            if (f.link == link && !f.text.empty() && f.text != " ") {
                const Vec3 p = label->node()->TransformPoint(
                    {f.rect.x + f.rect.width / 2, f.rect.y + f.rect.height / 2, 0});
                return p.xy();
            }
        // Records the failure without ending the test, so a point still has to be returned.
        ADD_FAILURE() << "no fragment for link '" << link << "'";
        return {};
    }

    Label* label = nullptr;
    RichTextLinkHandler* handler = nullptr;
    std::vector<std::string> clicked;
};

TEST_F(RichTextLink, AnAbsoluteAddressOpensWithoutRaisingOnClick) {
    Tap(PointOf("https://wendor.example/"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://wendor.example/"}));
    EXPECT_TRUE(clicked.empty());
}

TEST_F(RichTextLink, AnIdWithoutAddressReachesTheScreen) {
    Tap(PointOf("policy"));
    EXPECT_EQ(clicked, (std::vector<std::string>{"policy"}));
    EXPECT_TRUE(opened.empty());
}

// With autoOpenUris off, even an absolute address is handed to OnClick as an ordinary id and is
// not opened.
TEST_F(RichTextLink, WithoutAutoOpenEveryIdReachesTheScreen) {
    handler->autoOpenUris = false;
    Tap(PointOf("https://wendor.example/"));
    EXPECT_EQ(clicked, (std::vector<std::string>{"https://wendor.example/"}));
    EXPECT_TRUE(opened.empty());
}

TEST_F(RichTextLink, PlainTextOutsideAnyLinkDoesNothing) {
    Tap(PointOf(""));
    // The label is 780 x 40 in the middle of an 800 x 600 screen, so it starts at x 10 and y 280,
    // and (5, 5) is outside it. False tells the caller that no link was hit.
    EXPECT_FALSE(handler->HandleTapAt({5, 5}));  // off the text altogether
    EXPECT_TRUE(clicked.empty());
    EXPECT_TRUE(opened.empty());
}

// The second listener replaces the text, and with it the layout that the tapped link came from,
// while the handler is still raising the event. The handler must therefore not depend on the old
// fragments once listeners run.
TEST_F(RichTextLink, AListenerMayRewriteTheLabelWhileHandlingTheTap) {
    handler->OnClick.Add([this](const std::string&) { label->SetText("replaced"); });
    Tap(PointOf("policy"));
    EXPECT_EQ(clicked, (std::vector<std::string>{"policy"}));
    EXPECT_EQ(label->text, "replaced");
}

TEST_F(RichTextLink, AHandlerWithoutLabelSaysSoInDebugBuilds) {
    std::vector<std::string> errors;
    // Collects errors while sink is in scope. The line arrives as a view, so its text is copied
    // into errors.
    Log::ScopedSink sink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    Node* n = MakeRect("NoText", canvas->node(), {0, 0}, {10, 10})->node();
    auto* lonely = n->AddComponent<RichTextLinkHandler>();
    // A missing label must end in a plain false in both kinds of build; the message naming the
    // node is logged in debug builds only.
    EXPECT_FALSE(lonely->HandleTapAt({400, 300}));
    if (Application::isDebugBuild) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("NoText"), std::string::npos) << errors[0];
    } else {
        EXPECT_TRUE(errors.empty());
    }
}

// Checks that IsAbsoluteUri and OpenURL agree on each text and that a refused one does not reach
// the opener. An address needs a scheme that starts with a letter, something after the colon, and
// no spaces or control characters.
TEST(LinkOpenUrl, OnlyAbsoluteAddressesReachThePlatform) {
    struct Case {
        const char* text;
        bool absolute;
    } cases[] = {
        {"https://wendor.example/path?q=1", true},
        {"http://x", true},
        {"mailto:someone@example.org", true},
        {"market://details?id=com.wendor.chirppuppet", true},
        {"policy", false},
        {"", false},
        {":nothing-before", false},
        {"https:", false},               // nothing after the scheme
        {"C:\\Users\\file.txt", false},  // a drive, not a scheme
        {"1http://x", false},            // a scheme starts with a letter
        {"ht tp://x", false},
        {"https://x y", false},        // spaces end an address
        {"https://x\n--flag", false},  // control characters too
        {"https://x\x7f", false},
        {"web+app:thing", true},
    };
    std::vector<std::string> opened;
    Application::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // Keeps whatever is logged during the loop out of the test output.
    Log::ScopedSink quiet([](LogLevel, std::string_view) {});
    for (const auto& c : cases) {
        EXPECT_EQ(Application::IsAbsoluteUri(c.text), c.absolute) << c.text;
        opened.clear();
        EXPECT_EQ(Application::OpenURL(c.text), c.absolute) << c.text;
        EXPECT_EQ(opened.size(), c.absolute ? 1u : 0u) << c.text;
    }
    // The opener refers to the local vector, so it must be removed before the test returns; no
    // fixture does it here.
    Application::SetUrlOpener(nullptr);
}

}  // namespace
