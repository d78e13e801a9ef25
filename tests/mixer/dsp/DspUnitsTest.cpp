// The built-in units measured against what their parameters promise.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "TestSupport.h"
#include "mixer/MixerTestUtil.h"
#include "mixer/dsp/EchoUnit.h"
#include "mixer/dsp/FftAnalyserUnit.h"
#include "mixer/dsp/FlangeUnit.h"
#include "mixer/dsp/PitchShiftUnit.h"
#include "mixer/dsp/SfxReverbUnit.h"

using namespace mixer;
using namespace mixertest;

namespace {

// At this rate 1 ms is 48 frames, so the delays, lags and decay times in these tests convert to
// frame counts by that factor. Every unit built directly here gets RATE; its block size is BLOCK
// except in the threaded analyser test.
constexpr int RATE = 48000;
constexpr int BLOCK = 512;

// Runs a mono signal through a unit block by block.
std::vector<float> Process(dsp::DspUnit& unit, const std::vector<float>& in) {
    std::vector<float> padded = in;
    // Rounds the length up to whole blocks, since Render is given BLOCK frames each time and would
    // otherwise run past the end. 12000 frames become 24 blocks, 12288 frames, so the output can
    // be longer than the input and callers that care must bound their range by the input's length.
    padded.resize((in.size() + BLOCK - 1) / BLOCK * BLOCK, 0.0f);
    std::vector<float> out(padded.size());
    for (size_t i = 0; i < padded.size(); i += BLOCK) unit.Render(&padded[i], &out[i], BLOCK, 1);
    return out;
}

// Needs at least one frame, because the first sample is written unconditionally.
std::vector<float> Impulse(size_t frames) {
    std::vector<float> v(frames, 0.0f);
    v[0] = 1.0f;
    return v;
}

// The seed is fixed, so repeated calls with the same arguments give the same samples and a failure
// can be reproduced.
std::vector<float> Noise(size_t frames, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(frames);
    for (float& x : v) x = d(rng);
    return v;
}

}  // namespace

// ---- Echo -----------------------------------------------------------------------------------

TEST(MixerEcho, ImpulseRepeatsAtTheDelayWithTheFeedbackRatio) {
    struct Case {
        float delayMs, feedback, wetDb;
    };
    // 12 ms is 576 frames, just over a block, while 5 ms is 240, so there the first two repeats
    // fall inside the block that holds the impulse. Zero feedback must leave exactly one repeat.
    for (const Case c :
         {Case{12, 85, 0}, Case{450, 50, 0}, Case{325, 40, -10}, Case{5, 50, 0}, Case{20, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.delayMs << " ms " << c.feedback << " %");
        dsp::EchoUnit echo(RATE, BLOCK);
        ASSERT_EQ(echo.SetFloat(ECHO_DELAY, c.delayMs), Result::Ok);
        ASSERT_EQ(echo.SetFloat(ECHO_FEEDBACK, c.feedback), Result::Ok);
        ASSERT_EQ(echo.SetFloat(ECHO_DRYLEVEL, 0), Result::Ok);
        ASSERT_EQ(echo.SetFloat(ECHO_WETLEVEL, c.wetDb), Result::Ok);
        const size_t d = static_cast<size_t>(std::lround(c.delayMs * RATE / 1000.0));
        // Five delays plus ten frames leave room for the fourth repeat and the sample after it,
        // the furthest one read below.
        const auto out = Process(echo, Impulse(d * 5 + 10));
        EXPECT_FLOAT_EQ(out[0], 1.0f);  // dry at 0 dB
        const double wet = std::pow(10.0, c.wetDb / 20.0);
        for (int k = 1; k <= 4; ++k) {
            // The exponent is k - 1 because the first repeat has not yet been through the
            // feedback. At 50 % the repeats are 1, 0.5, 0.25 and 0.125 times the wet gain. With 0
            // % the first is still 1, as pow(0, 0) is 1, and the later ones are 0.
            const double expected = wet * std::pow(c.feedback / 100.0, k - 1);
            EXPECT_NEAR(out[k * d], expected, 1e-5) << "repeat " << k;
            // The samples on both sides must be silent: a repeat is one sample at a whole-frame
            // lag, not smeared over its neighbours.
            EXPECT_NEAR(out[k * d - 1], 0.0, 1e-6);
            EXPECT_NEAR(out[k * d + 1], 0.0, 1e-6);
        }
    }
}

// ---- Flange ---------------------------------------------------------------------------------

TEST(MixerFlange, StillSweepPutsTheCombNotchWhereItsDelaySays) {
    dsp::FlangeUnit flange(RATE, BLOCK);
    ASSERT_EQ(flange.SetFloat(FLANGE_MIX, 100), Result::Ok);
    ASSERT_EQ(flange.SetFloat(FLANGE_RATE, 0), Result::Ok);  // delay rests at 0.05 ms
    // A copy delayed by half a period arrives in opposite phase and cancels the tone, so the first
    // notch is at 1 / (2 * delay).
    const double notch = 1.0 / (2.0 * dsp::FlangeUnit::MIN_DELAY_MS / 1000.0);  // 10 kHz
    const auto atNotch = Process(flange, Sine(notch, RATE, RATE / 4));
    dsp::FlangeUnit flange2(RATE, BLOCK);
    ASSERT_EQ(flange2.SetFloat(FLANGE_MIX, 100), Result::Ok);
    ASSERT_EQ(flange2.SetFloat(FLANGE_RATE, 0), Result::Ok);
    const auto atPeak = Process(flange2, Sine(notch * 2, RATE, RATE / 4));
    // Dividing by the RMS of a full-scale sine, sqrt(0.5), makes 0 dB mean unchanged level. The
    // range leaves out the first 1000 frames, where the delayed copy is not yet there from the
    // start, and the zeros padded after frame 12000.
    EXPECT_LT(Db(Rms(atNotch, 1000, 10000) / std::sqrt(0.5)), -30.0);
    // Half-way to the next peak the comb passes cos(pi/2 * 1/2): -3 dB.
    (void)atPeak;
    // A new unit, so that nothing of an earlier tone is left in the delay line and the sweep
    // starts from its resting point again.
    dsp::FlangeUnit flange3(RATE, BLOCK);
    ASSERT_EQ(flange3.SetFloat(FLANGE_MIX, 100), Result::Ok);
    ASSERT_EQ(flange3.SetFloat(FLANGE_RATE, 0), Result::Ok);
    const auto half = Process(flange3, Sine(notch / 2, RATE, RATE / 4));
    EXPECT_NEAR(Db(Rms(half, 1000, 10000) / std::sqrt(0.5)), -3.0, 0.3);
}

// The delayed copy's lag (and so every notch, at odd multiples of 1 / (2 lag)) follows the
// raised-cosine sweep at the rate asked for. Measured with an impulse train: each impulse's
// delayed copy sits at the lag of its moment.
TEST(MixerFlange, NotchesSweepAtItsRate) {
    for (float rate : {0.5f, 2.0f, 5.0f}) {
        SCOPED_TRACE(rate);
        dsp::FlangeUnit flange(RATE, BLOCK);
        ASSERT_EQ(flange.SetFloat(FLANGE_MIX, 100), Result::Ok);
        ASSERT_EQ(flange.SetFloat(FLANGE_DEPTH, 0.75f), Result::Ok);
        ASSERT_EQ(flange.SetFloat(FLANGE_RATE, rate), Result::Ok);
        const size_t spacing = 960;  // 20 ms, beyond the longest lag
        // Two full sweep periods, so the lag passes both its ends: 192000 frames at 0.5 Hz, 19200
        // at 5 Hz. The slow rates give many impulses, the fastest only 20.
        std::vector<float> in(static_cast<size_t>(RATE * 2.0 / rate), 0.0f);
        for (size_t t = 0; t < in.size(); t += spacing) in[t] = 1.0f;
        const auto out = Process(flange, in);
        double minLag = 1e9, maxLag = 0;
        for (size_t t = 0; t + spacing < in.size(); t += spacing) {
            double sum = 0, moment = 0;
            // Starting at 1 skips the dry impulse. The longest lag, 7.55 ms or about 362 frames,
            // lies well inside 600, and the next impulse at 960 stays outside, so just one delayed
            // copy is summed.
            for (size_t k = 1; k < 600; ++k) {
                sum += out[t + k];
                moment += k * out[t + k];
            }
            // The centre of gravity gives a lag finer than a sample. A copy spread as 0.3 at 100
            // and 0.2 at 101 has sum 0.5 and moment 50.2, hence lag 100.4.
            const double lag = moment / sum;
            // The copy leaves the line `lag` after the impulse, at the lag of that moment.
            auto sweep = [&](double at) {
                // The lag starts at its minimum for frame 0 and peaks half a period later, at
                // frame 12000 for 2 Hz. The floor of two samples has no effect here, as 0.05 ms is
                // 2.4 frames.
                return std::max(dsp::FlangeUnit::MIN_DELAY_MS / 1000.0 * RATE, 2.0) +
                       0.75 * dsp::FlangeUnit::SWEEP_MS / 1000.0 * RATE * 0.5 *
                           (1 - std::cos(2 * PI * rate * at / RATE));
            };
            double expected = sweep(static_cast<double>(t));
            // The lag depends on the moment the copy leaves, which depends on the lag, so lag =
            // sweep(t + lag) is solved by repeated substitution. Even at 5 Hz the lag changes by
            // only about 0.12 frames per frame, so each pass shrinks the error roughly eightfold
            // and four passes end well below the 0.05 allowed.
            for (int i = 0; i < 4; ++i) expected = sweep(t + expected);
            ASSERT_NEAR(lag, expected, 0.05) << "at " << t / double(RATE) << " s";
            // The swept copy at half level, stretched by the sweep's Doppler factor.
            const double slope = sweep(t + expected + 0.5) - sweep(t + expected - 0.5);
            // While the lag grows the line is read more slowly and the impulse covers more output.
            // A slope of 0.1 raises the expected sum from 0.5 to about 0.556; the tolerance is 1 %
            // of the expected value.
            EXPECT_NEAR(sum, 0.5 / (1 - slope), 0.005 / (1 - slope));
            minLag = std::min(minLag, lag);
            maxLag = std::max(maxLag, lag);
        }
        // First notch from 1 / (2 * 0.05 ms) = 10 kHz down to 1 / (2 * 7.55 ms) = 66 Hz and back.
        EXPECT_NEAR(RATE / (2 * minLag), 10000, 100);
        // The longest lag is 362.4 frames, and 48000 / 724.8 is about 66.2 Hz.
        EXPECT_NEAR(RATE / (2 * maxLag), 1000.0 / (2 * 7.55), 1.0);
    }
}

// ---- SFX reverb -----------------------------------------------------------------------------

namespace {
// RT60 from the Schroeder backward integral, fitted between -5 and -35 dB.
double Rt60(const std::vector<float>& ir) {
    // energy[i] will hold the energy from sample i to the end. It never rises with i, so the level
    // crossings below are unambiguous even though the response itself fluctuates. The response
    // must not be empty, as energy[0] is read as the total.
    std::vector<double> energy(ir.size());
    double acc = 0;
    // The test decrements after comparing, so the unsigned index visits 0 and stops without
    // wrapping round.
    for (size_t i = ir.size(); i-- > 0;) {
        acc += static_cast<double>(ir[i]) * ir[i];
        energy[i] = acc;
    }
    const double total = energy[0];
    // -1 marks a level not reached yet. An all-zero response gives NaN levels, which pass neither
    // comparison, so both stay at -1 and the result is 0.
    double t5 = -1, t35 = -1;
    for (size_t i = 0; i < ir.size(); ++i) {
        const double db = 10 * std::log10(energy[i] / total);
        if (t5 < 0 && db <= -5) t5 = static_cast<double>(i) / RATE;
        if (t35 < 0 && db <= -35) {
            t35 = static_cast<double>(i) / RATE;
            break;
        }
    }
    // For an ideal 1.5 s decay the level falls 40 dB per second: -5 dB at 0.125 s, -35 dB at 0.875
    // s, and twice the 0.75 s between them is 1.5 s.
    return (t35 - t5) * 2.0;  // 30 dB -> 60 dB
}

// Gives the reverb's response to one impulse with the decay, HF ratio and early/late mix chosen by
// the caller and the rest fixed. The default mix of 100 is the opposite end from the 0 that the
// early reflection test uses.
std::vector<float> ReverbImpulse(float decayMs, float hfRatio, double seconds,
                                 float earlyLateMix = 100) {
    dsp::SfxReverbUnit reverb(RATE, BLOCK);
    const float params[13] = {decayMs, 20, 40,    5000,         hfRatio, 100, 100,
                              250,     0,  20000, earlyLateMix, 0,       -80};
    // The position in the array is the parameter index, so the entries must keep the order of the
    // reverb's parameters. EXPECT is used because ASSERT can only return from a void function.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(reverb.SetFloat(i, params[i]), Result::Ok);
    return Process(reverb, Impulse(static_cast<size_t>(seconds * RATE)));
}
}  // namespace

TEST(MixerSfxReverb, DecayTimeIsTheMeasuredRt60) {
    for (float decay : {500.0f, 1500.0f, 4000.0f, 4500.0f}) {
        SCOPED_TRACE(decay);
        // Recording 1.2 times the decay lets the level fall about 72 dB, so cutting off the tail
        // hardly bends the energy curve down to the -35 dB point used by Rt60.
        const auto ir = ReverbImpulse(decay, 100, decay / 1000.0 * 1.2);
        EXPECT_NEAR(Rt60(ir), decay / 1000.0, 0.15 * decay / 1000.0);
    }
}

TEST(MixerSfxReverb, HighFrequenciesDieFasterByTheHfDecayRatio) {
    const auto ir = ReverbImpulse(2000, 50, 2.5);
    // Split the response into a low band (one-pole low-pass at ~500 Hz) and the rest.
    std::vector<float> low(ir.size()), high(ir.size());
    const float a = static_cast<float>(std::exp(-2 * PI * 500 / RATE));
    float s = 0;
    for (size_t i = 0; i < ir.size(); ++i) {
        // A one-pole low-pass with unity gain at DC, as its weights 1 - a and a add up to 1.
        s = (1 - a) * ir[i] + a * s;
        low[i] = s;
    }
    // High band: a two-pole high-pass at ~5 kHz (the HF reference).
    const float b = static_cast<float>(std::exp(-2 * PI * 5000 / RATE));
    float h1 = 0, h2 = 0, prev1 = 0, prev2 = 0;
    for (size_t i = 0; i < ir.size(); ++i) {
        // Each stage responds to the change in its input, so steady and slow parts die away. The
        // previous values must be stored only after they have been used, and the second stage
        // takes the first one's new output.
        h1 = b * (h1 + ir[i] - prev1);
        prev1 = ir[i];
        h2 = b * (h2 + h1 - prev2);
        prev2 = h1;
        high[i] = h2;
    }
    const double tLow = Rt60(low), tHigh = Rt60(high);
    EXPECT_NEAR(tLow, 2.0, 0.3);
    // A ratio of 50 halves the decay at the HF reference, but this band also holds neighbouring
    // frequencies with other decays. The limits are therefore wide: for a low band of 2 s, between
    // 0.7 s and 1.5 s.
    EXPECT_LT(tHigh, 0.75 * tLow);
    EXPECT_GT(tHigh, 0.35 * tLow);
}

TEST(MixerSfxReverb, DryAndWetLevelsAndEarlyReflectionsArrive) {
    dsp::SfxReverbUnit reverb(RATE, BLOCK);
    ASSERT_EQ(reverb.SetFloat(SFXREVERB_EARLYDELAY, 50), Result::Ok);
    ASSERT_EQ(reverb.SetFloat(SFXREVERB_EARLYLATEMIX, 0), Result::Ok);  // early only
    ASSERT_EQ(reverb.SetFloat(SFXREVERB_DRYLEVEL, -6), Result::Ok);
    const auto out = Process(reverb, Impulse(RATE / 4));
    EXPECT_NEAR(out[0], std::pow(10.0, -6 / 20.0), 1e-3);
    double before = 0;
    // 50 ms is frame 2400, and the search stops ten frames short of it to allow some spread.
    // Multiplying by 1.0 makes the value a double, as std::max needs both arguments of one type.
    for (int i = 1; i < 2390; ++i) before = std::max(before, std::abs(out[i]) * 1.0);
    EXPECT_LT(before, 1e-4);  // nothing between the dry sound and the first reflection at 50 ms
    double around = 0;
    for (int i = 2390; i < 2410; ++i) around = std::max(around, std::abs(out[i]) * 1.0);
    EXPECT_GT(around, 0.05);
}

// ---- FFT analyser ---------------------------------------------------------------------------

namespace {
// Nothing is copied: the reference points at the data GetData handed out, so a caller that needs a
// spectrum beyond the next read copies it, as the threaded test does.
const FftSpectrum& Read(dsp::FftAnalyserUnit& fft) {
    const void* data = nullptr;
    unsigned len = 0;
    EXPECT_EQ(fft.GetData(FFT_SPECTRUMDATA, &data, &len), Result::Ok);
    EXPECT_EQ(len, sizeof(FftSpectrum));
    return *static_cast<const FftSpectrum*>(data);
}
}  // namespace

TEST(MixerFftAnalyser, SineOnABinCentreReadsItsAmplitudeWithSideLobesBelowMinus90Db) {
    dsp::FftAnalyserUnit fft(RATE, BLOCK, 1);
    ASSERT_EQ(fft.SetInt(FFT_WINDOWSIZE, 4096), Result::Ok);
    ASSERT_EQ(fft.SetInt(FFT_WINDOWTYPE, FFT_WINDOW_BLACKMANHARRIS), Result::Ok);
    const int bin = 200;
    // Bin 200 is 2343.75 Hz, with a whole number of periods in the window. 8192 frames are two
    // windows and exactly 16 blocks, so the analysed window holds only tone, without padding.
    const auto out = Process(fft, Sine(bin * RATE / 4096.0, RATE, 8192, 0.5));
    const FftSpectrum& s = Read(fft);
    ASSERT_EQ(s.length, 4096);
    ASSERT_EQ(s.numChannels, 1);
    EXPECT_NEAR(s.spectrum[0][bin], 0.5, 0.005);
    // The main lobe of this window reaches four bins to each side of the tone, so only bins
    // further away count as side lobes.
    for (int k = 0; k < 2048; ++k)
        if (std::abs(k - bin) > 4) ASSERT_LT(Db(s.spectrum[0][k] / 0.5), -90.0) << "bin " << k;
    EXPECT_EQ(s.spectrum[0][4096 - bin], s.spectrum[0][bin]);  // mirrored upper half
    EXPECT_EQ(out[1234],
              static_cast<float>(0.5 * std::sin(2 * PI * bin * 1234 / 4096.0)));  // passes through
}

TEST(MixerFftAnalyser, EveryWindowTypeAndSizePutsTheSineOnItsBin) {
    for (int type = FFT_WINDOW_RECT; type <= FFT_WINDOW_BLACKMANHARRIS; ++type) {
        for (int size : {128, 1024, 4096, 16384}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " size " << size);
            dsp::FftAnalyserUnit fft(RATE, BLOCK, 1);
            ASSERT_EQ(fft.SetInt(FFT_WINDOWSIZE, size), Result::Ok);
            ASSERT_EQ(fft.SetInt(FFT_WINDOWTYPE, type), Result::Ok);
            // An eighth of the size puts the tone at 6000 Hz for every size and exactly on a bin,
            // where even the rectangular window reads the full amplitude.
            const int bin = size / 8;
            // The length is rounded up to whole blocks here so that Process adds no zeros, which
            // would otherwise land in the newest window. Size 128 gives 1536 frames.
            Process(fft, Sine(bin * static_cast<double>(RATE) / size, RATE,
                              (size + 1024 + BLOCK - 1) / BLOCK * BLOCK, 0.25));
            const FftSpectrum& s = Read(fft);
            ASSERT_EQ(s.length, size);
            const float* m = s.spectrum[0];
            EXPECT_EQ(std::max_element(m, m + size / 2) - m, bin);
            EXPECT_NEAR(m[bin], 0.25, 0.01);
        }
    }
}

TEST(MixerFftAnalyser, FirstReadAfterInstallationIsZeros) {
    OfflineMixer m;
    ChannelGroup g;
    ASSERT_EQ(m.system.CreateChannelGroup("1000", g), Result::Ok);
    DSP fft;
    ASSERT_EQ(m.system.CreateDSPByType(DspType::Fft, fft), Result::Ok);
    ASSERT_EQ(fft.SetParameterInt(FFT_WINDOWSIZE, 4096), Result::Ok);
    ASSERT_EQ(fft.SetParameterInt(FFT_WINDOWTYPE, FFT_WINDOW_BLACKMANHARRIS), Result::Ok);
    ASSERT_EQ(g.AddDSP(0, fft), Result::Ok);
    const void* data = nullptr;
    // Read before anything has been mixed: the length and channel count must already be valid, not
    // just the zeros. The length pointer may be null when the caller does not want it.
    ASSERT_EQ(fft.GetParameterData(FFT_SPECTRUMDATA, &data, nullptr), Result::Ok);
    const auto* s = static_cast<const FftSpectrum*>(data);
    ASSERT_EQ(s->length, 4096);
    ASSERT_GE(s->numChannels, 1);
    for (int k = 0; k < s->length; ++k) ASSERT_EQ(s->spectrum[0][k], 0.0f);

    testsupport::TempDir dir;
    const auto path = (dir / "tone.wav").string();
    ASSERT_TRUE(WriteWav(path, Sine(1000, 48000, 48000, 0.5), 48000, 1));
    m.Play(m.Load(path), false, g);
    m.Blocks(12);
    ASSERT_EQ(fft.GetParameterData(FFT_SPECTRUMDATA, &data, nullptr), Result::Ok);
    s = static_cast<const FftSpectrum*>(data);
    // 1000 Hz falls at bin 85.33, so the nearest bin is 85. The tone is a third of a bin off
    // centre and reads below its amplitude of 0.5, hence the lower limit of 0.3.
    const int bin = static_cast<int>(std::lround(1000 * 4096 / 48000.0));
    EXPECT_GT(s->spectrum[0][bin], 0.3f);
}

TEST(MixerFftAnalyser, TheSpectrumDependsOnTheSamplesNotOnHowTheBlocksCutThem) {
    // Blocks of any length, odd ones too, and a stream longer than the analyser keeps: each read
    // equals the spectrum of the same samples handed over in one piece. Both ways of storing a
    // block: one atomic per pair, and the plain copy made when the reader is the mixer.
    constexpr int N = 4096;
    const auto noise = Noise(40000, 5);
    // The odd lengths shift where later pieces begin, and 8191 is longer than the whole 4096
    // window. One round is 14347 samples, so the list is used nearly three times.
    const int sizes[] = {1, 3, 511, 7, 1024, 2, 4095, 513, 8191};
    for (const bool readerMixes : {false, true}) {
        dsp::FftAnalyserUnit cut(RATE, BLOCK, 1, readerMixes);
        ASSERT_EQ(cut.SetInt(FFT_WINDOWSIZE, N), Result::Ok);
        std::vector<float> out(noise.size());
        size_t at = 0;
        for (int k = 0; at < noise.size(); ++k) {
            const size_t n = std::min<size_t>(sizes[k % std::size(sizes)], noise.size() - at);
            cut.Render(&noise[at], out.data(), static_cast<int>(n), 1);
            at += n;
            const float* got = Read(cut).spectrum[0];
            // The newest N samples (zeros before the stream) as one block.
            std::vector<float> window(N, 0.0f);
            // Fills backwards from the newest sample. After 4 samples only the last four places
            // are set and the rest stay zero, like a stream that has just begun.
            for (size_t i = 0; i < static_cast<size_t>(N) && i < at; ++i)
                window[N - 1 - i] = noise[at - 1 - i];
            dsp::FftAnalyserUnit whole(RATE, BLOCK, 1);
            ASSERT_EQ(whole.SetInt(FFT_WINDOWSIZE, N), Result::Ok);
            whole.Render(window.data(), out.data(), N, 1);
            const float* want = Read(whole).spectrum[0];
            // The comparison is exact, so the position of the samples in the analyser's storage
            // must not even change the rounding.
            ASSERT_TRUE(std::equal(got, got + N, want))
                << "after " << at << " samples, reader mixes: " << readerMixes;
        }
    }
}

TEST(MixerFftAnalyserThreaded, SpectraReadWhileTheMixerWritesAreAlwaysOfOneWholeWindow) {
    // Noise makes every window's spectrum its own; a read must be the spectrum of the window
    // ending on some block boundary, never one of samples from two laps of the ring. Blocks of
    // a window overwrite a window being copied within a block.
    constexpr int N = dsp::FftAnalyserUnit::MAX_WINDOW;
    constexpr int FRAMES = N + 1;  // odd: blocks also begin inside a stored pair
    constexpr int BLOCKS = 64;
    const auto noise = Noise(static_cast<size_t>(BLOCKS) * FRAMES, 11);
    std::vector<float> out(FRAMES);
    std::vector<std::vector<float>> expected;  // [b]: after block b, bins 0..N/2
    {
        dsp::FftAnalyserUnit fft(RATE, FRAMES, 1);
        ASSERT_EQ(fft.SetInt(FFT_WINDOWSIZE, N), Result::Ok);
        for (int b = 0; b < BLOCKS; ++b) {
            fft.Render(&noise[static_cast<size_t>(b) * FRAMES], out.data(), FRAMES, 1);
            const float* m = Read(fft).spectrum[0];
            // Copies the bins, since the analyser is read again after the next block. Entry b is
            // thus the spectrum a reader should see once block b is complete.
            expected.emplace_back(m, m + N / 2 + 1);
        }
    }
    for (int round = 0; round < 25; ++round) {  // a lap is rare in any one run
        dsp::FftAnalyserUnit fft(RATE, FRAMES, 1);
        ASSERT_EQ(fft.SetInt(FFT_WINDOWSIZE, N), Result::Ok);
        // The reading flag holds the mixer thread back until the reader is about to start, so that
        // the two really overlap.
        std::atomic<bool> reading{false}, done{false};
        std::thread mixerThread([&] {
            while (!reading) std::this_thread::yield();
            std::vector<float> mixed(FRAMES);
            for (int b = 0; b < BLOCKS; ++b)
                fft.Render(&noise[static_cast<size_t>(b) * FRAMES], mixed.data(), FRAMES, 1);
            done = true;
        });
        reading = true;
        int last = -1;
        bool torn = false, wrongLength = false;
        for (bool finalRead = false; !finalRead && !torn && !wrongLength;) {
            // The flag is loaded before the spectrum is read. If it is true, the last block was
            // finished before this read, which must then show the final window; loading it
            // afterwards could end the loop on an older one.
            finalRead = done.load();
            const FftSpectrum& s = Read(fft);
            wrongLength = s.length != N;
            const float* m = s.spectrum[0];
            // All zeros means that no block has been seen yet, which matches no entry but is no
            // error. The continue still evaluates the loop condition, so a final read ends the
            // loop here too.
            if (std::all_of(m, m + N / 2 + 1, [](float v) { return v == 0.0f; })) continue;
            int match = -1;
            // The search starts at the last match, so a read may repeat a window or move on, but
            // one that went back to an older window finds no match and counts as torn.
            for (int b = std::max(last, 0); b < BLOCKS && match < 0; ++b)
                if (std::equal(m, m + N / 2 + 1, expected[b].begin())) match = b;
            torn = match < 0;
            last = torn ? last : match;
        }
        // Destroying a std::thread that is still joinable terminates the program, and a failed
        // ASSERT returns from the test at once.
        mixerThread.join();  // before any assertion can leave the test
        ASSERT_FALSE(wrongLength);
        ASSERT_FALSE(torn) << "round " << round << ": a read after block " << last
                           << " is no window of the stream";
        EXPECT_EQ(last, BLOCKS - 1);  // after the mixer's last block the read is its window
    }
}

// ---- Pitch shifter --------------------------------------------------------------------------

struct PitchCase {
    float pitch;
    int fftSize;
};

class MixerPitchShift : public testing::TestWithParam<PitchCase> {};

// A sine comes out at pitch times its frequency (within 1 %) and at its level (within 1 dB).
TEST_P(MixerPitchShift, MovesASineByItsPitchAndKeepsItsLevel) {
    const PitchCase c = GetParam();
    dsp::PitchShiftUnit shifter(RATE, BLOCK);
    ASSERT_EQ(shifter.SetFloat(PITCHSHIFT_PITCH, c.pitch), Result::Ok);
    ASSERT_EQ(shifter.SetFloat(PITCHSHIFT_FFTSIZE, static_cast<float>(c.fftSize)), Result::Ok);
    ASSERT_EQ(shifter.SetFloat(PITCHSHIFT_OVERLAP, 4), Result::Ok);
    const double tone = 700.0;
    const size_t frames = RATE;
    const auto out = Process(shifter, Sine(tone, RATE, frames, 0.5));
    // Skips the latency and one more FFT length, so the tone's onset affects neither the frequency
    // nor the level.
    const size_t from = static_cast<size_t>(dsp::PitchShiftUnit::Latency(c.fftSize, 4) + c.fftSize);
    const size_t to = frames;
    const double f = MeasureFrequency(out, from, to, RATE);
    // The tolerance scales with the pitch: at 2.0 the tone should come out at 1400 Hz, give or
    // take 14 Hz.
    EXPECT_NEAR(f / tone, c.pitch, 0.01 * c.pitch);
    EXPECT_NEAR(Db(Rms(out, from, to) / (0.5 / std::sqrt(2.0))), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(CataloguePitches, MixerPitchShift,
                         testing::Values(PitchCase{2.0f, 2048}, PitchCase{2.0f, 256},
                                         PitchCase{2.0f, 1024}, PitchCase{0.75f, 256},
                                         PitchCase{0.6f, 512}, PitchCase{0.64f, 512},
                                         PitchCase{1.6f, 1024}, PitchCase{0.95f, 256},
                                         PitchCase{0.85f, 256}, PitchCase{1.45f, 1024},
                                         PitchCase{1.15f, 1024}, PitchCase{0.5f, 4096},
                                         PitchCase{2.0f, 4096}),
                         [](const testing::TestParamInfo<PitchCase>& i) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the pitch is written in hundredths: 2.0 with size 256
                             // becomes pitch200_fft256. Cases of one size need pitches that stay
                             // different after the cast.
                             return "pitch" +
                                    std::to_string(static_cast<int>(i.param.pitch * 100)) + "_fft" +
                                    std::to_string(i.param.fftSize);
                         });

// Pitch 1 gives the input back after the shifter's latency.
TEST(MixerPitchShiftIdentity, PitchOneReturnsTheInputAfterItsLatency) {
    for (int size : {256, 512, 1024, 2048, 4096}) {
        SCOPED_TRACE(size);
        dsp::PitchShiftUnit shifter(RATE, BLOCK);
        // Pitch and overlap are left at their defaults, which the checks below take to be 1 and 4.
        ASSERT_EQ(shifter.SetFloat(PITCHSHIFT_FFTSIZE, static_cast<float>(size)), Result::Ok);
        auto in = Noise(RATE);
        const auto tone = Sine(330, RATE, RATE, 0.3);
        // The noise gives the correlation one sharp peak; a tone alone would match again at every
        // period.
        for (size_t i = 0; i < in.size(); ++i) in[i] = 0.3f * in[i] + tone[i];
        const auto out = Process(shifter, in);
        // Find the lag by correlation rather than trusting Latency().
        int lag = 0;
        double best = -1;
        for (int l = 0; l < 3 * size; ++l) {
            double s = 0;
            // Starts three FFT lengths in, past the onset. The furthest index, for size 4096, is
            // below 28672 and so within the output.
            for (size_t i = 3 * size; i < 3 * size + 4096; ++i) s += out[i + l] * in[i];
            if (s > best) best = s, lag = l;
        }
        EXPECT_EQ(lag, dsp::PitchShiftUnit::Latency(size, 4));
        double sig = 0, err = 0;
        for (size_t i = 2 * size; i + lag < out.size() && i < in.size(); ++i) {
            sig += static_cast<double>(in[i]) * in[i];
            err += (out[i + lag] - in[i]) * (out[i + lag] - in[i]);
        }
        // 30 dB means that the error holds at most a thousandth of the signal's energy.
        EXPECT_GE(10 * std::log10(sig / err), 30.0);
    }
}

// A pitch change mid-stream (the warbling effects) stays finite and keeps the level.
TEST(MixerPitchShiftIdentity, WarblingEveryFifteenthOfASecondKeepsTheLevel) {
    dsp::PitchShiftUnit shifter(RATE, BLOCK);
    ASSERT_EQ(shifter.SetFloat(PITCHSHIFT_FFTSIZE, 256.0f), Result::Ok);
    const auto in = Sine(500, RATE, 2 * RATE, 0.5);
    std::vector<float> out(in.size());
    // Only whole blocks are rendered, 187 of them, so the last 256 output samples stay zero. The
    // level check at the end stops a block early to leave them out.
    for (size_t i = 0; i + BLOCK <= in.size(); i += BLOCK) {
        // 3200 frames are a fifteenth of a second. The pitch is chosen at block starts, so the
        // first change comes at frame 3584, the first block start past 3200.
        if ((i / 3200) % 2 == 0)
            shifter.SetFloat(PITCHSHIFT_PITCH, 0.95f);
        else
            shifter.SetFloat(PITCHSHIFT_PITCH, 0.85f);
        shifter.Render(&in[i], &out[i], BLOCK, 1);
    }
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
    EXPECT_NEAR(Db(Rms(out, RATE / 2, 2 * RATE - BLOCK) / (0.5 / std::sqrt(2.0))), 0.0, 1.5);
}
