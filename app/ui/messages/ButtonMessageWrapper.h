#pragma once
// A button message as the manager keeps it: the bubble and its one-shot mark.
class ButtonMessageScript;

struct ButtonMessageWrapper {
    ButtonMessageScript* message = nullptr;
    bool willShowAfterSceneShowTransition = false;
};
