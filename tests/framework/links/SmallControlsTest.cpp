// The world-space sprite button and the text drawn as a row of pictures.
#include <gtest/gtest.h>

#include <stdexcept>

#include "LinksFixture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "framework/input/TouchArea.h"
#include "framework/input/TouchInputManager.h"
#include "framework/ui/controls/ImageText.h"
#include "framework/ui/controls/SpriteButton.h"

using namespace engine;
using Wendor::TouchPhase;

namespace {

// Sends phases straight to the touch manager through Handle, so a press, move or release takes
// effect at once, without injected input or a frame.
class LinkControlSpriteButton : public linkstest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        touch = Node::Create("TouchInput")->AddComponent<Wendor::TouchInputManager>();
        // Both pictures have the same size, but they are separate objects, and the tests compare
        // the pointers to tell which one is shown.
        normal = MakeSprite(8, 8);
        pressed = MakeSprite(8, 8);
        // Without a main camera, world points are the screen points: the button covers
        // x and y from 75 to 125.
        Node* n = Node::Create("Button");
        n->SetPosition({100, 100, 0});
        n->AddComponent<SpriteRenderer>()->sprite = normal;
        button = n->AddComponent<Wendor::SpriteButton>();
        button->pressedSprite = pressed;
        button->onClick.Add([this] { ++clicks; });
        n->AddComponent<Wendor::TouchArea>()->size = {50, 50};
        renderer = n->GetComponent<SpriteRenderer>();
        Frames(1);  // the area registers on its first frame
    }

    Wendor::TouchInputManager* touch = nullptr;
    std::shared_ptr<Sprite> normal, pressed;
    Wendor::SpriteButton* button = nullptr;
    SpriteRenderer* renderer = nullptr;
    int clicks = 0;
};

// The release at (110, 90) is away from the press but still within 75 to 125 on both axes, so it
// counts as a click.
TEST_F(LinkControlSpriteButton, PressShowsThePressedPictureAndReleaseClicks) {
    touch->Handle({100, 100}, TouchPhase::Began);
    EXPECT_EQ(renderer->sprite, pressed);
    touch->Handle({110, 90}, TouchPhase::Moved);
    EXPECT_EQ(renderer->sprite, pressed);
    touch->Handle({110, 90}, TouchPhase::Ended);
    EXPECT_EQ(renderer->sprite, normal);
    EXPECT_EQ(clicks, 1);
}

// The binding keeps the button receiving the touch at (300, 300), so the pressed picture stays
// during the move. The position of the release then decides against the click.
TEST_F(LinkControlSpriteButton, ReleasingElsewhereRestoresThePictureWithoutAClick) {
    touch->Handle({100, 100}, TouchPhase::Began);
    touch->Handle({300, 300}, TouchPhase::Moved);  // bound: still ours
    EXPECT_EQ(renderer->sprite, pressed);
    touch->Handle({300, 300}, TouchPhase::Ended);
    EXPECT_EQ(renderer->sprite, normal);
    EXPECT_EQ(clicks, 0);
}

TEST_F(LinkControlSpriteButton, WithoutAPressedPictureTheNormalOneStays) {
    button->pressedSprite = nullptr;
    touch->Handle({100, 100}, TouchPhase::Began);
    EXPECT_EQ(renderer->sprite, normal);
    touch->Handle({100, 100}, TouchPhase::Ended);
    EXPECT_EQ(clicks, 1);
}

// The Exit ends the press and restores the picture. The Ended that follows lies inside the button,
// but with no press left to complete it must not click.
TEST_F(LinkControlSpriteButton, ATouchTakenAwayEndsThePressWithoutAClick) {
    touch->Handle({100, 100}, TouchPhase::Began);
    auto h = touch->OnTouched.Add([](Wendor::TouchEventArgs& e) { e.handled = true; });
    touch->Handle({100, 100}, TouchPhase::Moved);  // a raw listener takes it: Exit
    // Removed before the release, so that the Ended is not taken by this listener as well.
    touch->OnTouched.Remove(h);
    EXPECT_EQ(renderer->sprite, normal);
    touch->Handle({100, 100}, TouchPhase::Ended);
    EXPECT_EQ(clicks, 0);
}

class LinkControlImageText : public linkstest::UiFixture {
protected:
    Wendor::ImageText* Make(const std::string& text, int cached = 5) {
        Node* n = MakeRect("Counter", canvas->node(), {0, 0}, {300, 60})->node();
        // The node stays inactive until text, cache size and pictures are set, because ImageText
        // builds and draws its images on activation; activating it earlier would draw from
        // incomplete settings.
        n->SetActive(false);
        Image* first = MakeRect("Digit", n, {-100, 0}, {10, 10})->node()->AddComponent<Image>();
        first->color = Color{1, 0, 0, 1};
        auto* t = n->AddComponent<Wendor::ImageText>();
        t->text = text;
        t->numCachedImages = cached;
        const char* digits[] = {"1", "2", "3", "7"};
        for (int i = 0; i < 4; ++i) {
            // The widths run from 10 to 13, so a picture can also be recognised by the size of its
            // image. The character 7 has index 3.
            pictures[i] = MakeSprite(10 + i, 20);
            t->chars.push_back({digits[i], pictures[i]});
        }
        n->SetActive(true);
        return t;
    }
    // Images that are not needed are deactivated and stay in the list, so the number shown has to
    // be counted apart from the list's size.
    static int ActiveImages(const Wendor::ImageText* t) {
        int n = 0;
        for (const auto& img : t->GetImages()) n += img->node()->activeSelf() ? 1 : 0;
        return n;
    }
    std::shared_ptr<Sprite> pictures[4];
};

TEST_F(LinkControlImageText, EachCharacterGetsItsPictureAtNaturalSize) {
    Wendor::ImageText* t = Make("123");
    ASSERT_EQ(t->GetImages().size(), 5u);  // the first image and four copies
    EXPECT_EQ(ActiveImages(t), 3);
    for (int i = 0; i < 3; ++i) {
        Image* img = t->GetImages()[i].get();
        EXPECT_EQ(img->sprite, pictures[i]) << i;
        // The first image was made 10 x 10, so a height of 20 shows that the size comes from the
        // picture; the widths expected are 10, 11 and 12.
        EXPECT_EQ(RectTransform::Of(img->node())->size(), (Vec2{10.0f + i, 20})) << i;
        EXPECT_EQ(img->node()->parent(), t->node());
        EXPECT_EQ(img->color, (Color{1, 0, 0, 1}));  // copies keep the first image's settings
        // The copies take over the first image's position too, and nothing in this scene spreads
        // them out.
        EXPECT_EQ(RectTransform::Of(img->node())->anchoredPosition().x, -100.0f);
    }
    EXPECT_EQ(t->GetTextInImages(), "123");
}

TEST_F(LinkControlImageText, AShorterTextHidesTheRestOnTheNextFrame) {
    Wendor::ImageText* t = Make("123");
    t->SetText("7");
    // SetText by itself leaves the images as they were: the three old characters are still showing
    // until a frame runs.
    EXPECT_EQ(ActiveImages(t), 3);  // drawn in the frame step
    Frames(1);
    EXPECT_EQ(ActiveImages(t), 1);
    EXPECT_EQ(t->GetImages()[0]->sprite, pictures[3]);
    EXPECT_EQ(t->GetTextInImages(), "7");
}

// The cache size is a starting number and not a limit: 2 images grow to 7 for seven characters.
// The last character is 1, so image 6 shows picture 0.
TEST_F(LinkControlImageText, ALongerTextThanTheCacheMakesMoreImages) {
    Wendor::ImageText* t = Make("12", 2);
    ASSERT_EQ(t->GetImages().size(), 2u);
    t->SetText("1237321");
    Frames(1);
    EXPECT_EQ(t->GetImages().size(), 7u);
    EXPECT_EQ(ActiveImages(t), 7);
    EXPECT_EQ(t->GetImages()[6]->sprite, pictures[0]);
}

// In 19 the first character has a picture and the second has none. Draw must find that out before
// it changes an image, or the row would be left half replaced. It is called directly so that the
// exception reaches the test.
TEST_F(LinkControlImageText, ACharacterWithoutPictureIsAnError) {
    Wendor::ImageText* t = Make("1");
    t->SetText("19");
    EXPECT_THROW(t->Draw(), std::invalid_argument);
    EXPECT_EQ(t->GetTextInImages(), "1");  // what was drawn stays
    EXPECT_EQ(ActiveImages(t), 1);
}

}  // namespace
