// Every component the engine (and the gallery) registers reads each of its authored fields from
// a scene: one example per component sets every field to a value other than its default, and
// the built component is checked for a few of them. Wrong values fail with the field named.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "app/gallery/PressDemo.h"
#include "app/gallery/Spinner.h"
#include "engine/anim/Animator.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/Scene.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteSheet.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace {

using namespace engine;
using nlohmann::json;

// The world every example is built in: a canvas with a label ("Canvas/Text") and an image
// ("Canvas/Dot") to point at, a camera with a render texture ("Targets/Cam"), one without
// ("Targets/PlainCam") and a toggle group ("Targets/Group"). The example's component goes on
// "Canvas/Probe" (after a RectTransform, unless it is one).
json SceneWith(const json& component) {
    // The component must carry a "type": the const operator[] of nlohmann::json does not add a key
    // that is not there.
    json probe = json::array();
    if (component["type"] != "RectTransform") probe.push_back({{"type", "RectTransform"}});
    probe.push_back(component);
    // Makes a fresh component object for each place it is used in the tree below.
    auto rt = [] { return json{{"type", "RectTransform"}}; };
    // nlohmann::json reads a braced list as an object when its elements are all pairs that start
    // with a string, and as an array otherwise. The extra pair of braces around a lone component
    // therefore matters: with it "components" is an array of one object, without it the object
    // itself.
    return {{"nodes",
             {{{"name", "Targets"},
               {"children",
                {{{"name", "Cam"},
                  {"components",
                   {{{"type", "Camera"}, {"targetTexture", {{"width", 8}, {"height", 4}}}}}}},
                 {{"name", "PlainCam"}, {"components", {{{"type", "Camera"}}}}},
                 {{"name", "Group"}, {"components", {{{"type", "ToggleGroup"}}}}}}}},
              {{"name", "Canvas"},
               {"components", {rt(), {{"type", "Canvas"}}}},
               {"children",
                {{{"name", "Text"}, {"components", {rt(), {{"type", "Label"}}}}},
                 {{"name", "Dot"}, {"components", {rt(), {{"type", "Image"}}}}},
                 {{"name", "Probe"}, {"components", probe}}}}}}}};
}

// One row of the table. Its JSON serves twice: it is built into a scene, and its keys tell the
// coverage test which fields have an example.
struct Example {
    json component;  // "type" and the fields
    // Runs after the build, while the world still lives. A failed ASSERT inside returns from the
    // check alone, so the examples after it are still tried.
    std::function<void(Node* probe, World& world)> check;
};

// Finds the component under test on the probe. It uses EXPECT because gtest's fatal ASSERT macros
// need a function that returns void, and this one returns the pointer.
template <class T>
T* On(Node* n) {
    T* c = n->GetComponent<T>();
    EXPECT_NE(c, nullptr);
    return c;
}

// Compares with a tolerance because colours authored as hex come in steps of 1/255, about 0.0039.
// A channel two steps off (0.0078) still passes, three steps off (0.0118) fails.
void ExpectColor(Color c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 0.01f);
    EXPECT_NEAR(c.g, g, 0.01f);
    EXPECT_NEAR(c.b, b, 0.01f);
    EXPECT_NEAR(c.a, a, 0.01f);
}

// The Selectable fields, the same for every control.
json SelectableFields(json c) {
    // The object came in by value, so the caller's JSON is untouched. Callers pass the type and
    // the control's own fields, and a key set here would replace one of the same name.
    c["interactable"] = false;
    c["transition"] = "None";
    c["targetGraphic"] = "Canvas/Dot";
    c["normalColor"] = "#FF0000";
    c["highlightedColor"] = "#00FF00";
    c["pressedColor"] = "#0000FF";
    // The fourth hex pair is alpha: 80 is 128, and 128 / 255 is about 0.502, which CheckSelectable
    // expects.
    c["disabledColor"] = "#00000080";
    c["colorMultiplier"] = 2;
    return c;
}

// The counterpart of SelectableFields: a value changed there must be changed here too. It takes
// the base class, so one check serves Button, Toggle and InputField. The normal and highlighted
// colours are read from the scene but not compared.
void CheckSelectable(const Selectable& s, World& world) {
    EXPECT_FALSE(s.interactable);
    EXPECT_EQ(s.transition, Selectable::Transition::None);
    // The field is authored as a node path, so the test looks up the same node in this world and
    // expects the very same component, not just one that is set.
    EXPECT_EQ(s.targetGraphic.get(), world.FindNode("Canvas/Dot")->GetComponent<Image>());
    ExpectColor(s.pressedColor, 0, 0, 1, 1);
    ExpectColor(s.disabledColor, 0, 0, 0, 128.0f / 255.0f);
    EXPECT_EQ(s.colorMultiplier, 2.0f);
}

// Adds what the horizontal and the vertical group have in common. Padding is left to the caller,
// because the two examples write it in different forms.
json LayoutFields(json c) {
    c["childAlignment"] = "MiddleCenter";
    c["spacing"] = 7;
    c["childControlWidth"] = false;
    c["childControlHeight"] = false;
    c["childForceExpandWidth"] = false;
    c["childForceExpandHeight"] = false;
    return c;
}

// The expected padding is a parameter since it differs per example; the other values must match
// those in LayoutFields.
void CheckLayout(const HorizontalOrVerticalLayoutGroup& g, RectOffset padding) {
    EXPECT_EQ(g.padding.left, padding.left);
    EXPECT_EQ(g.padding.right, padding.right);
    EXPECT_EQ(g.padding.top, padding.top);
    EXPECT_EQ(g.padding.bottom, padding.bottom);
    EXPECT_EQ(g.childAlignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(g.spacing, 7.0f);
    // Four flags in one expectation: a failure says that at least one was left on, not which one.
    EXPECT_FALSE(g.childControlWidth || g.childControlHeight || g.childForceExpandWidth ||
                 g.childForceExpandHeight);
}

// A local static is built on the first call, once the program is running, and then shared by the
// tests that walk it. The checks capture nothing, so they can run against whatever world they are
// handed. A type may have several rows when fields exclude each other or need a second form; the
// coverage test adds their keys together.
const std::vector<Example>& Examples() {
    static const std::vector<Example> examples = {
        {{{"type", "Camera"},
          {"orthographicSize", 3.5},
          {"nearClipPlane", 0.5},
          {"farClipPlane", 50},
          {"depth", 2},
          {"backgroundColor", "#102030"},
          {"clearFlags", "Nothing"},
          {"cullingLayers", {"Shadows", "UI"}},
          {"targetTexture", {{"width", 16}, {"height", 8}}},
          {"isMainCamera", true}},
         [](Node* n, World&) {
             auto* c = On<Camera>(n);
             EXPECT_EQ(c->orthographicSize, 3.5f);
             EXPECT_EQ(c->nearClipPlane, 0.5f);
             EXPECT_EQ(c->farClipPlane, 50.0f);
             EXPECT_EQ(c->depth, 2.0f);
             ExpectColor(c->backgroundColor, 16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1);
             EXPECT_EQ(c->clearFlags, Camera::ClearFlags::Nothing);
             // The layer names are turned into one bit per layer, at the layer's index. The
             // expected mask asks SortingLayers for the indices, so it holds if the layers are
             // reordered.
             EXPECT_EQ(c->cullingMask, (1u << SortingLayers::IndexOf("Shadows")) |
                                           (1u << SortingLayers::IndexOf("UI")));
             ASSERT_TRUE(c->targetTexture);
             EXPECT_TRUE(c->targetTexture->isRenderTarget());
             EXPECT_EQ(c->targetTexture->width(), 16);
             EXPECT_EQ(c->targetTexture->height(), 8);
             EXPECT_TRUE(c->isMainCamera);
             EXPECT_NE(Camera::main(), c);  // it renders to a texture, not the screen
         }},
        {{{"type", "Camera"},
          {"cullingMask", 5},
          {"targetTexture", nullptr},
          {"isMainCamera", true}},
         [](Node* n, World&) {
             auto* c = On<Camera>(n);
             // The same member can be authored as a plain number: 5 is binary 101, the layers with
             // index 0 and 2. This is why Camera has two examples, one per way of writing the
             // mask.
             EXPECT_EQ(c->cullingMask, 5u);
             EXPECT_FALSE(c->targetTexture);
             // With no target texture the flagged probe becomes the main camera, ahead of
             // "Targets/PlainCam", which also draws to the screen but is not flagged.
             EXPECT_EQ(Camera::main(), c);
         }},
        {{{"type", "SpriteRenderer"},
          {"sprite", nullptr},
          {"color", {0.5, 0.25, 1, 0.5}},
          {"flipX", true},
          {"flipY", true},
          {"sortingLayerName", "Shadows"},
          {"sortingOrder", -3},
          {"material", "materials/Probe"}},
         [](Node* n, World&) {
             auto* r = On<SpriteRenderer>(n);
             ASSERT_TRUE(r->material);
             // This value comes from the Probe.json that SetUp writes, so it shows that the file
             // was found and read.
             EXPECT_EQ(r->material->fill, Material::Fill::Silhouette);
             EXPECT_FALSE(r->sprite);
             ExpectColor(r->color, 0.5f, 0.25f, 1, 0.5f);
             EXPECT_TRUE(r->flipX && r->flipY);
             EXPECT_EQ(r->sortingLayerName(), "Shadows");
             // The name and the index are two views of one setting; both are checked so that they
             // cannot drift apart.
             EXPECT_EQ(r->sortingLayerIndex(), SortingLayers::IndexOf("Shadows"));
             EXPECT_EQ(r->sortingOrder, -3);
         }},
        {{{"type", "Image"},
          {"sprite", ""},
          {"color", "#336699"},
          {"raycastTarget", false},
          {"imageType", "Filled"},
          {"fillMethod", "Radial360"},
          {"fillOrigin", 2},
          {"fillAmount", 0.25},
          {"fillClockwise", false},
          {"preserveAspect", true},
          {"material", "materials/Probe"}},
         [](Node* n, World&) {
             auto* i = On<Image>(n);
             ASSERT_TRUE(i->material);
             // The colour of the material in Probe.json, #FF000080, and not the image's own
             // #336699: the two must stay separate.
             ExpectColor(i->material->color, 1, 0, 0, 128 / 255.0f);
             EXPECT_FALSE(i->sprite);
             EXPECT_FALSE(i->raycastTarget);
             EXPECT_EQ(i->type, Image::Type::Filled);
             EXPECT_EQ(i->fillMethod, Image::FillMethod::Radial360);
             // The origin is authored as a bare number whose meaning depends on the fill method;
             // for a radial fill 2 is the top.
             EXPECT_EQ(i->fillOrigin, Image::RadialTop);
             EXPECT_EQ(i->fillAmount, 0.25f);
             EXPECT_FALSE(i->fillClockwise);
             EXPECT_TRUE(i->preserveAspect);
         }},
        {{{"type", "RawImage"},
          {"texture", "textures/Probe"},
          {"uvRect", {0.25, 0, 0.5, 1}},
          {"color", "#FFFFFF80"},
          {"raycastTarget", false},
          {"material", nullptr}},
         [](Node* n, World&) {
             auto* r = On<RawImage>(n);
             EXPECT_FALSE(r->material);
             ASSERT_TRUE(r->texture);
             // Width and height differ in Probe.png, so a swap of the two would show.
             EXPECT_EQ(r->texture->width(), 4);
             EXPECT_EQ(r->texture->height(), 2);
             EXPECT_EQ(r->uvRect, (Rect{0.25f, 0, 0.5f, 1}));
             // The preferred size is the part of the texture that uvRect selects: 4 x 0.5 = 2 wide
             // and 2 x 1 = 2 high.
             EXPECT_EQ(r->PreferredSize(), (Vec2{2, 2}));
             ExpectColor(r->color, 1, 1, 1, 128 / 255.0f);
             EXPECT_FALSE(r->raycastTarget);
         }},
        {{{"type", "RawImage"}, {"cameraTexture", "Targets/Cam"}},
         [](Node* n, World& w) {
             auto* r = On<RawImage>(n);
             // Here the texture is named through the camera that draws it, and the image must
             // share that camera's texture object, not hold one of the same size.
             EXPECT_EQ(r->texture,
                       w.FindNode("Targets/Cam")->GetComponent<Camera>()->targetTexture);
             // Needed beside the comparison above, which two null pointers would also pass.
             EXPECT_TRUE(r->texture);
         }},
        {{{"type", "Label"},
          {"text", "Hi <b>there</b>"},
          {"richText", false},
          {"fontSize", 31},
          {"bold", true},
          {"italic", true},
          {"font", "DejaVuSans-Bold"},
          {"alignment", "LowerRight"},
          {"wrap", false},
          {"ellipsis", true},
          {"lineSpacing", 1.5},
          {"color", "#20406080"},
          {"raycastTarget", false},
          {"material", "materials/Probe"}},
         [](Node* n, World&) {
             auto* l = On<Label>(n);
             // The authored string is kept as it is, tags included; richText is a separate
             // setting.
             EXPECT_EQ(l->text, "Hi <b>there</b>");
             EXPECT_FALSE(l->richText);
             EXPECT_EQ(l->fontSize, 31.0f);
             EXPECT_TRUE(l->bold && l->italic);
             EXPECT_EQ(l->font, "DejaVuSans-Bold");
             EXPECT_EQ(l->alignment, TextAnchor::LowerRight);
             EXPECT_FALSE(l->wrap);
             EXPECT_TRUE(l->ellipsis);
             EXPECT_EQ(l->lineSpacing, 1.5f);
             // Four different channels, 20 40 60 80 in hex or 32, 64, 96 and 128, so a mixed-up
             // channel order fails.
             ExpectColor(l->color, 32 / 255.0f, 64 / 255.0f, 96 / 255.0f, 128 / 255.0f);
             EXPECT_FALSE(l->raycastTarget);
         }},
        {{{"type", "Outline"},
          {"effectColor", "#FF000080"},
          {"effectDistance", {2, -3}},
          {"useGraphicAlpha", false}},
         [](Node* n, World&) {
             auto* o = On<Outline>(n);
             ExpectColor(o->effectColor, 1, 0, 0, 128.0f / 255.0f);
             EXPECT_EQ(o->effectDistance, (Vec2{2, -3}));
             EXPECT_FALSE(o->useGraphicAlpha);
         }},
        {SelectableFields({{"type", "Button"}}),
         [](Node* n, World& w) { CheckSelectable(*On<Button>(n), w); }},
        {SelectableFields({{"type", "Toggle"},
                           {"graphic", "Canvas/Dot"},
                           {"isOn", true},
                           {"group", "Targets/Group"}}),
         [](Node* n, World& w) {
             auto* t = On<Toggle>(n);
             CheckSelectable(*t, w);
             EXPECT_TRUE(t->isOn());
             EXPECT_EQ(t->graphic.get(), w.FindNode("Canvas/Dot")->GetComponent<Image>());
             EXPECT_EQ(t->group(), w.FindNode("Targets/Group")->GetComponent<ToggleGroup>());
             // The link has to work both ways: the toggle knows its group, and the group counts
             // the toggle, authored as on, as its active one.
             EXPECT_EQ(t->group()->ActiveToggle(), t);
         }},
        {{{"type", "ToggleGroup"}, {"allowSwitchOff", true}},
         [](Node* n, World&) { EXPECT_TRUE(On<ToggleGroup>(n)->allowSwitchOff); }},
        {SelectableFields({{"type", "InputField"},
                           {"textComponent", "Canvas/Text"},
                           {"placeholder", "Canvas/Dot"},
                           {"caret", "Canvas/Dot"},
                           {"characterLimit", 5},
                           {"caretBlinkRate", 2},
                           {"text", "Hello world"}}),
         [](Node* n, World& w) {
             auto* f = On<InputField>(n);
             CheckSelectable(*f, w);
             EXPECT_EQ(f->characterLimit, 5);
             EXPECT_EQ(f->caretBlinkRate, 2.0f);
             EXPECT_EQ(f->text(), "Hello");  // cut to the limit
             EXPECT_EQ(f->textComponent.get(), w.FindNode("Canvas/Text")->GetComponent<Label>());
             EXPECT_EQ(f->caret.get(), w.FindNode("Canvas/Dot")->GetComponent<Image>());
             // "Canvas/Dot" carries an Image and no Label, so this also shows that a placeholder
             // need not be text.
             EXPECT_TRUE(f->placeholder);
         }},
        {{{"type", "Canvas"},
          {"sortingLayerName", "Popups"},
          {"sortingOrder", 4},
          {"overrideSorting", true}},
         [](Node* n, World&) {
             // The probe sits below the scene's own Canvas, so this example is a nested canvas,
             // the place where overrideSorting has something to override.
             auto* c = On<Canvas>(n);
             EXPECT_EQ(c->sortingLayerName, "Popups");
             EXPECT_EQ(c->sortingOrder, 4);
             EXPECT_TRUE(c->overrideSorting);
         }},
        {{{"type", "CanvasScaler"},
          {"uiScaleMode", "ConstantPixelSize"},
          {"scaleFactor", 2},
          {"referenceResolution", {1080, 1920}},
          {"matchWidthOrHeight", 1},
          {"referencePixelsPerUnit", 50}},
         [](Node* n, World&) {
             auto* s = On<CanvasScaler>(n);
             EXPECT_EQ(s->uiScaleMode, CanvasScaler::ScaleMode::ConstantPixelSize);
             EXPECT_EQ(s->scaleFactor, 2.0f);
             EXPECT_EQ(s->referenceResolution, (Vec2{1080, 1920}));
             EXPECT_EQ(s->matchWidthOrHeight, 1.0f);
             EXPECT_EQ(s->referencePixelsPerUnit, 50.0f);
         }},
        {{{"type", "CanvasGroup"},
          {"alpha", 0.5},
          {"interactable", false},
          {"blocksRaycasts", false},
          {"ignoreParentGroups", true}},
         [](Node* n, World&) {
             auto* g = On<CanvasGroup>(n);
             EXPECT_EQ(g->alpha, 0.5f);
             EXPECT_FALSE(g->interactable || g->blocksRaycasts);
             EXPECT_TRUE(g->ignoreParentGroups);
         }},
        {{{"type", "RectTransform"},
          {"anchorMin", {0.1, 0.2}},
          {"anchorMax", {0.9, 0.8}},
          {"pivot", {0, 1}},
          {"sizeDelta", {-10, 20}},
          {"anchoredPosition", {5, -6}}},
         [](Node* n, World&) {
             auto* r = On<RectTransform>(n);
             EXPECT_EQ(r->anchorMin(), (Vec2{0.1f, 0.2f}));
             EXPECT_EQ(r->anchorMax(), (Vec2{0.9f, 0.8f}));
             EXPECT_EQ(r->pivot(), (Vec2{0, 1}));
             EXPECT_EQ(r->sizeDelta(), (Vec2{-10, 20}));
             // The position is compared with a small tolerance to leave room for float rounding,
             // whereas the anchors, pivot and size must come back exactly.
             EXPECT_NEAR(r->anchoredPosition().x, 5.0f, 1e-3f);
             EXPECT_NEAR(r->anchoredPosition().y, -6.0f, 1e-3f);
         }},
        {{{"type", "UiRaycaster"}},
         [](Node* n, World&) {
             // This component has no authored fields in its example. What can be checked is that
             // it was built enabled and that its node accepts hits.
             EXPECT_TRUE(On<UiRaycaster>(n)->enabled());
             EXPECT_TRUE(UiRaycaster::AllowsHits(n));
         }},
        {LayoutFields({{"type", "VerticalLayoutGroup"},
                       {"padding", {{"left", 1}, {"right", 2}, {"top", 3}, {"bottom", 4}}}}),
         [](Node* n, World&) {
             // Padding written as an object with named sides. The expected offsets are in the
             // order left, right, top, bottom.
             CheckLayout(*On<VerticalLayoutGroup>(n), {1, 2, 3, 4});
         }},
        {LayoutFields({{"type", "HorizontalLayoutGroup"}, {"padding", {4, 3, 2, 1}}}),
         [](Node* n, World&) {
             // Padding written as an array, in that same order: left 4, right 3, top 2, bottom 1.
             CheckLayout(*On<HorizontalLayoutGroup>(n), {4, 3, 2, 1});
         }},
        {{{"type", "GridLayoutGroup"},
          {"padding", 6},
          {"childAlignment", "LowerCenter"},
          {"cellSize", {40, 30}},
          {"spacing", {2, 3}},
          {"startCorner", "LowerRight"},
          {"startAxis", "Vertical"},
          {"constraint", "FixedRowCount"},
          {"constraintCount", 3}},
         [](Node* n, World&) {
             auto* g = On<GridLayoutGroup>(n);
             // Padding written as one number goes to the sides alike; left and bottom are taken as
             // samples.
             EXPECT_EQ(g->padding.left, 6.0f);
             EXPECT_EQ(g->padding.bottom, 6.0f);
             EXPECT_EQ(g->childAlignment, TextAnchor::LowerCenter);
             EXPECT_EQ(g->cellSize, (Vec2{40, 30}));
             EXPECT_EQ(g->spacing, (Vec2{2, 3}));
             EXPECT_EQ(g->startCorner, GridLayoutGroup::Corner::LowerRight);
             EXPECT_EQ(g->startAxis, GridLayoutGroup::Axis::Vertical);
             EXPECT_EQ(g->constraint, GridLayoutGroup::Constraint::FixedRowCount);
             EXPECT_EQ(g->constraintCount, 3);
         }},
        {{{"type", "LayoutElement"},
          {"ignoreLayout", true},
          {"minWidth", 1},
          {"minHeight", 2},
          {"preferredWidth", 3},
          {"preferredHeight", 4},
          {"flexibleWidth", 5},
          {"flexibleHeight", 6}},
         [](Node* n, World&) {
             auto* e = On<LayoutElement>(n);
             EXPECT_TRUE(e->ignoreLayout);
             // The example numbers its six sizes 1 to 6, so a field read into its neighbour gives
             // a different number and fails even though just three are compared.
             EXPECT_EQ(e->minWidth, 1.0f);
             EXPECT_EQ(e->preferredHeight, 4.0f);
             EXPECT_EQ(e->flexibleHeight, 6.0f);
         }},
        {{{"type", "ContentSizeFitter"},
          {"horizontalFit", "MinSize"},
          {"verticalFit", "PreferredSize"}},
         [](Node* n, World&) {
             auto* f = On<ContentSizeFitter>(n);
             EXPECT_EQ(f->horizontalFit, ContentSizeFitter::FitMode::MinSize);
             EXPECT_EQ(f->verticalFit, ContentSizeFitter::FitMode::PreferredSize);
         }},
        {{{"type", "RectMask"}}, [](Node* n, World&) { EXPECT_TRUE(On<RectMask>(n)->enabled()); }},
        {{{"type", "ScrollRect"},
          {"content", "Canvas/Text"},
          {"viewport", "Canvas/Dot"},
          {"horizontal", true},
          {"vertical", false},
          {"movementType", "Unrestricted"},
          {"inertia", false},
          {"decelerationRate", 0.5},
          {"scrollSensitivity", 12}},
         [](Node* n, World& w) {
             auto* s = On<ScrollRect>(n);
             // The path names a node and the type of the field picks the component on it:
             // "Canvas/Dot" gives its RectTransform to viewport here, and its Image to a control's
             // targetGraphic.
             EXPECT_EQ(s->content.get(), w.FindNode("Canvas/Text")->GetComponent<RectTransform>());
             EXPECT_EQ(s->viewport.get(), w.FindNode("Canvas/Dot")->GetComponent<RectTransform>());
             EXPECT_TRUE(s->horizontal);
             EXPECT_FALSE(s->vertical || s->inertia);
             EXPECT_EQ(s->movementType, ScrollRect::MovementType::Unrestricted);
             EXPECT_EQ(s->decelerationRate, 0.5f);
             EXPECT_EQ(s->scrollSensitivity, 12.0f);
         }},
        {{{"type", "EventSystem"}, {"dragThreshold", 4}, {"listenToDisplay", false}},
         [](Node* n, World&) {
             auto* e = On<EventSystem>(n);
             EXPECT_EQ(e->dragThreshold, 4.0f);
             EXPECT_FALSE(e->listenToDisplay);
             // Building the component also makes it the current event system. This relies on the
             // previous example's world being gone by now.
             EXPECT_EQ(EventSystem::current, e);
         }},
        {{{"type", "Animator"},
          {"controller", "anim/gallery/Helium"},
          {"speed", 0.5},
          {"updateMode", "UnscaledTime"}},
         [](Node* n, World&) {
             auto* a = On<Animator>(n);
             ASSERT_TRUE(a->controller);
             // The example sets no parameter, so this value comes with the controller. That asset
             // lies in the regular content roots, not in the test's own folder.
             EXPECT_TRUE(a->GetBool("talking"));
             EXPECT_EQ(a->speed, 0.5f);
             EXPECT_EQ(a->updateMode, Animator::UpdateMode::UnscaledTime);
         }},
        {{{"type", "Spinner"}, {"axis", {1, 0, 0}}, {"degreesPerSecond", 12}},
         [](Node* n, World&) {
             auto* s = On<Spinner>(n);
             EXPECT_EQ(s->axis, (Vec3{1, 0, 0}));
             EXPECT_EQ(s->degreesPerSecond, 12.0f);
         }},
        {{{"type", "PressDemo"}, {"delay", 1.5}, {"hold", 0.25}},
         [](Node* n, World&) {
             auto* p = On<PressDemo>(n);
             EXPECT_EQ(p->delay, 1.5f);
             EXPECT_EQ(p->hold, 0.25f);
         }},
    };
    return examples;
}

// A headless display (textures need its renderer), a world, and a content root of our own in
// front of the others holding "textures/Probe.png" (4 x 2 pixels).
class RegistryFields : public ::testing::Test {
protected:
    // Starts from known state: the clock, layer names, screen size and assets are process-wide, so
    // a test run earlier in this program could have left them changed. After SetNames({}) the
    // examples still need the layers "Shadows", "UI" and "Popups" to resolve.
    void SetUp() override {
        Time::Reset();
        SortingLayers::SetNames({});
        Canvas::SetScreenSize({});
        Assets::Clear();
        display =
            std::make_unique<Display>(DisplayOptions{DisplayOptions::Mode::Headless, 540, 960});
        std::filesystem::create_directories(root / "textures");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
        // IMG_SavePNG returns 0 on success. If SetUp fails here, gtest skips the test body but
        // still runs TearDown.
        ASSERT_EQ(IMG_SavePNG(s, (root / "textures" / "Probe.png").string().c_str()), 0);
        SDL_FreeSurface(s);
        std::filesystem::create_directories(root / "materials");
        // The stream is a temporary, destroyed at the end of the statement. That flushes and
        // closes the file before a test loads it.
        std::ofstream(root / "materials" / "Probe.json")
            << R"({"fill": "Silhouette", "color": "#FF000080"})";
        auto roots = ContentRoots::Roots();
        // Put first in a copy of the current list, so that "textures/Probe" and "materials/Probe"
        // are looked for here, while the other roots stay reachable for the Helium controller and
        // sprites.
        roots.insert(roots.begin(), root.path());
        ContentRoots::SetRoots(roots);
    }
    void TearDown() override {
        // Takes the temporary folder out of the search before the fixture, and root with it, is
        // destroyed. The assets go next and the display last, because loaded textures depend on
        // its renderer.
        ContentRoots::SetRoots({});
        Assets::Clear();
        display.reset();
    }

    // Turns the JSON into text and parses it again, so an example takes the same way through the
    // parser as a scene file; the path given is just a name, no such file is written. No world is
    // passed in: the caller must have made one first, and the nodes end up there. A bad field
    // leaves as an AssetError.
    std::vector<Node*> Build(const json& sceneJson) {
        auto scene = Scene::Parse(sceneJson.dump(), "scenes/Probe.json");
        return SceneLoader::Build(*scene);
    }

    testsupport::TempDir root;
    std::unique_ptr<Display> display;
};

TEST_F(RegistryFields, EveryExampleBuildsWithItsValues) {
    for (const Example& e : Examples()) {
        // The checks share helpers, so a failing line alone does not tell which example it belongs
        // to; the trace adds the JSON to the message.
        SCOPED_TRACE(e.component.dump());
        World w;  // a fresh world (and event system, cameras) per example
        // An example that cannot be built ends the whole test here, unlike a wrong value, which is
        // reported before the loop goes on.
        ASSERT_NO_THROW(Build(SceneWith(e.component)));
        Node* probe = w.FindNode("Canvas/Probe");
        ASSERT_NE(probe, nullptr);
        e.check(probe, w);
    }
}

// Gives a readable type name, so the caller can tell the namespace: where the C++ ABI mangles
// names, type_index holds "N6engine9ComponentE" for engine::Component.
std::string Demangled(const std::type_index& t) {
    int status = 0;
    // Given no buffer, the function allocates the result with malloc, so it must be released with
    // free, after the copy into out. On failure it returns null, the mangled name is used instead,
    // and free accepts the null.
    char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && s ? s : t.name();
    std::free(s);
    return out;
}

// A field added to a component without an example here fails this test, so every authored
// field has been read once from a file.
TEST_F(RegistryFields, EveryEngineComponentAndEveryFieldHasAnExample) {
    std::map<std::string, std::set<std::string>> covered;
    for (const Example& e : Examples()) {
        // Makes the entry even when no field follows. UiRaycaster and RectMask have an example
        // with nothing but a type, and would otherwise count as having none.
        covered[e.component["type"]];
        for (auto it = e.component.begin(); it != e.component.end(); ++it)
            if (it.key() != "type") covered[e.component["type"]].insert(it.key());
    }
    int engineTypes = 0;
    for (const std::string& name : ComponentRegistry::Names()) {
        const ComponentRegistry::Type* type = ComponentRegistry::Find(name);
        ASSERT_NE(type, nullptr);
        const std::string cpp = Demangled(type->cppType);
        // rfind with position 0 tests for a prefix. Components outside the engine namespace are
        // passed over, except the two of the gallery, which are let in by name because they do not
        // start with "engine::".
        if (cpp.rfind("engine::", 0) != 0 && name != "Spinner" && name != "PressDemo") continue;
        ++engineTypes;
        SCOPED_TRACE(name);
        // Must come before the loop below, where covered[name] would quietly add an empty entry.
        // It stops at the first component without an example, while uncovered fields are listed
        // together.
        ASSERT_TRUE(covered.contains(name)) << "no example for " << name;
        // Compares one way: a registered field needs an example, but an example key that is no
        // registered field goes unnoticed here.
        for (const std::string& field : type->fieldNames())
            EXPECT_TRUE(covered[name].contains(field)) << name << "." << field << " has no example";
    }
    // Without a lower bound an empty registry would pass, since the loop would have nothing to
    // check. The table covers 24 engine types plus Spinner and PressDemo, which makes 26; raise
    // the number when a component is added.
    EXPECT_GE(engineTypes, 26);  // the engine's components are linked and registered
}

TEST_F(RegistryFields, SpriteFieldsFindSheetSprites) {
    if (!ContentRoots::Resolve("sprites/characters/Helium.json"))
        GTEST_SKIP() << "the sprite sheets were not built (CHIRP_BUILD_ART=OFF)";
    // Drops sheets cached by an earlier test, whose textures were made with a display that is
    // gone.
    SpriteSheet::ClearCache();
    for (const char* type : {"SpriteRenderer", "Image"}) {
        SCOPED_TRACE(type);
        World w;
        Build(SceneWith({{"type", type}, {"sprite", "characters/Helium#mouth_3"}}));
        Node* probe = w.FindNode("Canvas/Probe");
        std::shared_ptr<Sprite> s;
        // The probe has one of the two components, so one of these lines fills s and the other
        // leaves it alone.
        if (auto* r = probe->GetComponent<SpriteRenderer>()) s = r->sprite;
        if (auto* i = probe->GetComponent<Image>()) s = i->sprite;
        ASSERT_TRUE(s);
        // Compares pointers: the field must share the sprite that Find returns, not hold an equal
        // copy. The check for null above keeps two failed lookups from matching.
        EXPECT_EQ(s, Sprite::Find("characters/Helium#mouth_3"));
    }
    // TearDown clears Assets but not the sheet cache, so the sheets are released here while the
    // display still exists.
    SpriteSheet::ClearCache();
}

// One authored mistake and the error it must lead to. The rest of the scene comes from SceneWith
// and is valid.
struct BadField {
    json component;
    // For a value inside an object the name is a dotted path, as in "padding.middle".
    std::string field;    // as the error names it
    std::string problem;  // a part of the message
};

TEST_F(RegistryFields, WrongValuesFailNamingTheFieldAndBuildNothing) {
    // The error names the narrowest place it can: a width of 0 is reported as
    // "targetTexture.width", but a size with no height as "targetTexture", since the object as a
    // whole has the wrong shape. For references there are different ways to fail: "Targets/Group"
    // has no Camera, while "Targets/PlainCam" has one without a texture.
    const std::vector<BadField> cases = {
        {{{"type", "SpriteRenderer"}, {"sortingLayerName", "Shadow"}},
         "sortingLayerName",
         "no sorting layer 'Shadow'"},
        {{{"type", "SpriteRenderer"}, {"sprite", "characters/Nobody#mouth_0"}},
         "sprite",
         "cannot find the sprite 'characters/Nobody#mouth_0'"},
        {{{"type", "SpriteRenderer"}, {"sprite", "no-hash"}}, "sprite", "sheet#part"},
        {{{"type", "Camera"}, {"cullingLayers", {"Default", "Nope"}}},
         "cullingLayers",
         "no sorting layer 'Nope'"},
        {{{"type", "Camera"}, {"targetTexture", {{"width", 0}, {"height", 4}}}},
         "targetTexture.width",
         "1 to 4096"},
        {{{"type", "Camera"}, {"targetTexture", {{"width", 4}}}}, "targetTexture", "expected {"},
        {{{"type", "Camera"}, {"targetTexture", 64}}, "targetTexture", "expected {"},
        {{{"type", "RawImage"}, {"cameraTexture", "Targets/Group"}},
         "cameraTexture",
         "has no Camera"},
        {{{"type", "RawImage"}, {"cameraTexture", "Targets/PlainCam"}},
         "cameraTexture",
         "has no targetTexture"},
        {{{"type", "RawImage"}, {"texture", "textures/Missing"}}, "texture", "no image"},
        {{{"type", "RawImage"}, {"uvRect", {0, 0, 1}}}, "uvRect", "[x, y, z, w]"},
        {{{"type", "VerticalLayoutGroup"}, {"padding", {{"middle", 1}}}},
         "padding.middle",
         "no such side"},
        {{{"type", "GridLayoutGroup"}, {"padding", "wide"}}, "padding", "expected a number"},
        {{{"type", "Toggle"}, {"group", "Canvas/Dot"}}, "group", "has no ToggleGroup"},
        {{{"type", "Image"}, {"imageType", "Sliced"}},
         "imageType",
         "expected one of: Simple, Filled"},
        {{{"type", "ContentSizeFitter"}, {"verticalFit", "Huge"}},
         "verticalFit",
         "expected one of"},
    };
    for (const BadField& c : cases) {
        SCOPED_TRACE(c.component.dump());
        World w;
        try {
            Build(SceneWith(c.component));
            // Reached when nothing was thrown. The failure is not fatal, so the root count below
            // and the remaining cases are still checked.
            ADD_FAILURE() << "built";
        } catch (const AssetError& e) {
            // An exception of another type is not caught here; it leaves the test body and gtest
            // reports it as a failure, so the kind of error is part of what is tested.
            EXPECT_EQ(e.component(), c.component["type"].get<std::string>());
            EXPECT_EQ(e.field(), c.field);
            // Looks for a part of the message, so its wording may grow around that part; on
            // failure the full text is printed.
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
            EXPECT_EQ(e.nodePath(), "Canvas/Probe");
        }
        // A good scene would leave two roots, "Targets" and "Canvas". The mistake sits on the last
        // node of the tree, so a loader that kept what it had built before the error would be
        // caught here.
        EXPECT_EQ(w.rootCount(), 0);  // all or nothing
    }
}

}  // namespace
