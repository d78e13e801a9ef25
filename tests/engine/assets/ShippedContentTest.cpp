#include "AssetTestSupport.h"
#include "engine/assets/SceneLoader.h"

using namespace assettest;

// The scene the app starts with and the example template parse and build from the source tree.
TEST_F(AssetTest, ShippedSceneAndExampleTemplateBuild) {
    ContentRoots::SetRoots({CHIRP_SOURCE_CONTENT_DIR});
    auto roots = SceneLoader::Load("scenes/Main");
    ASSERT_FALSE(roots.empty());
    Node* slot = world.FindNode("Main/BadgeSlot");
    ASSERT_NE(slot, nullptr);
    auto badge = Assets::Load<Template>("templates/examples/Badge").get();
    ASSERT_TRUE(badge);
    Node* n = Instantiate(*badge, slot, {}, Quat{}, Vec3::One());
    EXPECT_EQ(n->name(), "Badge");
    EXPECT_NE(n->Find("Ring"), nullptr);
}
