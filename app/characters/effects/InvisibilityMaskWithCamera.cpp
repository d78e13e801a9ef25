/*
 * Covers a region with a picture from a shared second camera and fades that picture through
 * `visibility`. Clip operations and fades only write `visibility`; Place reads it, once in the
 * late update and once before drawing, and from it decides whether the mask is active, where it
 * lies and how opaque it is. Changes of active state go through SetMaskActive, which keeps the
 * static count of active masks; that count decides whether the shared camera runs and keeps its
 * texture. Start has to build the mask first, as Place does nothing without it.
 */
#include "app/characters/effects/InvisibilityMaskWithCamera.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <SDL_pixels.h>

#include "engine/anim/AnimationOperations.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "framework/logging/Logger.h"
#include "framework/screen/ScreenUtils.h"
#include "framework/subscenes/SubScene.h"
#include "framework/subscenes/SubSceneManager.h"

using engine::Vec2;
using engine::Vec3;

ENGINE_REGISTER_COMPONENT(InvisibilityMaskWithCamera);

namespace {

// An empty or unknown ease name gives a linear fade, so a clip event need not name one.
engine::Ease EaseOf(const engine::AnimationEvent& e) {
    if (e.stringParameter.empty()) return engine::Ease::Linear;
    return engine::EaseFromName(e.stringParameter).value_or(engine::Ease::Linear);
}

}  // namespace

ENGINE_REGISTER_OPERATION(InvisibilityMaskWithCamera, "MaskShow",
                          &InvisibilityMaskWithCamera::Show);
ENGINE_REGISTER_OPERATION(InvisibilityMaskWithCamera, "MaskHide",
                          &InvisibilityMaskWithCamera::Hide);
// The lambdas here unpack the event: its float is the fade time in seconds, its string the ease
// name.
ENGINE_REGISTER_OPERATION(InvisibilityMaskWithCamera, "MaskFadeIn",
                          [](InvisibilityMaskWithCamera& m, const engine::AnimationEvent& e) {
                              m.FadeIn(e.floatParameter, EaseOf(e));
                          });
ENGINE_REGISTER_OPERATION(InvisibilityMaskWithCamera, "MaskFadeOut",
                          [](InvisibilityMaskWithCamera& m, const engine::AnimationEvent& e) {
                              m.FadeOut(e.floatParameter, EaseOf(e));
                          });
ENGINE_REGISTER_OPERATION(InvisibilityMaskWithCamera, "MaskShowAndFadeOut",
                          [](InvisibilityMaskWithCamera& m, const engine::AnimationEvent& e) {
                              m.ShowAndFadeOut(e.floatParameter, EaseOf(e));
                          });
ENGINE_REGISTER_OPERATION(InvisibilityMaskWithCamera, "MaskHideAndFadeIn",
                          [](InvisibilityMaskWithCamera& m, const engine::AnimationEvent& e) {
                              m.HideAndFadeIn(e.floatParameter, EaseOf(e));
                          });

void InvisibilityMaskWithCamera::Describe(engine::Fields<InvisibilityMaskWithCamera>& f) {
    f.Field("visibility", &InvisibilityMaskWithCamera::visibility)
        .Field("size", &InvisibilityMaskWithCamera::size)
        .Field("offset", &InvisibilityMaskWithCamera::offset);
}

engine::Camera* InvisibilityMaskWithCamera::maskCamera() const { return camera.get(); }

engine::RawImage* InvisibilityMaskWithCamera::rawImage() const { return raw.get(); }

// Visibility -------------------------------------------------------------------------------

void InvisibilityMaskWithCamera::CancelFade() {
    // `visibility` is left as the fade had it, so a new fade carries on from there without a jump.
    if (fadeTweenId) engine::Tween::Cancel(*fadeTweenId);
    fadeTweenId.reset();
}

// The id is kept after a fade has run out, so having one is not enough: the tween must still be
// running.
bool InvisibilityMaskWithCamera::IsFading() const {
    return fadeTweenId && engine::Tween::IsTweening(*fadeTweenId);
}

void InvisibilityMaskWithCamera::SetVisible(bool visible) {
    // The fade goes first, or its next update would overwrite the value set here.
    CancelFade();
    visibility = visible ? 1.0f : 0.0f;
}

void InvisibilityMaskWithCamera::Fade(bool visible, float fadeTime, engine::Ease ease,
                                      std::function<void()> onComplete) {
    CancelFade();
    const float to = visible ? 1.0f : 0.0f;
    // Written as a negation so that NaN takes this branch along with zero and negative times. The
    // callback then runs before Fade returns, so callers must be ready for that.
    if (!(fadeTime > 0.0f)) {
        visibility = to;
        if (onComplete) onComplete();
        return;
    }
    engine::Ref<InvisibilityMaskWithCamera> self = this;
    // The fade starts at the current visibility and takes the whole time however short the way is:
    // from 0.75 to 1 in 2 s, a linear fade moves 0.125 per second.
    fadeTweenId = engine::Tween::Value(visibility, to, fadeTime)
                      .SetEase(ease)
                      .SetTarget(static_cast<const engine::Object*>(this))
                      .OnUpdate([self](float v) {
                          if (self) self->visibility = v;
                      })
                      .OnComplete([self, to, done = std::move(onComplete)] {
                          // Sets the exact end value, so the `visibility < 1` test in Place does
                          // not depend on the last update's rounding. `done` is outside the check
                          // and runs even if the mask is gone.
                          if (self) self->visibility = to;
                          if (done) done();
                      })
                      .Start();
}

void InvisibilityMaskWithCamera::FadeIn(float fadeTime, engine::Ease ease,
                                        std::function<void()> onComplete) {
    Fade(true, fadeTime, ease, std::move(onComplete));
}

void InvisibilityMaskWithCamera::FadeIn(float fadeTime, std::function<void()> onComplete) {
    Fade(true, fadeTime, engine::Ease::Linear, std::move(onComplete));
}

void InvisibilityMaskWithCamera::FadeOut(float fadeTime, engine::Ease ease,
                                         std::function<void()> onComplete) {
    Fade(false, fadeTime, ease, std::move(onComplete));
}

void InvisibilityMaskWithCamera::FadeOut(float fadeTime, std::function<void()> onComplete) {
    Fade(false, fadeTime, engine::Ease::Linear, std::move(onComplete));
}

void InvisibilityMaskWithCamera::ShowAndFadeOut(float fadeTime, engine::Ease ease) {
    // Jumping to 1 first gives the fade its full range, whatever the visibility was before.
    SetVisible(true);
    Fade(false, fadeTime, ease);
}

void InvisibilityMaskWithCamera::HideAndFadeIn(float fadeTime, engine::Ease ease) {
    // As above in reverse: the fade has to begin at 0, not at the value reached so far.
    SetVisible(false);
    Fade(true, fadeTime, ease);
}

// Set-up -----------------------------------------------------------------------------------

void InvisibilityMaskWithCamera::Start() { SetUp(); }

// Every early return leaves `mask` null, which turns Place into a no-op; nothing else calls SetUp
// to try again. The order matters: the canvas gives `ratio`, and SetUpCamera needs `ratio` for the
// texture size.
void InvisibilityMaskWithCamera::SetUp() {
    engine::Camera* main = engine::Camera::main();
    if (!main) {
        engine::Log::Warning("InvisibilityMaskWithCamera -> " + node()->Path() +
                             ": no main camera");
        return;
    }
    Wendor::SubScene* subScene = Wendor::SubSceneManager::FindSubSceneOf(node());
    engine::Canvas* c = subScene ? subScene->GetCanvas() : nullptr;
    if (!c && !engine::Canvas::RootCanvases().empty()) c = engine::Canvas::RootCanvases().front();
    if (!c) {
        engine::Log::Warning("InvisibilityMaskWithCamera -> " + node()->Path() + ": no canvas");
        return;
    }
    canvas = c;
    // World units of the main camera to canvas units (UI world units are screen pixels).
    const float pixelsPerUnit =
        static_cast<float>(main->pixelHeight()) / (2.0f * main->orthographicSize);
    const Vec3 canvasScale = c->node()->localScale();
    // With a screen 960 pixels high and an orthographic size of 4.8, one world unit is 960 / 9.6 =
    // 100 pixels; a canvas scale of 0.5 makes that 200 canvas units. A zero scale counts as 1 to
    // avoid dividing by zero.
    ratio = {pixelsPerUnit / (canvasScale.x != 0.0f ? canvasScale.x : 1.0f),
             pixelsPerUnit / (canvasScale.y != 0.0f ? canvasScale.y : 1.0f)};

    SetUpCamera(*main);

    engine::Node* m = nullptr;
    try {
        auto t = engine::Assets::Load<engine::Template>(MASK_TEMPLATE);
        m = engine::Instantiate(
            *t.get(), engine::InstantiateParams{c->node(), false, Vec3{offset.x, offset.y, 0.0f}});
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("InvisibilityMaskWithCamera -> ") + e.what());
        return;
    }
    m->SetAsFirstSibling();
    mask = m;
    maskRect = engine::RectTransform::Of(m);
    engine::Node* rawNode = m->Find("RawImage");
    // A template without the "RawImage" child leaves both references empty; later uses check for
    // that.
    raw = rawNode ? rawNode->GetComponent<engine::RawImage>() : nullptr;
    rawRect = rawNode ? engine::RectTransform::Of(rawNode) : nullptr;
    if (engine::RawImage* r = raw.get()) r->raycastTarget = false;
    if (engine::RectTransform* rr = rawRect.get())
        rr->SetSizeDelta({Wendor::ScreenUtils::ScreenWidthUnits(main) * ratio.x,
                          Wendor::ScreenUtils::ScreenHeightUnits(main) * ratio.y});
    // Starts inactive to agree with `counted`, which is still false. The Place call below switches
    // both on together if the region is to be masked.
    m->SetActive(false);

    // Tweens (the panel's snap) move the region after the late updates: place again right
    // before drawing, so the window never trails its character.
    systemWorld = node()->world();
    engine::Ref<InvisibilityMaskWithCamera> self = this;
    placeSystem = systemWorld->AddSystem(
        engine::FramePhase::Render,
        [self] {
            // The enabled check is needed because this system keeps running while the component is
            // disabled, and Place would switch the mask on again after OnDisable.
            if (InvisibilityMaskWithCamera* s = self.get(); s && s->isActiveAndEnabled())
                s->Place();
        },
        -100);
    Place();
}

void InvisibilityMaskWithCamera::SetUpCamera(engine::Camera& main) {
    engine::World* world = node()->world();
    // The lookup by name is what makes the masks share one camera: the first creates it, later
    // ones adopt it and keep their target size at 0.
    if (engine::Node* existing = world->FindNode(MASK_CAMERA_NAME)) {
        camera = existing->GetComponent<engine::Camera>();
        if (camera) return;
    }
    engine::Node* n = engine::Node::Create(MASK_CAMERA_NAME);
    const Vec3 p = main.node()->position();
    n->SetPosition({p.x, p.y, MASK_CAMERA_Z});
    n->SetRotation(main.node()->rotation());
    auto* cam = n->AddComponent<engine::Camera>();
    cam->CopyFrom(main);
    // At least 1, so the division below is defined and the clamp's upper bound is not under its
    // lower one.
    const int screenW = std::max(main.pixelWidth(), 1);
    const int screenH = std::max(main.pixelHeight(), 1);
    // Rounded, not truncated: 2 x 4.8 x 100 comes out a hair below 960 in floats.
    targetHeight = std::clamp(static_cast<int>(std::lround(2.0f * cam->orthographicSize * ratio.y)),
                              1, screenH);
    // The width follows the screen's aspect. On a 640 x 960 screen with orthographic size 4.8 and
    // a ratio of 50, the height is 480 and the width 480 / 960 * 640 = 320.
    targetWidth = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(targetHeight) / screenH * screenW)));
    camera = cam;
    // Settles the new camera's state at once: while no mask is counted it is switched off.
    UpdateCameraUse();
}

void InvisibilityMaskWithCamera::EnsureTargetTexture() {
    engine::Camera* cam = camera.get();
    if (!cam) return;
    if (!cam->targetTexture) {
        const engine::Camera* main = engine::Camera::main();
        int w = targetWidth, h = targetHeight;
        if (w <= 0 || h <= 0) {  // the camera was set up by another mask
            h = main ? std::max(main->pixelHeight(), 1) : 1;
            w = main ? std::max(main->pixelWidth(), 1) : 1;
        }
        // If creation fails, the target stays null: the camera is kept off, and the next Place
        // that wants the mask tries again.
        try {
            cam->targetTexture = engine::Texture::CreateRenderTarget(w, h, SDL_PIXELFORMAT_RGB565);
            Wendor::Logger::Write("RenderTexture created in InvisibilityMaskWithCamera " +
                                  std::to_string(w) + "x" + std::to_string(h));
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("InvisibilityMaskWithCamera -> ") + e.what());
        }
    }
    // Done on every call, not just after creation, because SetMaskActive(false) clears this mask's
    // picture while other masks may keep the texture alive.
    if (engine::RawImage* r = raw.get()) r->texture = cam->targetTexture;
}

// Per frame --------------------------------------------------------------------------------

bool InvisibilityMaskWithCamera::IsOnScreen() const {
    const engine::Camera* main = engine::Camera::main();
    if (!main) return false;
    const Vec3 scale = node()->lossyScale();
    const Vec3 p = node()->position();
    // The offset takes the signed scale and the half size its absolute value: a mirrored node
    // moves the centre to its other side, yet `lo` stays below `hi`. Size 2.4 x 3.4 and offset 1.6
    // up at scale 0.5 give a centre 0.8 up and half sizes of 0.6 and 0.85.
    const Vec3 c{p.x + offset.x * scale.x, p.y + offset.y * scale.y, p.z};
    const Vec3 e{size.x * std::fabs(scale.x) / 2.0f, size.y * std::fabs(scale.y) / 2.0f, 0.0f};
    const Vec3 lo = main->WorldToScreenPoint(c - e);
    const Vec3 hi = main->WorldToScreenPoint(c + e);
    const float w = static_cast<float>(main->pixelWidth());
    const float h = static_cast<float>(main->pixelHeight());
    // The bounds are inclusive, so a region just touching the screen's edge counts as on screen.
    return lo.x <= w && hi.x >= 0.0f && hi.y >= 0.0f && lo.y <= h;
}

void InvisibilityMaskWithCamera::LateUpdate() { Place(); }

void InvisibilityMaskWithCamera::Place() {
    engine::Node* m = mask.get();
    if (!m) return;
    const bool wanted = visibility < 1.0f && IsOnScreen();
    // Called before the return because an unwanted mask must also give up its picture and its
    // place in the count.
    SetMaskActive(wanted);
    if (!wanted) return;
    engine::Camera* main = engine::Camera::main();
    if (!main) return;
    const Vec3 camPos = main->node()->position();
    // The shared camera keeps to the main camera's view (a shake or pan moves both).
    if (engine::Camera* mc = camera.get()) {
        // Only x and y follow the main camera; z keeps the depth that leaves the characters out of
        // the picture.
        const Vec3 mp = mc->node()->position();
        if (mp.x != camPos.x || mp.y != camPos.y)
            mc->node()->SetPosition({camPos.x, camPos.y, mp.z});
    }
    const Vec3 scale = node()->lossyScale();
    const Vec3 p = node()->position();
    const Vec2 centre{p.x + offset.x * scale.x, p.y + offset.y * scale.y};
    if (engine::RectTransform* r = maskRect.get()) {
        // For example, size 2.4 x 3.4 at scale 0.5 with a ratio of 100 gives a rectangle of 120 x
        // 170 canvas units.
        r->SetSizeDelta(
            {size.x * std::fabs(scale.x) * ratio.x, size.y * std::fabs(scale.y) * ratio.y});
        r->SetAnchoredPosition({(centre.x - camPos.x) * ratio.x, (centre.y - camPos.y) * ratio.y});
    }
    if (engine::RawImage* ri = raw.get()) ri->color.a = 1.0f - visibility;
    // The exact opposite of the rectangle's own shift, so the two cancel out. With the centre 2
    // units right of the camera and a ratio of 100, the rectangle sits at +200 and the picture at
    // -200 inside it.
    if (engine::RectTransform* rr = rawRect.get())
        rr->SetAnchoredPosition({(camPos.x - centre.x) * ratio.x, (camPos.y - centre.y) * ratio.y});
}

void InvisibilityMaskWithCamera::SetMaskActive(bool active) {
    // The texture must exist before the count changes below, since UpdateCameraUse enables the
    // camera only if it has a target.
    if (active) EnsureTargetTexture();
    if (engine::Node* m = mask.get(); m && m->activeSelf() != active) m->SetActive(active);
    // An idle mask holds no picture: the screen-sized target goes once no mask shows.
    if (!active)
        if (engine::RawImage* r = raw.get()) r->texture = nullptr;
    // Place calls this twice a frame, and OnDisable and OnDestroy call it too; `counted` lets only
    // real changes through, so each mask adds at most 1 to the total.
    if (active != counted) {
        counted = active;
        activeMasks += active ? 1 : -1;
        UpdateCameraUse();
    }
}

void InvisibilityMaskWithCamera::UpdateCameraUse() {
    // Being static, this finds the camera by name instead of through one mask's reference. Without
    // a current world or such a node there is nothing to switch.
    engine::World* world = engine::World::Current();
    engine::Node* n = world ? world->FindNode(MASK_CAMERA_NAME) : nullptr;
    if (auto* cam = n ? n->GetComponent<engine::Camera>() : nullptr) {
        // Without its texture the camera would draw over the screen.
        const bool use = activeMasks > 0 && cam->targetTexture;
        if (cam->enabled() != use) cam->SetEnabled(use);
        // The mask that just went inactive has already dropped its own reference to the texture.
        if (activeMasks <= 0) cam->targetTexture.reset();
    }
}

// The rectangle hangs under the canvas, so disabling this component does not hide it by itself,
// and Place no longer runs to do so.
void InvisibilityMaskWithCamera::OnDisable() { SetMaskActive(false); }

void InvisibilityMaskWithCamera::OnDestroy() {
    CancelFade();
    // Changes nothing in the count if OnDisable has already run.
    SetMaskActive(false);
    // `systemWorld` is a plain pointer, so it is compared with the current world before being
    // used.
    if (systemWorld && engine::World::Current() == systemWorld)
        systemWorld->RemoveSystem(placeSystem);
    // The rectangle lives under the canvas, not under the character: it goes with its owner.
    if (engine::Node* m = mask.get()) engine::Destroy(m);
}
