#include "app/audio/AudioAnalyzer.h"

#include <cmath>
#include <thread>

AudioAnalyzer::~AudioAnalyzer() {
    // The worker reads our members: it must be gone before they are.
    JoinAll();
}

void AudioAnalyzer::SetLowFreqFilter(int freq) {
    std::lock_guard guard(_lock);
    _filterFreqLow = freq;
}

void AudioAnalyzer::SetHighFreqFilter(int freq) {
    std::lock_guard guard(_lock);
    _filterFreqHigh = freq;
}

AudioAnalyzer::Result AudioAnalyzer::GetResult() const {
    std::lock_guard guard(_lock);
    return {_freqValue, _amplitudeValue};
}

void AudioAnalyzer::Execute() {
    if (m_Thread.joinable()) JoinAll();  // wakes it through Cancel; it returns at once
    // A worker cancelled with a spectrum pending left it set; and a wake-up nobody took is stale.
    _spectrumData.store(nullptr, std::memory_order_release);
    autoResetEvent.Reset();
    AsyncBehaviour::Execute();
}

void AudioAnalyzer::Cancel(bool abortThread) {
    AsyncBehaviour::Cancel(abortThread);
    autoResetEvent.Set();
}

void AudioAnalyzer::Update() {
    AsyncBehaviour::Update();
    if (!spectrumDataSource || _spectrumData.load(std::memory_order_acquire) != nullptr ||
        !IsExecuting())
        return;
    const float* spectrum = spectrumDataSource->GetSpectrumData();
    const float factor = std::fabs(spectrumDataSource->GetFrequencyFactor());
    const double rate = static_cast<double>(spectrumDataSource->GetSamplingFrequency()) / factor;
    // A source standing still (factor 0) or without a rate has no frequencies to speak of.
    if (!spectrum || !std::isfinite(rate) || rate < 1.0 || rate > 2147483647.0) return;
    _frequencyFactor = factor;
    _samplingFrequency = static_cast<int>(rate);
    _spectrumData.store(spectrum, std::memory_order_release);
    autoResetEvent.Set();
    if (!waitForReduction) return;
    while (HasSpectrumInFlight() && !IsDone()) std::this_thread::yield();
}

void AudioAnalyzer::DoInBackground() {
    for (;;) {
        autoResetEvent.Wait();
        if (IsCancelled()) break;
        const float* spectrum = _spectrumData.load(std::memory_order_acquire);
        if (!spectrum) continue;
        std::optional<int> low;
        std::optional<int> high;
        {
            std::lock_guard guard(_lock);
            low = _filterFreqLow;
            high = _filterFreqHigh;
        }
        const Result r =
            Reduce(spectrum, ISpectrumDataSource::SPECTRUM_BANDS,
                   _samplingFrequency.value_or(static_cast<int>(BASE_FREQUENCY)), low, high);
        {
            std::lock_guard guard(_lock);
            _freqValue = r.frequency;
            _amplitudeValue = r.amplitude;
        }
        _spectrumData.store(nullptr, std::memory_order_release);  // the next one may come
    }
    std::lock_guard guard(_lock);
    _freqValue = 0.0f;
    _amplitudeValue = 0.0f;
}

AudioAnalyzer::Bands AudioAnalyzer::BandIndices(int length, int samplingFrequency,
                                                std::optional<int> lowFreq,
                                                std::optional<int> highFreq) {
    const double half = samplingFrequency * 0.5;
    Bands b;
    b.lo = lowFreq ? static_cast<int>(static_cast<double>(*lowFreq) * length / half) : 0;
    b.hi = highFreq ? static_cast<int>(static_cast<double>(*highFreq) * length / half) : length - 1;
    return b;
}

AudioAnalyzer::Result AudioAnalyzer::Reduce(const float* spectrum, int length,
                                            int samplingFrequency, std::optional<int> lowFreq,
                                            std::optional<int> highFreq) {
    const Bands b = BandIndices(length, samplingFrequency, lowFreq, highFreq);
    double sum = 0.0;
    int peak = -1;  // none: a spectrum of zeros has no peak
    float peakValue = 0.0f;
    for (int i = 0; i < length; ++i) {
        const float v = spectrum[i];
        if (i >= b.lo && i <= b.hi) sum += v;
        if (v > peakValue) {
            peakValue = v;
            peak = i;
        }
    }
    Result r;
    if (peak >= 0)
        r.frequency = static_cast<float>(static_cast<int>(samplingFrequency * 0.5 * peak / length));
    // Filters set the wrong way round leave an empty band: no amplitude rather than a division
    // by zero.
    if (b.hi >= b.lo)
        r.amplitude = static_cast<float>(
            sum * (BASE_FREQUENCY / static_cast<float>(samplingFrequency)) / (b.hi - b.lo + 1));
    return r;
}
