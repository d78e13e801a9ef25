#pragma once
// A source of live magnitude spectra for the voice analyser: the player's effect chain while a
// clip plays, the microphone while recording.
//
// A spectrum is SPECTRUM_BANDS equally wide bands from 0 Hz up to half the sampling frequency;
// band k is centred on k * GetSamplingFrequency() / (2 * SPECTRUM_BANDS) Hz. The array belongs to
// the source and may be refilled by its next GetSpectrumData() call.
class ISpectrumDataSource {
public:
    static constexpr int SPECTRUM_BANDS = 2048;

    virtual ~ISpectrumDataSource() = default;

    // SPECTRUM_BANDS magnitudes, or null when the source has nothing to analyse.
    virtual const float* GetSpectrumData() = 0;
    // Hz, the rate the spectrum was computed at.
    virtual int GetSamplingFrequency() = 0;
    // How much faster than the recorded voice the source plays: 1 for the microphone, the
    // effect's speed factor for playback (negative when it plays backwards).
    virtual float GetFrequencyFactor() = 0;
};
