#include "app/audio/effects/EffectRenderer.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/InputFile.h"
#include "mixer/core/SoundLoader.h"
#include "mixer/core/System.h"

namespace {

// Puts the frame clock and the mixer's output back however the render ends. Meanwhile every
// block the mixer mixes goes, as mono, through `trimmer`.
class RenderScope {
public:
    explicit RenderScope(EffectRenderer::SilenceTrimmer& trimmer)
        : previousDelta(engine::Time::fixedDelta()) {
        engine::Time::SetFixedDelta(EffectRenderer::FRAME_SECONDS);
        engine::Time::Reset();
        mixer::System::SetOutputOverride(
            mixer::OutputType::NoSoundNrt, [] { return engine::Time::realtimeSinceStartup(); },
            [this, &trimmer](const float* block, int frames, int channels) {
                trimmer.Add(Mono(block, frames, channels), static_cast<size_t>(frames));
            });
    }
    ~RenderScope() {
        AudioEngine::RestoreDefaultOutput();
        engine::Time::SetFixedDelta(previousDelta);
    }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;

private:
    const float* Mono(const float* block, int frames, int channels) {
        if (channels == 1) return block;
        mono.resize(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += block[i * channels + c];
            mono[i] = sum / static_cast<float>(channels);
        }
        return mono.data();
    }

    float previousDelta;
    std::vector<float> mono;
};

bool RenderInto(const std::string& inputPath, const std::string& effect, int rate,
                const EffectRenderer::Sink& sink, EffectRenderer::Output& output,
                std::string& error, std::vector<float>* collected) {
    output = EffectRenderer::Output{};
    if (std::string why = EffectRenderer::CheckReadable(inputPath); !why.empty()) {
        error = why;
        return false;
    }
    EffectRenderer::SilenceTrimmer trimmer(sink);
    bool finished = false;
    {
        RenderScope scope(trimmer);
        engine::World world;
        auto* audio = engine::Node::Create("AudioEngine")->AddComponent<AudioEngine>();
        world.Step();
        audio->Begin(inputPath, rate);
        if (!audio->IsSoundLoaded()) {
            audio->End();
            error = "the mixer could not decode it";
            return false;
        }
        output.clipLengthMs = audio->GetSoundLength();
        output.sampleRate = audio->GetSampleRate();  // the sink may need it
        bool stopped = false;
        audio->OnPlayStopped.Add([&stopped] { stopped = true; });
        audio->PlayEffect(effect);
        // The slowest effect plays a clip at a tenth of its speed at worst; beyond that
        // something is wrong and the render stops instead of hanging.
        const double clipSeconds = output.clipLengthMs / 1000.0;
        const int64_t maxFrames =
            static_cast<int64_t>((clipSeconds * 12.0 + AudioEngine::REMOVE_EFFECT_DELAY + 5.0) /
                                 EffectRenderer::FRAME_SECONDS);
        // Most chains end within two and a half clip lengths plus the removal delay.
        if (collected)
            collected->reserve(static_cast<size_t>(
                (clipSeconds * 2.5 + AudioEngine::REMOVE_EFFECT_DELAY + 1.0) * output.sampleRate));
        while (!(stopped && !audio->IsRemovalPending()) && !trimmer.Refused()) {
            if (output.framesRun >= maxFrames) break;
            world.Step();
            ++output.framesRun;
        }
        finished = stopped && !audio->IsRemovalPending();
        audio->End();
    }
    if (trimmer.Refused() || (finished && !trimmer.Finish())) {
        output.sampleRate = 0;
        error = "the render was stopped";
        return false;
    }
    if (!finished) {
        output.sampleRate = 0;
        error = "the render did not finish";
        return false;
    }
    return true;
}

}  // namespace

EffectRenderer::SilenceTrimmer::SilenceTrimmer(const Sink& sink) : sink(sink) {
    held.reserve(CHUNK + 4096);
}

bool EffectRenderer::SilenceTrimmer::Add(const float* samples, size_t count) {
    if (refused) return false;
    size_t loud = count;  // samples[0, loud) ends on a sample above silence
    while (loud > 0 && std::fabs(samples[loud - 1]) < DIGITAL_SILENCE) --loud;  // NaN is sound
    // A piece long enough and not all silence goes straight on, uncopied, after all that was
    // held (its silence is followed by sound now); only the piece's silent end is held.
    if (loud >= PASS_ON) {
        if (!held.empty() && !Send(held.data(), held.size())) return false;
        if (!Send(samples, loud)) return false;
        held.assign(samples + loud, samples + count);
        voiced = 0;
        return true;
    }
    const size_t at = held.size();
    held.insert(held.end(), samples, samples + count);
    if (loud > 0) voiced = at + loud;
    return held.size() < CHUNK || Flush();
}

bool EffectRenderer::SilenceTrimmer::Finish() {
    const bool ok = Flush();
    held.clear();
    return ok;
}

bool EffectRenderer::SilenceTrimmer::Send(const float* samples, size_t count) {
    if (!sink(samples, count)) refused = true;
    return !refused;
}

bool EffectRenderer::SilenceTrimmer::Flush() {
    if (refused) return false;
    if (voiced == 0) return true;
    Send(held.data(), voiced);
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(voiced));
    voiced = 0;
    return !refused;
}

std::vector<std::string> EffectRenderer::EffectNames() {
    engine::World world;  // the names are filled when the component is created
    return engine::Node::Create("AudioEngine")->AddComponent<AudioEngine>()->GetEffectNames();
}

std::string EffectRenderer::CheckReadable(const std::string& path) {
    // Opened without blocking first: a FIFO would hang the open, a device never end.
    if (std::string why = engine::CheckRegularFile(path); !why.empty()) {
        return why == "is a folder" ? "is a folder, not a sound file" : why;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return sf_strerror(nullptr);
    // The header alone rules out absurd rates and lengths, before any decoding.
    if (std::string why =
            mixer::SoundLoader::CheckHeader(info.channels, info.samplerate, info.frames);
        !why.empty()) {
        sf_close(file);
        return why;
    }
    std::vector<float> probe(static_cast<size_t>(info.channels));  // one frame
    const sf_count_t got = sf_readf_float(file, probe.data(), 1);
    sf_close(file);
    if (info.frames <= 0 || got <= 0) return "holds no audio frames";
    return {};
}

bool EffectRenderer::Render(const std::string& inputPath, const std::string& effect, int rate,
                            Output& output, std::string& error) {
    std::vector<float> samples;
    const Sink collect = [&samples](const float* s, size_t n) {
        samples.insert(samples.end(), s, s + n);
        return true;
    };
    if (!RenderInto(inputPath, effect, rate, collect, output, error, &samples)) return false;
    output.samples = std::move(samples);
    return true;
}

bool EffectRenderer::Render(const std::string& inputPath, const std::string& effect, int rate,
                            const Sink& sink, Output& output, std::string& error) {
    return RenderInto(inputPath, effect, rate, sink, output, error, nullptr);
}
