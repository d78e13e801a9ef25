// The talk level: thresholds against the adaptive maximum, the strict voice band, the instant
// rise and the timed fall, rounding; then the whole analyser on the recorder's microphone.
#include "app/audio/VoiceAnalyzer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "AudioRecorderTestSupport.h"
#include "TestSupport.h"
#include "app/audio/AudioPlayerComponent.h"
#include "app/audio/AudioRecorder.h"
#include "engine/core/Node.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr float VOICED = 500.0f;  // Hz, a peak inside the voice band

TEST(VoiceAnalyzerLevel, SilenceFallsOneStepPerDecreaseTime) {
    struct Case {
        float decreaseTime;
        int framesToZero;  // from 6: 0.1 s while playing, 0.4 s while recording
    };
    for (const Case c : {Case{VoiceAnalyzer::LEVEL_DECR_TIME_FAST, 6},
                         Case{VoiceAnalyzer::LEVEL_DECR_TIME_SLOW, 24}}) {
        VoiceAnalyzer v;
        v.levelDecreaseTime = c.decreaseTime;
        v.talkLevel = 6.0f;
        const float perFrame = FRAME / c.decreaseTime;
        for (int f = 1; f < c.framesToZero; ++f) {
            v.StepTalkLevel(0.0f, 0.0f, FRAME);
            EXPECT_NEAR(v.talkLevel, 6.0f - perFrame * f, 1e-4f) << "frame " << f;
        }
        EXPECT_GT(v.talkLevel, 0.0f);
        v.StepTalkLevel(0.0f, 0.0f, FRAME);
        EXPECT_NEAR(v.talkLevel, 0.0f, 1e-5f);
        EXPECT_EQ(v.GetTalkLevel(), 0);
        v.StepTalkLevel(0.0f, 0.0f, FRAME);
        EXPECT_GE(v.talkLevel, 0.0f);
    }
}

TEST(VoiceAnalyzerLevel, FallStopsAtTheTargetAndRiseIsInstant) {
    VoiceAnalyzer v;
    v.maxAmplitude = 1.0f;
    v.talkLevel = 6.0f;
    const float levels[] = {5.0f, 4.0f, 3.0f, 3.0f};  // amplitude 0.3 is worth 3
    for (float expected : levels) {
        v.StepTalkLevel(VOICED, 0.3f, 0.0f + FRAME);
        EXPECT_NEAR(v.talkLevel, expected, 0.02f);
    }
    v.StepTalkLevel(VOICED, 0.95f, FRAME);
    EXPECT_EQ(v.talkLevel, 6.0f);
}

// With no time passing the maximum stays put, so each frame shows the threshold alone.
TEST(VoiceAnalyzerLevel, TargetCountsTheDivisorsTheAmplitudeReaches) {
    struct Case {
        float fraction;  // of the maximum
        float level;
    };
    const Case cases[] = {{0.0f, 0},        {1.0f / 9.0f, 0}, {1.0f / 8.0f, 1}, {1.0f / 7.0f, 1},
                          {1.0f / 6.0f, 2}, {1.0f / 4.0f, 3}, {0.37f, 3},       {0.38f, 4},
                          {1.0f / 2.0f, 5}, {0.75f, 5},       {0.752f, 6},      {5.0f, 6}};
    for (const Case& c : cases) {
        VoiceAnalyzer v;
        v.maxAmplitude = 0.01f;
        v.StepTalkLevel(VOICED, 0.01f * c.fraction, 0.0f);
        EXPECT_EQ(v.talkLevel, c.level) << c.fraction;
        EXPECT_EQ(v.maxAmplitude, 0.01f);
    }
}

TEST(VoiceAnalyzerLevel, OnlyPeaksStrictlyInsideTheVoiceBandCount) {
    struct Case {
        float frequency;
        bool voiced;
    };
    for (const Case c :
         {Case{50.0f, false}, Case{100.0f, false}, Case{101.0f, true}, Case{2999.0f, true},
          Case{3000.0f, false}, Case{12000.0f, false}, Case{0.0f, false}}) {
        VoiceAnalyzer v;
        v.maxAmplitude = 0.001f;
        v.StepTalkLevel(c.frequency, 1.0f, FRAME);  // as loud as it gets
        EXPECT_EQ(v.talkLevel > 0.0f, c.voiced) << c.frequency;
        EXPECT_EQ(v.maxAmplitude != 0.001f, c.voiced) << c.frequency << ": maximum learned";
        EXPECT_EQ(v.frequency, c.frequency);
        EXPECT_EQ(v.amplitude, 1.0f);
    }
}

TEST(VoiceAnalyzerMaximum, FirstVoicedFrameAtTheFallbackRisesFast) {
    VoiceAnalyzer v;
    v.SetMaxAmplitude(std::nullopt);
    EXPECT_EQ(v.maxAmplitude, VoiceAnalyzer::MAX_AMPLITUDE_FALLBACK);
    v.StepTalkLevel(VOICED, 0.0001f, FRAME);
    // w = 35 / 60 = 0.5833: 0.0001 * w + 0.00003 * (1 - w)
    EXPECT_NEAR(v.maxAmplitude, 0.0000708f, 0.0000001f);
    EXPECT_EQ(v.talkLevel, 6.0f);  // 0.0001 >= 0.0000708 / 1.33
}

TEST(VoiceAnalyzerMaximum, SinksSlowlyTowardQuieterFrames) {
    VoiceAnalyzer v;
    v.SetMaxAmplitude(0.01f);
    for (int f = 0; f < 60; ++f) v.StepTalkLevel(VOICED, 0.002f, FRAME);
    // One second at 0.25 per second: (1 - 0.25/60)^60 of the gap is left, about e^-0.25.
    const float expected = 0.002f + 0.008f * std::pow(1.0f - 0.25f / 60.0f, 60.0f);
    EXPECT_NEAR(v.maxAmplitude, expected, 1e-6f);
    EXPECT_GT(v.maxAmplitude, 0.0078f);
    // A frame longer than 1 / 35 s takes a louder amplitude at once.
    v.StepTalkLevel(VOICED, 0.5f, 0.1f);
    EXPECT_EQ(v.maxAmplitude, 0.5f);
}

TEST(VoiceAnalyzerLevel, TalkLevelRoundsHalfToEven) {
    struct Case {
        float level;
        int rounded;
    };
    for (const Case c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{0.5f, 0}, Case{1.5f, 2}, Case{0.49f, 0},
                         Case{5.51f, 6}, Case{6.0f, 6}, Case{0.0f, 0}}) {
        VoiceAnalyzer v;
        v.talkLevel = c.level;
        EXPECT_EQ(v.GetTalkLevel(), c.rounded) << c.level;
    }
}

// The analyser on the recorder's live spectrum: speech moves the level, the learned maximum
// moves toward the voice, and the end of the worker drops the level to 0.
TEST(VoiceAnalyzerThreaded, SpeechOnTheMicrophoneDrivesTheLevel) {
    recordertest::Scene scene(testsupport::Fixture("speech_en_48k.wav"));
    engine::Node* recNode = engine::Node::Create("AudioRecorder");
    recNode->AddComponent<AudioPlayerComponent>()->player().SetVolume(0.0f);
    auto* recorder = recNode->AddComponent<AudioRecorder>();
    auto* voice = engine::Node::Create("VoiceAnalyzer")->AddComponent<VoiceAnalyzer>();
    scene.Frames(1);
    testsupport::TempDir dir;
    ASSERT_TRUE(recorder->StartRecording((dir / "record.wav").string(), true));

    voice->spectrumDataSource = recorder;
    voice->levelDecreaseTime = VoiceAnalyzer::LEVEL_DECR_TIME_SLOW;
    voice->SetMaxAmplitude(std::nullopt);
    voice->Execute();
    int highest = 0;
    for (int f = 0; f < 300; ++f) {
        scene.Frames(1);
        std::this_thread::sleep_for(std::chrono::microseconds(300));  // let the worker run
        highest = std::max(highest, voice->GetTalkLevel());
    }
    EXPECT_GE(highest, 4);
    EXPECT_GT(voice->maxAmplitude, VoiceAnalyzer::MAX_AMPLITUDE_FALLBACK);

    voice->Cancel(false);
    for (int f = 0; f < 20000 && !voice->IsDone(); ++f)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_TRUE(voice->IsDone());
    scene.Frames(1);  // the end is reported on the main loop
    EXPECT_EQ(voice->talkLevel, 0.0f);
    EXPECT_EQ(voice->GetResult().amplitude, 0.0f);
    recorder->StopRecording();
}

}  // namespace
