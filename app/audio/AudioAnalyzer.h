#pragma once
// Reduces the live spectrum of a source to its peak frequency and its mean amplitude in a band,
// on a worker thread, one spectrum per frame at most.
//
//   analyzer->spectrumDataSource = recorder;    // or the audio engine while a clip plays
//   analyzer->Execute();                        // a new worker waits for spectra
//   ... every frame: analyzer->GetResult()      // the last reduction, read under the lock
//   analyzer->Cancel(false);                    // wakes the worker, which zeroes the results
//
// Hand-over: each frame the main loop takes the source's spectrum only when the worker has let go
// of the previous one (_spectrumData is null), writes the array, its effective sampling
// frequency and the speed factor, and sets the auto-reset event. The worker reduces the array,
// stores the results under _lock and only then clears _spectrumData. Until that clear the main
// loop touches none of the hand-over fields, and the source refills its array only on the next
// GetSpectrumData call, which comes after the clear.
//
// The effective sampling frequency is the source's rate divided by |speed factor|: a clip played
// twice as fast has its voice at twice the frequencies, so the bands are read as if at half the
// rate. Amplitudes are normalised to BASE_FREQUENCY, so the same voice reads alike at any rate.
#include <atomic>
#include <optional>

#include "app/audio/AutoResetEvent.h"
#include "app/audio/ISpectrumDataSource.h"
#include "framework/threading/AsyncBehaviour.h"

class AudioAnalyzer : public Wendor::AsyncBehaviour {
public:
    static constexpr float BASE_FREQUENCY = 48000.0f;  // Hz, reference for amplitudes

    struct Result {
        float frequency = 0.0f;  // Hz, the band with the largest value; 0 when all are 0
        float amplitude = 0.0f;  // mean value of the band between the filters
    };

    // Band indices lo..hi (inclusive) for the filters at a spectrum length and sampling rate.
    struct Bands {
        int lo = 0;
        int hi = 0;
    };

    ~AudioAnalyzer() override;

    // Set by the screens; not owned.
    ISpectrumDataSource* spectrumDataSource = nullptr;

    void SetLowFreqFilter(int freq);   // Hz
    void SetHighFreqFilter(int freq);  // Hz
    Result GetResult() const;
    // A spectrum was handed over and the worker has not finished with it.
    bool HasSpectrumInFlight() const {
        return _spectrumData.load(std::memory_order_acquire) != nullptr;
    }
    // Batch tools: the main-loop half waits until the worker has reduced the spectrum it handed
    // over, so each frame's result is that frame's spectrum whatever the threads' pace and a run
    // is reproducible. The app leaves it off: its main loop never waits for the worker.
    bool waitForReduction = false;

    // Starts a new worker. A worker still alive from an earlier run is cancelled and waited for
    // first: two workers would share the one event and could starve each other.
    void Execute() override;
    // The base cancellation, then wakes a waiting worker so that it sees it.
    void Cancel(bool abortThread) override;

    // The reduction itself, for one spectrum of `length` values at `samplingFrequency` Hz.
    static Bands BandIndices(int length, int samplingFrequency, std::optional<int> lowFreq,
                             std::optional<int> highFreq);
    static Result Reduce(const float* spectrum, int length, int samplingFrequency,
                         std::optional<int> lowFreq, std::optional<int> highFreq);

protected:
    // Main-loop half: the base class's check, then hand over the newest spectrum.
    void Update() override;
    void DoInBackground() override;

private:
    mutable std::mutex _lock;  // guards the results and the filters
    AutoResetEvent autoResetEvent;
    // Hand-over (see the header comment). Non-null: the worker owns the next three fields.
    std::atomic<const float*> _spectrumData{nullptr};
    std::optional<int> _samplingFrequency;  // Hz, effective
    std::optional<float> _frequencyFactor;  // |speed factor|
    std::optional<int> _filterFreqLow;      // Hz, under _lock
    std::optional<int> _filterFreqHigh;     // Hz, under _lock
    float _freqValue = 0.0f;                // under _lock
    float _amplitudeValue = 0.0f;           // under _lock
};
