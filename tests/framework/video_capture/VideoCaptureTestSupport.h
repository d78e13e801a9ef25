/*
 * Lets a test drive a capture back-end by hand and compare what it reports. Callbacks registered
 * on the audio source are held in one event, and Emit calls them before it returns, so no audio
 * thread or waiting is involved. The log turns six capture events into words in the order they
 * arrive, failures with their message, and hears only what is raised after Watch.
 */
#pragma once
// Shared by the capture back-end tests: the string table, an audio source that emits blocks when
// told, and a log of a back-end's events.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "framework/resources/ResourceManager.h"
#include "framework/video_capture/IAudioDataSource.h"
#include "framework/video_capture/IVideoCapture.h"

namespace videocapturetest {

inline void LoadStrings() {
    // The table is static, so only the first test in a process loads it.
    if (!Wendor::ResourceManager::stringResources) Wendor::ResourceManager::Initialize("");
}

// An audio engine stand-in: 16000 Hz, 512-sample blocks, emitted on the calling thread.
class FakeAudioSource : public engine::Component, public Wendor::VideoCapture::IAudioDataSource {
public:
    int rate = 16000;
    int block = 512;

    engine::EventHandle RegisterOnCaptureOutput(CaptureOutputCallback callback) override {
        return output.Add(std::move(callback));
    }
    void UnregisterOnCaptureOutput(engine::EventHandle handle) override { output.Remove(handle); }
    int GetSampleRate() override { return rate; }
    int GetBufferSizeInSamples() override { return block; }

    void Emit(int length, float value = 0.0f) {
        // The buffer holds at least a full block even when fewer samples are announced: Emit(100)
        // allocates 512 and passes 100.
        std::vector<float> samples(static_cast<size_t>(block > length ? block : length), value);
        output(samples.data(), length);
    }
    void Emit(const float* samples, int length) { output(samples, length); }
    size_t listeners() const { return output.Count(); }

private:
    engine::SharedEvent<const float*, int> output;
};

struct EventLog {
    std::vector<std::string> log;
    void Watch(Wendor::VideoCapture::IVideoCapture& c) {
        // The callbacks hold this, so the log must stay in place for as long as the capture can
        // raise events.
        c.OnRecordingStarting.Add([this] { log.push_back("starting"); });
        c.OnRecordingStopping.Add([this] { log.push_back("stopping"); });
        c.OnRecordingStarted.Add([this] { log.push_back("started"); });
        c.OnRecordingStopped.Add([this] { log.push_back("stopped"); });
        c.OnRecordingStartFailed.Add(
            [this](const std::string& m) { log.push_back("startFailed:" + m); });
        c.OnRecordingStopFailed.Add(
            [this](const std::string& m) { log.push_back("stopFailed:" + m); });
    }
};

}  // namespace videocapturetest
