#include "app/audio/effects/EffectRenderer.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

#include "app/audio/AudioEngine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace {

// Below half a 16-bit step a sample writes as 0.
constexpr float DIGITAL_SILENCE = 0.5f / 32768.0f;

// Puts the frame clock and the mixer's output back however the render ends.
class RenderScope {
public:
    explicit RenderScope(const std::string& wavPath) : previousDelta(engine::Time::fixedDelta()) {
        engine::Time::SetFixedDelta(EffectRenderer::FRAME_SECONDS);
        engine::Time::Reset();
        AudioEngine::UseNonRealTimeOutput(wavPath);
    }
    ~RenderScope() {
        AudioEngine::RestoreDefaultOutput();
        engine::Time::SetFixedDelta(previousDelta);
    }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;

private:
    float previousDelta;
};

std::filesystem::path TempWavPath() {
    static std::atomic<int> counter{0};
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = ".";
    return dir / ("chirppuppet-render-" + std::to_string(::getpid()) + "-" +
                  std::to_string(counter.fetch_add(1)) + ".wav");
}

bool ReadMono(const std::filesystem::path& path, std::vector<float>& samples, int& rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    rate = info.samplerate;
    samples.clear();
    if (info.channels == 1 && info.frames > 0) {  // the mixer's own output: read it in one go
        samples.resize(static_cast<size_t>(info.frames));
        samples.resize(static_cast<size_t>(
            std::max<sf_count_t>(0, sf_readf_float(file, samples.data(), info.frames))));
        sf_close(file);
        return true;
    }
    std::vector<float> block(4096 * static_cast<size_t>(std::max(info.channels, 1)));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, block.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c) sum += block[i * info.channels + c];
            samples.push_back(sum / static_cast<float>(info.channels));
        }
    }
    sf_close(file);
    return true;
}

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
    if (std::string why = CheckReadable(inputPath); !why.empty()) {
        error = why;
        return false;
    }
    const std::filesystem::path wavPath = TempWavPath();
    bool finished = false;
    {
        RenderScope scope(wavPath.string());
        engine::World world;
        auto* audio = engine::Node::Create("AudioEngine")->AddComponent<AudioEngine>();
        world.Step();
        audio->Begin(inputPath, rate);
        if (!audio->IsSoundLoaded()) {
            audio->End();
            std::filesystem::remove(wavPath);
            error = "the mixer could not decode it";
            return false;
        }
        output.clipLengthMs = audio->GetSoundLength();
        bool stopped = false;
        audio->OnPlayStopped.Add([&stopped] { stopped = true; });
        audio->PlayEffect(effect);
        // The slowest effect plays a clip at a tenth of its speed at worst; beyond that
        // something is wrong and the render stops instead of hanging.
        const double clipSeconds = output.clipLengthMs / 1000.0;
        const int64_t maxFrames = static_cast<int64_t>(
            (clipSeconds * 12.0 + AudioEngine::REMOVE_EFFECT_DELAY + 5.0) / FRAME_SECONDS);
        while (!(stopped && !audio->IsRemovalPending())) {
            if (output.framesRun >= maxFrames) break;
            world.Step();
            ++output.framesRun;
        }
        finished = stopped && !audio->IsRemovalPending();
        audio->End();  // closes the output file
    }
    int sampleRate = 0;
    const bool read = ReadMono(wavPath, output.samples, sampleRate);
    std::error_code ec;
    std::filesystem::remove(wavPath, ec);
    if (!read) {
        error = "the mixer's output could not be read back";
        return false;
    }
    if (!finished) {
        error = "the render did not finish";
        return false;
    }
    output.sampleRate = sampleRate;
    size_t end = output.samples.size();
    while (end > 0 && std::fabs(output.samples[end - 1]) < DIGITAL_SILENCE) --end;
    output.samples.resize(end);
    return true;
}
