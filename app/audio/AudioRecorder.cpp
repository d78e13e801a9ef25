/*
 * Moves microphone samples from a looping capture buffer into a WAV file, one frame's delivery at
 * a time, and steers a monitor player that follows the same buffer. CreateEmptyWav reserves the
 * header's bytes, Update appends PCM behind them, and FinishFile fills in the header once the
 * length is known. Capture and file have separate lifetimes: a capture started paused has no file
 * until it is unpaused, and a failed write ends the file but not the capture. Start, unpause and
 * stop pass file errors to the caller, while Update turns them into a reported failure.
 */
#include "app/audio/AudioRecorder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/recordings/FileUtils.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/Microphone.h"
#include "framework/logging/Logger.h"

namespace fs = std::filesystem;

ENGINE_REGISTER_COMPONENT(AudioRecorder);

namespace {

const std::string DEFAULT_DEVICE;  // "" is the default microphone

void PutU16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v & 0xFF);
    at[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Low byte first whatever the host's byte order: 16000 is 0x3E80 and is stored as 80 3E 00 00.
void PutU32(uint8_t* at, uint32_t v) {
    PutU16(at, v & 0xFFFF);
    PutU16(at + 2, v >> 16);
}

// Copies exactly four characters, leaving out the string's terminator.
void PutTag(uint8_t* at, const char* tag) { std::copy(tag, tag + 4, at); }

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path,
                                 int errorNumber = errno) {
    throw fs::filesystem_error("AudioRecorder: " + what, fs::path(path),
                               std::error_code(errorNumber, std::generic_category()));
}

// "cannot write the recording: No space left on device" for the record screen's log and the
// tool's message.
std::string Describe(const std::exception& e) {
    if (const auto* f = dynamic_cast<const fs::filesystem_error*>(&e)) {
        std::string what = f->what();
        // filesystem_error's text: "filesystem error: AudioRecorder: WHAT: REASON [PATH]"
        const std::string prefix = "filesystem error: AudioRecorder: ";
        // The prefix is cut only at the start of the text, so an error from create_directories
        // keeps its own wording.
        if (what.rfind(prefix, 0) == 0) what = what.substr(prefix.size());
        if (const auto bracket = what.rfind(" ["); bracket != std::string::npos)
            what = what.substr(0, bracket);
        return what;
    }
    return e.what();
}

// 16-bit PCM of a float sample: truncated toward zero, so ±1.0 gives ±32767 and 0.5 gives 16383.
// Louder input is clipped (a real device may overshoot slightly); NaN is silence.
int16_t ToPcm16(float s) {
    // Only NaN differs from itself. It would pass through clamp unchanged, and converting it to an
    // integer is undefined.
    if (!(s == s)) return 0;
    s = std::clamp(s, -1.0f, 1.0f);
    return static_cast<int16_t>(s * 32767.0f);
}

}  // namespace

AudioRecorder::AudioRecorder()
    : wavBuffSamples(new float[WRITE_WAV_BUFFER_LENGTH]),
      wavBuffIntData(new int16_t[WRITE_WAV_BUFFER_LENGTH]),
      wavBuffByteData(new uint8_t[2 * WRITE_WAV_BUFFER_LENGTH]) {}

AudioRecorder::~AudioRecorder() {
    // Never finished: the temporary goes, the previous recording stays.
    DiscardFile();
}

// A minimum of 32000 gives 44100; a minimum of 96000 is above the whole list and gives maxFreq.
int AudioRecorder::ChooseFrequency(int minFreq, int maxFreq) {
    for (int f : FREQUENCIES)
        if (f >= minFreq) return f;
    return maxFreq;
}

void AudioRecorder::Awake() {
    monitorPlayer = GetComponent<AudioPlayerComponent>();
    if (monitorPlayer) {
        // UpdateMonitor starts the player once enough has been captured, so it must not start by
        // itself. It loops because the capture buffer does.
        monitorPlayer->playOnAwake = false;
        monitorPlayer->player().SetLoop(true);
        monitorSpectrum.reset(new float[FFT_WINDOW_SIZE]());
    }
}

void AudioRecorder::StartRecording(const std::string& path) { StartRecording(path, false); }

void AudioRecorder::StartRecordingPaused(const std::string& path) { StartRecording(path, true); }

bool AudioRecorder::StartRecording(const std::string& path, bool startPaused) {
    // The old take is finished before filePath changes, so its errors name the right file. If that
    // throws, the new capture does not start.
    if (captureBuffer || file.IsOpen()) StopRecording();
    filePath = path;
    paused = startPaused;
    failed = false;
    failure.clear();

    int minFreq = 0;
    int maxFreq = 0;
    engine::Microphone::GetDeviceCaps(DEFAULT_DEVICE, &minFreq, &maxFreq);
    const int frequency = ChooseFrequency(minFreq, maxFreq);
    Wendor::Logger::Write("AudioRecorder -> StartRecording " + filePath + " at " +
                          std::to_string(frequency) + " Hz (device minimum " +
                          std::to_string(minFreq) + " Hz)");

    captureBuffer = engine::Microphone::Start(DEFAULT_DEVICE, true, BUFFER_SECS, frequency);
    // Without a running capture no file is created, and the target stays untouched.
    if (!paused && captureBuffer) {
        try {
            CreateEmptyWav();
        } catch (const std::exception& e) {
            paused = true;
            ReportFailure(Describe(e));
            throw;
        }
    }

    receivedAnyData = false;
    samplesPlayed = 0;
    lastRecordPos = 0;
    samplesRecorded = 0;
    lastPlayPos = 0;
    // The largest int, so the first delivery counts as the smallest so far.
    minRecordDelta = 2147483647;

    nativeRate = captureBuffer ? captureBuffer->frequency() : 0;
    // At 16000 Hz the threshold is 16 samples and the desired latency 160.
    driftThreshold = static_cast<float>(nativeRate) * DRIFT_SECS;
    desiredLatency = static_cast<float>(nativeRate) * LATENCY_SECS;
    adjustedLatency = desiredLatency;
    actualLatency = desiredLatency;
    return captureBuffer != nullptr;
}

void AudioRecorder::PauseRecording() {
    if (IsRecording() && !paused) paused = true;
}

void AudioRecorder::UnpauseRecording() {
    if (!IsRecording() || !paused || failed) return;
    paused = false;
    // The file stays open through a pause, so a later unpause appends to the same take and the
    // paused stretch is simply absent.
    if (!file.IsOpen()) {
        try {
            CreateEmptyWav();
        } catch (const std::exception& e) {
            paused = true;
            ReportFailure(Describe(e));
            throw;
        }
    }
}

// The flag and the text are set before the event, so its listeners can already read them.
void AudioRecorder::ReportFailure(const std::string& why) {
    Wendor::Logger::WriteError("AudioRecorder -> " + why);
    failed = true;
    failure = why;
    OnRecordingFailed.Invoke();
}

void AudioRecorder::KeepWhatWasWritten(const std::string& why) {
    paused = true;
    bool replaced = false;
    // Whole samples only: a write cut short may have left half of one.
    const int64_t whole = HEADER_SIZE + (file.Length() - HEADER_SIZE) / 2 * 2;
    // With 1025 bytes after the header, whole is 44 + 1024 = 1068. The cut has to come before
    // FinishFile, which takes the header's sizes from the file's length.
    if (file.IsOpen() && whole > HEADER_SIZE && file.AcceptWritten() && file.Truncate(whole)) {
        try {
            FinishFile();
            replaced = true;
        } catch (const std::exception& e) {
            Wendor::Logger::WriteError("AudioRecorder -> " + Describe(e));
        }
    }
    DiscardFile();
    // Reported last, when it is known whether the take was kept.
    ReportFailure(why + (replaced ? " (what was recorded until then is kept)"
                                  : " (nothing of the take could be kept)"));
}

bool AudioRecorder::IsRecording() const { return engine::Microphone::IsRecording(DEFAULT_DEVICE); }

int AudioRecorder::GetRecordPosition() const {
    return engine::Microphone::GetPosition(DEFAULT_DEVICE);
}

void AudioRecorder::StopRecording() {
    Wendor::Logger::Write("AudioRecorder -> StopRecording");
    // The capture is shut down before the file is finished, so an error from FinishFile still
    // leaves the microphone stopped.
    engine::Microphone::End(DEFAULT_DEVICE);
    captureBuffer.reset();
    if (monitorPlayer) monitorPlayer->player().Stop();
    if (!file.IsOpen()) return;
    try {
        FinishFile();
    } catch (const std::exception& e) {
        ReportFailure(Describe(e));
        throw;
    }
}

void AudioRecorder::OnDestroy() {
    // With nothing of its own running, the recorder leaves the shared default microphone alone.
    if (!captureBuffer && !file.IsOpen()) return;
    try {
        StopRecording();
    } catch (const std::exception& e) {
        Wendor::Logger::WriteError(std::string("AudioRecorder -> ") + e.what());
    }
}

void AudioRecorder::Update() {
    if (!captureBuffer || !IsRecording()) return;
    const int pos = GetRecordPosition();
    // Nothing is lost when the position is exactly 0 after a wrap: lastRecordPos stays, and the
    // next frame's difference includes these samples.
    if (pos <= 0) return;

    const int length = captureBuffer->samples();
    // In a 32000-sample buffer, going from 31900 to 100 gives -31800, plus 32000 is 200 new
    // samples. This holds only while less than one full buffer arrives between two frames.
    int n = pos - lastRecordPos;
    if (pos < lastRecordPos) n += length;
    try {
        AnalyzeAndWriteWavData(lastRecordPos, n);
    } catch (const std::exception& e) {
        // A full disk mid-capture: what reached the file is kept (or, when nothing did, the
        // previous recording stays); the analyser goes on being fed.
        KeepWhatWasWritten(Describe(e));
    }
    // Advances after a failed write too, so the same samples are not read twice.
    lastRecordPos = pos;
    samplesRecorded += n;

    // At 16000 Hz a first delivery of 800 samples sets the latency to 800, a later one of 320
    // lowers it to 320, and one of 100 stops at the desired 160.
    if (n > 0 && n < minRecordDelta) {
        minRecordDelta = n;
        // Never aim closer to the microphone than its smallest delivery per frame.
        adjustedLatency = std::max(desiredLatency, static_cast<float>(n));
    }
    UpdateMonitor();
}

void AudioRecorder::UpdateMonitor() {
    if (!monitorPlayer) return;
    engine::AudioPlayer& player = monitorPlayer->player();
    if (!player.isPlaying()) {
        // Playback waits for this many samples, which gives the player its distance behind the
        // microphone.
        if (adjustedLatency <= static_cast<float>(samplesRecorded)) {
            player.SetClip(captureBuffer);
            player.Play();
        }
        return;
    }
    const int length = captureBuffer->samples();
    const int p = player.timeSamples();
    int advance = p - lastPlayPos;
    if (p < lastPlayPos) advance += length;
    lastPlayPos = p;
    samplesPlayed += advance;

    // The gap in samples, smoothed so that one uneven frame hardly changes the speed: from 160, a
    // gap of 260 gives 155.2 + 7.8 = 163.
    actualLatency =
        actualLatency * 0.97f + static_cast<float>(samplesRecorded - samplesPlayed) * 0.03f;
    int targetRate = nativeRate;
    // At 16000 Hz with a latency of 160, values from 144 to 176 keep the normal rate. Below that
    // the rate is 15680 (pitch 0.98), above it 16320 (pitch 1.02).
    if (actualLatency < static_cast<int>(adjustedLatency - driftThreshold)) {
        targetRate = nativeRate - nativeRate / 50;  // too close behind: slow down
    } else if (actualLatency > static_cast<int>(adjustedLatency + driftThreshold)) {
        targetRate = nativeRate + nativeRate / 50;  // falling behind: catch up
    }
    player.SetPitch(static_cast<float>(targetRate) / static_cast<float>(nativeRate));
}

void AudioRecorder::AnalyzeAndWriteWavData(int position, int numSamples) {
    const int length = captureBuffer->samples();
    int remaining = numSamples;
    while (remaining > 0) {
        int count = std::min(remaining, WRITE_WAV_BUFFER_LENGTH);
        int start = position;
        // A chunk never crosses the end of the buffer: near the end read the last 512 samples.
        if (position + WRITE_WAV_BUFFER_LENGTH > length) {
            // For 300 samples from 31900 in a 32000-sample buffer, count becomes 100 and start
            // 31488. The new samples then begin at index 412 of the chunk, position wraps to 0,
            // and the next pass takes the other 200.
            count = std::min(count, length - position);
            start = length - WRITE_WAV_BUFFER_LENGTH;
        }
        captureBuffer->GetData(wavBuffSamples.get(), WRITE_WAV_BUFFER_LENGTH, start);
        for (int i = 0; i < count; ++i) {
            const float s = wavBuffSamples[static_cast<size_t>(i + position - start)];
            wavBuffIntData[static_cast<size_t>(i)] = ToPcm16(s);
            // Tests the float, so a signal too quiet to survive the 16-bit conversion still
            // counts, as does one heard while paused.
            if (s != 0.0f) receivedAnyData = true;
        }
        if (!paused && file.IsOpen()) {
            for (int i = 0; i < count; ++i) {
                // Made unsigned before it is split, low byte first: -2 becomes 0xFFFE and is
                // stored as FE FF.
                const auto v = static_cast<uint16_t>(wavBuffIntData[static_cast<size_t>(i)]);
                wavBuffByteData[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(v & 0xFF);
                wavBuffByteData[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(v >> 8);
            }
            const size_t bytes = 2 * static_cast<size_t>(count);
            if (!file.Write(wavBuffByteData.get(), bytes))
                ThrowFileError("cannot write the recording", filePath, file.ErrorNumber());
        }
        position = (position + count) % length;
        remaining -= count;
    }
}

void AudioRecorder::CreateEmptyWav() {
    const fs::path target(filePath);
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    uint8_t placeholder[HEADER_SIZE];
    std::fill(placeholder, placeholder + HEADER_SIZE, emptyByte);
    if (!file.Open(filePath) || !file.Write(placeholder, HEADER_SIZE)) {
        // Saved before Discard, so the cleanup cannot change the reported reason.
        const int why = file.ErrorNumber();
        file.Discard();
        ThrowFileError("cannot create the recording", filePath, why);
    }
}

void AudioRecorder::WriteHeader() {
    const int64_t end = file.Length();
    // Keeps the unsigned subtractions below from wrapping around.
    if (end < HEADER_SIZE) ThrowFileError("recording shorter than its header", filePath);
    const auto fileLength = static_cast<uint32_t>(end);
    constexpr uint32_t channels = 1;  // the capture buffer is mono
    const auto rate = static_cast<uint32_t>(nativeRate);

    uint8_t h[HEADER_SIZE];
    PutTag(h + 0, "RIFF");
    // RIFF's size leaves out its own tag and size field. One second at 16000 Hz has 32000 data
    // bytes in a 32044-byte file, so 32036 goes here and 32000 after "data".
    PutU32(h + 4, fileLength - 8);
    PutTag(h + 8, "WAVE");
    PutTag(h + 12, "fmt ");
    PutU32(h + 16, 16);
    PutU16(h + 20, 1);  // integer PCM
    PutU16(h + 22, channels);
    PutU32(h + 24, rate);
    PutU32(h + 28, rate * channels * 2);
    PutU16(h + 32, channels * 2);
    PutU16(h + 34, 16);
    PutTag(h + 36, "data");
    PutU32(h + 40, fileLength - HEADER_SIZE);
    if (!file.WriteAt(0, h, HEADER_SIZE))
        ThrowFileError("cannot write the header", filePath, file.ErrorNumber());
}

// The header comes first so that the target is never replaced by a file with a placeholder header.
// An error in any step, beforeReplace included, discards the take and goes on to the caller.
void AudioRecorder::FinishFile() {
    try {
        WriteHeader();
        if (beforeReplace) beforeReplace();
        if (!file.Commit(/*sync=*/true))
            ThrowFileError("cannot finish the recording", filePath, file.ErrorNumber());
    } catch (...) {
        DiscardFile();
        throw;
    }
}

void AudioRecorder::DiscardFile() { file.Discard(); }

const float* AudioRecorder::GetSpectrumData() {
    if (!monitorPlayer)
        throw std::logic_error(
            "AudioRecorder: no monitor player (AudioPlayerComponent) on node \"" +
            (node() ? node()->name() : std::string()) + "\"");
    // Awake creates the array together with finding the player, so it exists whenever
    // monitorPlayer is set.
    monitorPlayer->player().GetSpectrumData(monitorSpectrum.get(), FFT_WINDOW_SIZE, 0);
    return monitorSpectrum.get();
}

int AudioRecorder::GetSamplingFrequency() {
    return monitorPlayer ? monitorPlayer->player().outputSampleRate()
                         : engine::AudioPlayer::DEFAULT_OUTPUT_RATE;
}
