// The voice effect catalogue of AudioEngine: the 24 names, the parameter values of their chains,
// the chains themselves and the four effects that change while they play.
#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/audio/AudioEngine.h"

namespace {

// Locale-free parsing: "0.75" is three quarters whatever the user's language.
float ParseFloat(std::string_view text) {
    // Stays 0 if nothing can be parsed, but that value never reaches the caller because the
    // failure throws below.
    float value = 0.0f;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Both tests are needed. std::from_chars stops at the first character it can't use and still
    // reports success, so "0.75x" would pass as 0.75 if ptr weren't compared with the end.
    if (ec != std::errc{} || ptr != end)
        throw std::logic_error("AudioEngine: bad number \"" + std::string(text) + "\"");
    return value;
}

// Same strictness for whole numbers: "1.5" yields 1 with ptr left at the dot and throws, and a
// value too large for int throws through ec.
int ParseInt(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end)
        throw std::logic_error("AudioEngine: bad number \"" + std::string(text) + "\"");
    return value;
}

// Low battery: the speed falls along parabolas, to a half until the last stretch of the clip,
// then to a tenth at its end. The end values are the square roots of 0.9, 0.5 and 0.4.
constexpr float LOW_BATTERY_TAIL_MS = 1500.0f;
constexpr float LOW_BATTERY_SHORT_END = 0.9486833f;  // short clip: 1 - 0.9 at the end
constexpr float LOW_BATTERY_BODY_END = 0.70710677f;  // long clip: 1 - 0.5 at the tail's start
constexpr float LOW_BATTERY_TAIL_END = 0.6324555f;   // long clip: 0.5 - 0.4 at the end

// Maps v linearly from [a, b] to [c, d], clamping v first so that a position outside the range
// gives c or d and never overshoots. Remap(750, 0, 1500, 0, 1) is 0.5. The early return also keeps
// std::clamp from getting bounds in the wrong order and the division from getting a zero.
float Remap(float v, float a, float b, float c, float d) {
    if (b <= a) return c;  // empty range (a clip of 0 ms)
    return c + (d - c) * (std::clamp(v, a, b) - a) / (b - a);
}

}  // namespace

// Has to run before SetEffect, GetPlayingStepInterval and OnPlayingStep, which pick their branch
// by comparing with these strings. Changing a string here changes the name callers must pass.
void AudioEngine::InitEffectNames() {
    EFFECT_HELIUM = "Helium";
    EFFECT_DEVIL = "Devil";
    EFFECT_ROBOT = "Robot";
    EFFECT_ALIEN = "Alien";
    EFFECT_DARTH_VADER = "DarthVader";
    EFFECT_SQUIRREL = "Squirrel";
    EFFECT_ET = "Extraterrestrial";
    EFFECT_HAMSTER = "Hamster";
    EFFECT_DUCK = "Duck";
    EFFECT_GIANT = "Giant";
    EFFECT_OVERLORD = "Overlord";
    EFFECT_ZOMBIE = "Zombie";
    EFFECT_MONSTER = "Monster";
    EFFECT_OGRE = "Ogre";
    EFFECT_BACKWARDS = "Backwards";
    EFFECT_TERMINATOR = "Terminator";
    EFFECT_SANTA_CLAUS = "SantaClaus";
    EFFECT_DRUNK = "Drunk";
    EFFECT_LOW_BATTERY = "LowBattery";
    EFFECT_DEATH = "Death";
    EFFECT_RABBIT = "Rabbit";
    EFFECT_ROBOT_MECHA = "RobotMecha";
    EFFECT_MONKEY_RAPPER = "MonkeyRapper";
    EFFECT_POOP = "Poop";
}

// A new effect must be added here, in InitEffectNames and in ApplyEffectChain. Nothing ties the
// three together: an effect missing from this list still plays when asked for by name.
std::vector<std::string> AudioEngine::GetEffectNames() const {
    return {EFFECT_HELIUM,      EFFECT_DEVIL,         EFFECT_ROBOT,
            EFFECT_ALIEN,       EFFECT_DARTH_VADER,   EFFECT_SQUIRREL,
            EFFECT_ET,          EFFECT_HAMSTER,       EFFECT_DUCK,
            EFFECT_GIANT,       EFFECT_OVERLORD,      EFFECT_ZOMBIE,
            EFFECT_MONSTER,     EFFECT_OGRE,          EFFECT_BACKWARDS,
            EFFECT_TERMINATOR,  EFFECT_SANTA_CLAUS,   EFFECT_DRUNK,
            EFFECT_LOW_BATTERY, EFFECT_DEATH,         EFFECT_RABBIT,
            EFFECT_ROBOT_MECHA, EFFECT_MONKEY_RAPPER, EFFECT_POOP};
}

// Fills the numbers that ApplyEffectChain and OnPlayingStep read, so it has to run before the
// first SetEffect. A malformed literal throws std::logic_error and leaves the members after it
// unassigned.
void AudioEngine::InitEffectsParams() {
    n0_0f = ParseFloat("0.0");
    n0_1f = ParseFloat("0.1");
    n0_45f = ParseFloat("0.45");
    n0_48f = ParseFloat("0.48");
    n0_6f = ParseFloat("0.6");
    n0_64f = ParseFloat("0.64");
    n0_7f = ParseFloat("0.7");
    n0_75f = ParseFloat("0.75");
    n0_8f = ParseFloat("0.8");
    n0_85f = ParseFloat("0.85");
    n0_95f = ParseFloat("0.95");
    n1_0f = ParseFloat("1.0");
    n1_1f = ParseFloat("1.1");
    n1_15f = ParseFloat("1.15");
    n1_2f = ParseFloat("1.2");
    n1_45f = ParseFloat("1.45");
    n1_6f = ParseFloat("1.6");
    n2_0f = ParseFloat("2.0");
    n5_0f = ParseFloat("5.0");
    n12_0f = ParseFloat("12.0");
    n20_0f = ParseFloat("20.0");
    n40_0f = ParseFloat("40.0");
    n50_0f = ParseFloat("50.0");
    n55_0f = ParseFloat("55.0");
    n75_0f = ParseFloat("75.0");
    n81_0f = ParseFloat("81.0");
    n85_0f = ParseFloat("85.0");
    n100_0f = ParseFloat("100.0");
    n250_0f = ParseFloat("250.0");
    n325_0f = ParseFloat("325.0");
    n400_0f = ParseFloat("400.0");
    n450_0f = ParseFloat("450.0");
    n4000_0f = ParseFloat("4000.0");
    n4500_0f = ParseFloat("4500.0");
    n5000_0f = ParseFloat("5000.0");
    n20000_0f = ParseFloat("20000.0");
    nm5_0f = ParseFloat("-5.0");
    nm6_0f = ParseFloat("-6.0");
    nm10_0f = ParseFloat("-10.0");
    nm60_0f = ParseFloat("-60.0");
    nm1 = ParseInt("-1");
    n0 = ParseInt("0");
    n1 = ParseInt("1");
    n4 = ParseInt("4");
    n256 = ParseInt("256");
    n512 = ParseInt("512");
    n1024 = ParseInt("1024");
    n2048 = ParseInt("2048");
}

void AudioEngine::SetEffect(const std::string& effect) {
    RemoveEffect();
    currentEffect = effect;
    // From here on the step methods act on currentEffect; while this flag is false they ignore the
    // stored name.
    hasCurrentEffect = true;
    // The capture unit is added only if OnCaptureOutput has a listener at this moment. One that
    // subscribes later gets no unit from this call.
    if (!OnCaptureOutput.Empty()) CreateAndAddCaptureOutputDSP();
    AddFFTSpectrum();  // first on group 0: it hears the speed change, not the effect units
    ApplyEffectChain(effect);
}

// Names are matched exactly, case included. A branch sets the playing speed, adds units to channel
// index 0, or both. A speed change moves the pitch too, so the factors multiply: Extraterrestrial
// plays at 0.7 speed and 0.7 * 2.0 = 1.4 times the recorded pitch.
void AudioEngine::ApplyEffectChain(const std::string& e) {
    const auto speed = [this](float f) { SetChannelsFrequencyFactor(f); };
    // Every pitch unit shares an overlap of 4 and a maxChannels of 0; only the pitch and the FFT
    // size differ between chains.
    const auto pitch = [this](float p, int fftSize) {
        AddPitchShift(0, p, static_cast<float>(fftSize), static_cast<float>(n4),
                      static_cast<float>(n0));
    };
    if (e == EFFECT_HELIUM) {
        pitch(n2_0f, n2048);
    } else if (e == EFFECT_DEVIL) {
        speed(n0_75f);
        // A neutral 1.0 is just the starting value. The unit must exist because OnPlayingStep
        // changes its pitch while the clip plays; Alien and Overlord rely on the same arrangement.
        pitch(n1_0f, n256);
    } else if (e == EFFECT_ROBOT) {
        speed(n1_2f);
        AddEcho(0, n12_0f, n85_0f, n0_0f, n0_0f);
        AddFlange(0, n100_0f, n0_75f, n0_1f);
    } else if (e == EFFECT_ALIEN) {
        pitch(n1_0f, n1024);
    } else if (e == EFFECT_DARTH_VADER) {
        speed(n0_8f);
        AddEcho(0, n5_0f, n50_0f, n0_0f, n0_0f);
        AddFlange(0, n50_0f, n0_75f, n0_1f);
    } else if (e == EFFECT_BACKWARDS) {
        // A factor of -1 runs the clip in reverse, so playback has to begin at the far end: a clip
        // of 3000 ms starts at 2999. A length of 0 starts at 0, since the unsigned subtraction
        // would wrap around.
        speed(static_cast<float>(nm1));
        // From the last millisecond back to the start, at the recorded speed.
        SetChannelsPosition(gSoundLength >= static_cast<uint32_t>(n1) ? gSoundLength - n1 : 0);
    } else if (e == EFFECT_SQUIRREL) {
        speed(n2_0f);
    } else if (e == EFFECT_OGRE) {
        speed(n0_75f);
    } else if (e == EFFECT_MONSTER) {
        speed(n0_75f);
        pitch(n0_75f, n256);
    } else if (e == EFFECT_OVERLORD) {
        speed(n0_75f);
        pitch(n1_0f, n256);
        // The order is AddSfxReverb's: decay 4500, early delay 20, late delay 40, and at the end
        // wet -6 before dry 0. AddEcho takes dry before wet.
        AddSfxReverb(0, n4500_0f, n20_0f, n40_0f, n5000_0f, n50_0f, n100_0f, n100_0f, n250_0f,
                     n0_0f, n20000_0f, n100_0f, nm6_0f, n0_0f);
        AddEcho(0, n450_0f, n50_0f, n0_0f, nm60_0f);
    } else if (e == EFFECT_HAMSTER) {
        speed(n1_6f);
    } else if (e == EFFECT_ET) {
        speed(n0_7f);
        pitch(n2_0f, n256);
    } else if (e == EFFECT_DUCK) {
        speed(n0_85f);
        // Two shifters in a row double the pitch twice: 0.85 * 2 * 2 = 3.4 times the recorded
        // pitch.
        pitch(n2_0f, n256);
        pitch(n2_0f, n256);
    } else if (e == EFFECT_TERMINATOR) {
        speed(n0_8f);
        // Down, then up: 0.8 * 0.6 * 2 = 0.96, so the pitch ends near the recorded one while the
        // clip plays at 0.8 speed.
        pitch(n0_6f, n512);
        pitch(n2_0f, n256);
    } else if (e == EFFECT_ZOMBIE) {
        speed(n0_45f);
        pitch(n2_0f, n256);
    } else if (e == EFFECT_GIANT) {
        pitch(n0_64f, n512);
    } else if (e == EFFECT_SANTA_CLAUS) {
        speed(n0_85f);
        pitch(n2_0f, n1024);
    } else if (e == EFFECT_DRUNK) {
        speed(n0_48f);
        pitch(n2_0f, n2048);
    } else if (e == EFFECT_DEATH) {
        speed(n0_8f);
        AddSfxReverb(0, n4000_0f, n55_0f, n81_0f, n5000_0f, n75_0f, n100_0f, n100_0f, n400_0f,
                     n0_0f, n20000_0f, n100_0f, nm6_0f, n0_0f);
        AddEcho(0, n325_0f, n40_0f, n0_0f, nm10_0f);
    } else if (e == EFFECT_RABBIT) {
        speed(n2_0f);
        pitch(n0_6f, n512);
    } else if (e == EFFECT_ROBOT_MECHA) {
        speed(n0_8f);
        AddEcho(0, n20_0f, n50_0f, n0_0f, n0_0f);
        AddFlange(0, n100_0f, n0_75f, n0_1f);
    } else if (e == EFFECT_MONKEY_RAPPER) {
        AddEcho(0, n450_0f, n50_0f, n0_0f, nm5_0f);
        speed(n1_1f);
    } else if (e == EFFECT_POOP) {
        pitch(n1_6f, n1024);
    }
    // LowBattery and unknown names: the analyser alone, speed 1.
}

float AudioEngine::GetPlayingStepInterval() const {
    if (!hasCurrentEffect) return 0.0f;
    // These must be the same effects that OnPlayingStep handles. The interval is four frames of
    // 1/60 s; 0 stands for a chain that stays constant.
    if (currentEffect == EFFECT_OVERLORD || currentEffect == EFFECT_DEVIL ||
        currentEffect == EFFECT_ALIEN || currentEffect == EFFECT_LOW_BATTERY)
        return 1.0f / 15.0f;
    return 0.0f;
}

void AudioEngine::OnPlayingStep() {
    if (!hasCurrentEffect) return;
    // Only LowBattery uses the position, with channel 0 standing for the whole clip.
    const uint32_t position = GetChannelPosition(0);
    // The unit's own pitch is the only state, so the exact comparison needs GetPitchShift to
    // return the very float that was set. The first step finds the initial 1.0 and sets 0.95.
    if (currentEffect == EFFECT_DEVIL || currentEffect == EFFECT_OVERLORD) {
        // A warble: 0.95, 0.85, 0.95 ... with a period of two steps.
        SetPitchShift(0, GetPitchShift(0) == n0_95f ? n0_85f : n0_95f);
    } else if (currentEffect == EFFECT_ALIEN) {
        // Goes from the initial 1.0 to 1.45, then alternates between 1.15 and 1.45.
        SetPitchShift(0, GetPitchShift(0) == n1_45f ? n1_15f : n1_45f);
    } else if (currentEffect == EFFECT_LOW_BATTERY) {
        const float length = static_cast<float>(gSoundLength);
        const float at = static_cast<float>(position);
        float factor;
        // A clip no longer than the tail has no body and follows a single parabola. At 500 of 1000
        // ms, x is 0.474 and the factor 1 - 0.225 = 0.775.
        if (length <= LOW_BATTERY_TAIL_MS) {
            const float x = Remap(at, 0.0f, length, 0.0f, LOW_BATTERY_SHORT_END);
            factor = 1.0f - x * x;
        } else if (at < length - LOW_BATTERY_TAIL_MS) {
            // For a 5000 ms clip the body is the first 3500 ms. Halfway, at 1750, x is 0.354 and
            // the factor 0.875.
            const float x =
                Remap(at, 0.0f, length - LOW_BATTERY_TAIL_MS, 0.0f, LOW_BATTERY_BODY_END);
            factor = 1.0f - x * x;
        } else {
            // Starts from 0.5, where the body ended, so the speed doesn't jump. In the 5000 ms
            // clip, position 4250 gives 0.5 - 0.1 = 0.4.
            const float x =
                Remap(at, length - LOW_BATTERY_TAIL_MS, length, 0.0f, LOW_BATTERY_TAIL_END);
            factor = 0.5f - x * x;
        }
        // Computed afresh from the position, not from the previous factor, so errors don't build
        // up. Remap's clamping keeps it from falling below about 0.1, so playback keeps moving
        // forward.
        SetChannelsFrequencyFactor(factor);
    }
}

// ---- Unit kinds ------------------------------------------------------------------------------

mixer::DSP AudioEngine::AddPitchShift(int channelIndex, float pitch, float fftSize, float overlap,
                                      float maxChannels) {
    const mixer::DSP dsp = CreateAndAddDSP(channelIndex, mixer::DspType::PitchShift);
    CheckResult(dsp.SetParameterFloat(mixer::PITCHSHIFT_PITCH, pitch));
    CheckResult(dsp.SetParameterFloat(mixer::PITCHSHIFT_FFTSIZE, fftSize));
    CheckResult(dsp.SetParameterFloat(mixer::PITCHSHIFT_OVERLAP, overlap));
    CheckResult(dsp.SetParameterFloat(mixer::PITCHSHIFT_MAXCHANNELS, maxChannels));
    // ApplyEffectChain drops this handle; OnPlayingStep reaches the unit again through its channel
    // index.
    return dsp;
}

mixer::DSP AudioEngine::AddEcho(int channelIndex, float delay, float feedback, float dryLevel,
                                float wetLevel) {
    const mixer::DSP dsp = CreateAndAddDSP(channelIndex, mixer::DspType::Echo);
    CheckResult(dsp.SetParameterFloat(mixer::ECHO_DELAY, delay));
    CheckResult(dsp.SetParameterFloat(mixer::ECHO_FEEDBACK, feedback));
    CheckResult(dsp.SetParameterFloat(mixer::ECHO_DRYLEVEL, dryLevel));
    CheckResult(dsp.SetParameterFloat(mixer::ECHO_WETLEVEL, wetLevel));
    return dsp;
}

mixer::DSP AudioEngine::AddFlange(int channelIndex, float mix, float depth, float rate) {
    const mixer::DSP dsp = CreateAndAddDSP(channelIndex, mixer::DspType::Flange);
    CheckResult(dsp.SetParameterFloat(mixer::FLANGE_MIX, mix));
    CheckResult(dsp.SetParameterFloat(mixer::FLANGE_DEPTH, depth));
    CheckResult(dsp.SetParameterFloat(mixer::FLANGE_RATE, rate));
    return dsp;
}

mixer::DSP AudioEngine::AddSfxReverb(int channelIndex, float decayTime, float earlyDelay,
                                     float lateDelay, float hfReference, float hfDecayRatio,
                                     float diffusion, float density, float lowShelfFrequency,
                                     float lowShelfGain, float highCut, float earlyLateMix,
                                     float wetLevel, float dryLevel) {
    const mixer::DSP dsp = CreateAndAddDSP(channelIndex, mixer::DspType::SfxReverb);
    // Must stay in the order of the mixer's SFXREVERB parameter numbers, because the loop uses one
    // index for both.
    const float values[] = {decayTime,    earlyDelay, lateDelay,         hfReference,  hfDecayRatio,
                            diffusion,    density,    lowShelfFrequency, lowShelfGain, highCut,
                            earlyLateMix, wetLevel,   dryLevel};
    // Correct only while SFXREVERB_DECAYTIME is 0 and SFXREVERB_DRYLEVEL is 12, matching the 13
    // values.
    for (int i = mixer::SFXREVERB_DECAYTIME; i <= mixer::SFXREVERB_DRYLEVEL; ++i)
        CheckResult(dsp.SetParameterFloat(i, values[i]));
    return dsp;
}
