#pragma once
// A screen without content of its own that asks the platform for one permission and finishes
// with the answer. Another screen opens it with the arguments below and reads
// RESULT_PERMISSION_GRANTED from its result bag.
//
//   already granted             finishes at once with true (no dialog)
//   granted                     finishes with true
//   refused                     an alert with ARGS_DENIED_MSG, then false
//   refused for good            a confirmation with ARGS_DENIED_MSG and the way to the settings;
//                               yes opens the settings, then false; no: false, or, for a
//                               critical permission, the app quits
//
// The desktop refuses the microphone when none exists: the alert then says that no microphone
// was found. Answers that arrive while the screen is not shown are ignored.
#include <string>
#include <vector>

#include "app/shell/ChirpPuppetSceneScript.h"
#include "framework/permissions/IPermissionReceiver.h"

class AndroidPermissionSceneScript : public ChirpPuppetSceneScript,
                                     public Wendor::AndroidPermissions::IPermissionReceiver {
public:
    static inline AndroidPermissionSceneScript* instance = nullptr;
    static inline const std::string ARGS_PERMISSION = "args_permission_string";
    static inline const std::string ARGS_DENIED_MSG = "args_denied_msg";
    static inline const std::string ARGS_IS_CRITICAL = "args_critical_permission";
    static inline const std::string RESULT_PERMISSION_GRANTED = "result_permission_granted";

    static void Describe(engine::Fields<AndroidPermissionSceneScript>& f);

    std::vector<std::string> permissions;  // the one being asked

    void OnSubSceneNodeAwake() override;
    void OnSubSceneNodeDestroy() override;
    void OnSubSceneShow() override;

    void OnPermissionGranted(const std::string& permission) override;
    void OnPermissionDenied(const std::string& permission) override;
    void OnPermissionDeniedAndDontAskAgainChecked(const std::string& permission) override;

private:
    void FinishWithResult(bool granted);

    std::string stringBuilder;  // reused for the dialog's text
};
