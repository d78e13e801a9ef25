#pragma once
// Writes the working recording, spoken through one character's voice, as a sound file a user
// keeps: "<recording> - <character>.<ext>" in the music folder's "ChirpPuppet" (the data
// folder's "exports" when there is no music folder). The render is chirppuppet-fx's own, run as
// a child process beside this program: it owns the frame clock and the mixer for its run, which
// the app's screens are using. An existing file is never replaced (a numbered name instead) and
// the file appears only complete: a failed render or write leaves nothing behind.
#include <string>

#include "app/audio/effects/AudioFileFormat.h"

class VoiceExporter {
public:
    struct Outcome {
        bool ok = false;
        std::string path;    // the written file
        std::string reason;  // why it failed, in plain words
    };

    // $XDG_MUSIC_DIR, else XDG_MUSIC_DIR of the user-dirs.dirs file under $XDG_CONFIG_HOME (or
    // ~/.config); "" when none is set, it is the home folder itself, or it does not exist.
    static std::string MusicFolder();
    // Where exports go: MusicFolder()/ChirpPuppet, or `dataFolder`/exports.
    static std::string ExportFolder(const std::string& dataFolder);
    // "<recording or 'recording'> - <character>" with what a file name cannot hold replaced.
    static std::string FileBaseName(const std::string& recordingName,
                                    const std::string& characterName);
    // chirppuppet-fx in this program's folder.
    static std::string RendererPath();

    // Renders `recording` through `effect` into `folder` (made when missing). Any thread: the
    // work happens in the child process.
    static Outcome Export(const std::string& recording, const std::string& effect,
                          const std::string& folder, const std::string& baseName,
                          AudioFileFormat format, const std::string& renderer = RendererPath());

    // Opens the folder in the desktop's file manager (xdg-open, started without a shell and
    // not waited for). False when it cannot be started.
    static bool Reveal(const std::string& folder);
};
