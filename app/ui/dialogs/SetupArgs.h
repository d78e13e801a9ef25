/*
 * Collects the settings of an alert dialog in one plain value. Each setter overwrites what an
 * earlier call stored for the same setting and hands back the same object, so calls can come in
 * whatever order suits the caller, except that Clear wipes what was set before it.
 */
#pragma once
// The content of one alert dialog. After Clear every text is empty, every action null and every
// switch off. Setters chain:
//
//   SetupArgs().SetText(msg).SetPositiveButton(onOk, true).SetNegativeButton(onCancel, true);
#include <functional>
#include <string>

class SetupArgs {
public:
    using Action = std::function<void()>;

    // Taken by value and then moved: a temporary is not copied, and a named string passed in keeps
    // its content.
    SetupArgs& SetTitle(std::string v) {
        title = std::move(v);
        return *this;
    }
    SetupArgs& SetText(std::string v) {
        text = std::move(v);
        return *this;
    }
    // A null action hides that button.
    SetupArgs& SetPositiveButton(Action action, bool autoDismiss) {
        positiveButtonAction = std::move(action);
        positiveButtonAutoDismiss = autoDismiss;
        return *this;
    }
    SetupArgs& SetNegativeButton(Action action, bool autoDismiss) {
        negativeButtonAction = std::move(action);
        negativeButtonAutoDismiss = autoDismiss;
        return *this;
    }
    // An empty text hides the check box.
    SetupArgs& SetToggleText(std::string v) {
        toggleText = std::move(v);
        return *this;
    }
    // Stored apart from the text, so changing the toggle's text leaves this state as it was.
    SetupArgs& SetToggleIsOn(bool v) {
        toggleIsOn = v;
        return *this;
    }
    SetupArgs& SetCloseButtonVisible(bool v) {
        closeButtonVisible = v;
        return *this;
    }
    // Assigning a fresh object resets new fields too, as long as they have a default.
    SetupArgs& Clear() { return *this = SetupArgs(); }

    const std::string& GetTitle() const { return title; }
    const std::string& GetText() const { return text; }
    // May be empty, and calling an empty std::function throws std::bad_function_call, so test it
    // first.
    const Action& GetPositiveButtonAction() const { return positiveButtonAction; }
    bool GetPositiveButtonAutoDismiss() const { return positiveButtonAutoDismiss; }
    const Action& GetNegativeButtonAction() const { return negativeButtonAction; }
    bool GetNegativeButtonAutoDismiss() const { return negativeButtonAutoDismiss; }
    const std::string& GetToggleText() const { return toggleText; }
    bool GetToggleIsOn() const { return toggleIsOn; }
    bool GetCloseButtonVisible() const { return closeButtonVisible; }

private:
    std::string title;
    std::string text;
    Action positiveButtonAction;
    bool positiveButtonAutoDismiss = false;
    Action negativeButtonAction;
    bool negativeButtonAutoDismiss = false;
    std::string toggleText;
    bool toggleIsOn = false;
    bool closeButtonVisible = false;
};
