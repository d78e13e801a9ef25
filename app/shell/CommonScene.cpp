/*
 * Owns the background shared by the screens and a copy of it used for fades. The creation hook
 * finds the background sprite, stretches it to the screen, builds the copy on its own sorting
 * layer and sets up the optional video recorder. FadeIn and FadeOut then act on the copy alone,
 * and a resolution listener keeps both sprites at screen width until the node is destroyed.
 */
#include "app/shell/CommonScene.h"

#include <stdexcept>

#include "app/video/VideoRecorder.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/graphics/SpriteVisibility.h"
#include "framework/screen/ScreenUtils.h"

using namespace engine;

ENGINE_REGISTER_COMPONENT(CommonScene);

void CommonScene::Describe(Fields<CommonScene>& f) { f.Include<ChirpPuppetSceneScript>(); }

void CommonScene::OnSubSceneNodeAwake() {
    instance = this;

    // The background lies outside this screen's own node, so it is looked up from the world. A
    // missing step leaves the sprite null and ends in the exception below.
    World* world = World::Current();
    Node* scenes = world ? world->FindNode(SCENES_ROOT) : nullptr;
    Node* background = scenes ? scenes->Find(BACKGROUND_PATH) : nullptr;
    backgroundSprite = background ? background->GetComponent<SpriteRenderer>() : nullptr;
    if (!backgroundSprite)
        throw std::logic_error("CommonScene: no sprite at '" + SCENES_ROOT + "/" + BACKGROUND_PATH +
                               "'");

    // Stretched before the copy is made, so the copy takes over the fitted scale.
    StretchToScreen(background);

    // The copy is placed at the top level first and then moved under the background's parent
    // keeping those values as local ones.
    Node* copy = Node::Create(FADING_SPRITE_NAME);
    copy->SetActive(false);
    copy->SetPosition(background->position());
    copy->SetRotation(background->rotation());
    copy->SetLocalScale(background->localScale());
    copy->SetParent(background->parent(), false);
    auto* renderer = copy->AddComponent<SpriteRenderer>();
    renderer->sprite = backgroundSprite->sprite;
    renderer->color = backgroundSprite->color;  // the copy must look like the background
    renderer->SetSortingLayerName(SORTING_LAYER_FADING_IMAGE);
    fadingSpriteVisibility = copy->AddComponent<Wendor::SpriteVisibility>();

    // A resized window keeps the background (and its copy) as wide as the screen.
    resolutionListener = engine::Screen::OnResolutionChanged.Add([this](int, int) {
        // Either sprite may be gone by the time the window is resized, so each is checked on its
        // own.
        if (SpriteRenderer* bg = backgroundSprite.get()) StretchToScreen(bg->node());
        if (Wendor::SpriteVisibility* v = fadingSpriteVisibility.get()) StretchToScreen(v->node());
    });

    if (Node* rec = node()->Find("Canvas/VideoRecorder")) {
        videoRecorder = rec->GetComponent<VideoRecorder>();
        if (videoRecorder) videoRecorder->Initialize();
    }

    // The base hook comes last, when the background, the copy and the recorder are ready.
    ChirpPuppetSceneScript::OnSubSceneNodeAwake();
}

void CommonScene::StretchToScreen(Node* n) {
    // As wide as the screen, whatever its aspect; the height keeps the authored scale.
    const auto* renderer = n ? n->GetComponent<SpriteRenderer>() : nullptr;
    // A sprite of zero width would make the division below meaningless, so the scale is left
    // alone.
    if (!renderer || !renderer->sprite || renderer->sprite->size().x <= 0.0f) return;
    Vec3 scale = n->localScale();
    // A screen 20 units wide and a sprite 8 units wide give an x scale of 2.5.
    scale.x = Wendor::ScreenUtils::ScreenWidthUnits() / renderer->sprite->size().x;
    n->SetLocalScale(scale);
}

void CommonScene::OnSubSceneNodeDestroy() {
    // The listener captures this, so it has to go before the screen does.
    engine::Screen::OnResolutionChanged.Remove(resolutionListener);
    resolutionListener = 0;
    // Leaves the pointer alone if another CommonScene has set it since.
    if (instance == this) instance = nullptr;
    ChirpPuppetSceneScript::OnSubSceneNodeDestroy();
}

// The directions are opposite: the scene fades in as the copy is shown and fades out. The screens'
// show hook passes 0 seconds to get this at once.
void CommonScene::FadeIn(float seconds, std::function<void()> onComplete) {
    if (Wendor::SpriteVisibility* v = fadingSpriteVisibility.get())
        v->ShowAndFadeOut(seconds, FadeInEase(), std::move(onComplete));
}

// The counterpart of FadeIn: the copy starts hidden and fades in, with the fade-out ease because
// the scene is what disappears.
void CommonScene::FadeOut(float seconds, std::function<void()> onComplete) {
    if (Wendor::SpriteVisibility* v = fadingSpriteVisibility.get())
        v->HideAndFadeIn(seconds, FadeOutEase(), std::move(onComplete));
}
