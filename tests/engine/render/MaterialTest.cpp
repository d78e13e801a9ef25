// Materials (flat silhouettes without shaders) and textures written at run time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RenderFixture.h"
#include "TestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace rendertest {

namespace {

std::shared_ptr<const engine::Material> Silhouette(Color c) {
    auto m = std::make_shared<engine::Material>();
    m->fill = engine::Material::Fill::Silhouette;
    m->color = c;
    return m;
}

}  // namespace

TEST_F(RenderFixture, SilhouetteKeepsTheAlphaAndWhitensTheColour) {
    auto tex = engine::Texture::CreateWritable(3, 1);
    // Pixels are 0xAARRGGBB: an opaque colour, a half transparent red and a fully transparent one.
    tex->SetPixels({0xFF102030u, 0x80FF0000u, 0x00000000u});
    const engine::Texture* s = tex->Silhouette();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width(), 3);
    // The top byte is kept and the other three become FF, so 0x80FF0000 turns into 0x80FFFFFF.
    // Even the invisible pixel becomes white, so a filter mixing neighbours meets no black.
    EXPECT_EQ(s->softwarePixels(), (std::vector<uint32_t>{0xFFFFFFFFu, 0x80FFFFFFu, 0x00FFFFFFu}));
    // The pointers are compared, so an equal picture in a second texture would not pass.
    EXPECT_EQ(tex->Silhouette(), s);  // made once
    // A repaint makes a new one.
    tex->SetPixels({0x40000000u, 0xFF000000u, 0xFF000000u});
    // The silhouette is asked for again, because s was obtained before the repaint and must not be
    // relied on after it.
    EXPECT_EQ(tex->Silhouette()->softwarePixels().front(), 0x40FFFFFFu);
}

TEST_F(RenderFixture, WritablePixelsAreCheckedAndDrawn) {
    auto tex = engine::Texture::CreateWritable(2, 2);
    // A new writable texture starts fully transparent.
    EXPECT_EQ(tex->softwarePixels(), std::vector<uint32_t>(4, 0u));
    EXPECT_THROW(tex->SetPixels(std::vector<uint32_t>(3, 0u)), std::invalid_argument);
    EXPECT_THROW(engine::Texture::CreateWritable(0, 4), std::invalid_argument);
    // Sixteen values are right for 4 x 4, so the refusal has to come from the kind of texture. A
    // wrong count here could hide that, since std::invalid_argument is itself a std::logic_error.
    EXPECT_THROW(engine::Texture::CreateRenderTarget(4, 4)->SetPixels(std::vector<uint32_t>(16)),
                 std::logic_error);
    tex->SetPixels(std::vector<uint32_t>(4, 0xFF00FF00u));
    engine::Node* n = engine::Node::Create("Painted");
    auto* r = n->AddComponent<engine::SpriteRenderer>();
    // Two pixels at 2 pixels per unit make one unit, or 100 pixels on screen, centred on the
    // origin by the pivot.
    r->sprite = engine::Sprite::Create(tex, {0.5f, 0.5f}, 2.0f);  // one world unit
    const FrameImage f = Frame();
    EXPECT_EQ(At(f, camera, {0, 0, 0}), GREEN);
}

TEST_F(RenderFixture, ASilhouetteMaterialPaintsSpritesAndImagesInOneColour) {
    engine::SpriteRenderer* s = AddSprite("Red", RED, {-1, 0, 0});
    // The texture is red, so a plain blue tint would multiply to black. Only a real silhouette
    // gives pure blue.
    s->material = Silhouette(Color{0, 0, 1, 1});
    engine::SpriteRenderer* plain = AddSprite("Plain", RED, {1, 0, 0});
    plain->material = std::make_shared<engine::Material>();  // Picture: as it is

    engine::Node* canvasNode = engine::Node::Create("Canvas");
    engine::RectTransform::Of(canvasNode);
    canvasNode->AddComponent<engine::Canvas>();
    engine::Node* imageNode = engine::Node::Create("Image", canvasNode);
    auto* rt = engine::RectTransform::Of(imageNode);
    // With anchors and pivot all at 0, the 20 x 20 image sits in the canvas's bottom-left corner.
    // Frame rows count downwards from the top, so row 949 is 10 above the last row, 959, and falls
    // inside it.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({20, 20});
    rt->SetAnchoredPosition({0, 0});
    auto* image = imageNode->AddComponent<engine::Image>();
    image->sprite = engine::Sprite::Create(SolidTexture(4, 4, RED));
    image->material = Silhouette(Color{0, 1, 0, 1});

    const FrameImage f = Frame();
    EXPECT_EQ(At(f, camera, {-1, 0, 0}), BLUE);
    EXPECT_EQ(At(f, camera, {1, 0, 0}), RED);
    EXPECT_EQ(f.At(10, 949), GREEN);  // bottom-left corner, y down
}

TEST(MaterialFiles, AMaterialFileLoadsAndABadOneNamesItsField) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "materials");
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // loaded.
    std::ofstream(dir / "materials" / "Glow.json")
        << R"({"fill": "Silhouette", "color": "#FFE08080"})";
    std::ofstream(dir / "materials" / "Bad.json") << R"({"fill": "Shiny"})";
    std::ofstream(dir / "materials" / "Typo.json") << R"({"colour": "#FFFFFF"})";
    // The roots have to be set before the first Load, since asset names are relative to them and
    // carry no extension.
    engine::ContentRoots::SetRoots({dir.path()});
    auto glow = engine::Assets::Load<engine::Material>("materials/Glow").get();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->fill, engine::Material::Fill::Silhouette);
    // Alpha is the last pair of digits: 0x80 is 128, so about 0.502. Read as the first pair, FF,
    // it would be 1.
    EXPECT_NEAR(glow->color.a, 128.0f / 255.0f, 1e-6);
    for (const char* bad : {"materials/Bad", "materials/Typo"}) {
        try {
            engine::Assets::Load<engine::Material>(bad);
            ADD_FAILURE() << bad << " loaded";
        } catch (const engine::AssetError& e) {
            const std::string what = e.what();
            // "materials/" has 10 characters, so the rest is the bare name, Bad or Typo.
            EXPECT_NE(what.find(std::string(bad).substr(10)), std::string::npos) << what;
            EXPECT_TRUE(what.find("fill") != std::string::npos ||
                        what.find("colour") != std::string::npos)
                << what;
        }
    }
    // Loaded assets and roots are shared by the whole process, so both are reset before the
    // temporary directory goes away.
    engine::Assets::Clear();
    engine::ContentRoots::SetRoots({});
}

}  // namespace rendertest
