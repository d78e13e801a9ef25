// Sprite sheets from the art pipeline: parts, pivots, densities, names, errors.
#include <fstream>

#include <SDL_image.h>

#include "RenderFixture.h"
#include "TestSupport.h"
#include "engine/assets/ContentRoots.h"
#include "engine/render/SpriteSheet.h"

namespace rendertest {

namespace fs = std::filesystem;

// A sheet "characters/Test" in <root>/sprites: a 200 x 100 canvas with origin (100, 100), a body
// part (1x and 2x images) and a mouth inside it, and a picture-less container.
class SpriteSheetFixture : public RenderFixture {
protected:
    // The base set-up runs first; the sheet's files are then written before the content root is
    // pointed at them.
    void SetUp() override {
        RenderFixture::SetUp();
        const fs::path sprites = dir.path() / "sprites";
        fs::create_directories(sprites / "characters" / "Test");
        // Each image has its own colour, so a drawn pixel tells which density was picked.
        Png(sprites / "characters/Test/body.png", 80, 60, RED);
        Png(sprites / "characters/Test/body@2x.png", 160, 120, BLUE);
        Png(sprites / "characters/Test/mouth_3.png", 20, 10, GREEN);
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before a test reads it. Positions are in pixels of their own density: the 2x
        // body at (120, 80) is the 1x one at (60, 40).
        std::ofstream(sprites / "characters/Test.json") << R"({
          "format": "chirp-sprite-sheet", "version": 1, "name": "characters/Test",
          "canvas": {"width": 200, "height": 100}, "origin": {"x": 100, "y": 100},
          "densities": [1, 2],
          "sprites": [
            {"id": "root", "path": "root", "parent": null, "order": 0, "layer": "Characters",
             "hidden": false, "pivot": {"x": 100, "y": 100}, "images": []},
            {"id": "body", "path": "root/body", "parent": "root", "order": 1,
             "layer": "Characters", "hidden": false, "pivot": {"x": 100, "y": 70},
             "images": [{"scale": 1, "file": "characters/Test/body.png", "x": 60, "y": 40, "w": 80, "h": 60},
                        {"scale": 2, "file": "characters/Test/body@2x.png", "x": 120, "y": 80, "w": 160, "h": 120}]},
            {"id": "mouth_3", "path": "root/body/mouth_3", "parent": "body", "order": 2,
             "layer": "Characters", "hidden": true, "pivot": {"x": 100, "y": 80},
             "images": [{"scale": 1, "file": "characters/Test/mouth_3.png", "x": 90, "y": 75, "w": 20, "h": 10}]}
          ]})";
        // Paths such as "sprites/characters/Test.json" are resolved against this directory.
        engine::ContentRoots::SetRoots({dir.path()});
        // Each test uses the same sheet path, so a sheet left in the cache would be returned
        // instead of the files just written.
        engine::SpriteSheet::ClearCache();
    }
    void TearDown() override {
        // Undoes the set-up in reverse: cached sheets and the content root go before the base
        // fixture is torn down.
        engine::SpriteSheet::ClearCache();
        engine::ContentRoots::SetRoots({});
        RenderFixture::TearDown();
    }
    static void Png(const fs::path& p, int w, int h, Pixel c) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        // A null rectangle fills the whole surface.
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
        IMG_SavePNG(s, p.c_str());
        SDL_FreeSurface(s);
    }
    // The fixture object is new for each test, and so is this directory.
    testsupport::TempDir dir;
};

TEST_F(SpriteSheetFixture, SpriteSheetPartsCarryRectPivotAndPlacement) {
    auto sheet = engine::SpriteSheet::Get("sprites/characters/Test.json");
    // The container counts as a part even though it has no picture.
    ASSERT_EQ(sheet->parts().size(), 3u);
    const auto* body = sheet->FindPart("body");
    // An assertion that stops the test, because the lines below dereference both pointers.
    ASSERT_TRUE(body && body->sprite);
    EXPECT_EQ(body->sprite->rect(), (engine::Rect{0, 0, 80, 60}));
    // Pivot (100, 70) in a 80 x 60 image at (60, 40): x = 40/80, y from the bottom = 30/60.
    EXPECT_FLOAT_EQ(body->sprite->pivot().x, 0.5f);
    EXPECT_FLOAT_EQ(body->sprite->pivot().y, 0.5f);
    // 80 px at 100 px per unit.
    EXPECT_FLOAT_EQ(body->sprite->size().x, 0.8f);
    EXPECT_FLOAT_EQ(body->localPosition.y, 0.3f);  // 30 canvas units above the root's pivot
    const auto* mouth = sheet->FindPart("mouth_3");
    EXPECT_TRUE(mouth->hidden);
    EXPECT_EQ(mouth->parent, "body");
    // The mouth's pivot is at y = 80 and its parent's at 70. The canvas counts y downwards and the
    // world upwards, so 10 px lower becomes -0.1.
    EXPECT_FLOAT_EQ(mouth->localPosition.y, -0.1f);
    // The image's bottom edge is at 75 + 10 = 85, so the pivot is (85 - 80) / 10 = 0.5 of the
    // height above it.
    EXPECT_FLOAT_EQ(mouth->sprite->pivot().y, 0.5f);
    EXPECT_EQ(mouth->sprite->name(), "characters/Test#mouth_3");
    EXPECT_EQ(sheet->FindPart("root")->sprite, nullptr);                        // a container
    // Comparing pointers shows that the lookup by name reuses the sheet already loaded and does
    // not build a second sprite.
    EXPECT_EQ(engine::Sprite::Find("characters/Test#mouth_3"), mouth->sprite);  // cached sheet
}

// A denser image has more pixels but must stay the same size in the world: 160 px at 200 px per
// unit is 0.8, as 80 px at 100 is.
TEST_F(SpriteSheetFixture, SpriteSheetPicksTheDensityAndKeepsTheWorldSize) {
    engine::SpriteSheet::LoadOptions two;
    two.preferredScale = 2;
    auto sheet = engine::SpriteSheet::Get("sprites/characters/Test.json", two);
    auto body = sheet->GetSprite("body");
    EXPECT_EQ(body->rect().width, 160);
    EXPECT_FLOAT_EQ(body->size().x, 0.8f);
    engine::SpriteSheet::LoadOptions three;
    three.preferredScale = 3;  // falls back to the largest below
    EXPECT_EQ(engine::SpriteSheet::Get("sprites/characters/Test.json", three)
                  ->GetSprite("body")
                  ->rect()
                  .width,
              160);
    // The mouth exists at 1x only.
    EXPECT_EQ(sheet->GetSprite("mouth_3")->rect().width, 20);

    // Drawn: the 2x picture (blue) at 0.8 x 0.6 units around the node.
    engine::Node* n = engine::Node::Create("body");
    n->AddComponent<engine::SpriteRenderer>()->sprite = body;
    const FrameImage f = Frame();
    // The edges are at 0.4 and 0.3, so this sample is just inside the corner and the next is just
    // past the side.
    EXPECT_EQ(At(f, camera, {0.35f, 0.25f, 0}), BLUE);
    EXPECT_EQ(At(f, camera, {0.45f, 0, 0}), GREY);
}

TEST_F(SpriteSheetFixture, SpriteSheetAsyncLoadDrawsOnceArrived) {
    engine::SpriteSheet::LoadOptions async;
    async.async = true;
    auto body = engine::SpriteSheet::Get("sprites/characters/Test.json", async)->GetSprite("body");
    // Layout code can therefore use the size straight away, without waiting for the image.
    EXPECT_EQ(body->rect().width, 80);  // known from the sheet before the pixels arrive
    // The loaded state is checked only after this call, since an asynchronous load gives no
    // promise of being done earlier.
    engine::Texture::FinishLoads();
    EXPECT_TRUE(body->texture()->isLoaded());
}

TEST_F(SpriteSheetFixture, SpriteSheetsNothingUsesLeaveTheCache) {
    // A raw pointer kept only to compare addresses; it does not hold the sheet in the cache.
    const engine::SpriteSheet* first = nullptr;
    {
        auto sheet = engine::SpriteSheet::Get("sprites/characters/Test.json");
        first = sheet.get();
        EXPECT_EQ(engine::SpriteSheet::ReleaseUnused(), 0u);  // the sheet is held
    }
    // The sheet's own pointer is a temporary that ends with this statement, leaving the sprite as
    // the only thing in use.
    auto mouth = engine::SpriteSheet::Get("sprites/characters/Test.json")->GetSprite("mouth_3");
    EXPECT_EQ(engine::SpriteSheet::ReleaseUnused(), 0u);  // one sprite is in use: kept whole
    // The same address means the sheet was kept and not read again.
    EXPECT_EQ(engine::SpriteSheet::Get("sprites/characters/Test.json").get(), first);
    mouth.reset();
    // The return value is the number of sheets dropped; a second call finds nothing more to drop.
    EXPECT_EQ(engine::SpriteSheet::ReleaseUnused(), 1u);
    EXPECT_EQ(engine::SpriteSheet::ReleaseUnused(), 0u);
    // Asked for again, it is read again.
    auto again = engine::SpriteSheet::Get("sprites/characters/Test.json");
    // The reloaded sheet is checked by its content, as a new object may happen to get the old
    // address.
    EXPECT_EQ(again->GetSprite("body")->rect().width, 80);
}

TEST_F(SpriteSheetFixture, SpriteSheetErrorsNameWhatIsWrong) {
    // Runs the call and returns the error's text. If nothing is thrown it returns "no error",
    // which contains none of the expected words, so the check fails.
    auto message = [](auto fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_NE(message([] { engine::Sprite::Find("characters/Test#nose"); }).find("nose"),
              std::string::npos);
    // The part exists but is a container, which needs a different message from a part that is
    // missing.
    EXPECT_NE(message([] { engine::Sprite::Find("characters/Test#root"); }).find("no picture"),
              std::string::npos);
    EXPECT_NE(message([] { engine::Sprite::Find("characters/Nobody#mouth"); }).find("Nobody"),
              std::string::npos);
    // Without a "#" the name cannot be split into sheet and part, so the argument itself is
    // rejected.
    EXPECT_THROW(engine::Sprite::Find("no-hash"), std::invalid_argument);
    // Valid JSON with the wrong format value, unlike the next file, which cannot be parsed at all.
    // Both use new names, so no cached sheet answers for them.
    std::ofstream(dir.path() / "sprites/bad.json") << R"({"format": "something else"})";
    EXPECT_NE(message([] { engine::Sprite::Find("bad#x"); }).find("not a sprite sheet"),
              std::string::npos);
    std::ofstream(dir.path() / "sprites/broken.json") << "{ not json";
    EXPECT_NE(message([] { engine::Sprite::Find("broken#x"); }).find("not valid JSON"),
              std::string::npos);
}

// Runs without the render fixture, as a null texture has to be refused before anything is drawn.
TEST(SpriteCreate, RejectsBadArguments) {
    EXPECT_THROW(engine::Sprite::Create(nullptr, engine::Rect{0, 0, 1, 1}), std::invalid_argument);
}

}  // namespace rendertest
