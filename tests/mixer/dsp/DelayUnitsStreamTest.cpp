// The delay-line units (echo, flange) as streams: how the mixer cuts the stream into blocks,
// how many channels it mixes and when a parameter changes must not disturb the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "mixer/MixerTestUtil.h"
#include "mixer/dsp/EchoUnit.h"
#include "mixer/dsp/FlangeUnit.h"

using namespace mixer;
using namespace mixertest;

namespace {

constexpr int RATE = 48000;
constexpr int BLOCK = 512;

std::vector<float> Noise(size_t frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(frames);
    for (float& x : v) x = d(rng);
    return v;
}

// Renders interleaved `channels` through the unit, the stream cut into the given frame counts
// (repeated), the last piece shortened to fit.
std::vector<float> Render(dsp::DspUnit& unit, const std::vector<float>& in, int channels,
                          const std::vector<int>& cuts) {
    std::vector<float> out(in.size());
    const size_t frames = in.size() / channels;
    size_t at = 0;
    for (size_t k = 0; at < frames; ++k) {
        const int n = static_cast<int>(std::min<size_t>(cuts[k % cuts.size()], frames - at));
        unit.Render(&in[at * channels], &out[at * channels], n, channels);
        at += n;
    }
    return out;
}

struct UnitCase {
    std::string name;
    std::function<std::unique_ptr<dsp::DspUnit>()> make;
};

std::unique_ptr<dsp::DspUnit> Echo(float delayMs, float feedback) {
    auto u = std::make_unique<dsp::EchoUnit>(RATE, BLOCK);
    u->SetFloat(ECHO_DELAY, delayMs);
    u->SetFloat(ECHO_FEEDBACK, feedback);
    u->SetFloat(ECHO_WETLEVEL, -3);
    return u;
}

std::unique_ptr<dsp::DspUnit> Flange(float mix, float depth, float rate) {
    auto u = std::make_unique<dsp::FlangeUnit>(RATE, BLOCK);
    u->SetFloat(FLANGE_MIX, mix);
    u->SetFloat(FLANGE_DEPTH, depth);
    u->SetFloat(FLANGE_RATE, rate);
    return u;
}

const std::vector<UnitCase>& Units() {
    static const std::vector<UnitCase> units = {
        {"echo 1 ms", [] { return Echo(1, 60); }},
        {"echo 5 ms", [] { return Echo(5, 50); }},
        {"echo 450 ms", [] { return Echo(450, 50); }},
        {"echo 5000 ms", [] { return Echo(5000, 90); }},
        {"flange slow", [] { return Flange(100, 0.75f, 0.1f); }},
        {"flange fast", [] { return Flange(50, 1.0f, 20.0f); }},
        {"flange shallow", [] { return Flange(100, 0.01f, 3.0f); }},
    };
    return units;
}

size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b, double tol) {
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= tol)) return i;
    return a.size();
}

}  // namespace

// Echo is exactly out = dry * x + wet * v[n - D], v = x + feedback * v[n - D]: checked against
// that recurrence over more than the longest ring, so every wrap of it is crossed.
TEST(MixerEcho, FollowsItsRecurrenceHoweverTheStreamIsCut) {
    const auto in = Noise(static_cast<size_t>(RATE) * 11 / 2, 3);  // 5.5 s
    for (const float delayMs : {1.0f, 5.0f, 450.0f, 5000.0f}) {
        for (const auto& cuts : {std::vector<int>{BLOCK}, std::vector<int>{1, 37, 512, 300, 97}}) {
            SCOPED_TRACE(testing::Message() << delayMs << " ms, first cut " << cuts[0]);
            dsp::EchoUnit echo(RATE, BLOCK);
            ASSERT_EQ(echo.SetFloat(ECHO_DELAY, delayMs), Result::Ok);
            ASSERT_EQ(echo.SetFloat(ECHO_FEEDBACK, 70), Result::Ok);
            ASSERT_EQ(echo.SetFloat(ECHO_DRYLEVEL, -2), Result::Ok);
            ASSERT_EQ(echo.SetFloat(ECHO_WETLEVEL, -6), Result::Ok);
            const auto out = Render(echo, in, 1, cuts);
            const size_t d = static_cast<size_t>(std::lround(delayMs * RATE / 1000.0));
            const float dry = dsp::DbToGain(-2), wet = dsp::DbToGain(-6), fb = 0.7f;
            std::vector<float> v(in.size());
            std::vector<float> expected(in.size());
            for (size_t n = 0; n < in.size(); ++n) {
                const float late = n >= d ? v[n - d] : 0.0f;
                expected[n] = dry * in[n] + wet * late;
                v[n] = in[n] + fb * late;
            }
            EXPECT_EQ(FirstDifference(out, expected, 1e-6), out.size());
        }
    }
}

// Block sizes the mixer may use, odd pieces and pieces longer than a block sound the same.
TEST(MixerDelayUnits, OutputDoesNotDependOnHowTheStreamIsCut) {
    const auto in = Noise(RATE, 5);
    for (const auto& u : Units()) {
        SCOPED_TRACE(u.name);
        auto regular = u.make();
        auto odd = u.make();
        const auto a = Render(*regular, in, 1, {BLOCK});
        const auto b = Render(*odd, in, 1, {1, 37, 512, 300, 1500, 97, 2});
        // The flange's sweep phase is rounded per piece: a few ulps of the lag.
        EXPECT_EQ(FirstDifference(a, b, 1e-5), a.size());
    }
}

// Each of two mixed channels sounds as it would alone; channels beyond two pass unchanged.
TEST(MixerDelayUnits, ChannelsAreIndependentStreams) {
    const size_t frames = RATE / 2;
    for (const auto& u : Units()) {
        for (const int channels : {2, 3}) {
            SCOPED_TRACE(testing::Message() << u.name << ", " << channels << " channels");
            std::vector<std::vector<float>> mono;
            std::vector<float> mixed(frames * channels);
            for (int c = 0; c < channels; ++c) {
                mono.push_back(Noise(frames, 10 + c));
                for (size_t i = 0; i < frames; ++i) mixed[i * channels + c] = mono[c][i];
            }
            auto unit = u.make();
            const auto out = Render(*unit, mixed, channels, {BLOCK});
            for (int c = 0; c < channels; ++c) {
                SCOPED_TRACE(c);
                const auto alone = c < 2 ? Render(*u.make(), mono[c], 1, {BLOCK}) : mono[c];
                std::vector<float> got(frames);
                for (size_t i = 0; i < frames; ++i) got[i] = out[i * channels + c];
                EXPECT_EQ(FirstDifference(got, alone, 1e-7), frames);
            }
        }
    }
}

// A channel that leaves the mix and comes back must not replay what it held before it left.
TEST(MixerDelayUnits, AChannelComingBackStartsFromSilence) {
    for (const auto& u : Units()) {
        SCOPED_TRACE(u.name);
        auto unit = u.make();
        Render(*unit, Noise(static_cast<size_t>(BLOCK) * 20, 1), 2, {BLOCK});
        Render(*unit, Noise(static_cast<size_t>(BLOCK) * 4, 2), 1, {BLOCK});
        // Silence in the returning channel, sound in the one that stayed.
        const size_t frames = static_cast<size_t>(RATE) * 6;
        const auto kept = Noise(frames, 3);
        std::vector<float> in(frames * 2, 0.0f);
        for (size_t i = 0; i < frames; ++i) in[i * 2] = kept[i];
        const auto out = Render(*unit, in, 2, {BLOCK});
        float loudest = 0;
        for (size_t i = 0; i < frames; ++i) loudest = std::max(loudest, std::abs(out[i * 2 + 1]));
        EXPECT_EQ(loudest, 0.0f);
    }
}

// A new delay takes over at the next block: the line keeps its sound, read at the new lag.
TEST(MixerEcho, NewDelayReadsTheLineAtTheNewLag) {
    dsp::EchoUnit echo(RATE, BLOCK);
    ASSERT_EQ(echo.SetFloat(ECHO_DELAY, 100), Result::Ok);
    ASSERT_EQ(echo.SetFloat(ECHO_FEEDBACK, 0), Result::Ok);
    std::vector<float> in(RATE / 2, 0.0f);
    in[0] = 1.0f;
    std::vector<float> out(in.size());
    echo.Render(in.data(), out.data(), BLOCK, 1);
    ASSERT_EQ(echo.SetFloat(ECHO_DELAY, 200), Result::Ok);
    for (size_t at = BLOCK; at + BLOCK <= in.size(); at += BLOCK)
        echo.Render(&in[at], &out[at], BLOCK, 1);
    EXPECT_NEAR(out[RATE / 10], 0.0, 1e-7);
    EXPECT_NEAR(out[RATE / 5], 1.0, 1e-6);
}

// Changing the sweep rate between blocks carries the sweep on from the phase it had reached:
// the lag of an impulse train follows the raised cosine whose phase runs at the first rate,
// then at the second.
TEST(MixerFlange, ARetunedSweepCarriesOnFromItsPhase) {
    struct Case {
        float before, after;
    };
    for (const Case c : {Case{2, 5}, Case{5, 0.5f}, Case{0, 3}}) {
        SCOPED_TRACE(testing::Message() << c.before << " Hz then " << c.after << " Hz");
        dsp::FlangeUnit flange(RATE, BLOCK);
        ASSERT_EQ(flange.SetFloat(FLANGE_MIX, 100), Result::Ok);
        ASSERT_EQ(flange.SetFloat(FLANGE_DEPTH, 0.75f), Result::Ok);
        ASSERT_EQ(flange.SetFloat(FLANGE_RATE, c.before), Result::Ok);
        const size_t spacing = 960;  // 20 ms, beyond the longest lag
        const size_t change = 23 * BLOCK;
        std::vector<float> in(RATE, 0.0f);
        for (size_t t = 0; t < in.size(); t += spacing) in[t] = 1.0f;
        std::vector<float> out(in.size());
        for (size_t at = 0; at + BLOCK <= in.size(); at += BLOCK) {
            if (at == change) {
                ASSERT_EQ(flange.SetFloat(FLANGE_RATE, c.after), Result::Ok);
            }
            flange.Render(&in[at], &out[at], BLOCK, 1);
        }
        auto sweep = [&](double at) {
            const double phase =
                at < change ? 2 * PI * c.before * at / RATE
                            : 2 * PI * (c.before * change + c.after * (at - change)) / RATE;
            return std::max(dsp::FlangeUnit::MIN_DELAY_MS / 1000.0 * RATE, 2.0) +
                   0.75 * dsp::FlangeUnit::SWEEP_MS / 1000.0 * RATE * 0.5 * (1 - std::cos(phase));
        };
        for (size_t t = 0; t + spacing < in.size() - BLOCK; t += spacing) {
            double sum = 0, moment = 0;
            for (size_t k = 1; k < 600; ++k) {
                sum += out[t + k];
                moment += k * out[t + k];
            }
            double expected = sweep(static_cast<double>(t));
            for (int i = 0; i < 4; ++i) expected = sweep(t + expected);
            ASSERT_NEAR(moment / sum, expected, 0.05) << "at " << t / double(RATE) << " s";
        }
    }
}
