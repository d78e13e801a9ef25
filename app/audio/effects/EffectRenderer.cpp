#include "app/audio/effects/EffectRenderer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/audio/AudioEngine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "mixer/core/System.h"

namespace {

// Below half a 16-bit step a sample writes as 0.
constexpr float DIGITAL_SILENCE = 0.5f / 32768.0f;

// Puts the frame clock and the mixer's output back however the render ends. Meanwhile every
// block the mixer mixes lands in `mixed`, as mono, in memory.
class RenderScope {
public:
    explicit RenderScope(std::vector<float>& mixed) : previousDelta(engine::Time::fixedDelta()) {
        engine::Time::SetFixedDelta(EffectRenderer::FRAME_SECONDS);
        engine::Time::Reset();
        mixer::System::SetOutputOverride(
            mixer::OutputType::NoSoundNrt, [] { return engine::Time::realtimeSinceStartup(); },
            [&mixed](const float* block, int frames, int channels) {
                AppendMono(block, frames, channels, mixed);
            });
    }
    ~RenderScope() {
        AudioEngine::RestoreDefaultOutput();
        engine::Time::SetFixedDelta(previousDelta);
    }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;

private:
    static void AppendMono(const float* block, int frames, int channels, std::vector<float>& out) {
        if (channels == 1) {
            out.insert(out.end(), block, block + frames);
            return;
        }
        for (int i = 0; i < frames; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += block[i * channels + c];
            out.push_back(sum / static_cast<float>(channels));
        }
    }

    float previousDelta;
};

}  // namespace

std::vector<std::string> EffectRenderer::EffectNames() {
    engine::World world;  // the names are filled when the component is created
    return engine::Node::Create("AudioEngine")->AddComponent<AudioEngine>()->GetEffectNames();
}

std::string EffectRenderer::CheckReadable(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "no such file";
    if (std::filesystem::is_directory(path, ec)) return "is a folder, not a sound file";
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return sf_strerror(nullptr);
    float probe[64];
    const sf_count_t got = sf_readf_float(file, probe, 64 / std::max(info.channels, 1));
    sf_close(file);
    if (info.frames <= 0 || got <= 0) return "holds no audio frames";
    return {};
}

bool EffectRenderer::Render(const std::string& inputPath, const std::string& effect, int rate,
                            Output& output, std::string& error) {
    output = Output{};
    int sampleRate = 0;
    if (std::string why = CheckReadable(inputPath); !why.empty()) {
        error = why;
        return false;
    }
    bool finished = false;
    {
        RenderScope scope(output.samples);
        engine::World world;
        auto* audio = engine::Node::Create("AudioEngine")->AddComponent<AudioEngine>();
        world.Step();
        audio->Begin(inputPath, rate);
        if (!audio->IsSoundLoaded()) {
            audio->End();
            output.samples.clear();
            error = "the mixer could not decode it";
            return false;
        }
        output.clipLengthMs = audio->GetSoundLength();
        sampleRate = audio->GetSampleRate();
        bool stopped = false;
        audio->OnPlayStopped.Add([&stopped] { stopped = true; });
        audio->PlayEffect(effect);
        // The slowest effect plays a clip at a tenth of its speed at worst; beyond that
        // something is wrong and the render stops instead of hanging.
        const double clipSeconds = output.clipLengthMs / 1000.0;
        const int64_t maxFrames = static_cast<int64_t>(
            (clipSeconds * 12.0 + AudioEngine::REMOVE_EFFECT_DELAY + 5.0) / FRAME_SECONDS);
        // Most chains end within two and a half clip lengths plus the removal delay.
        output.samples.reserve(static_cast<size_t>(
            (clipSeconds * 2.5 + AudioEngine::REMOVE_EFFECT_DELAY + 1.0) * sampleRate));
        while (!(stopped && !audio->IsRemovalPending())) {
            if (output.framesRun >= maxFrames) break;
            world.Step();
            ++output.framesRun;
        }
        finished = stopped && !audio->IsRemovalPending();
        audio->End();
    }
    if (!finished) {
        output.samples.clear();
        error = "the render did not finish";
        return false;
    }
    output.sampleRate = sampleRate;
    size_t end = output.samples.size();
    while (end > 0 && std::fabs(output.samples[end - 1]) < DIGITAL_SILENCE) --end;
    output.samples.resize(end);
    return true;
}
