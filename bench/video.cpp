// The video take's costs: encoding one 480 x 360 frame with its sound (all threads' CPU time;
// at most 3 ms) and the main thread's share of a captured frame (read-back and hand-off; at
// most 1.5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <sndfile.h>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "framework/video_capture/DesktopCapturing.h"
#include "framework/video_capture/NativeTextures.h"
#include "framework/video_capture/VideoEncoder.h"

namespace fs = std::filesystem;
using Wendor::VideoCapture::DesktopCapturing;
using Wendor::VideoCapture::VideoEncoder;

namespace {

constexpr int SCREEN_W = 540, SCREEN_H = 960;
constexpr int RATE = 16000, FPS = 30;
constexpr int SECONDS = 10;  // per encoded file: a take's length, so opening costs little

fs::path TempFolder() {
    fs::path p = fs::temp_directory_path() / ("chirp-bench-video-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

// A cartoon-like picture: a flat background and a round body that moves and changes its mouth,
// so every frame differs as a take's do.
void Paint(uint32_t* px, int frame) {
    const int cx = SCREEN_W / 2 + static_cast<int>(60 * std::sin(frame * 0.15));
    const int cy = SCREEN_H / 2 + static_cast<int>(20 * std::cos(frame * 0.2));
    const int mouth = 10 + (frame * 7) % 30;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const int dx = x - cx, dy = y - cy;
            uint32_t c = 0xFFFFF6E5u - static_cast<uint32_t>(y / 8);
            if (dx * dx + dy * dy < 150 * 150) c = 0xFF5BB5E8u;
            if (dx * dx + dy * dy < 146 * 146 && dy > 30 && dy < 30 + mouth && std::abs(dx) < 60)
                c = 0xFF30202Au;
            px[y * SCREEN_W + x] = c;
        }
}

// Encodes ten seconds per iteration; the time is the CPU of every thread of the process.
void BM_EncodeFrameWithSound(benchmark::State& state) {
    const fs::path folder = TempFolder();
    std::vector<std::vector<uint32_t>> pictures(16, std::vector<uint32_t>(SCREEN_W * SCREEN_H));
    for (size_t i = 0; i < pictures.size(); ++i) Paint(pictures[i].data(), static_cast<int>(i));
    // The sound of a take: speech (the encoder's cost depends on it; a steady tone costs little).
    std::vector<float> speech;
    SF_INFO info{};
    if (SNDFILE* f = sf_open((std::string(CHIRP_FIXTURES_DIR) + "/speech_en_16k.wav").c_str(),
                             SFM_READ, &info)) {
        if (info.channels == 1 && info.samplerate == RATE) {
            speech.resize(static_cast<size_t>(info.frames));
            speech.resize(static_cast<size_t>(sf_readf_float(f, speech.data(), info.frames)));
        }
        sf_close(f);
    }
    if (speech.size() < static_cast<size_t>(RATE)) {
        state.SkipWithError("cannot read the speech fixture");
        return;
    }
    // The take's framing of the portrait screen: its middle rows, widened to 4:3 by edge columns.
    const DesktopCapturing::Region r = DesktopCapturing::VideoRegion(SCREEN_W, SCREEN_H, 480, 360);
    const int left = std::max(0, -r.x), width = std::min(SCREEN_W, r.width);
    int64_t frames = 0;
    for (auto _ : state) {
        VideoEncoder encoder;
        VideoEncoder::Settings s;
        s.path = (folder / "bench.mp4").string();
        s.waitWhenBehind = true;
        std::string error;
        if (!encoder.Open(s, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int f = 0; f < SECONDS * FPS; ++f) {
            // The part the video shows, as the capture reads it back and widens it.
            uint32_t* px = encoder.BeginFrame(r.width, r.height);
            const uint32_t* picture = pictures[static_cast<size_t>(f) % pictures.size()].data();
            for (int y = 0; y < r.height; ++y) {
                const uint32_t* row = picture + (r.y + y) * SCREEN_W + std::max(0, r.x);
                uint32_t* out = px + static_cast<ptrdiff_t>(y) * r.width;
                std::copy(row, row + width, out + left);
                std::fill(out, out + left, out[left]);
                std::fill(out + left + width, out + r.width, out[left + width - 1]);
            }
            encoder.CommitFrame(static_cast<double>(f) / FPS);
            // The frame's share of the sound, the clip looping.
            const size_t from = static_cast<size_t>(int64_t{f} * RATE / FPS) % speech.size();
            const size_t to = static_cast<size_t>(int64_t{f + 1} * RATE / FPS) % speech.size();
            if (to > from) encoder.PushAudio(speech.data() + from, static_cast<int>(to - from));
        }
        if (!encoder.Finish(error)) state.SkipWithError(error.c_str());
        frames += SECONDS * FPS;
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames));
    state.counters["ms_per_frame"] =
        benchmark::Counter(static_cast<double>(frames) / 1000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    fs::remove_all(folder);
}
// Shared machines make single runs noisy: the median of five is what counts.
BENCHMARK(BM_EncodeFrameWithSound)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The main thread's part of a captured frame: reading the rendered screen back and handing it to
// the encoder. The encoder drains between iterations (outside the timing).
void BM_CapturedFrameMainThread(benchmark::State& state) {
    engine::Time::Reset();
    engine::Time::SetFixedDelta(1.0f / 60.0f);
    const fs::path folder = TempFolder();
    engine::Application::SetPersistentDataPath(folder.string());
    auto display = std::make_unique<engine::Display>(
        engine::DisplayOptions{engine::DisplayOptions::Mode::Headless, SCREEN_W, SCREEN_H});
    auto world = std::make_unique<engine::World>();
    display->Attach(*world);
    engine::Node* cam = engine::Node::Create("Main Camera");
    cam->SetPosition({0, 0, -10});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographicSize = 4.8f;
    camera->isMainCamera = true;
    world->Step();
    const int id = Wendor::VideoCapture::NativeTextures::IdOf(display->frameTexture());
    {
        DesktopCapturing capturing(SCREEN_W, SCREEN_H, "VideoCaptures", "bench-", "Main Camera");
        capturing.initCapturing(480, 360, FPS, 320);
        engine::Time::SetFixedDelta(0.0f);  // real-time rules: pictures are never waited for
        if (!capturing.startCapturing(RATE, 512)) {
            state.SkipWithError(capturing.lastError().c_str());
            return;
        }
        engine::Time::SetFixedDelta(1.0f / FPS);  // each picture in a frame slot of its own
        for (auto _ : state) {
            capturing.captureFrame(id);
            state.PauseTiming();
            engine::Time::AdvanceFrame();
            const int64_t want = capturing.encoder().stats().framesEncoded + 1;
            // Bounded: a picture that never reached the encoder must not hang the run.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (capturing.encoder().stats().framesEncoded < want &&
                   capturing.encoder().stats().picturesDropped == 0 &&
                   std::chrono::steady_clock::now() < deadline)
                SDL_Delay(0);
            state.ResumeTiming();
        }
        state.counters["dropped"] =
            benchmark::Counter(static_cast<double>(capturing.encoder().stats().picturesDropped));
        capturing.stopCapturing();
    }
    display->Detach();
    world.reset();
    display.reset();
    fs::remove_all(folder);
}
BENCHMARK(BM_CapturedFrameMainThread)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
