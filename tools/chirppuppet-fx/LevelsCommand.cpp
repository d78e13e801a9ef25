// --levels: plays a clip through the audio engine, as the play screen does, and prints the talk
// level the selected character's mouth would get in every 60 fps frame of the playback.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "app/audio/AudioEngine.h"
#include "app/audio/VoiceAnalyzer.h"
#include "app/audio/effects/EffectRenderer.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace fx {

namespace {

constexpr float FRAME_SECONDS = 1.0f / 60.0f;
constexpr int MAX_FRAMES = 60 * 60 * 30;  // 30 min: far beyond the slowest effect on 300 s

struct LevelsArgs {
    std::string in;
    std::string effect;  // "" = no effect
};

std::string Parse(const Args& args, LevelsArgs& a) {
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--levels") {
            if (i + 1 >= args.size()) return "--levels needs IN.wav";
            plain.push_back(args[++i]);
        } else if (arg == "--effect") {
            if (i + 1 >= args.size()) return "--effect needs an effect name";
            a.effect = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else {
            plain.push_back(arg);
        }
    }
    if (plain.size() != 1) return "--levels takes one IN.wav";
    a.in = plain[0];
    if (!a.effect.empty()) {
        const auto names = EffectRenderer::EffectNames();
        if (std::find(names.begin(), names.end(), a.effect) == names.end())
            return "unknown effect '" + a.effect + "' (--list prints the names)";
    }
    return {};
}

}  // namespace

int RunLevels(const Args& args) {
    LevelsArgs a;
    if (std::string e = Parse(args, a); !e.empty()) return UsageError(e);
    if (std::string why = EffectRenderer::CheckReadable(a.in); !why.empty()) {
        PrintError(a.in + ": cannot read: " + why);
        return EXIT_INPUT;
    }

    engine::Time::Reset();
    engine::Time::SetFixedDelta(FRAME_SECONDS);
    AudioEngine::UseNonRealTimeOutput();
    int status = EXIT_OK;
    {
        engine::World world;
        auto* audio = engine::Node::Create("AudioEngine")->AddComponent<AudioEngine>();
        auto* voice = engine::Node::Create("VoiceAnalyzer")->AddComponent<VoiceAnalyzer>();
        voice->waitForReduction = true;  // every frame's level from that frame's spectrum
        world.Step();

        // The play screen's part: start the analyser on the engine's spectrum, stop it at the end.
        bool stopped = false;
        audio->OnPlayStarted.Add([voice, audio](uint32_t, float) {
            voice->spectrumDataSource = audio;
            voice->levelDecreaseTime = VoiceAnalyzer::LEVEL_DECR_TIME_FAST;
            voice->SetMaxAmplitude(std::nullopt);  // a fresh install: reproducible output
            voice->Execute();
        });
        audio->OnPlayStopped.Add([voice, &stopped] {
            voice->Cancel(false);
            stopped = true;
        });

        audio->Begin(a.in, -1);
        if (!audio->IsSoundLoaded()) {
            PrintError(a.in + ": the mixer cannot load it");
            status = EXIT_INPUT;
        } else {
            audio->PlayEffect(a.effect);
            for (int frame = 0; !stopped && frame < MAX_FRAMES; ++frame) {
                world.Step();
                if (stopped) break;
                std::printf("%d %d\n", frame, voice->GetTalkLevel());
            }
            if (!stopped) {
                PrintError("the playback did not end");
                status = EXIT_FAILED;
            }
        }
        audio->End();
    }
    AudioEngine::RestoreDefaultOutput();
    return status;
}

}  // namespace fx
