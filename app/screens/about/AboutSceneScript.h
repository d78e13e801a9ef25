#pragma once
// The about screen: the app's name and version in the snack bar while it shows, a column of
// text that slides up from the bottom (its bottom padding shrinks from the hidden value to the
// authored one) ending in a line with the years and the links (the maker's site, the privacy
// policy and, where the consent service needs it, the privacy options), and buttons to the
// maker's social pages.
//
//   Canvas/VerticalLayout                          layout, layoutRect
//   Canvas/VerticalLayout/BottomText               bottomText (rich text; its RichTextLinkHandler
//                                                  reports the links by id)
//   Canvas/VerticalLayout/Social/InstagramButton   URL_INSTAGRAM
//   Canvas/VerticalLayout/Social/TwitterButton     URL_TWITTER
//
// The authored bottom text holds "--years--" (the span of years, from FIRST_YEAR to this year)
// and "--links--" (the links).
#include <functional>
#include <string>
#include <vector>

#include "app/shell/ChirpPuppetSceneScript.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "framework/pool/TemplateLoader.h"

class AboutSceneScript : public ChirpPuppetSceneScript {
public:
    static inline AboutSceneScript* instance = nullptr;
    static constexpr int FIRST_YEAR = 2017;
    static inline const std::string YEARS_PLACEHOLDER = "--years--";
    static inline const std::string LINKS_PLACEHOLDER = "--links--";
    static inline const std::string RIGHTS_PLACEHOLDER = "--rights--";
    static inline const std::string WENDOR_SITE_NAME = "wendor.example";
    // This year, local time; tests replace it.
    static inline std::function<int()> currentYear;

    // Authored
    int layoutHiddenPaddingBottom = -600;
    std::vector<engine::Ref<Wendor::TemplateLoader>> templateLoaders;
    static void Describe(engine::Fields<AboutSceneScript>& f);

    // "2017", or "2017 - " and this year.
    static std::string YearsText(int thisYear);

    // Handlers
    void OnInstagramButtonClick();
    void OnTwitterButtonClick();
    void OnBottomTextClick(const std::string& linkId);

    void OnSubSceneNodeAwake() override;
    void OnSubSceneNodeStart() override;
    void OnSubSceneNodeDestroy() override;
    void OnSubSceneLoading() override;
    bool SubSceneFinishedLoading() override;
    void OnSubSceneUnload() override;
    void OnSubSceneShow() override;
    float OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                   Wendor::SubScene* lastScene) override;
    float OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                   Wendor::SubScene* nextScene) override;

    engine::Label* GetBottomText() const { return bottomText.get(); }
    engine::LayoutGroup* GetLayout() const { return layout.get(); }
    const std::string& TitleString() const { return titleString; }
    int LayoutShownPaddingBottom() const { return layoutShownPaddingBottom; }

private:
    void TweenPadding(int to, engine::Ease ease);
    void SetPaddingBottom(int value);
    void Wire(const std::string& path, void (AboutSceneScript::*handler)());

    engine::Ref<engine::Label> bottomText;
    engine::Ref<engine::LayoutGroup> layout;
    engine::Ref<engine::RectTransform> layoutRect;
    int layoutShownPaddingBottom = 0;
    std::string titleString;
    std::string originalBotomString;
    engine::TweenId paddingTweenId = 0;
};
