// Sprite outlines from pooled copies, and the facade over sprites and UI images.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/render/Material.h"
#include "engine/render/RenderFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "framework/sprites/SpriteOutline.h"
#include "framework/sprites/SpriteOutlineManager.h"
#include "framework/sprites/SpriteUiFacade.h"
#include "support/TestSupport.h"

namespace {

using rendertest::RenderFixture;
using Wendor::SpriteOutline;
using Wendor::SpriteOutlineManager;

// The silhouette fill paints the sprite's shape in one colour instead of its texture, which is why
// the ring test can expect pure white pixels next to a red sprite.
std::shared_ptr<const engine::Material> WhiteSilhouette() {
    auto m = std::make_shared<engine::Material>();
    m->fill = engine::Material::Fill::Silhouette;
    m->color = engine::Color::White();
    return m;
}

// Each test starts with a manager whose pool is already filled and with no sprite yet.
// OutlinedSprite overwrites `outline` on each call, so a test with several sprites has to keep an
// earlier pointer itself, as `second` does below.
class SpriteOutlineTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The count is static and need not start at zero, so it is read before the manager exists
        // and the tests compare against it.
        pooledBefore = SpriteOutlineManager::PooledCount();
        engine::Node* m = engine::Node::Create("Outlines");
        // The node stays inactive while the fields are set, so the manager wakes with four copies
        // per outline and not with its defaults. The pool is full once the node is active, with no
        // frame needed.
        m->SetActive(false);
        manager = m->AddComponent<SpriteOutlineManager>();
        manager->numChildren = 4;
        manager->distance = 0.1f;
        manager->material = WhiteSilhouette();
        m->SetActive(true);
    }

    engine::SpriteRenderer* OutlinedSprite(engine::Vec3 pos, bool showing) {
        engine::SpriteRenderer* r = AddSprite("Body", rendertest::RED, pos);
        r->SetSortingLayerName("Default");
        // Same order as for the manager: the flag must be set before the outline wakes. The sprite
        // is switched off first because AddSprite may hand back an active node.
        r->node()->SetActive(false);
        outline = r->node()->AddComponent<SpriteOutline>();
        outline->isShowingOutline = showing;
        r->node()->SetActive(true);
        return r;
    }

    size_t pooledBefore = 0;
    SpriteOutlineManager* manager = nullptr;
    SpriteOutline* outline = nullptr;
};

TEST_F(SpriteOutlineTest, TheManagerPoolsItsInitialCopiesAndShowingTwiceTakesOneSet) {
    EXPECT_EQ(SpriteOutlineManager::PooledCount(), pooledBefore + 8);  // 4 copies x 2 outlines
    OutlinedSprite({0, 0, 0}, false);
    outline->ShowOutline();
    EXPECT_EQ(outline->CopyCount(), 4);
    // One set leaves the pool: 8 - 4 = 4. The second ShowOutline must notice that the copies are
    // already out, or the count would drop by another four.
    EXPECT_EQ(SpriteOutlineManager::PooledCount(), pooledBefore + 4);
    outline->ShowOutline();
    EXPECT_EQ(outline->CopyCount(), 4);
    EXPECT_EQ(SpriteOutlineManager::PooledCount(), pooledBefore + 4);
    // More outlines than pooled copies: the manager makes new ones.
    OutlinedSprite({2, 0, 0}, false);
    // This takes the last four of the initial eight, so the count is back at pooledBefore before
    // the third sprite asks for its own set.
    outline->ShowOutline();
    SpriteOutline* second = outline;
    OutlinedSprite({-2, 0, 0}, false);
    outline->ShowOutline();
    EXPECT_EQ(outline->CopyCount(), 4);
    EXPECT_EQ(SpriteOutlineManager::PooledCount(), pooledBefore);
    // Only the second outline's four copies come back; the other two outlines keep theirs.
    second->HideOutline();
    EXPECT_EQ(SpriteOutlineManager::PooledCount(), pooledBefore + 4);
}

TEST_F(SpriteOutlineTest, CopiesStandAroundTheSpriteBehindItWithItsPicture) {
    engine::SpriteRenderer* body = OutlinedSprite({1, 2, 0.5f}, false);
    // With 7 here, the -1 expected below shows that the copies use a fixed order and not one
    // derived from the sprite's, which would give 6.
    body->sortingOrder = 7;
    outline->ShowOutline();
    struct Expect {
        int copy;
        float dx, dy;
    };
    // Four copies are spread over a full turn, 90 degrees apart, counter-clockwise from +x. Copy 1
    // is at 0.1 * (cos 90, sin 90) = (0, 0.1), so with the sprite at (1, 2) it stands at (1, 2.1).
    const Expect expected[] = {{0, 0.1f, 0}, {1, 0, 0.1f}, {2, -0.1f, 0}, {3, 0, -0.1f}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.copy);
        engine::SpriteRenderer* c = outline->GetCopy(e.copy);
        const engine::Vec3 p = c->node()->position();
        EXPECT_NEAR(p.x, 1 + e.dx, 1e-5);
        EXPECT_NEAR(p.y, 2 + e.dy, 1e-5);
        EXPECT_NEAR(p.z, 0.5f, 1e-5);
        EXPECT_EQ(c->sprite, body->sprite);
        EXPECT_EQ(c->sortingOrder, -1);
        EXPECT_EQ(c->sortingLayerName(), body->sortingLayerName());
        EXPECT_TRUE(c->node()->activeInHierarchy());
    }
    // They follow the sprite, its scale and its picture frame by frame.
    body->node()->SetPosition({-1, 0, 0});
    body->node()->SetLocalScale({2, 2, 1});
    auto other = engine::Sprite::Create(rendertest::SolidTexture(10, 10, rendertest::BLUE));
    body->sprite = other;
    // Position, scale and picture reach the copies during the frame, so nothing is checked before
    // this step.
    world->Step();
    // -1 + 0.1 = -0.9. The sprite's scale of 2 enlarges the copy but not its distance, which would
    // otherwise put it at -0.8.
    EXPECT_NEAR(outline->GetCopy(0)->node()->position().x, -0.9f, 1e-5);
    EXPECT_NEAR(outline->GetCopy(0)->node()->lossyScale().x, 2.0f, 1e-5);
    EXPECT_EQ(outline->GetCopy(2)->sprite, other);
}

TEST_F(SpriteOutlineTest, HidingReturnsTheCopiesLastFirstAndDisablingHides) {
    OutlinedSprite({0, 0, 0}, false);
    outline->ShowOutline();
    std::vector<engine::SpriteRenderer*> copies;
    // The pointers are saved now because the outline gives up its copies when it hides.
    for (int i = 0; i < 4; ++i) copies.push_back(outline->GetCopy(i));
    outline->HideOutline();
    EXPECT_FALSE(outline->isShowingOutline);
    EXPECT_EQ(outline->CopyCount(), 0);
    // Returned copies still exist, so the saved pointers stay valid, but they are inactive and
    // hold no picture.
    for (auto* c : copies) {
        EXPECT_FALSE(c->node()->activeSelf());
        EXPECT_EQ(c->sprite, nullptr);
    }
    // The first copy went back last, so it is taken first again.
    outline->ShowOutline();
    // The pool works as a stack: the copies went back in the order 3, 2, 1, 0, so copy 0 is on top
    // and comes out first.
    EXPECT_EQ(outline->GetCopy(0), copies[0]);

    world->Step();
    outline->SetEnabled(false);
    EXPECT_EQ(outline->CopyCount(), 0);
    EXPECT_FALSE(outline->isShowingOutline);
    // Disabling cleared the flag, so it has to be set again. Enabling then shows the outline at
    // once, without a frame, unlike the first activation in the next test.
    outline->isShowingOutline = true;
    outline->SetEnabled(true);
    EXPECT_EQ(outline->CopyCount(), 4);
}

TEST_F(SpriteOutlineTest, AnAuthoredOutlineShowsOnTheFirstFrame) {
    OutlinedSprite({0, 0, 0}, true);
    // Waking with the flag set takes no copies from the pool yet; the first frame does.
    EXPECT_EQ(outline->CopyCount(), 0);
    world->Step();
    EXPECT_EQ(outline->CopyCount(), 4);
}

TEST_F(SpriteOutlineTest, TheSilhouetteMaterialDrawsARingInItsColourAroundTheSprite) {
    // A 1 x 1 unit red square; copies 0.1 units off on each side, painted white.
    OutlinedSprite({0, 0, 0}, true);
    const engine::FrameImage f = Frame();
    // The copies overlap the centre too, but they are drawn behind the sprite, so red wins.
    EXPECT_EQ(At(f, camera, {0, 0, 0}), rendertest::RED);
    // The sprite ends at x = 0.5 and the copy shifted right ends at 0.6, so 0.55 lies in the ring.
    // The point at 0.7 below is past both and shows the background.
    EXPECT_EQ(At(f, camera, {0.55f, 0, 0}), (engine::FrameImage::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(At(f, camera, {0, -0.55f, 0}), (engine::FrameImage::Pixel{255, 255, 255, 255}));
    EXPECT_EQ(At(f, camera, {0.7f, 0, 0}), rendertest::GREY);
    // A faded sprite leaves no outline behind.
    outline->node()->GetComponent<engine::SpriteRenderer>()->color.a = 0.0f;
    const engine::FrameImage g = Frame();
    EXPECT_EQ(At(g, camera, {0.55f, 0, 0}), rendertest::GREY);
}

TEST_F(RenderFixture, SpriteUiFacadeActsOnTheSpriteElseOnTheImage) {
    auto pic = engine::Sprite::Create(rendertest::SolidTexture(4, 4, rendertest::GREEN));
    auto mat = WhiteSilhouette();

    engine::Node* root = engine::Node::Create("Root");
    auto* rootSprite = root->AddComponent<engine::SpriteRenderer>();
    engine::Node* child = engine::Node::Create("Arm", root);
    child->AddComponent<engine::SpriteRenderer>();
    engine::Node* hidden = engine::Node::Create("Hat", child);
    hidden->SetActive(false);
    hidden->AddComponent<engine::SpriteRenderer>();
    engine::Node* ui = engine::Node::Create("Label", root);
    ui->AddComponent<engine::Image>();

    auto facades = Wendor::SpriteUiFacade::GetOrAddSpriteUiFacadeRecursive(root);
    ASSERT_EQ(facades.size(), 3u);  // the sprites, the inactive one included; not the image
    // A second call returns the facade already on the node instead of stacking another one.
    EXPECT_EQ(Wendor::SpriteUiFacade::GetOrAddSpriteUiFacadeRecursive(root).front(),
              facades.front());
    // The first facade is the root's own, so these calls land on rootSprite and leave Arm and Hat
    // alone.
    facades[0]->SetSprite(pic);
    facades[0]->SetMaterial(mat);
    facades[0]->SetEnabled(false);
    EXPECT_EQ(rootSprite->sprite, pic);
    EXPECT_EQ(rootSprite->material, mat);
    EXPECT_FALSE(rootSprite->enabled());
    EXPECT_FALSE(facades[0]->IsEnabled());
    EXPECT_EQ(facades[0]->GetSprite(), pic);

    // A node without a sprite: its images.
    engine::Node* panel = engine::Node::Create("Panel");
    // There is no sprite anywhere under Panel, so the image gets the facade. Under Root the Label
    // image was passed over because sprites were found.
    auto* image = engine::Node::Create("Icon", panel)->AddComponent<engine::Image>();
    auto imageFacades = Wendor::SpriteUiFacade::GetOrAddSpriteUiFacadeRecursive(panel);
    ASSERT_EQ(imageFacades.size(), 1u);
    imageFacades[0]->SetSprite(pic);
    imageFacades[0]->SetMaterial(mat);
    EXPECT_EQ(image->sprite, pic);
    EXPECT_EQ(imageFacades[0]->GetMaterial(), mat);
    EXPECT_TRUE(imageFacades[0]->IsEnabled());

    // Nothing to act on: harmless.
    auto* bare = engine::Node::Create("Bare")->AddComponent<Wendor::SpriteUiFacade>();
    bare->SetSprite(pic);
    // The facade stores no picture of its own; getters read from the target, and without one they
    // give null and false.
    EXPECT_EQ(bare->GetSprite(), nullptr);
    EXPECT_FALSE(bare->IsEnabled());
}

}  // namespace
