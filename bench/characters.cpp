// The character lineup, headless with the software renderer at 540 x 960:
//   LineupFrame     one frame (update, animation, mixer, analyser, render) with the five nearest
//                   characters loaded and the centred one speaking the fixture (target <= 4 ms)
//   TemplateLoad    one character's visual part from cold caches: the template and controller
//                   read and parsed, its sprite sheet's pictures decoded, the instance built
//                   (target <= 20 ms)
//   SwipeMemory     resident memory after swiping through all 24 and back, against the start
//                   (counter "growth" in percent; target within 10 %)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "HeadlessWorld.h"
#include "app/audio/VoiceAnalyzer.h"
#include "app/characters/CharacterLineupScript.h"
#include "app/characters/CharacterLoader.h"
#include "app/characters/CharacterScript.h"
#include "engine/assets/Assets.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/render/SpriteSheet.h"
#include "framework/swipepanel/SwipePanel.h"

namespace {

using namespace engine;
using benchsupport::ResidentMegabytes;

struct Lineup {
    benchsupport::HeadlessWorld headless;
    World* world = headless.world.get();
    CharacterLineupScript* script = nullptr;
    Wendor::SwipePanel* panel = nullptr;

    Lineup() {
        SceneLoader::Load("scenes/CharacterLineup");
        script = world->FindNode("Lineup")->GetComponent<CharacterLineupScript>();
        panel = world->FindNode("CharacterPanel")->GetComponent<Wendor::SwipePanel>();
        world->FindNode("VoiceAnalyzer")->GetComponent<VoiceAnalyzer>()->waitForReduction = true;
        Settle();
    }
    // Until the panel has stopped and no character is loading (a step first: a selection
    // made without animation starts its loads on the next frame).
    void Settle() {
        world->Step();
        headless.Run(
            [this] {
                std::vector<CharacterLoader*> loaders;
                panel->node()->GetComponentsInChildren(loaders, true);
                for (CharacterLoader* l : loaders)
                    if (l->IsLoading()) return false;
                return panel->IsStopped();
            },
            5000);
    }
};

void BM_LineupFrame(benchmark::State& state) {
    Lineup lineup;
    lineup.panel->SelectItem(static_cast<int>(state.range(0)), false);
    lineup.Settle();
    for (auto _ : state) {
        CharacterScript* c = lineup.script->Selected();
        if (c->GetStatus() == CharacterScript::Status::IDLE && !lineup.script->IsPerforming())
            lineup.script->TapSelected();  // speaking again once the clip is over
        lineup.world->Step();
    }
    state.SetLabel(lineup.script->Selected()->node()->name());
}
BENCHMARK(BM_LineupFrame)->Arg(0)->Arg(13)->Arg(17)->Unit(benchmark::kMillisecond);

void BM_TemplateLoad(benchmark::State& state) {
    static const char* const names[] = {"Helium", "Backwards", "Drunk", "LowBattery"};
    const std::string path = std::string("templates/characters/") + names[state.range(0)];
    benchsupport::HeadlessWorld headless;
    for (auto _ : state) {
        state.PauseTiming();
        SpriteSheet::ClearCache();
        Assets::Clear();
        state.ResumeTiming();
        auto tmpl = Assets::Load<Template>(path);
        Node* part = Instantiate(*tmpl.get());
        benchmark::DoNotOptimize(part);
        state.PauseTiming();
        Destroy(part);
        headless.world->Step();
        state.ResumeTiming();
    }
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_TemplateLoad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_SwipeMemory(benchmark::State& state) {
    for (auto _ : state) {
        Lineup lineup;
        const double start = ResidentMegabytes();
        for (int i = 1; i < lineup.panel->ItemCount(); ++i) {
            lineup.panel->SelectItem(i, false);
            lineup.Settle();
        }
        for (int i = lineup.panel->ItemCount() - 2; i >= 0; --i) {
            lineup.panel->SelectItem(i, false);
            lineup.Settle();
        }
        const double end = ResidentMegabytes();
        state.counters["start_MB"] = start;
        state.counters["end_MB"] = end;
        state.counters["growth_pct"] = (end - start) / start * 100.0;
    }
}
BENCHMARK(BM_SwipeMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
