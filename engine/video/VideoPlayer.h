#pragma once
// Plays a video file (anything FFmpeg opens: MP4 with H.264 and AAC, WebM, …) into a texture,
// with the sound of its first audio track through an AudioPlayer.
//
//   SetUrl(path); Prepare();      opening and decoding run on a worker thread; prepareCompleted
//                                 fires (from Update) once the first picture is ready, or
//                                 errorReceived with a message when the file cannot be played
//   Play / Pause / Stop           Stop rewinds to the first frame; SetFrame(0) rewinds while
//                                 playing or paused
//   Update()                      once a frame on the main thread: delivers the events and puts
//                                 the picture that is due into texture()
//
// Clock: while the sound plays, the picture follows the audio player's read position (the sound
// is the clock); without an audio track, or once the sound has ended, real time drives it.
// End: when the last picture has had its time, loopPointReached fires; a looping player then
// starts again from the first frame, otherwise it stops there.
//
// The whole audio track is decoded while preparing (videos here are short: five minutes of mono
// sound at 16 kHz are 19 MB); pictures are decoded a few frames ahead of the clock, as ARGB, at
// the video's size. Bad input (not a video, truncated, no picture stream) gives errorReceived and
// never a crash. Main-thread API.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Event.h"

namespace engine {

class AudioPlayer;
class Texture;

class VideoPlayer {
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Settings
    bool isLooping = false;
    void SetUrl(const std::string& url);  // stops and drops what was prepared
    const std::string& url() const { return source; }
    // Where the first audio track plays (null: the sound is not played). Its clip is replaced
    // once the video is prepared. The player must outlive this object or be reset to null.
    void SetTargetAudioPlayer(AudioPlayer* player);
    void EnableAudioTrack(int track, bool enabled);  // only track 0 is played

    // Preparing and playing
    void Prepare();
    bool isPrepared() const;
    bool isPlaying() const { return playing; }
    void Play();  // prepares first when needed; starts once prepared
    void Pause();
    void Stop();  // pauses and rewinds to frame 0
    // Moves to a frame (0: the first); the picture follows within a few frames.
    void SetFrame(int64_t frame);

    // What was opened (valid once prepared)
    int width() const;
    int height() const;
    double frameRate() const;  // frames per second
    double length() const;     // seconds
    bool hasAudio() const;
    int64_t frame() const { return shownFrame; }  // index of the picture in texture(), -1: none
    double time() const { return clock; }         // seconds from the start
    std::shared_ptr<Texture> texture() const { return target; }

    void Update();
    // Delivers prepared and error events and the due picture without moving the clock or the
    // sound: for owners whose per-frame step does not run (a screen that is still loading).
    void PollEvents();

    // Blocks until the worker has decoded up to `seconds` (or as far ahead as it goes), reached
    // the end, or failed; false on timeout. For fixed-step runs (tests, headless batch work), where
    // frames come faster than real time.
    bool WaitForDecoding(double seconds, int timeoutMs = 5000);

    Event<> prepareCompleted;
    Event<> loopPointReached;
    Event<const std::string&> errorReceived;

private:
    struct Decoder;
    void Release();
    void StartAudio();
    void Step(bool advance);

    std::string source;
    std::unique_ptr<Decoder> decoder;
    AudioPlayer* audio = nullptr;
    bool audioTrack0 = true;
    bool preparedReported = false;
    bool failed = false;
    bool playing = false;
    bool wantPlay = false;    // Play() before prepared
    bool audioEnded = false;  // the sound reached its end during this pass
    double clock = 0.0;
    int64_t shownFrame = -1;
    std::shared_ptr<Texture> target;
};

}  // namespace engine
