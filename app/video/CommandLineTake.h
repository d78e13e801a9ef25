#pragma once
// A video take without a user: the app starts as usual, the play screen opens with the given
// clip as the working recording, the named character is centred and the take runs exactly as
// the "create_and_share_video" entry runs it; the finished file goes where the caller asked.
//
//   CommandLineTake take({"Helium", "in.wav", "out.mp4"});
//   take.Install(world);      // before the first frame; the working recording is in place
//   world.Run(-1);            // quits by itself when the take has ended
//   return take.Succeeded() ? 0 : 1;   // the reason of a failure is in Error()
#include <cstdint>
#include <string>

#include "engine/core/Event.h"

namespace engine {
class World;
}
class VideoRecorder;

class CommandLineTake {
public:
    struct Options {
        std::string character;   // the node name of a character on the play screen
        std::string clipPath;    // a WAV that becomes the working recording
        std::string outputPath;  // the finished MP4 ends up here
    };
    // A take that neither ends nor fails in this many seconds of frames is given up.
    static constexpr float TIME_LIMIT_SECONDS = 600.0f;

    explicit CommandLineTake(Options options);
    ~CommandLineTake();

    // Copies the clip into place as the working recording (Files must know the data folder) and
    // adds the per-frame step. False, with Error() set, when the clip cannot be used.
    bool Install(engine::World& world);

    bool Succeeded() const { return succeeded; }
    const std::string& Error() const { return error; }

private:
    enum class Phase { WaitMenu, WaitPlayScreen, Framing, Recording, Done };
    void Step();
    void Fail(const std::string& message);
    void Finish();
    void Subscribe(VideoRecorder* recorder);

    Options options;
    engine::World* world = nullptr;
    uint64_t system = 0;
    Phase phase = Phase::WaitMenu;
    float seconds = 0.0f;
    bool succeeded = false;
    std::string error;
    VideoRecorder* recorder = nullptr;
    engine::EventHandle stoppedHandle = 0, canceledHandle = 0, errorHandle = 0;
};
