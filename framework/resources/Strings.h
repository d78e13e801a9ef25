/*
 * Names entries of the localised string table as compile-time constants, so a mistyped name fails
 * to compile where a mistyped literal would only show up at run time. A constant holds just the
 * key; the text comes from the resources StringResourceManager has loaded, and its GetString turns
 * one into the other. allKeys repeats the constants as a list that code can walk, for instance to
 * try each with ContainsString. A new key therefore takes three edits here: the constant, its line
 * in allKeys and the array's size.
 */
#pragma once
// The keys of the string table. A constant is named after its key: underscores dropped and the
// letter after each one in upper case ("exit_confirm" -> exitConfirm); "error" and "rename" become
// error_ and rename_.
#include <array>
#include <string_view>

namespace Wendor {

// Only scopes static constants, so no object of it is needed. Each view points at a string
// literal, which lives as long as the program, so a constant can be kept or passed on without
// copying its characters. Static constexpr members are implicitly inline, so several source files
// can include them.
struct Strings {
    // Declared for content and store texts; no screen looks them up yet
    static constexpr std::string_view appSubtitle = "app_subtitle";
    static constexpr std::string_view cancelConfirm = "cancel_confirm";
    // The literal must agree letter by letter with the "name" attribute in the resources. Changing
    // one side alone makes the lookup miss, and the screen then shows "[completed_succefully]"
    // instead of a text.
    static constexpr std::string_view completedSuccefully = "completed_succefully";
    static constexpr std::string_view featureSupportedInfoAndroid =
        "feature_supported_info_android";
    // "replaykit" has no underscore inside the key, so its second k stays lower case in the
    // constant; a name with "replayKit" would stand for "replay_kit".
    static constexpr std::string_view replaykitSupportedInfoIos = "replaykit_supported_info_ios";
    static constexpr std::string_view availableDuringChristmas = "available_during_christmas";
    static constexpr std::string_view santaOnlyDuringChirstmas = "santa_only_during_chirstmas";
    static constexpr std::string_view changelogNewCharacters = "changelog_new_characters";
    static constexpr std::string_view privacyPolicy = "privacy_policy";
    static constexpr std::string_view privacyOptions = "privacy_options";
    static constexpr std::string_view saveVideoPermission = "save_video_permission";
    // A digit has no upper case, so only the underscore goes: "screenshot_01" gives screenshot01.
    // The zero is part of the key, and it keeps numbered keys in numeric order in the sorted list
    // from GetStringKeys, where "_02" comes before "_10".
    static constexpr std::string_view screenshot01 = "screenshot_01";
    static constexpr std::string_view screenshot02 = "screenshot_02";
    static constexpr std::string_view screenshot03 = "screenshot_03";
    static constexpr std::string_view screenshot04 = "screenshot_04";
    static constexpr std::string_view screenshot05 = "screenshot_05";
    static constexpr std::string_view screenshot06 = "screenshot_06";

    // Menu and about screens (about_x takes the app's name)
    static constexpr std::string_view exitConfirm = "exit_confirm";
    static constexpr std::string_view start = "start";
    static constexpr std::string_view rateAppTitle = "rate_app_title";
    static constexpr std::string_view rateAppText = "rate_app_text";
    // Needs the GetString overload with one argument. Lookup turns a stored "%1$s" into "{0}", and
    // the overload without arguments has nothing to fill it with, so the user would see the
    // braces.
    static constexpr std::string_view aboutX = "about_x";

    // Start-up and permission screens
    static constexpr std::string_view loading = "loading";
    static constexpr std::string_view openSettingsForPermission = "open_settings_for_permission";
    static constexpr std::string_view criticalPermissionWillExitApp =
        "critical_permission_will_exit_app";
    static constexpr std::string_view noMicrophoneFound = "no_microphone_found";
    static constexpr std::string_view openSoundSettingsManually = "open_sound_settings_manually";

    // Record screen
    static constexpr std::string_view microphonePermission = "microphone_permission";
    static constexpr std::string_view canNotRecordAudio = "can_not_record_audio";
    static constexpr std::string_view recordingWillBeOverwriten = "recording_will_be_overwriten";
    static constexpr std::string_view touchMicrophoneToStart = "touch_microphone_to_start";
    static constexpr std::string_view touchMicrophoneToStop = "touch_microphone_to_stop";

    // Play screen (the _x keys take the recording's name)
    static constexpr std::string_view loadRecording = "load_recording";
    static constexpr std::string_view saveRecording = "save_recording";
    static constexpr std::string_view createAndShareVideo = "create_and_share_video";
    static constexpr std::string_view videoRecordingCanceled = "video_recording_canceled";
    // With the text "Loaded %1$s" and the argument "demo", lookup makes "Loaded {0}" and
    // formatting gives "Loaded demo". A literal brace in such a text is a formatting error and
    // throws.
    static constexpr std::string_view recordingLoadedX = "recording_loaded_x";
    static constexpr std::string_view recordingAlreadySavedAsX = "recording_already_saved_as_x";

    // Recording dialogs (field_x_cannot_be_empty takes the field's name)
    static constexpr std::string_view saveCurrentRecording = "save_current_recording";
    // The closing underscore belongs to the constant alone: the key is "rename", so a name cannot
    // be turned back into its key by rule here or for error_.
    static constexpr std::string_view rename_ = "rename";
    static constexpr std::string_view recordingName = "recording_name";
    static constexpr std::string_view recordingSaved = "recording_saved";
    static constexpr std::string_view noSavedRecordings = "no_saved_recordings";
    // Keys are matched whole, not by prefix, so this one and "load_recording" each need their own
    // text in the resources; neither stands in for the other.
    static constexpr std::string_view loadRecordingConfirm = "load_recording_confirm";
    static constexpr std::string_view deleteConfirm = "delete_confirm";
    // The x in the key only marks that an argument is expected. Where the field's name lands is
    // decided by "%1$s" in each language's text, so translations can order the words differently.
    static constexpr std::string_view fieldXCannotBeEmpty = "field_x_cannot_be_empty";

    // Alerts
    static constexpr std::string_view error_ = "error";
    static constexpr std::string_view neverAskAgain = "never_ask_again";
    static constexpr std::string_view cancel = "cancel";

    // About screen
    static constexpr std::string_view madeWithLoveBy = "made_with_love_by";
    static constexpr std::string_view allRightsReserved = "all_rights_reserved";

    // The desktop's stand-in for a full-screen advert
    static constexpr std::string_view advertisement = "advertisement";
    static constexpr std::string_view advertPlaceholder = "advert_placeholder";

    // Video creation
    static constexpr std::string_view featureNotSupported = "feature_not_supported";
    static constexpr std::string_view recordVideoError = "record_video_error";
    static constexpr std::string_view insertSdCard = "insert_sd_card";
    static constexpr std::string_view tryAgainLater = "try_again_later";

    // Character display names
    static constexpr std::string_view characterDevil = "character_devil";
    static constexpr std::string_view characterAlien = "character_alien";
    static constexpr std::string_view characterHelium = "character_helium";
    static constexpr std::string_view characterSquirrel = "character_squirrel";
    static constexpr std::string_view characterDarkSide = "character_dark_side";
    static constexpr std::string_view characterDuck = "character_duck";
    static constexpr std::string_view characterGiant = "character_giant";
    static constexpr std::string_view characterOverlord = "character_overlord";
    static constexpr std::string_view characterRobot = "character_robot";
    static constexpr std::string_view characterZombie = "character_zombie";
    static constexpr std::string_view characterHamster = "character_hamster";
    static constexpr std::string_view characterMonster = "character_monster";
    static constexpr std::string_view characterOgre = "character_ogre";
    static constexpr std::string_view characterBackwards = "character_backwards";
    static constexpr std::string_view characterBadass = "character_badass";
    static constexpr std::string_view characterExtraterrestrial = "character_extraterrestrial";
    static constexpr std::string_view characterSantaClaus = "character_santa_claus";
    static constexpr std::string_view characterDrunk = "character_drunk";
    static constexpr std::string_view characterLowBattery = "character_low_battery";
    static constexpr std::string_view characterDeath = "character_death";
    static constexpr std::string_view characterRabbit = "character_rabbit";
    // A separate entry from "character_robot"; the shared beginning gives it no fallback to that
    // text.
    static constexpr std::string_view characterRobotMecha = "character_robot_mecha";
    static constexpr std::string_view characterMonkeyRapper = "character_monkey_rapper";
    // A key added here must also go into allKeys. Leaving out its line still compiles, but the key
    // then escapes checks that walk the list. A line beyond the 81 declared entries fails to
    // compile until the size is raised, while a size larger than the list compiles and leaves
    // empty views at the end. Constants have to be declared before the array, because its
    // initialiser names them.
    static constexpr std::string_view characterPoop = "character_poop";

    // Every key above, for checks that each language file is complete.
    static constexpr std::array<std::string_view, 81> allKeys = {
        appSubtitle,
        cancelConfirm,
        completedSuccefully,
        featureSupportedInfoAndroid,
        replaykitSupportedInfoIos,
        availableDuringChristmas,
        santaOnlyDuringChirstmas,
        changelogNewCharacters,
        privacyPolicy,
        privacyOptions,
        saveVideoPermission,
        screenshot01,
        screenshot02,
        screenshot03,
        screenshot04,
        screenshot05,
        screenshot06,
        exitConfirm,
        start,
        rateAppTitle,
        rateAppText,
        aboutX,
        loading,
        openSettingsForPermission,
        criticalPermissionWillExitApp,
        noMicrophoneFound,
        openSoundSettingsManually,
        microphonePermission,
        canNotRecordAudio,
        recordingWillBeOverwriten,
        touchMicrophoneToStart,
        touchMicrophoneToStop,
        loadRecording,
        saveRecording,
        createAndShareVideo,
        videoRecordingCanceled,
        recordingLoadedX,
        recordingAlreadySavedAsX,
        saveCurrentRecording,
        rename_,
        recordingName,
        recordingSaved,
        noSavedRecordings,
        loadRecordingConfirm,
        deleteConfirm,
        fieldXCannotBeEmpty,
        error_,
        neverAskAgain,
        cancel,
        madeWithLoveBy,
        allRightsReserved,
        advertisement,
        advertPlaceholder,
        featureNotSupported,
        recordVideoError,
        insertSdCard,
        tryAgainLater,
        characterDevil,
        characterAlien,
        characterHelium,
        characterSquirrel,
        characterDarkSide,
        characterDuck,
        characterGiant,
        characterOverlord,
        characterRobot,
        characterZombie,
        characterHamster,
        characterMonster,
        characterOgre,
        characterBackwards,
        characterBadass,
        characterExtraterrestrial,
        characterSantaClaus,
        characterDrunk,
        characterLowBattery,
        characterDeath,
        characterRabbit,
        characterRobotMecha,
        characterMonkeyRapper,
        characterPoop,
    };
};

}  // namespace Wendor
