#pragma once
// What the scene benchmarks share: a world on the headless software renderer at 540 x 960 with
// a fixed 1/60 s frame, the audio engine rendering without a device, a data folder of its own
// (removed at the end: the scenes keep settings there, never in the user's) and only errors in
// the log, so the benchmarks' numbers are the output.
//
//   benchsupport::HeadlessWorld w;
//   SceneLoader::Load("scenes/CharacterLineup");
//   w.Run([&] { return loaded(); });   // steps until true, or the frame limit
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "app/audio/AudioEngine.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/render/SpriteSheet.h"

namespace benchsupport {

struct QuietLog {
    engine::Log::ScopedSink sink{[](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error)
            std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    }};
};

inline double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

struct HeadlessWorld {
    QuietLog quiet;
    std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("chirp-bench-" + std::to_string(getpid()));
    engine::Display display{
        engine::DisplayOptions{engine::DisplayOptions::Mode::Headless, 540, 960}};
    std::unique_ptr<engine::World> world;

    HeadlessWorld() {
        std::filesystem::create_directories(data);
        engine::Application::SetPersistentDataPath(data.string());
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::Time::Reset();
        AudioEngine::UseNonRealTimeOutput();
        world = std::make_unique<engine::World>();
        display.Attach(*world);
    }
    ~HeadlessWorld() {
        display.Detach();
        world.reset();
        engine::SpriteSheet::ClearCache();
        engine::Assets::Clear();
        AudioEngine::RestoreDefaultOutput();
        engine::Application::SetPersistentDataPath("");
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    HeadlessWorld(const HeadlessWorld&) = delete;
    HeadlessWorld& operator=(const HeadlessWorld&) = delete;

    // Steps frames until done() or `limit` frames; the short pause each frame lets the loading
    // threads work as they would between real frames. Whether done() came true.
    template <class Pred>
    bool Run(Pred done, int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world->Step();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return done();
    }
};

}  // namespace benchsupport
