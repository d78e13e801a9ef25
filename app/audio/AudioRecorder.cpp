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

void PutU32(uint8_t* at, uint32_t v) {
    PutU16(at, v & 0xFFFF);
    PutU16(at + 2, v >> 16);
}

void PutTag(uint8_t* at, const char* tag) { std::copy(tag, tag + 4, at); }

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path) {
    throw fs::filesystem_error("AudioRecorder: " + what, fs::path(path),
                               std::error_code(errno, std::generic_category()));
}

// 16-bit PCM of a float sample: truncated toward zero, so ±1.0 gives ±32767 and 0.5 gives 16383.
// Louder input is clipped (a real device may overshoot slightly); NaN is silence.
int16_t ToPcm16(float s) {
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
    if (fileStream) DiscardFile();
}

int AudioRecorder::ChooseFrequency(int minFreq, int maxFreq) {
    for (int f : FREQUENCIES)
        if (f >= minFreq) return f;
    return maxFreq;
}

void AudioRecorder::Awake() {
    monitorPlayer = GetComponent<AudioPlayerComponent>();
    if (monitorPlayer) {
        monitorPlayer->playOnAwake = false;
        monitorPlayer->player().SetLoop(true);
        monitorSpectrum.reset(new float[FFT_WINDOW_SIZE]());
    }
}

void AudioRecorder::StartRecording(const std::string& path) { StartRecording(path, false); }

void AudioRecorder::StartRecordingPaused(const std::string& path) { StartRecording(path, true); }

bool AudioRecorder::StartRecording(const std::string& path, bool startPaused) {
    if (captureBuffer || fileStream) StopRecording();
    filePath = path;
    paused = startPaused;

    int minFreq = 0;
    int maxFreq = 0;
    engine::Microphone::GetDeviceCaps(DEFAULT_DEVICE, &minFreq, &maxFreq);
    const int frequency = ChooseFrequency(minFreq, maxFreq);
    Wendor::Logger::Write("AudioRecorder -> StartRecording " + filePath + " at " +
                          std::to_string(frequency) + " Hz (device minimum " +
                          std::to_string(minFreq) + " Hz)");

    captureBuffer = engine::Microphone::Start(DEFAULT_DEVICE, true, BUFFER_SECS, frequency);
    if (!paused && captureBuffer) CreateEmptyWav();

    receivedAnyData = false;
    samplesPlayed = 0;
    lastRecordPos = 0;
    samplesRecorded = 0;
    lastPlayPos = 0;
    minRecordDelta = 2147483647;

    nativeRate = captureBuffer ? captureBuffer->frequency() : 0;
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
    if (!IsRecording() || !paused) return;
    paused = false;
    if (!fileStream) CreateEmptyWav();
}

bool AudioRecorder::IsRecording() const { return engine::Microphone::IsRecording(DEFAULT_DEVICE); }

int AudioRecorder::GetRecordPosition() const {
    return engine::Microphone::GetPosition(DEFAULT_DEVICE);
}

void AudioRecorder::StopRecording() {
    Wendor::Logger::Write("AudioRecorder -> StopRecording");
    engine::Microphone::End(DEFAULT_DEVICE);
    captureBuffer.reset();
    if (fileStream) FinishFile();
    if (monitorPlayer) monitorPlayer->player().Stop();
}

void AudioRecorder::OnDestroy() {
    if (!captureBuffer && !fileStream) return;
    try {
        StopRecording();
    } catch (const std::exception& e) {
        Wendor::Logger::WriteError(std::string("AudioRecorder -> ") + e.what());
    }
}

void AudioRecorder::Update() {
    if (!captureBuffer || !IsRecording()) return;
    const int pos = GetRecordPosition();
    if (pos <= 0) return;

    const int length = captureBuffer->samples();
    int n = pos - lastRecordPos;
    if (pos < lastRecordPos) n += length;
    try {
        AnalyzeAndWriteWavData(lastRecordPos, n);
    } catch (const std::exception& e) {
        // A full disk mid-capture: keep the previous recording, go on feeding the analyser.
        Wendor::Logger::WriteError(std::string("AudioRecorder -> ") + e.what());
        DiscardFile();
        paused = true;
    }
    lastRecordPos = pos;
    samplesRecorded += n;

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

    actualLatency =
        actualLatency * 0.97f + static_cast<float>(samplesRecorded - samplesPlayed) * 0.03f;
    int targetRate = nativeRate;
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
            count = std::min(count, length - position);
            start = length - WRITE_WAV_BUFFER_LENGTH;
        }
        captureBuffer->GetData(wavBuffSamples.get(), WRITE_WAV_BUFFER_LENGTH, start);
        for (int i = 0; i < count; ++i) {
            const float s = wavBuffSamples[static_cast<size_t>(i + position - start)];
            wavBuffIntData[static_cast<size_t>(i)] = ToPcm16(s);
            if (s != 0.0f) receivedAnyData = true;
        }
        if (!paused && fileStream) {
            for (int i = 0; i < count; ++i) {
                const auto v = static_cast<uint16_t>(wavBuffIntData[static_cast<size_t>(i)]);
                wavBuffByteData[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(v & 0xFF);
                wavBuffByteData[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(v >> 8);
            }
            const size_t bytes = 2 * static_cast<size_t>(count);
            if (std::fwrite(wavBuffByteData.get(), 1, bytes, fileStream) != bytes)
                ThrowFileError("cannot write the recording", tempPath);
        }
        position = (position + count) % length;
        remaining -= count;
    }
}

void AudioRecorder::CreateEmptyWav() {
    const fs::path target(filePath);
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    tempPath = FileUtils::TemporaryPathFor(filePath);
    std::FILE* f = std::fopen(tempPath.c_str(), "wb");
    if (!f) ThrowFileError("cannot create the recording", tempPath);
    uint8_t placeholder[HEADER_SIZE];
    std::fill(placeholder, placeholder + HEADER_SIZE, emptyByte);
    if (std::fwrite(placeholder, 1, HEADER_SIZE, f) != HEADER_SIZE) {
        std::fclose(f);
        std::remove(tempPath.c_str());
        ThrowFileError("cannot write the recording", tempPath);
    }
    fileStream = f;
}

void AudioRecorder::WriteHeader() {
    if (std::fseek(fileStream, 0, SEEK_END) != 0) ThrowFileError("cannot seek", tempPath);
    const long end = std::ftell(fileStream);
    if (end < HEADER_SIZE) ThrowFileError("recording shorter than its header", tempPath);
    const auto fileLength = static_cast<uint32_t>(end);
    constexpr uint32_t channels = 1;  // the capture buffer is mono
    const auto rate = static_cast<uint32_t>(nativeRate);

    uint8_t h[HEADER_SIZE];
    PutTag(h + 0, "RIFF");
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
    if (std::fseek(fileStream, 0, SEEK_SET) != 0 ||
        std::fwrite(h, 1, HEADER_SIZE, fileStream) != HEADER_SIZE)
        ThrowFileError("cannot write the header", tempPath);
}

void AudioRecorder::FinishFile() {
    try {
        WriteHeader();
        if (std::fflush(fileStream) != 0 || ::fsync(fileno(fileStream)) != 0)
            ThrowFileError("cannot write the recording", tempPath);
    } catch (...) {
        DiscardFile();
        throw;
    }
    std::FILE* f = fileStream;
    fileStream = nullptr;
    if (std::fclose(f) != 0) {
        std::remove(tempPath.c_str());
        ThrowFileError("cannot close the recording", tempPath);
    }
    std::error_code error;
    fs::rename(tempPath, filePath, error);
    if (error) {
        std::remove(tempPath.c_str());
        throw fs::filesystem_error("AudioRecorder: cannot move the recording into place",
                                   fs::path(tempPath), fs::path(filePath), error);
    }
}

void AudioRecorder::DiscardFile() {
    if (fileStream) std::fclose(fileStream);
    fileStream = nullptr;
    if (!tempPath.empty()) std::remove(tempPath.c_str());
}

const float* AudioRecorder::GetSpectrumData() {
    if (!monitorPlayer)
        throw std::logic_error(
            "AudioRecorder: no monitor player (AudioPlayerComponent) on node \"" +
            (node() ? node()->name() : std::string()) + "\"");
    monitorPlayer->player().GetSpectrumData(monitorSpectrum.get(), FFT_WINDOW_SIZE, 0);
    return monitorSpectrum.get();
}

int AudioRecorder::GetSamplingFrequency() {
    return monitorPlayer ? monitorPlayer->player().outputSampleRate()
                         : engine::AudioPlayer::DEFAULT_OUTPUT_RATE;
}
