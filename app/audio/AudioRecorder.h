#pragma once
// Captures the default microphone into a WAV file and feeds the live spectrum of what it hears to
// the voice analyser. One instance, on the node "AudioRecorder", for the whole run.
//
//   recorder->StartRecordingPaused(path);   // microphone warm, analyser fed, nothing written
//   recorder->UnpauseRecording();           // from now on the samples go to the file
//   recorder->StopRecording();              // header written, file in place
//
// The capture loops over a 2-second buffer; every frame the new samples are converted to 16-bit
// PCM in 512-sample chunks and appended while not paused. The file is written through an
// engine::OutputFile: under a unique hidden temporary name beside the target, created
// exclusively, and renamed over the target when the capture stops (a device or FIFO target is
// written straight into), so the previous recording survives a crash mid-capture; a temporary
// that was never finished keeps its zero placeholder header.
//
// The monitor player (an AudioPlayerComponent on the same node, authored at volume 0) plays the
// capture buffer about 10 ms behind the microphone only so that its output spectrum can be read;
// its speed is nudged by 2 % either way to hold that delay.
//
// Files: 44-byte header (RIFF/WAVE, PCM, mono, 16 bits, little-endian, the capture rate), then the
// samples. Errors creating or finishing the file (no folder, not writable) throw std::filesystem::
// filesystem_error to the caller. A write that fails during a frame (a full disk) keeps what was
// written before it: the file is finished and put in place as a stop would (when it holds no
// sample, the previous recording stays instead), and the capture goes on paused. Every failure
// sets HasFailed()/GetFailure() and raises OnRecordingFailed, so the record screen can show
// "error"; a failed recorder does not write again until the next StartRecording.
//
// The saved-copy marker: the previous recording stays an unchanged copy of its saved recording
// until a new file takes its place, so the record screen clears the marker in beforeReplace
// (which runs just before that happens), not when the writing starts; a take that writes
// nothing then leaves the marker as it was.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/audio/AudioPlayerComponent.h"
#include "app/audio/ISpectrumDataSource.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/platform/OutputFile.h"

class AudioRecorder final : public engine::Component, public ISpectrumDataSource {
public:
    static constexpr std::array<int, 4> FREQUENCIES{16000, 22050, 44100, 48000};  // preferred first
    static constexpr int HEADER_SIZE = 44;                                        // bytes
    static constexpr int BUFFER_SECS = 2;         // looping capture buffer
    static constexpr int FFT_WINDOW_SIZE = 2048;  // spectrum values read from the monitor player
    static constexpr int FFT_WINDOW_TYPE = 5;     // Blackman-Harris (the player's only window)
    static constexpr float LATENCY_SECS = 0.01f;  // monitor player's delay behind the microphone
    static constexpr float DRIFT_SECS = 0.001f;   // tolerated deviation from that delay
    static constexpr int WRITE_WAV_BUFFER_LENGTH = 512;  // samples converted per chunk

    AudioRecorder();
    ~AudioRecorder() override;

    // The capture rate for a device's supported range: the first of FREQUENCIES not below the
    // minimum, else the maximum; a device that takes any rate (0, 0) gets 16000.
    static int ChooseFrequency(int minFreq, int maxFreq);

    // Capture
    void StartRecording(const std::string& filePath);        // writing from the start
    void StartRecordingPaused(const std::string& filePath);  // paused: no file yet
    // Starts the default microphone; true when the capture started. A capture still running is
    // stopped (and its file finished) first.
    bool StartRecording(const std::string& filePath, bool paused);
    void PauseRecording();    // stop writing, keep capturing (only while capturing)
    void UnpauseRecording();  // start writing; creates the file on the first unpause
    bool IsPaused() const { return paused; }
    bool IsRecording() const;       // the default microphone is capturing
    int GetRecordPosition() const;  // the microphone's index in the capture buffer
    void StopRecording();           // stop the microphone, finish the file
    bool ReceivedAnyData() const { return receivedAnyData; }

    // Failures of the current capture (see above); cleared by StartRecording.
    bool HasFailed() const { return failed; }
    const std::string& GetFailure() const { return failure; }
    engine::Event<> OnRecordingFailed;
    // Runs once a finished file is about to take the target's place; an error it throws keeps
    // the old file and propagates.
    std::function<void()> beforeReplace;

    // ISpectrumDataSource: the monitor player's output spectrum (2048 bands, Blackman-Harris).
    // Throws std::logic_error when the node has no monitor player.
    const float* GetSpectrumData() override;
    int GetSamplingFrequency() override;  // the monitor player's output rate
    float GetFrequencyFactor() override { return 1.0f; }

    // State, for the monitors and tests
    int GetNativeRate() const { return nativeRate; }  // 0 when the capture did not start
    int GetSamplesRecorded() const { return samplesRecorded; }
    float GetAdjustedLatency() const { return adjustedLatency; }
    float GetActualLatency() const { return actualLatency; }
    AudioPlayerComponent* GetMonitorPlayer() const { return monitorPlayer; }
    const std::string& GetFilePath() const { return filePath; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void AnalyzeAndWriteWavData(int position, int numSamples);
    void CreateEmptyWav();  // opens the temporary with the placeholder header
    void WriteHeader();     // over the placeholder, from the file's length
    void FinishFile();      // header, close, rename into place
    void DiscardFile();     // close and remove the unfinished temporary
    void KeepWhatWasWritten(const std::string& why);
    void ReportFailure(const std::string& why);
    void UpdateMonitor();

    AudioPlayerComponent* monitorPlayer = nullptr;
    std::unique_ptr<float[]> monitorSpectrum;  // FFT_WINDOW_SIZE values, made at creation
    std::shared_ptr<engine::AudioClip> captureBuffer;
    engine::OutputFile file;
    std::string filePath;
    bool failed = false;
    std::string failure;
    int lastRecordPos = 0;
    int samplesRecorded = 0;
    int minRecordDelta = 2147483647;
    int lastPlayPos = 0;
    int samplesPlayed = 0;
    bool receivedAnyData = false;
    float driftThreshold = 0.0f;   // samples
    float desiredLatency = 0.0f;   // samples
    float adjustedLatency = 0.0f;  // samples
    float actualLatency = 0.0f;    // samples, smoothed
    int nativeRate = 0;
    bool paused = false;
    std::unique_ptr<float[]> wavBuffSamples;     // WRITE_WAV_BUFFER_LENGTH
    std::unique_ptr<int16_t[]> wavBuffIntData;   // WRITE_WAV_BUFFER_LENGTH
    std::unique_ptr<uint8_t[]> wavBuffByteData;  // 2 * WRITE_WAV_BUFFER_LENGTH
    static constexpr uint8_t emptyByte = 0;
};
