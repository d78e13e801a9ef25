/*
 * Drives the main menu: it places the logo, the play button and the bottom row out of sight at
 * each show, then moves them in and out with the transitions. Awake records where the logo and the
 * row belong, and later movements lead back to those heights. Loading may bring up an advert, and
 * the loading isn't reported finished while it is up. A stored flag decides whether the rate
 * button is visible, and the taps lead to other screens or to dialogs.
 */
#include "app/screens/menu/MenuSceneScript.h"

#include <algorithm>

#include "app/recordings/Files.h"
#include "app/screens/RecordSceneScript.h"
#include "app/screens/permission/AndroidPermissionSceneScript.h"
#include "app/screens/start/PreloadingSceneScript.h"
#include "app/services/AdvertisingService.h"
#include "app/services/AppRater.h"
#include "app/shell/Constants.h"
#include "app/ui/dialogs/AlertDialogManager.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Label.h"
#include "framework/persistence/Preferences.h"
#include "framework/resources/Strings.h"

using engine::Node;
using engine::RectTransform;
using Wendor::Strings;

ENGINE_REGISTER_COMPONENT(MenuSceneScript);

// The three screens come from the authored data and may be empty, so the click handlers test them
// before use.
void MenuSceneScript::Describe(engine::Fields<MenuSceneScript>& f) {
    f.Include<ChirpPuppetSceneScript>()
        .Field("playScene", &MenuSceneScript::playScene)
        .Field("recordScene", &MenuSceneScript::recordScene)
        .Field("aboutScene", &MenuSceneScript::aboutScene);
}

void MenuSceneScript::OnSubSceneNodeAwake() {
    ChirpPuppetSceneScript::OnSubSceneNodeAwake();
    instance = this;
    if (Node* n = node()->Find("Canvas/PlayButton")) {
        playButton = n->GetComponent<TextButtonScript>();
        playButtonVisibility = n->GetComponent<Wendor::UiVisibility>();
        Wire(n->GetComponent<engine::Button>(), &MenuSceneScript::OnPlayButtonClick);
    }
    if (Node* n = node()->Find("Canvas/Logo")) logo = n->GetComponent<RectTransform>();
    if (Node* n = node()->Find("Canvas/BottomButtons"))
        bottomButtons = n->GetComponent<RectTransform>();
    if (Node* n = node()->Find("Canvas/BottomButtons/LeftButtons/InfoButton")) {
        infoButton = n->GetComponent<engine::Button>();
        Wire(infoButton.get(), &MenuSceneScript::OnInfoButtonClick);
    }
    if (Node* n = node()->Find("Canvas/BottomButtons/RightButtons/RateAppButton")) {
        rateAppButton = n->GetComponent<engine::Button>();
        rateAppButtonMessage = n->GetComponent<ButtonMessageScript>();
        Wire(rateAppButton.get(), &MenuSceneScript::OnRateAppButtonClick);
    }
    buttonMessages = std::make_unique<ButtonMessageManager>(this, 1);
    // Registered only when the component exists; OnSubSceneShow makes the same test before it asks
    // for this message.
    if (rateAppButtonMessage) buttonMessages->Add(RATE_APP_MESSAGE, rateAppButtonMessage.get());
    // Taken before the first show moves anything. Read later, these could be the hidden positions,
    // and the transitions would then bring the logo and the row to the wrong place.
    if (logo) logoShownPosY = logo->anchoredPosition().y;
    if (bottomButtons) bottomButtonsShownPosY = bottomButtons->anchoredPosition().y;
}

void MenuSceneScript::OnSubSceneNodeStart() {
    ChirpPuppetSceneScript::OnSubSceneNodeStart();
    if (playButton) playButton->SetText(GetString(Strings::start));
    if (rateAppButtonMessage) rateAppButtonMessage->SetText(GetString(Strings::rateAppTitle));
    if (Node* n = node()->Find("Canvas/Logo/Subtitle"))
        if (auto* subtitle = n->GetComponent<engine::Label>())
            subtitle->SetText(GetString(Strings::appSubtitle));
}

void MenuSceneScript::OnSubSceneNodeDestroy() {
    if (instance == this) instance = nullptr;
    // The manager was given a pointer to this screen, so it goes before the base class takes the
    // screen down.
    buttonMessages.reset();
    ChirpPuppetSceneScript::OnSubSceneNodeDestroy();
}

void MenuSceneScript::Wire(engine::Button* button, void (MenuSceneScript::*handler)()) {
    if (!button) return;
    // Only while in front: a modal dialog or a moving screen keeps the menu's taps away.
    button->onClick.Add([this, handler] {
        if (IsResumed()) (this->*handler)();
    });
}

// Cancels the tweens on the node first, since one still running would overwrite the new position
// at its next step. This finds the tweens of MoveAnchoredY because both use the node as the
// target; keep the two alike.
void MenuSceneScript::SetAnchoredY(RectTransform* rect, float y) {
    if (!rect) return;
    engine::Tween::Cancel(static_cast<const engine::Object*>(rect->node()));
    rect->SetAnchoredPosition({rect->anchoredPosition().x, y});
}

// Glides from wherever the rect is now to the given height. The callbacks test the reference at
// each call, so a rect that has gone away meanwhile is left alone, and a null rect starts nothing.
void MenuSceneScript::MoveAnchoredY(RectTransform* rect, float y, engine::Ease ease) {
    if (!rect) return;
    engine::Ref<RectTransform> ref = rect;
    engine::Tween::MoveAnchoredY([ref] { return ref ? ref->anchoredPosition() : engine::Vec2{}; },
                                 [ref](engine::Vec2 p) {
                                     if (ref) ref->SetAnchoredPosition(p);
                                 },
                                 y, DefaultTransitionSecs())
        .SetEase(ease)
        .SetTarget(static_cast<const engine::Object*>(rect->node()))
        .Start();
}

void MenuSceneScript::FadePlayButton(bool in) {
    if (!playButtonVisibility) return;
    if (in)
        playButtonVisibility->FadeIn(DefaultTransitionSecs(), FadeInEase());
    else
        playButtonVisibility->FadeOut(DefaultTransitionSecs(), FadeOutEase());
}

void MenuSceneScript::OnSubSceneLoading() {
    ChirpPuppetSceneScript::OnSubSceneLoading();
    // Back from another screen an interstitial may come up, except after the start-up and when
    // the record screen gave up for want of the microphone (the user has just been refused).
    Wendor::SubScene* last = GetLastSubScene();
    // No last screen means there is nothing to come back from, so it counts as the start-up too.
    if (!last || dynamic_cast<PreloadingSceneScript*>(last)) return;
    // The permission screen counts as recording as well, because it can be the last one seen when
    // the microphone was refused.
    const bool fromRecording =
        dynamic_cast<RecordSceneScript*>(last) || dynamic_cast<AndroidPermissionSceneScript*>(last);
    if (fromRecording && !RecordSceneScript::HasRecordAudioPermission()) return;
    AdvertisingService::Instance().TryShowInterstitial();
}

// While the advert is up the answer is no, whatever the base class would say; only afterwards is
// the base class asked.
bool MenuSceneScript::SubSceneFinishedLoading() {
    if (AdvertisingService::Instance().IsInterstitialShowing()) return false;
    return ChirpPuppetSceneScript::SubSceneFinishedLoading();
}

void MenuSceneScript::OnSubSceneShow() {
    ChirpPuppetSceneScript::OnSubSceneShow();
    // Hidden at once, so that the fade of the show transition starts from nothing.
    if (playButtonVisibility) playButtonVisibility->Hide();
    // Lowered by its own height: a row 200 high starts at -200 and rises from there to its
    // recorded height.
    if (bottomButtons) SetAnchoredY(bottomButtons.get(), -bottomButtons->size().y);

    if (logo) {
        // The cast gives null both for no last screen and for any other screen, and either way the
        // logo takes the plain entrance from above.
        auto* preloading = dynamic_cast<PreloadingSceneScript*>(GetLastSubScene());
        Wendor::SpriteVisibility* preloadingLogo = preloading ? preloading->GetLogo() : nullptr;
        engine::SpriteRenderer* sprite =
            preloadingLogo ? preloadingLogo->GetComponent<engine::SpriteRenderer>() : nullptr;
        // The shown height is set first, which also stops any running glide; if there is no main
        // camera, the logo simply stays there.
        if (sprite && sprite->sprite) {
            // The two logos coincide: this one hangs from its top edge, at the other's top.
            SetAnchoredY(logo.get(), logoShownPosY);
            const Node* from = preloadingLogo->node();
            // Sprite height times the node's scale: a sprite 4 units high at scale 0.5 is drawn 2
            // high, so its top lies 1 above the node's position.
            const float drawnHeight = sprite->sprite->size().y * from->localScale().y;
            engine::Vec3 top = from->position();
            top.y += drawnHeight * 0.5f;
            // UI nodes live in screen pixels; the preloading logo in the camera's world.
            if (engine::Camera* camera = ChirpPuppetCanvas::MainCamera()) {
                engine::Vec3 p = camera->WorldToScreenPoint(top);
                // Keeps the logo's own depth, as the z of a projected point is a distance from the
                // camera and means nothing for the layout.
                p.z = logo->node()->position().z;
                logo->node()->SetPosition(p);
            }
        } else {
            // The logo hangs from its top edge, so one 300 high goes to y 330, which leaves its
            // lower edge 30 above the anchor.
            SetAnchoredY(logo.get(), LOGO_HIDDEN_HEIGHTS * logo->size().y);
        }
    }

    // Once the rater has said yes, the flag stays stored, so the button remains on later shows
    // even when the rater says no. The message is asked for only on a yes.
    if (AppRater::Instance().AppLaunched()) {
        if (rateAppButtonMessage) buttonMessages->ShowAfterShowSceneTransition(RATE_APP_MESSAGE);
        if (engine::SettingsStore::GetInt(Wendor::Preferences::KEY_APP_RATER_BUTTON_VISIBLE) != 1)
            engine::SettingsStore::SetInt(Wendor::Preferences::KEY_APP_RATER_BUTTON_VISIBLE, 1);
    }
    // Comes after the flag is stored, so the button appears in the same show as its message. With
    // nothing stored the default 0 keeps it hidden.
    if (rateAppButton)
        rateAppButton->node()->SetActive(
            engine::SettingsStore::GetInt(Wendor::Preferences::KEY_APP_RATER_BUTTON_VISIBLE, 0) ==
            1);
}

// The glides start from the places OnSubSceneShow chose, so it has to run first. Missing parts
// need no test here, as the helpers accept null.
float MenuSceneScript::OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                                Wendor::SubScene* lastScene) {
    FadePlayButton(true);
    MoveAnchoredY(bottomButtons.get(), bottomButtonsShownPosY, MoveInEase());
    MoveAnchoredY(logo.get(), logoShownPosY, MoveInEase());
    const float base = ChirpPuppetSceneScript::OnSubSceneShowTransition(type, lastScene);
    return std::max(base, DefaultTransitionSecs());
}

void MenuSceneScript::OnSubSceneShowTransitionFinished() {
    ChirpPuppetSceneScript::OnSubSceneShowTransitionFinished();
    // Writes out the rate button's flag, which OnSubSceneShow only set, once the movement is over.
    engine::SettingsStore::Save();
}

float MenuSceneScript::OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                                Wendor::SubScene* nextScene) {
    FadePlayButton(false);
    // The tests are needed here, unlike in the show transition, because the size is read before
    // the helper can check for null.
    if (bottomButtons) MoveAnchoredY(bottomButtons.get(), -bottomButtons->size().y, MoveOutEase());
    if (logo) MoveAnchoredY(logo.get(), LOGO_HIDDEN_HEIGHTS * logo->size().y, MoveOutEase());
    const float base = ChirpPuppetSceneScript::OnSubSceneHideTransition(type, nextScene);
    return std::max(base, DefaultTransitionSecs());
}

// Looks for a recording at each tap, so the target changes as soon as one is made or deleted. An
// unset screen is logged and the menu stays.
void MenuSceneScript::OnPlayButtonClick() {
    Wendor::SubScene* target = Files::ExistsRecording() ? playScene.get() : recordScene.get();
    if (!target) {
        engine::Log::Warning("MenuSceneScript: the screen to play or record is not in the scene");
        return;
    }
    ShowSubScene(target);
}

void MenuSceneScript::OnInfoButtonClick() {
    if (aboutScene) ShowSubScene(aboutScene.get());
}

// The answers go straight to the rater and use nothing of this screen, so they hold even if the
// menu is gone by then.
void MenuSceneScript::OnRateAppButtonClick() {
    if (!AlertDialogManager::instance) return;
    AlertDialogManager::instance->ShowConfirm(
        "", GetString(Strings::rateAppText, Constants::APP_NAME),
        [] { AppRater::Instance().OnPositiveAnswer(); },
        [] { AppRater::Instance().OnNegativeAnswer(); });
}

// Without a dialog manager nobody can be asked, so back leaves at once instead of doing nothing.
void MenuSceneScript::OnBackButtonClick() {
    if (!AlertDialogManager::instance) {
        FinishSubScene();
        return;
    }
    engine::Ref<MenuSceneScript> self = this;
    // Only a yes has a callback; after a no the menu just carries on. The reference is tested
    // because the answer comes later, when the screen may be gone.
    AlertDialogManager::instance->ShowConfirm("", GetString(Strings::exitConfirm), [self] {
        if (self) self->FinishSubScene();
    });
}
