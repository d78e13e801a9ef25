/*
 * Runs the about screen, from finding its nodes to opening its links. Awake collects the label,
 * the layout and the buttons, and Start fills the parts of the bottom text that stay the same,
 * leaving the links to be put in at each show. The show puts the column at its hidden padding, and
 * the two transitions tween that padding through one shared tween id. Taps on buttons and links
 * act only while the screen is resumed, and most end in a web address being opened.
 */
#include "app/screens/about/AboutSceneScript.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/services/ConsentService.h"
#include "app/shell/Constants.h"
#include "app/ui/snackbar/SnackBar.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/platform/Application.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRebuilder.h"
#include "framework/resources/Strings.h"
#include "framework/ui/links/RichTextLinkHandler.h"

using engine::Node;

ENGINE_REGISTER_COMPONENT(AboutSceneScript);

namespace {

// The replaceable function wins when one is set; otherwise the year comes from the device clock,
// where tm_year counts from 1900, so 124 gives 2024.
int ThisYear() {
    if (AboutSceneScript::currentYear) return AboutSceneScript::currentYear();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty: it would match at every
// position and the loop would not end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

void AboutSceneScript::Describe(engine::Fields<AboutSceneScript>& f) {
    f.Include<ChirpPuppetSceneScript>()
        .Field("layoutHiddenPaddingBottom", &AboutSceneScript::layoutHiddenPaddingBottom)
        .Field("templateLoaders", &AboutSceneScript::templateLoaders);
}

// A clock set before the first year, say to 1970, still gives "2017" and not a span running
// backwards; 2024 gives "2017 - 2024".
std::string AboutSceneScript::YearsText(int thisYear) {
    if (thisYear <= FIRST_YEAR) return std::to_string(FIRST_YEAR);
    return std::to_string(FIRST_YEAR) + " - " + std::to_string(thisYear);
}

void AboutSceneScript::OnSubSceneNodeAwake() {
    ChirpPuppetSceneScript::OnSubSceneNodeAwake();
    instance = this;
    if (Node* n = node()->Find("Canvas/VerticalLayout/BottomText")) {
        bottomText = n->GetComponent<engine::Label>();
        if (auto* links = n->GetComponent<Wendor::RichTextLinkHandler>()) {
            // The links carry short ids instead of addresses, so the handler must not open them
            // itself; OnBottomTextClick turns each id into an action.
            links->autoOpenUris = false;
            links->OnClick.Add([this](const std::string& id) {
                if (IsResumed()) OnBottomTextClick(id);
            });
        }
    }
    if (Node* n = node()->Find("Canvas/VerticalLayout")) {
        layout = n->GetComponent<engine::LayoutGroup>();
        layoutRect = n->GetComponent<engine::RectTransform>();
    }
    // Must be read before the first show, which overwrites the padding with the hidden value; this
    // copy is what the show transition returns to.
    if (layout) layoutShownPaddingBottom = static_cast<int>(layout->padding.bottom);
    Wire("Canvas/VerticalLayout/Social/InstagramButton", &AboutSceneScript::OnInstagramButtonClick);
    Wire("Canvas/VerticalLayout/Social/TwitterButton", &AboutSceneScript::OnTwitterButtonClick);
}

// A missing node or button is passed over silently, so a scene without one of the social buttons
// still works.
void AboutSceneScript::Wire(const std::string& path, void (AboutSceneScript::*handler)()) {
    Node* n = node()->Find(path);
    auto* button = n ? n->GetComponent<engine::Button>() : nullptr;
    if (!button) return;
    button->onClick.Add([this, handler] {
        if (IsResumed()) (this->*handler)();
    });
}

void AboutSceneScript::OnSubSceneNodeStart() {
    ChirpPuppetSceneScript::OnSubSceneNodeStart();
    titleString =
        GetString(Wendor::Strings::aboutX, Constants::APP_NAME) + " " + Constants::APP_VERSION;
    if (bottomText) {
        originalBotomString = bottomText->text;
        // Years and rights are settled once here, while the links placeholder stays in the stored
        // text for OnSubSceneShow to fill.
        ReplaceAll(originalBotomString, YEARS_PLACEHOLDER, YearsText(ThisYear()));
        ReplaceAll(originalBotomString, RIGHTS_PLACEHOLDER,
                   GetString(Wendor::Strings::allRightsReserved));
    }
}

void AboutSceneScript::OnSubSceneNodeDestroy() {
    // Cleared only if it still points here, so that another about screen that has registered
    // itself since is not forgotten.
    if (instance == this) instance = nullptr;
    ChirpPuppetSceneScript::OnSubSceneNodeDestroy();
}

void AboutSceneScript::OnSubSceneLoading() {
    ChirpPuppetSceneScript::OnSubSceneLoading();
    for (auto& loader : templateLoaders)
        if (loader) loader->LoadTemplate();
}

// One loader still at work holds the whole screen back, and empty entries in the list are skipped.
// After that the answer depends on the screen being shown.
bool AboutSceneScript::SubSceneFinishedLoading() {
    for (auto& loader : templateLoaders)
        if (loader && loader->IsLoading()) return false;
    return IsShown();
}

// Goes in the reverse order of OnSubSceneLoading: the templates first, then the base class.
void AboutSceneScript::OnSubSceneUnload() {
    for (auto& loader : templateLoaders)
        if (loader) loader->UnloadTemplate();
    ChirpPuppetSceneScript::OnSubSceneUnload();
}

void AboutSceneScript::OnSubSceneShow() {
    ChirpPuppetSceneScript::OnSubSceneShow();
    if (SnackBar::instance) SnackBar::instance->Show(titleString, SnackBar::Length::Indefinite);
    // The show transition tweens from whatever the padding is now, so without this the column
    // would already stand in its place and not slide.
    SetPaddingBottom(layoutHiddenPaddingBottom);
    if (bottomText) {
        std::string links = "<link=\"wendor\"><u>" + WENDOR_SITE_NAME + "</u></link> - " +
                            "<link=\"policy\"><u>" + GetString(Wendor::Strings::privacyPolicy) +
                            "</u></link>";
        // Asked anew at each show, so the options link follows the consent service's present
        // answer.
        if (ConsentService::Instance().IsPrivacyOptionsRequired())
            links += " - <link=\"options\"><u>" + GetString(Wendor::Strings::privacyOptions) +
                     "</u></link>";
        // Works on a copy, because the stored text must keep its placeholder for the next show.
        std::string text = originalBotomString;
        ReplaceAll(text, LINKS_PLACEHOLDER, links);
        bottomText->SetText(text);
    }
}

// The rebuild makes the layout take up the new padding at once, which each step of the tween
// relies on.
void AboutSceneScript::SetPaddingBottom(int value) {
    if (!layout) return;
    layout->padding.bottom = static_cast<float>(value);
    if (layoutRect) engine::LayoutRebuilder::ForceRebuild(layoutRect->node());
}

// Starts from the present padding and cancels the tween before it, so a hide that interrupts a
// show turns back from where the column is and the two don't both write the padding.
void AboutSceneScript::TweenPadding(int to, engine::Ease ease) {
    if (!layout) return;
    engine::Tween::Cancel(paddingTweenId);
    engine::Ref<AboutSceneScript> self = this;
    paddingTweenId = engine::Tween::Value(layout->padding.bottom, static_cast<float>(to),
                                          DefaultTransitionSecs())
                         .SetEase(ease)
                         .SetTarget(static_cast<const engine::Object*>(this))
                         .OnUpdate([self](float v) {
                             if (self) self->SetPaddingBottom(static_cast<int>(v));
                         })
                         .OnComplete([self, to] {
                             // The steps cut fractions off, so 39.9 becomes 39; the end sets the
                             // exact target whatever the last step gave.
                             if (self) self->SetPaddingBottom(to);
                         })
                         .Start();
}

float AboutSceneScript::OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                                 Wendor::SubScene* lastScene) {
    TweenPadding(layoutShownPaddingBottom, MoveInEase());
    const float base = ChirpPuppetSceneScript::OnSubSceneShowTransition(type, lastScene);
    // Reports the longer of the two times so that the slide is covered: a base of 0 still gives
    // the default transition time.
    return std::max(base, DefaultTransitionSecs());
}

float AboutSceneScript::OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                                 Wendor::SubScene* nextScene) {
    TweenPadding(layoutHiddenPaddingBottom, engine::Ease::InOutCubic);
    const float base = ChirpPuppetSceneScript::OnSubSceneHideTransition(type, nextScene);
    return std::max(base, DefaultTransitionSecs());
}

void AboutSceneScript::OnInstagramButtonClick() {
    engine::Application::OpenURL(Constants::URL_INSTAGRAM);
}

void AboutSceneScript::OnTwitterButtonClick() {
    engine::Application::OpenURL(Constants::URL_TWITTER);
}

// The ids are those written into the text by OnSubSceneShow and must be changed in both places
// together; an unknown id does nothing.
void AboutSceneScript::OnBottomTextClick(const std::string& linkId) {
    if (linkId == "wendor")
        engine::Application::OpenURL(Constants::URL_WENDOR_WEB);
    else if (linkId == "policy")
        engine::Application::OpenURL(Constants::URL_PRIVACY_POLICY);
    else if (linkId == "options")
        ConsentService::Instance().ShowPrivacyOptionsForm();
}
