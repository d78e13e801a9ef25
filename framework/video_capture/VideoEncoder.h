#pragma once
// Writes a video file (H.264 with libx264 and AAC in MP4) from pictures handed over by the main
// thread and sound handed over by the mixer thread; the encoding runs on its own worker thread.
//
//   Open(settings)       creates "<path>.part" and starts the worker; the finished file appears
//                        under `path` only when Finish succeeds, so a failed take leaves no file
//   BeginFrame/CommitFrame  main thread: fill a pooled buffer with the picture (ARGB8888 words)
//                        and hand it over with its time on the take's clock
//   PushAudio            mixer thread: lock-free, never waits; the sound's own sample count is
//                        its clock, so a late picture never shifts sound against picture
//   Finish / Abort       end the take: finish the file, or delete it
//
// Pictures of any size are scaled to the video size without distortion: the largest centred
// part of the picture with the video's aspect ratio is kept (the rest is cut away; a caller
// that hands over only that part, PictureConverter::CropFor, saves copying it). x264 runs in
// the worker with one thread and no threads of its own: a take costs the least CPU so.
// Every frame slot of the constant-rate video gets a picture: a slot that no picture reached
// repeats the previous one. When the worker falls behind, a picture is dropped
// (waitWhenBehind = false, for real-time takes) or the caller waits for a free buffer (true:
// fixed-step batch takes, where nothing may be lost).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/video_capture/AudioRing.h"

namespace Wendor::VideoCapture {

class VideoEncoder {
public:
    struct Settings {
        std::string path;               // the finished file
        int width = 480, height = 360;  // even numbers
        int frameRate = 30;
        int videoBitRate = 320;  // kbit/s
        int sampleRate = 16000;  // Hz; 0: no sound track
        int audioBitRate = 48;   // kbit/s
        std::string videoCodec = "libx264";
        std::string preset = "veryfast";
        // x264's own options over the preset ("key=value:..."). One sub-pixel refinement step
        // fewer than "veryfast" and motion for whole macroblocks only (no 16 x 8 down to 4 x 4
        // inter partitions) halve x264's work for about 0.9 dB of a take's picture (43.2 ->
        // 42.3 dB PSNR at 320 kbit/s): cartoon pictures are mostly large flat shapes.
        std::string x264Params = "subme=1:partitions=i8x8,i4x4";
        bool waitWhenBehind = false;
    };
    struct Stats {
        int64_t framesEncoded = 0;  // frame slots written, repeats included
        int64_t picturesDropped = 0;
        int64_t samplesEncoded = 0;
        uint64_t samplesDropped = 0;
    };

    VideoEncoder();
    ~VideoEncoder();  // aborts a take still open
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // False with a readable reason when the file or an encoder cannot be opened (nothing is
    // left on disk then).
    bool Open(const Settings& settings, std::string& error);
    bool isOpen() const { return open; }
    const Settings& settings() const { return current; }

    // Main thread. A buffer for a picture of width x height ARGB8888 words (rows top to bottom,
    // `width` words each), or null when the picture is dropped.
    uint32_t* BeginFrame(int width, int height);
    void CommitFrame(double seconds);

    // Mixer thread: the block is copied; false when it was dropped (the worker fell far behind).
    bool PushAudio(const float* samples, int length);

    // Drains what was handed over, finishes the file and moves it to `path`. False with a
    // reason (disk full, encoder failure); the partial file is deleted then.
    bool Finish(std::string& error);
    // Stops and deletes the partial file.
    void Abort();

    Stats stats() const;
    // The reason the worker stopped early, empty while all is well.
    std::string failure() const;

private:
    struct Impl;
    struct Picture {
        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        double seconds = 0.0;
    };
    void Run();
    void Stop();

    Settings current;
    bool open = false;
    std::unique_ptr<Impl> impl;  // FFmpeg state, worker only once started
    std::unique_ptr<AudioRing> ring;

    mutable std::mutex mutex;
    std::condition_variable wake, freed;
    std::deque<Picture> queued;               // committed, waiting for the worker
    std::vector<std::vector<uint32_t>> pool;  // free buffers
    Picture filling;                          // between BeginFrame and CommitFrame
    bool filled = false;
    bool stopping = false;
    std::string error;
    Stats counters;
    std::thread worker;
};

}  // namespace Wendor::VideoCapture
