// The play screen of the app's own Game scene, headless with the software renderer at 540 x 960,
// a working recording made from the fixture:
//   PlayFrame        one frame with the centred character speaking (target <= 4 ms, Release)
//   TapToSound       from the tap on the centred character to the first non-silent output
//                    sample, on the frame clock (counter "tap_to_sound_ms"; target <= 250 ms)
//   PerformanceMemory resident memory after 100 performances across all characters against the
//                    memory after the first (counter "growth_pct"; target within 10 %)
#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "HeadlessWorld.h"
#include "app/audio/AudioEngine.h"
#include "app/characters/CharacterScript.h"
#include "app/screens/PlaySceneScript.h"
#include "app/video/DesktopVideoPreview.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "framework/subscenes/SubSceneManager.h"
#include "framework/swipepanel/SwipePanel.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
using benchsupport::ResidentMegabytes;

// The first three seconds of the fixture as the working recording (16-bit, as the recorder
// writes it).
void WriteRecording(const fs::path& to) {
    SF_INFO in{};
    SNDFILE* f =
        sf_open((fs::path(CHIRP_FIXTURES_DIR) / "speech_en_48k.wav").c_str(), SFM_READ, &in);
    if (!f) return;
    std::vector<float> s(static_cast<size_t>(std::min<sf_count_t>(in.frames, in.samplerate * 3)) *
                         in.channels);
    sf_readf_float(f, s.data(), static_cast<sf_count_t>(s.size() / in.channels));
    sf_close(f);
    SF_INFO out{};
    out.samplerate = in.samplerate;
    out.channels = in.channels;
    out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* o = sf_open(to.c_str(), SFM_WRITE, &out);
    sf_writef_float(o, s.data(), static_cast<sf_count_t>(s.size() / in.channels));
    sf_close(o);
}

struct Game {
    benchsupport::HeadlessWorld headless;
    World* world = headless.world.get();
    PlaySceneScript* play = nullptr;

    Game() {
        WriteRecording(headless.data / "record.wav");
        DesktopVideoPreview::Install();  // the take's capture back-end, as the app has it
        SceneLoader::Load("scenes/Game");
        // Until the menu has come in (the start-up and the preloading are over).
        Run([] {
            auto* nav = Wendor::SubSceneManager::instance;
            auto* current = nav ? nav->GetCurrentSubScene() : nullptr;
            return current && current->node()->name() == "Menu" &&
                   current->IsShowTransitionFinished() && !nav->IsDoingSubSceneTransition();
        });
        play = PlaySceneScript::instance;
        Wendor::SubSceneManager::instance->ShowSubScene(play);
        Run([this] {
            return Wendor::SubSceneManager::instance->GetCurrentSubScene() == play &&
                   play->IsShowTransitionFinished() && Selected() &&
                   Selected()->GetStatus() == CharacterScript::Status::IDLE;
        });
    }
    CharacterScript* Selected() const { return play ? play->GetSelectedCharacter() : nullptr; }
    template <class Pred>
    void Run(Pred done, int limit = 20000) {
        headless.Run(done, limit);
    }
    // The spectrum at the head of the chain: nonzero once the voice sounds.
    static bool Sounding() {
        const float* s = AudioEngine::instance ? AudioEngine::instance->GetSpectrumData() : nullptr;
        if (!s) return false;
        for (int i = 0; i < AudioEngine::FFT_WINDOW_SIZE; ++i)
            if (s[i] > 1e-6f) return true;
        return false;
    }
};

void BM_PlayFrame(benchmark::State& state) {
    Game game;
    for (auto _ : state) {
        if (game.Selected()->GetStatus() == CharacterScript::Status::IDLE) game.Selected()->Click();
        game.world->Step();
    }
    state.SetLabel(game.Selected()->node()->name());
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMillisecond);

void BM_TapToSound(benchmark::State& state) {
    Game game;
    double worst = 0, toPlay = 0;
    for (auto _ : state) {
        game.Run([&] {
            return game.Selected()->GetStatus() == CharacterScript::Status::IDLE &&
                   !Game::Sounding();
        });
        const double start = Time::time();
        game.Selected()->Click();
        game.Run([] { return AudioEngine::instance->IsPlaying(); }, 600);
        toPlay = std::max(toPlay, (Time::time() - start) * 1000.0);
        game.Run([] { return Game::Sounding(); }, 600);
        worst = std::max(worst, (Time::time() - start) * 1000.0);
        game.Selected()->StopTalking();
    }
    state.counters["tap_to_sound_ms"] = worst;
    state.counters["tap_to_play_ms"] = toPlay;  // the character's wind-up to its talk state
}
BENCHMARK(BM_TapToSound)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PerformanceMemory(benchmark::State& state) {
    for (auto _ : state) {
        Game game;
        Wendor::SwipePanel* panel = game.play->GetSwipePanel();
        double afterFirst = 0;
        for (int i = 0; i < 100; ++i) {
            panel->SelectItem(i % panel->ItemCount(), false);
            game.Run([&] {
                return panel->IsStopped() && game.Selected() &&
                       game.Selected()->GetStatus() == CharacterScript::Status::IDLE;
            });
            game.Selected()->Click();
            game.Run([&] { return AudioEngine::instance->IsPlaying(); }, 120);
            game.Run([&] {
                return !AudioEngine::instance->IsPlaying() &&
                       game.Selected()->GetStatus() == CharacterScript::Status::IDLE;
            });
            if (i == 0) afterFirst = ResidentMegabytes();
        }
        const double end = ResidentMegabytes();
        state.counters["after_first_MB"] = afterFirst;
        state.counters["after_100_MB"] = end;
        state.counters["growth_pct"] = (end - afterFirst) / afterFirst * 100.0;
    }
}
BENCHMARK(BM_PerformanceMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
