#pragma once
// A screen of the toolkit demo (scenes/ToolkitDemo): wires the buttons under "Canvas/Actions" to
// the UI toolkit, by their node names, each optional:
//
//   Forward, Modal   open `nextScreen` forward / `modalScreen` as a modal overlay
//   Finish           finish this screen
//   Alert, Confirm   an alert; a confirmation with a never-ask-again box ("toolkit_demo")
//   Progress         a progress box that closes itself after PROGRESS_SECS (or on cancel)
//   Snack            a snack-bar message (numbered, so repeated taps queue visibly)
//   Work             WORK_SECS of work on a background worker behind its busy indicator
//   Bubble           the button message of the toolbar's "Help" button
// A rich-text label with a RichTextLinkHandler at "Canvas/Actions/Link" reports its links in the
// snack bar, and so do the options of the toolbar's more-options menu ("OptionsPanel"). Either
// screen can be an overlay over the other, so an overlay's layer draws MODAL_SORTING_OFFSET above
// its authored order.
#include <memory>
#include <string>

#include "app/shell/ChirpPuppetSceneScript.h"
#include "app/ui/messages/ButtonMessageManager.h"

class ToolkitDemoScreen : public ChirpPuppetSceneScript {
public:
    static constexpr float PROGRESS_SECS = 2.0f;
    static constexpr float WORK_SECS = 1.5f;
    static constexpr int MODAL_SORTING_OFFSET = 100;
    static inline const std::string NEVER_ASK_ID = "toolkit_demo";

    // Authored
    engine::Ref<Wendor::SubScene> nextScreen;
    engine::Ref<Wendor::SubScene> modalScreen;
    std::string helpMessage = "Tap here for help";
    static void Describe(engine::Fields<ToolkitDemoScreen>& f);

    void OnSubSceneNodeAwake() override;
    void OnSubSceneCreate() override;
    void OnSubSceneShow() override;
    void OnSubSceneResume() override;

private:
    void Wire(const std::string& name, void (ToolkitDemoScreen::*action)());
    void Say(const std::string& text);
    void OpenForward();
    void OpenModal();
    void Finish();
    void ShowAlert();
    void ShowConfirm();
    void ShowProgress();
    void ShowSnack();
    void RunWork();
    void ShowBubble();

    std::unique_ptr<ButtonMessageManager> buttonMessages;
    engine::Ref<ButtonMessageScript> helpBubble;
    int snackCount = 0;
    int authoredSortingOrder = 0;
    bool wired = false;
};
