#pragma once
// Plain types shared by the mixing engine's handles: output kinds, speaker modes, flags, the
// built-in unit types with their parameter indices, and what a custom unit is made from.
#include <cstdint>

#include "mixer/core/Result.h"

namespace mixer {

// Where the mixed sound goes.
enum class OutputType {
    AutoDetect,   // an SDL audio device, real time; falls back to NoSound when none opens
    NoSound,      // real time, no device: the mixer's own thread paces the blocks
    NoSoundNrt,   // non-real time: System::Update mixes, in step with the host's clock
    WavWriter,    // non-real time like NoSoundNrt, and every block is written to a WAV file
};

enum class SpeakerMode { Mono = 1, Stereo = 2 };  // value = output channel count

enum InitFlags : unsigned {
    INIT_NORMAL = 0,
    INIT_THREAD_UNSAFE = 1,  // the API is called from one thread only (always true here)
};

enum SoundMode : unsigned {
    MODE_DEFAULT = 0,         // loaded whole, loop off
    MODE_LOOP_OFF = 1,        // plays once whatever the loop count
    MODE_LOOP_NORMAL = 2,     // forward loop; the channel's loop count says how often
    MODE_CREATE_SAMPLE = 4,   // decode the whole file into memory (the only kind there is)
};

// Built-in and custom unit types.
enum class DspType {
    Unknown,
    PitchShift,  // phase vocoder pitch shifter
    Echo,        // delay line with feedback
    Flange,      // swept comb
    SfxReverb,   // early reflections plus a feedback delay network
    Fft,         // spectrum analyser; passes the sound through
    Custom,      // the host's read callback
};

// Parameter indices. Each setter validates range and finiteness.
enum PitchShiftParam : int {
    PITCHSHIFT_PITCH = 0,         // float 0.5..2, multiplier; 1 = unchanged
    PITCHSHIFT_FFTSIZE = 1,       // float, 256, 512, 1024, 2048 or 4096 samples
    PITCHSHIFT_OVERLAP = 2,       // float 1..32; below 4 frames still overlap 4 times
    PITCHSHIFT_MAXCHANNELS = 3,   // float 0..16; 0 = every output channel
};
enum EchoParam : int {
    ECHO_DELAY = 0,       // float 1..5000 ms
    ECHO_FEEDBACK = 1,    // float 0..100 %, level of each repeat against the one before
    ECHO_DRYLEVEL = 2,    // float -80..10 dB
    ECHO_WETLEVEL = 3,    // float -80..10 dB
};
enum FlangeParam : int {
    FLANGE_MIX = 0,    // float 0..100 %; 100 = dry and swept copy in equal parts (deepest notches)
    FLANGE_DEPTH = 1,  // float 0.01..1, share of the 10 ms sweep range
    FLANGE_RATE = 2,   // float 0..20 Hz sweep rate
};
enum SfxReverbParam : int {
    SFXREVERB_DECAYTIME = 0,          // float 100..20000 ms, RT60 of the late reverb at low frequencies
    SFXREVERB_EARLYDELAY = 1,         // float 0..300 ms, dry sound to first reflection
    SFXREVERB_LATEDELAY = 2,          // float 0..100 ms, first reflection to late reverb
    SFXREVERB_HFREFERENCE = 3,        // float 20..20000 Hz, where the HF decay ratio applies
    SFXREVERB_HFDECAYRATIO = 4,       // float 10..100 %, decay time at HF reference / decay time
    SFXREVERB_DIFFUSION = 5,          // float 0..100 %, echo density of the late tail's onset
    SFXREVERB_DENSITY = 6,            // float 0..100 %, modal density (delay line spread)
    SFXREVERB_LOWSHELFFREQUENCY = 7,  // float 20..1000 Hz
    SFXREVERB_LOWSHELFGAIN = 8,       // float -36..12 dB
    SFXREVERB_HIGHCUT = 9,            // float 20..20000 Hz, low-pass on the wet sound
    SFXREVERB_EARLYLATEMIX = 10,      // float 0..100 %, 0 = early reflections only, 100 = late only
    SFXREVERB_WETLEVEL = 11,          // float -80..20 dB
    SFXREVERB_DRYLEVEL = 12,          // float -80..20 dB
};
enum FftParam : int {
    FFT_WINDOWSIZE = 0,    // int, power of two 128..16384
    FFT_WINDOWTYPE = 1,    // int, an FftWindow value
    FFT_SPECTRUMDATA = 2,  // data, read only: an FftSpectrum
};
enum FftWindow : int {
    FFT_WINDOW_RECT = 0,
    FFT_WINDOW_TRIANGLE = 1,
    FFT_WINDOW_HAMMING = 2,
    FFT_WINDOW_HANNING = 3,
    FFT_WINDOW_BLACKMAN = 4,
    FFT_WINDOW_BLACKMANHARRIS = 5,  // 4-term, side lobes below -92 dB
};

// The analyser's spectrum as DSP::GetParameterData hands it out. Magnitudes are linear: a sine of
// amplitude A on a bin centre reads A. Entries length/2 .. length-1 mirror the lower half.
struct FftSpectrum {
    static constexpr int MAX_CHANNELS = 2;
    int length = 0;                              // window length in samples
    int numChannels = 0;                         // channels with data
    const float* spectrum[MAX_CHANNELS] = {};    // per channel, `length` magnitudes
};

// What a custom unit's read callback gets about itself.
struct DspState {
    void* userData;    // DspDescription::userData
    int sampleRate;    // mixer rate, Hz
    int blockLength;   // frames per mixer block
};

// Called on the mixer thread once per block. The output block starts as a copy of the input, so
// a callback that only reads passes the sound through. Interleaved, `length` frames of
// `inChannels` channels. Must not block, allocate or call the mixing engine.
using DspReadCallback = Result (*)(DspState* state, const float* inBuffer, float* outBuffer,
                                   unsigned int length, int inChannels, int* outChannels);

// Everything a custom unit is made from; zero-filling it and setting `read` is enough.
struct DspDescription {
    char name[32];              // for logs
    DspReadCallback read;       // may be null: the unit passes the sound through
    void* userData;             // handed back in DspState
};

}  // namespace mixer
