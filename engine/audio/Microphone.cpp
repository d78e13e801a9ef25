/*
 * Runs microphone captures, each pairing a clip with one writer that fills it: an SDL callback, a
 * feeder thread or the per-frame pump. Starting a capture resolves the device name to a map key,
 * ends any capture held there, builds the clip and its ring, and then attaches the writer. Samples
 * pass through the ring into the clip, and position queries read only the ring's atomics. One
 * mutex guards the map and the virtual source; the writer threads never take it, so a capture can
 * be destroyed, which waits for its writer, while it is held.
 */
#include "engine/audio/Microphone.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "engine/audio/SdlAudioLibrary.h"
#include "engine/audio/VirtualMicrophoneSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// The clip of one capture and the write index its single writer publishes.
class CaptureRing {
public:
    CaptureRing(std::shared_ptr<AudioClip> clip, bool loop) : clip(std::move(clip)), loop(loop) {}

    // Writer thread only: stores the samples, then publishes the new index (release), so a
    // reader that sees the index also sees every sample before it.
    void Write(const float* samples, int count) {
        // Splits a block at the clip's end. With 48000 samples, an index of 47800 and a block of
        // 512, 200 samples go to the tail and a looping ring puts the other 312 at the start,
        // publishing 312. A non-looping ring drops what does not fit. The clip must not be empty,
        // or a looping ring would never leave this loop.
        const int length = clip->samples();
        while (count > 0 && !full) {
            const int n = std::min(count, length - writeIndex);
            clip->SetData(samples, n, writeIndex);
            samples += n;
            count -= n;
            writeIndex += n;
            if (writeIndex == length) {
                if (loop) {
                    writeIndex = 0;
                } else {
                    full = true;
                    finished.store(true, std::memory_order_release);
                }
            }
        }
        position.store(writeIndex, std::memory_order_release);
    }

    bool Running() const { return !finished.load(std::memory_order_acquire); }
    // A capture that has filled its clip reports 0 here, so only Running() tells it from one that
    // has just started.
    int Position() const { return Running() ? position.load(std::memory_order_acquire) : 0; }
    const std::shared_ptr<AudioClip>& Clip() const { return clip; }

private:
    const std::shared_ptr<AudioClip> clip;
    const bool loop;
    int writeIndex = 0;  // writer only
    bool full = false;   // writer only
    std::atomic<int> position{0};
    std::atomic<bool> finished{false};
};

// Feeds a virtual capture: the file's samples from the start of the capture, then silence.
// Used by exactly one writer: the feeder thread (real time) or Pump (frame clock).
class VirtualFeed {
public:
    VirtualFeed(std::shared_ptr<CaptureRing> ring, std::shared_ptr<const std::vector<float>> file)
        : ring(std::move(ring)), file(std::move(file)) {}

    // Delivers samples up to `total` since the start.
    void DeliverUpTo(long long total) {
        float chunk[1024];
        // `total` counts from the start of the capture, so a repeated or smaller value delivers
        // nothing. A step of 2500 samples goes out as chunks of 1024, 1024 and 452. Past the end
        // of the file the chunk is zeros, which still move the write index on; a full non-looping
        // ring ends the loop.
        while (delivered < total && ring->Running()) {
            const int n = static_cast<int>(std::min<long long>(total - delivered, 1024));
            for (int i = 0; i < n; ++i) {
                const size_t at = static_cast<size_t>(delivered) + static_cast<size_t>(i);
                chunk[i] = at < file->size() ? (*file)[at] : 0.0f;
            }
            ring->Write(chunk, n);
            delivered += n;
        }
    }

    double clockSeconds = 0.0;  // frame clock only

private:
    std::shared_ptr<CaptureRing> ring;
    std::shared_ptr<const std::vector<float>> file;
    long long delivered = 0;
};

struct Capture {
    std::shared_ptr<CaptureRing> ring;
    SDL_AudioDeviceID sdlDevice = 0;    // real device
    std::shared_ptr<VirtualFeed> feed;  // virtual device
    Microphone::VirtualInputMode mode = Microphone::VirtualInputMode::FrameClock;
    int rate = 0;
    std::thread feeder;  // real-time virtual device
    std::atomic<bool> stopFeeder{false};

    // The body runs before the members are destroyed, so the ring and feed outlive both writers.
    // Joining is also required because destroying a joinable std::thread terminates the program.
    ~Capture() {
        // Waits for the callback to end.
        if (sdlDevice != 0) SdlAudioLibrary::Get().CloseAudioDevice(sdlDevice);
        stopFeeder.store(true);
        if (feeder.joinable()) feeder.join();
    }
};

struct Service {
    std::mutex mutex;
    std::unique_ptr<VirtualMicrophoneSource> virtualSource;
    Microphone::VirtualInputMode virtualMode = Microphone::VirtualInputMode::FrameClock;
    std::string virtualPath;
    std::map<std::string, std::unique_ptr<Capture>> captures;  // by resolved device name
};

Service& TheService() {
    static Service service;
    return service;
}

void Warn(const std::string& line) { Log::Warning("Microphone -> " + line); }

std::string& LastDeviceError() {
    static std::string error;
    return error;
}

// One line a user can act on, said once however often a recording is tried.
void DeviceFailed(const std::string& device, const std::string& why) {
    const std::string which = device.empty() ? "the default microphone" : "\"" + device + "\"";
    // The stored text is never cleared, so it is empty only before the first failure; later
    // failures replace the text without logging again.
    const bool first = LastDeviceError().empty();
    LastDeviceError() = "cannot open " + which + " for recording: " + why;
    if (first)
        Log::Warning("Microphone -> " + LastDeviceError() +
                     " (to record from a file instead, start with --mic-file WAV)");
}

// The key under which a device's capture is kept: the virtual device stands for "".
// Returns a reference, not a copy: the recorder asks every frame, and must not allocate.
const std::string& Resolve(const Service& service, const std::string& device) {
    // The result refers either to this static name or to the caller's own string, so it must not
    // outlive `device`.
    static const std::string virtualName = Microphone::VIRTUAL_DEVICE_NAME;
    if (service.virtualSource && device.empty()) return virtualName;
    return device;
}

bool IsVirtual(const Service& service, const std::string& key) {
    return service.virtualSource && key == Microphone::VIRTUAL_DEVICE_NAME;
}

void SDLCALL OnCapture(void* userdata, Uint8* stream, int len) {
    // `len` is in bytes and the device is opened as mono float, so a block of 2048 bytes holds 512
    // samples.
    static_cast<CaptureRing*>(userdata)->Write(reinterpret_cast<const float*>(stream),
                                               len / static_cast<int>(sizeof(float)));
}

void RunFeeder(Capture* capture) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::shared_ptr<VirtualFeed> feed = capture->feed;
    while (!capture->stopFeeder.load() && capture->ring->Running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Measuring from the fixed start keeps late wake-ups from adding up: each pass delivers
        // whatever is due by now. At 48000 Hz, 12.5 ms after the start gives a total of 600
        // samples, whatever was delivered before.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        feed->DeliverUpTo(static_cast<long long>(elapsed * capture->rate));
    }
}

std::unique_ptr<Capture> StartVirtual(Service& service, std::shared_ptr<CaptureRing> ring,
                                      int frequency) {
    std::shared_ptr<const std::vector<float>> samples;
    try {
        samples = service.virtualSource->SamplesAt(frequency);
    } catch (const std::exception& e) {
        Warn(e.what());
        return nullptr;
    }
    auto capture = std::make_unique<Capture>();
    capture->ring = ring;
    capture->rate = frequency;
    capture->mode = service.virtualMode;
    capture->feed = std::make_shared<VirtualFeed>(std::move(ring), std::move(samples));
    // The thread starts last, since it reads the rate, ring and feed set above. It keeps a raw
    // pointer to the Capture, which stays valid because the object does not move when its
    // unique_ptr does and its destructor joins the thread.
    if (capture->mode == Microphone::VirtualInputMode::RealTime) {
        capture->feeder = std::thread(RunFeeder, capture.get());
    }
    return capture;
}

std::unique_ptr<Capture> StartDevice(const std::string& device, std::shared_ptr<CaptureRing> ring,
                                     int frequency) {
    if (const std::string& why = SdlAudioLibrary::AudioUnavailable(); !why.empty()) {
        DeviceFailed(device, "no audio subsystem: " + why);
        return nullptr;
    }
    const SdlAudioLibrary& sdl = SdlAudioLibrary::Get();
    auto capture = std::make_unique<Capture>();
    capture->ring = std::move(ring);
    capture->rate = frequency;
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = OnCapture;
    want.userdata = capture->ring.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts the device's format and rate to ours.
    capture->sdlDevice =
        sdl.OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
    if (capture->sdlDevice == 0) {
        const char* why = sdl.GetError();
        DeviceFailed(device, why && *why ? why : "no capture device");
        return nullptr;
    }
    // SDL opens a device paused; passing 0 starts the callback, by which time the capture is fully
    // set up.
    sdl.PauseAudioDevice(capture->sdlDevice, 0);
    return capture;
}

}  // namespace

const std::string& Microphone::lastDeviceError() { return LastDeviceError(); }

std::vector<std::string> Microphone::devices() {
    Service& service = TheService();
    std::lock_guard lock(service.mutex);
    if (service.virtualSource) return {VIRTUAL_DEVICE_NAME};
    std::vector<std::string> names;
    if (!SdlAudioLibrary::AudioUnavailable().empty()) return names;
    const SdlAudioLibrary& sdl = SdlAudioLibrary::Get();
    const int count = sdl.GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i) {
        if (const char* name = sdl.GetAudioDeviceName(i, 1)) names.emplace_back(name);
    }
    return names;
}

void Microphone::GetDeviceCaps(const std::string& device, int* minFreq, int* maxFreq) {
    Service& service = TheService();
    std::lock_guard lock(service.mutex);
    const bool isVirtual = IsVirtual(service, Resolve(service, device));
    const int rate = isVirtual ? service.virtualSource->frequency() : 0;
    if (minFreq) *minFreq = rate;
    if (maxFreq) *maxFreq = rate;
}

std::shared_ptr<AudioClip> Microphone::Start(const std::string& device, bool loop, int lengthSec,
                                             int frequency) {
    Service& service = TheService();
    std::lock_guard lock(service.mutex);
    // The product is formed in 64 bits because it may not fit an int, which the clip's sample
    // count must. At 3600 s the highest rate accepted is 596523 Hz, giving 2147482800 samples.
    if (lengthSec < 1 || lengthSec > MAX_LENGTH_SEC || frequency <= 0 ||
        static_cast<long long>(lengthSec) * frequency > std::numeric_limits<int>::max()) {
        Warn("Start: length " + std::to_string(lengthSec) + " s at " + std::to_string(frequency) +
             " Hz is out of range");
        return nullptr;
    }
    const std::string key = Resolve(service, device);
    // Destroying the old capture waits for its writer and closes its device before the new one
    // opens. This happens even if the new start then fails, so such a Start still ends the earlier
    // recording; a call with out-of-range arguments returns above and leaves it running.
    service.captures.erase(key);

    auto clip = std::make_shared<AudioClip>("Microphone", lengthSec * frequency, 1, frequency);
    auto ring = std::make_shared<CaptureRing>(clip, loop);
    std::unique_ptr<Capture> capture;
    if (IsVirtual(service, key)) {
        capture = StartVirtual(service, std::move(ring), frequency);
    } else if (service.virtualSource) {
        Warn("no capture device \"" + device + "\" while a virtual microphone is set");
    } else {
        capture = StartDevice(key, std::move(ring), frequency);
    }
    if (!capture) return nullptr;
    service.captures[key] = std::move(capture);
    return clip;
}

int Microphone::GetPosition(const std::string& device) {
    Service& service = TheService();
    std::lock_guard lock(service.mutex);
    const auto it = service.captures.find(Resolve(service, device));
    return it == service.captures.end() ? 0 : it->second->ring->Position();
}

bool Microphone::IsRecording(const std::string& device) {
    Service& service = TheService();
    std::lock_guard lock(service.mutex);
    const auto it = service.captures.find(Resolve(service, device));
    return it != service.captures.end() && it->second->ring->Running();
}

void Microphone::End(const std::string& device) {
    Service& service = TheService();
    std::unique_ptr<Capture> ended;  // closed outside the lock: closing waits for the writer
    {
        std::lock_guard lock(service.mutex);
        const auto it = service.captures.find(Resolve(service, device));
        if (it == service.captures.end()) return;
        ended = std::move(it->second);
        service.captures.erase(it);
    }
}

bool Microphone::SetVirtualInput(const std::string& wavPath, VirtualInputMode mode) {
    std::unique_ptr<VirtualMicrophoneSource> source;
    try {
        // The file is read before the lock is taken and before anything is replaced, so a failure
        // leaves the earlier virtual input in place.
        source = std::make_unique<VirtualMicrophoneSource>(wavPath);
    } catch (const std::exception& e) {
        Warn(std::string("SetVirtualInput: ") + e.what());
        return false;
    }
    Service& service = TheService();
    std::lock_guard lock(service.mutex);
    service.virtualSource = std::move(source);
    service.virtualMode = mode;
    service.virtualPath = wavPath;
    return true;
}

void Microphone::ClearVirtualInput() {
    Service& service = TheService();
    std::unique_ptr<Capture> ended;
    {
        std::lock_guard lock(service.mutex);
        if (!service.virtualSource) return;
        // A virtual capture would be unreachable under "" once the real devices are back.
        if (auto it = service.captures.find(VIRTUAL_DEVICE_NAME); it != service.captures.end()) {
            // Moved out so that joining a real-time feeder happens after the lock is released, at
            // the end of the function.
            ended = std::move(it->second);
            service.captures.erase(it);
        }
        service.virtualSource.reset();
        service.virtualPath.clear();
    }
}

std::string Microphone::VirtualInputPath() {
    Service& service = TheService();
    std::lock_guard lock(service.mutex);
    return service.virtualPath;
}

bool Microphone::HasVirtualInput() {
    Service& service = TheService();
    std::lock_guard lock(service.mutex);
    return service.virtualSource != nullptr;
}

void Microphone::Pump() {
    Service& service = TheService();
    std::lock_guard lock(service.mutex);
    for (auto& [name, capture] : service.captures) {
        // Real devices have no feed, and a real-time feed already belongs to its thread;
        // delivering here too would give the ring two writers.
        if (!capture->feed || capture->mode != VirtualInputMode::FrameClock) continue;
        VirtualFeed& feed = *capture->feed;
        // The time is summed per capture and the total rounded down, so fractions carry over
        // instead of being lost. At 16000 Hz and 60 frames a second the totals are 266, 533 and
        // 800, so the frames deliver 266, 267 and 267 samples.
        feed.clockSeconds += static_cast<double>(Time::unscaledDeltaTime());
        feed.DeliverUpTo(static_cast<long long>(std::floor(feed.clockSeconds * capture->rate)));
    }
}

}  // namespace engine
