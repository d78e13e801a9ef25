#pragma once
// The first screen after start-up and the bottom of the navigation stack: the app's logo, a big
// play button and a row of buttons at the bottom (about, rate the app). Play opens the play
// screen when a working recording exists and the record screen otherwise. The back key asks
// whether to leave; yes finishes the menu, which quits the app.
//
//   Canvas/Logo                                      logo (glides in from above, or from the
//                                                    preloading screen's logo on the first show)
//   Canvas/PlayButton                                playButton (fades in)
//   Canvas/BottomButtons                             bottomButtons (rises from below the screen)
//   Canvas/BottomButtons/LeftButtons/InfoButton      about
//   Canvas/BottomButtons/RightButtons/RateAppButton  rateAppButton, with its button message
//
// The rate-app button shows once the app rater first found the prompt due (stored "apprtbtvs").
// Entered from another screen than the preloading one, the menu may bring up an interstitial
// advert (not when the record screen gave up without the microphone permission) and ends its
// loading once none shows.
#include <memory>

#include "app/shell/ChirpPuppetSceneScript.h"
#include "app/ui/messages/ButtonMessageManager.h"
#include "app/ui/messages/ButtonMessageScript.h"
#include "app/ui/toolbar/TextButtonScript.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "framework/graphics/UiVisibility.h"

class MenuSceneScript : public ChirpPuppetSceneScript {
public:
    static inline MenuSceneScript* instance = nullptr;
    static inline const std::string RATE_APP_MESSAGE = "RateApp";
    static constexpr float LOGO_HIDDEN_HEIGHTS = 1.1f;  // the hidden logo sits this far above

    // Authored: the screens the play button leads to (null until they exist in the scene).
    engine::Ref<Wendor::SubScene> playScene;
    engine::Ref<Wendor::SubScene> recordScene;
    engine::Ref<Wendor::SubScene> aboutScene;
    static void Describe(engine::Fields<MenuSceneScript>& f);

    // Button handlers
    void OnPlayButtonClick();
    void OnInfoButtonClick();
    void OnRateAppButtonClick();
    void OnBackButtonClick() override;

    void OnSubSceneNodeAwake() override;
    void OnSubSceneNodeStart() override;
    void OnSubSceneNodeDestroy() override;
    void OnSubSceneLoading() override;
    bool SubSceneFinishedLoading() override;
    void OnSubSceneShow() override;
    float OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                   Wendor::SubScene* lastScene) override;
    void OnSubSceneShowTransitionFinished() override;
    float OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                   Wendor::SubScene* nextScene) override;

    TextButtonScript* GetPlayButton() const { return playButton.get(); }
    engine::RectTransform* GetLogo() const { return logo.get(); }
    engine::RectTransform* GetBottomButtons() const { return bottomButtons.get(); }
    engine::Button* GetRateAppButton() const { return rateAppButton.get(); }
    float LogoShownPosY() const { return logoShownPosY; }
    float BottomButtonsShownPosY() const { return bottomButtonsShownPosY; }

private:
    void Wire(engine::Button* button, void (MenuSceneScript::*handler)());
    void SetAnchoredY(engine::RectTransform* rect, float y);
    void MoveAnchoredY(engine::RectTransform* rect, float y, engine::Ease ease);
    void FadePlayButton(bool in);

    engine::Ref<TextButtonScript> playButton;
    engine::Ref<Wendor::UiVisibility> playButtonVisibility;
    engine::Ref<engine::RectTransform> logo;
    engine::Ref<engine::RectTransform> bottomButtons;
    engine::Ref<engine::Button> infoButton;
    engine::Ref<engine::Button> rateAppButton;
    engine::Ref<ButtonMessageScript> rateAppButtonMessage;
    std::unique_ptr<ButtonMessageManager> buttonMessages;
    float logoShownPosY = 0.0f;
    float bottomButtonsShownPosY = 0.0f;
};
