// The recorder on a file-backed microphone, frame by frame: which rate it picks, what reaches the
// WAV file (order across the buffer's wrap, pauses, conversion, header), and when the monitor
// player starts.
#include "app/audio/AudioRecorder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <thread>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AudioRecorderTestSupport.h"
#include "TestSupport.h"
#include "app/audio/AudioPlayerComponent.h"
#include "app/recordings/Files.h"
#include "engine/core/Node.h"
#include "engine/platform/Application.h"

namespace {

using recordertest::Pcm16;
using recordertest::ReadBytes;
using recordertest::Scene;
using recordertest::WriteFloatWav;

// Every generated microphone file uses this rate, and the index arithmetic assumes the recorder
// captures at it too, so captured sample i is sample i of the file.
constexpr int RATE = 48000;

// A ramp with a prime period: any gap or repeated stretch shifts what follows and shows.
float RampValue(long long i) { return static_cast<float>(i % 7919) / 8192.0f - 0.5f; }

// Sample i is RampValue(i), so a test can work out what any captured position must hold from its
// index alone. Values run from -0.5 up to about 0.467 and stay clear of full scale.
std::vector<float> Ramp(int count) {
    std::vector<float> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) v[static_cast<size_t>(i)] = RampValue(i);
    return v;
}

int16_t Expected(float s) { return static_cast<int16_t>(s * 32767.0f); }

// The names in a folder, sorted: temporaries left behind show up here.
std::vector<std::string> Entries(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory iterator has no promised order, so without the sort the comparisons with literal
    // lists could fail at random.
    std::sort(names.begin(), names.end());
    return names;
}

// Files of this process may not grow past `bytes` while the object lives (the full disk of a
// test that needs no mount): a write past it fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // Acts on the whole process, so files written by the test itself inside the scope are limited
    // too. Keep the scope down to the take under test.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old);
        // The signal is ignored before the limit drops, because its default action ends the
        // process.
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old;
        // Only the soft limit is lowered. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Put back after the limit is lifted, so no write can meet the old handler while the low
        // limit still applies.
        std::signal(SIGXFSZ, previous);
    }

private:
    // The limit found at construction, which the destructor restores.
    rlimit old{};
    // The SIGXFSZ handler found at construction, which the destructor restores.
    void (*previous)(int) = nullptr;
};

// A node carrying the recorder and, unless told otherwise, a monitor player. It needs a Scene
// built first, and it has no destructor, so the node is not removed when it goes.
struct Recorder {
    explicit Recorder(Scene& scene, bool withMonitor = true) {
        node = engine::Node::Create("AudioRecorder");
        // Both components are on the node before the frame below wakes them, so the recorder wakes
        // with its player already beside it.
        if (withMonitor) monitor = node->AddComponent<AudioPlayerComponent>();
        recorder = node->AddComponent<AudioRecorder>();
        scene.Frames(1);  // wakes the components
    }
    engine::Node* node;
    // Stays null when built without a monitor.
    AudioPlayerComponent* monitor = nullptr;
    AudioRecorder* recorder;
};

// The table walks the edges of the choice: a minimum of 16000 still gives 16000, while 16001 moves
// on to 22050. For 50000 to 96000 no candidate is high enough, so the maximum, 96000, comes back.
TEST(AudioRecorderRate, FirstPreferredRateNotBelowTheMinimumElseTheMaximum) {
    struct Case {
        int minFreq, maxFreq, expected;
    };
    const Case cases[] = {
        {0, 0, 16000},  // any rate accepted
        {8000, 48000, 16000},    {16000, 16000, 16000}, {16001, 48000, 22050},
        {20000, 96000, 22050},   {22050, 22050, 22050}, {32000, 48000, 44100},
        {44100, 48000, 44100},   {46000, 48000, 48000}, {48000, 48000, 48000},
        {50000, 96000, 96000},  // every candidate below the minimum
        {96000, 192000, 192000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioRecorder::ChooseFrequency(c.minFreq, c.maxFreq), c.expected)
            << "min " << c.minFreq << " max " << c.maxFreq;
}

// The rate is checked twice: through the recorder's own getter while it captures, and through
// libsndfile from the header of the finished file.
TEST(AudioRecorderRate, VirtualMicrophoneIsRecordedAtItsOwnRate) {
    struct Case {
        const char* fixture;
        int rate;
    };
    for (const Case c : {Case{"speech_en_16k.wav", 16000}, Case{"speech_en_22k.wav", 22050},
                         Case{"speech_en_44k.wav", 44100}, Case{"speech_en_48k.wav", 48000}}) {
        Scene scene(testsupport::Fixture(c.fixture));
        Recorder r(scene);
        testsupport::TempDir dir;
        ASSERT_TRUE(r.recorder->StartRecording((dir / "a.wav").string(), false));
        EXPECT_EQ(r.recorder->GetNativeRate(), c.rate) << c.fixture;
        scene.Seconds(0.5);
        // The file has to be finished before it is opened, since the target path is only filled on
        // stop.
        r.recorder->StopRecording();
        SF_INFO info{};
        SNDFILE* f = sf_open((dir / "a.wav").c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.samplerate, c.rate);
        sf_close(f);
    }
}

// Different frame lengths put the buffer's end at different places inside a frame's delivery
// and inside a 512-sample chunk; 5 s of capture wrap the 2 s buffer twice.
TEST(AudioRecorderFile, SamplesAcrossTheBufferWrapKeepTheirOrderWithNoGapOrRepeat) {
    testsupport::TempDir dir;
    const auto mic = dir / "ramp.wav";
    // Six seconds outlast the five that are captured. The length, 288000 samples, is no multiple
    // of 7919, so running past the end of the file and starting over would break the ramp.
    WriteFloatWav(mic, RATE, Ramp(6 * RATE));
    for (float frame : {1.0f / 60.0f, 0.0173f, 0.1f, 0.25f}) {
        Scene scene(mic, frame);
        Recorder r(scene);
        const auto out = dir / "out.wav";
        ASSERT_TRUE(r.recorder->StartRecording(out.string(), false));
        scene.Seconds(5.0);
        // Read before the stop and compared with the file's length afterwards, so the stop must
        // also write out any samples still waiting in the buffer.
        const int recorded = r.recorder->GetSamplesRecorded();
        r.recorder->StopRecording();

        const std::vector<int16_t> samples = Pcm16(ReadBytes(out));
        ASSERT_EQ(static_cast<int>(samples.size()), recorded) << "frame " << frame;
        // With a 2 s buffer this asks for more than 192000 samples, which proves that the write
        // position really went round twice. Five seconds bring about 240000.
        ASSERT_GT(recorded, 2 * AudioRecorder::BUFFER_SECS * RATE) << "frame " << frame;
        // Mismatches are counted and reported once, because a single lost sample shifts everything
        // after it and would otherwise print a failure for each later sample.
        int mismatches = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != Expected(RampValue(static_cast<long long>(i)))) ++mismatches;
        EXPECT_EQ(mismatches, 0) << "frame " << frame;
    }
}

// The sample counter also runs while paused, so its value at the unpause is the ramp index of the
// first sample that belongs in the file.
TEST(AudioRecorderFile, CaptureUnpausedAfterFiveSecondsStartsThereAndHeaderMatchesTheFile) {
    testsupport::TempDir dir;
    const auto mic = dir / "ramp.wav";
    WriteFloatWav(mic, RATE, Ramp(8 * RATE));
    Scene scene(mic);
    Recorder r(scene);
    const auto out = dir / "sub" / "record.wav";  // the folder is made on the first unpause

    ASSERT_TRUE(r.recorder->StartRecording(out.string(), true));
    scene.Seconds(5.0);
    EXPECT_TRUE(r.recorder->IsPaused());
    EXPECT_FALSE(std::filesystem::exists(out.parent_path())) << "nothing is made while paused";
    const int unpausedAt = r.recorder->GetSamplesRecorded();
    // Simulated time only moves in whole frames, so the count may be off by 800 samples, a
    // sixtieth of a second.
    EXPECT_NEAR(unpausedAt, 5 * RATE, RATE / 60);

    r.recorder->UnpauseRecording();
    EXPECT_FALSE(r.recorder->IsPaused());
    scene.Seconds(1.5);
    // Only what arrived after the unpause counts as written. 1.5 s make about 72000 samples, and
    // so a file of about 144044 bytes.
    const int written = r.recorder->GetSamplesRecorded() - unpausedAt;
    EXPECT_FALSE(std::filesystem::exists(out)) << "the target appears only when finished";
    r.recorder->StopRecording();
    EXPECT_FALSE(r.recorder->IsRecording());

    const std::vector<uint8_t> bytes = ReadBytes(out);
    // 44 header bytes and two bytes for each mono sample. This must hold before the fields are
    // read at fixed offsets below.
    ASSERT_EQ(bytes.size(), 44u + 2u * static_cast<size_t>(written));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF length leaves out the first eight bytes, the tag and the length field itself.
    EXPECT_EQ(recordertest::U32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(recordertest::U32(bytes, 16), 16u);
    // Format 1 is plain PCM, followed by one channel.
    EXPECT_EQ(recordertest::U16(bytes, 20), 1u);
    EXPECT_EQ(recordertest::U16(bytes, 22), 1u);
    EXPECT_EQ(recordertest::U32(bytes, 24), static_cast<uint32_t>(RATE));
    // Bytes per second: 48000 samples of two bytes give 96000. The next two fields repeat the two
    // bytes per sample and its 16 bits.
    EXPECT_EQ(recordertest::U32(bytes, 28), static_cast<uint32_t>(2 * RATE));
    EXPECT_EQ(recordertest::U16(bytes, 32), 2u);
    EXPECT_EQ(recordertest::U16(bytes, 34), 16u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    // The data length covers the samples alone, so it is the file size less the 44 header bytes.
    EXPECT_EQ(recordertest::U32(bytes, 40), bytes.size() - 44);

    const std::vector<int16_t> samples = Pcm16(bytes);
    int mismatches = 0;
    // File index 0 corresponds to ramp index unpausedAt, so a start that is early or late by even
    // one sample shows up as mismatches.
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != Expected(RampValue(unpausedAt + static_cast<long long>(i)))) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    // The record is alone in its folder, so the working file used during the take has not been
    // left behind.
    EXPECT_EQ(Entries(out.parent_path()), std::vector<std::string>{"record.wav"});
}

TEST(AudioRecorderFile, FullScaleAndHalfScaleSamplesConvertByTruncation) {
    testsupport::TempDir dir;
    const auto mic = dir / "levels.wav";
    // Chosen to tell truncation from rounding: 0.25 scales to 8191.75 and must give 8191, 0.99999
    // scales to 32766.67 and must give 32766, and -0.00002 scales to -0.66 and must give 0. Full
    // scale is symmetric, so -1 becomes -32767.
    const std::vector<float> levels{1.0f, -1.0f, 0.5f, -0.5f, 0.25f, 0.0f, 0.99999f, -0.00002f};
    std::vector<float> signal;
    for (int rep = 0; rep < 200; ++rep) signal.insert(signal.end(), levels.begin(), levels.end());
    WriteFloatWav(mic, RATE, signal);
    Scene scene(mic);
    Recorder r(scene);
    const auto out = dir / "out.wav";
    r.recorder->StartRecording(out.string());
    // No frame has run since the start, so nothing has been taken from the microphone yet.
    EXPECT_FALSE(r.recorder->ReceivedAnyData());
    scene.Frames(3);
    EXPECT_TRUE(r.recorder->ReceivedAnyData());
    r.recorder->StopRecording();
    const std::vector<int16_t> samples = Pcm16(ReadBytes(out));
    ASSERT_GE(samples.size(), levels.size());
    const int16_t expected[] = {32767, -32767, 16383, -16383, 8191, 0, 32766, 0};
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(samples[i], expected[i]) << levels[i];
}

// Any non-zero sample is data: the committed silence fixture carries dither of one LSB.
TEST(AudioRecorderFile, OnlyDigitalSilenceIsNoData) {
    // Both microphones deliver samples, so the count rises either way and only the values decide
    // whether data was received. The takes stay paused, which shows that the check does not depend
    // on writing a file.
    testsupport::TempDir dir;
    const auto zeros = dir / "zeros.wav";
    WriteFloatWav(zeros, RATE, std::vector<float>(RATE, 0.0f));
    struct Case {
        std::filesystem::path mic;
        bool data;
    };
    for (const Case& c :
         {Case{zeros, false}, Case{testsupport::Fixture("silence_1s_48k.wav"), true}}) {
        Scene scene(c.mic);
        Recorder r(scene);
        r.recorder->StartRecordingPaused((dir / "a.wav").string());
        scene.Seconds(0.5);
        EXPECT_GT(r.recorder->GetSamplesRecorded(), 0);
        EXPECT_EQ(r.recorder->ReceivedAnyData(), c.data) << c.mic;
    }
}

TEST(AudioRecorderModes, PauseAndUnpauseOnlyActWhileCapturing) {
    testsupport::TempDir dir;
    const auto mic = dir / "ramp.wav";
    WriteFloatWav(mic, RATE, Ramp(4 * RATE));
    Scene scene(mic);
    Recorder r(scene);
    const auto out = dir / "out.wav";

    // Without a capture an unpause must neither change the state nor create a file, so the folder
    // still holds nothing but the microphone's ramp.
    r.recorder->UnpauseRecording();  // no capture: nothing happens
    EXPECT_FALSE(r.recorder->IsPaused());
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"ramp.wav"});
    r.recorder->PauseRecording();
    EXPECT_FALSE(r.recorder->IsPaused());

    r.recorder->StartRecording(out.string());
    scene.Frames(30);
    // The three counts mark where the written stretches begin and end. With 24000, 48000 and
    // 72000, for example, the file holds 24000 + (72000 - 48000) = 48000 samples.
    const int first = r.recorder->GetSamplesRecorded();
    r.recorder->PauseRecording();
    r.recorder->PauseRecording();  // a second pause changes nothing
    EXPECT_TRUE(r.recorder->IsPaused());
    scene.Frames(30);
    const int pausedUntil = r.recorder->GetSamplesRecorded();
    r.recorder->UnpauseRecording();  // one unpause resumes, into the same file
    EXPECT_FALSE(r.recorder->IsPaused());
    scene.Frames(30);
    const int end = r.recorder->GetSamplesRecorded();
    r.recorder->StopRecording();
    r.recorder->UnpauseRecording();  // stopped: nothing happens
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"out.wav", "ramp.wav"}));

    const std::vector<int16_t> samples = Pcm16(ReadBytes(out));
    ASSERT_EQ(static_cast<int>(samples.size()), first + (end - pausedUntil));
    for (int i = 0; i < first; ++i)
        ASSERT_EQ(samples[static_cast<size_t>(i)], Expected(RampValue(i))) << i;
    // The second stretch follows the first directly in the file, yet its values continue from ramp
    // index pausedUntil: the paused samples are dropped, not replaced by silence.
    for (int i = 0; i < end - pausedUntil; ++i)
        ASSERT_EQ(samples[static_cast<size_t>(first + i)], Expected(RampValue(pausedUntil + i)))
            << i;
}

TEST(AudioRecorderModes, StartingAgainResetsTheCountersAndFinishesTheRunningFile) {
    Scene scene(testsupport::Fixture("speech_en_48k.wav"));
    Recorder r(scene);
    testsupport::TempDir dir;
    r.recorder->StartRecording((dir / "a.wav").string());
    scene.Frames(20);
    ASSERT_GT(r.recorder->GetSamplesRecorded(), 0);
    r.recorder->StartRecordingPaused((dir / "b.wav").string());
    EXPECT_EQ(r.recorder->GetSamplesRecorded(), 0);
    EXPECT_TRUE(r.recorder->IsPaused());
    EXPECT_TRUE(r.recorder->IsRecording());
    // Read before any call to StopRecording, so it is the second start that must have completed
    // the first file, header included.
    const std::vector<uint8_t> a = ReadBytes(dir / "a.wav");
    ASSERT_GT(a.size(), 44u);
    EXPECT_EQ(recordertest::U32(a, 40), a.size() - 44);
    r.recorder->StopRecording();
    EXPECT_FALSE(std::filesystem::exists(dir / "b.wav")) << "never unpaused: no file";
}

// A folder that cannot be made surfaces as an exception out of StartRecording, not as a false
// return value.
TEST(AudioRecorderFile, FileThatCannotBeCreatedReachesTheCaller) {
    Scene scene(testsupport::Fixture("speech_en_48k.wav"));
    Recorder r(scene);
    testsupport::TempDir dir;
    const auto blocker = dir / "file";
    recordertest::WriteFloatWav(blocker, RATE, {0.0f});
    // The parent "folder" is a file.
    EXPECT_THROW(r.recorder->StartRecording((blocker / "a.wav").string(), false),
                 std::filesystem::filesystem_error);
}

TEST(AudioRecorderFile, PreviousRecordingSurvivesUntilTheNewOneIsFinished) {
    Scene scene(testsupport::Fixture("speech_en_48k.wav"));
    Recorder r(scene);
    testsupport::TempDir dir;
    const auto out = dir / "record.wav";
    r.recorder->StartRecording(out.string());
    scene.Frames(10);
    r.recorder->StopRecording();
    // A copy of the first take's bytes, against which the target is compared while the second take
    // is running.
    const std::vector<uint8_t> before = ReadBytes(out);

    r.recorder->StartRecording(out.string());
    scene.Frames(40);
    EXPECT_EQ(ReadBytes(out), before) << "the working file is replaced only on stop";
    r.recorder->StopRecording();
    // Forty frames against ten, so a larger file shows that the stop really put the new take in
    // place.
    EXPECT_GT(ReadBytes(out).size(), before.size());
}

// A disk that fills mid-take: what was written before stays as a finished recording in place of the
// previous one, the failure is told, and nothing more is written. When nothing at all could be
// written, the previous recording (and with it the saved-copy marker) stays.
TEST(AudioRecorderFile, AWriteFailureKeepsWhatWasWrittenAndTellsTheCaller) {
    // One way for the disk to run full, with what the recorder must leave behind.
    struct Case {
        const char* what;
        rlim_t limit;        // bytes any file may hold
        bool startThrows;    // the file cannot even be created
        size_t keptSamples;  // 0: the previous recording stays
    };
    // The header takes 44 bytes. A limit of 44 + 10001 leaves room for 5000 whole samples and one
    // odd byte, which must not remain in the file, while 20 bytes cut the header itself short.
    const Case cases[] = {
        {"room for 5000 samples and a half", 44 + 10001, false, 5000},
        {"room for the header only", 44, false, 0},
        {"no room for the header", 20, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const auto mic = dir / "ramp.wav";
        WriteFloatWav(mic, RATE, Ramp(4 * RATE));
        Scene scene(mic);
        Recorder r(scene);
        const auto out = dir / "record.wav";
        r.recorder->StartRecording(out.string());
        scene.Frames(3);
        r.recorder->StopRecording();
        // Taken from a complete take made before the limit applies, so the failing take has
        // something to preserve or replace.
        const std::vector<uint8_t> previous = ReadBytes(out);
        ASSERT_GT(previous.size(), 44u);

        int failures = 0, replaced = 0;
        r.recorder->OnRecordingFailed.Add([&] { ++failures; });
        r.recorder->beforeReplace = [&] { ++replaced; };
        {
            // The limit ends with this block, so the stop, the checks and the next take run with
            // room again.
            FileSizeLimit limit(c.limit);
            if (c.startThrows) {
                EXPECT_THROW(r.recorder->StartRecording(out.string()),
                             std::filesystem::filesystem_error);
            } else {
                r.recorder->StartRecording(out.string());
                scene.Frames(30);  // far more than the room
            }
        }
        EXPECT_TRUE(r.recorder->HasFailed());
        // Reported exactly once, whether the start threw or the writing failed later, and although
        // the capture ran on for several frames.
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(r.recorder->GetFailure().empty());
        // Failed: the capture goes on paused, and an unpause does not start another file.
        scene.Frames(5);
        // Would resume writing in a healthy capture. After a failure the recorder has to stay
        // paused.
        r.recorder->UnpauseRecording();
        EXPECT_TRUE(r.recorder->IsPaused());
        scene.Frames(5);
        r.recorder->StopRecording();

        const std::vector<uint8_t> bytes = ReadBytes(out);
        if (c.keptSamples == 0) {
            EXPECT_EQ(bytes, previous);
            EXPECT_EQ(replaced, 0) << "nothing replaced the previous recording";
        } else {
            EXPECT_EQ(replaced, 1);
            // 44 + 10000 = 10044 bytes, one fewer than the limit allowed, because the half sample
            // is cut off. Both length fields must describe this shortened file.
            ASSERT_EQ(bytes.size(), 44 + 2 * c.keptSamples);
            EXPECT_EQ(recordertest::U32(bytes, 4), bytes.size() - 8);
            EXPECT_EQ(recordertest::U32(bytes, 40), 2 * c.keptSamples);
            const std::vector<int16_t> samples = Pcm16(bytes);
            for (size_t i = 0; i < samples.size(); ++i)
                ASSERT_EQ(samples[i], Expected(RampValue(static_cast<long long>(i)))) << i;
        }
        // Neither outcome may leave a partial working file beside the recording.
        EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"ramp.wav", "record.wav"}));

        // The next take starts afresh.
        r.recorder->StartRecording(out.string());
        // The failure belongs to one take, so a new start has to clear it.
        EXPECT_FALSE(r.recorder->HasFailed());
        scene.Frames(3);
        r.recorder->StopRecording();
        EXPECT_FALSE(r.recorder->HasFailed());
    }
}

// The record screen clears the saved-copy marker in beforeReplace: a take that wrote nothing
// leaves the working recording an unchanged copy of its saved recording, and says so; a take that
// replaced it does not.
TEST(AudioRecorderFile, TheSavedMarkerHoldsUntilANewTakeReplacesTheRecording) {
    testsupport::TempDir dir;
    // Set before Files is initialised, so that its paths lie inside the temporary directory.
    engine::Application::SetPersistentDataPath((dir / "data").string());
    Files::Initialize();
    Scene scene(testsupport::Fixture("speech_en_48k.wav"));
    Recorder r(scene);
    r.recorder->beforeReplace = [] { Files::SetRecordingSavedFilePath(std::nullopt); };
    r.recorder->StartRecording(Files::RECORDING_FILE_PATH);
    scene.Frames(5);
    r.recorder->StopRecording();
    // Saving comes after the first take's stop, because that stop already ran beforeReplace and
    // cleared the marker.
    ASSERT_TRUE(Files::SaveRecording("Mine"));
    std::optional<std::string> saved;
    ASSERT_TRUE(Files::RecordingHasBeenSaved(saved));

    // The two limits fail at different moments: 20 bytes already at the start, 44 only when the
    // first samples are written.
    for (rlim_t room : {rlim_t{20}, rlim_t{44}}) {  // no header; a header and no sample
        SCOPED_TRACE(room);
        {
            FileSizeLimit limit(room);
            // Either kind of failure will do here, so an exception from the start is swallowed and
            // HasFailed is checked afterwards for both.
            try {
                r.recorder->StartRecording(Files::RECORDING_FILE_PATH);
                scene.Frames(5);
            } catch (const std::filesystem::filesystem_error&) {
            }
        }
        // Also called after a start that threw, where it must do no harm to the old recording or
        // its marker.
        r.recorder->StopRecording();
        EXPECT_TRUE(r.recorder->HasFailed());
        EXPECT_TRUE(Files::RecordingHasBeenSaved(saved)) << "nothing replaced the recording";
    }
    r.recorder->StartRecording(Files::RECORDING_FILE_PATH);
    scene.Frames(5);
    EXPECT_TRUE(Files::RecordingHasBeenSaved(saved)) << "still the old file until the stop";
    r.recorder->StopRecording();
    EXPECT_FALSE(Files::RecordingHasBeenSaved(saved));
    // The path is global to the process, so it is reset for the tests that run after this one.
    engine::Application::SetPersistentDataPath("");
}

// The target names something that is not a plain file: a FIFO is written into, a link is kept
// and its target replaced.
TEST(AudioRecorderFile, AFifoIsWrittenIntoAndALinkKeepsPointingWhereItDid) {
    testsupport::TempDir dir;
    const auto mic = dir / "ramp.wav";
    WriteFloatWav(mic, RATE, Ramp(RATE));
    Scene scene(mic);
    Recorder r(scene);

    const auto real = dir / "real.wav";
    const auto link = dir / "link.wav";
    recordertest::WriteFloatWav(real, RATE, {0.0f});
    // A relative target is resolved from the link's own folder, so the link points at real.wav
    // beside it.
    std::filesystem::create_symlink("real.wav", link);
    r.recorder->StartRecording(link.string());
    scene.Frames(10);
    r.recorder->StopRecording();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    const std::vector<uint8_t> viaLink = ReadBytes(real);
    ASSERT_GT(viaLink.size(), 44u);
    // The placeholder held a single sample, so the right value at index 100 shows that the take
    // landed in the link's target.
    EXPECT_EQ(Pcm16(viaLink)[100], Expected(RampValue(100)));

    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> piped;
    // Opening a FIFO for writing normally waits for a reader, and a full pipe blocks the writer.
    // The reader therefore has to run on its own thread before the recording starts.
    std::thread reader([&] { piped = ReadBytes(fifo); });
    r.recorder->StartRecording(fifo.string());
    scene.Frames(10);
    r.recorder->StopRecording();
    // The reader finishes at end of file, once the writing end is closed, so joining comes after
    // the stop. Only then may this thread look at piped.
    reader.join();
    EXPECT_EQ((std::filesystem::status(fifo).type()), std::filesystem::file_type::fifo);
    ASSERT_GT(piped.size(), 44u);
    // A pipe cannot be rewound to patch the header, so a correct length here means it was known
    // before the header was sent.
    EXPECT_EQ(recordertest::U32(piped, 40), piped.size() - 44) << "a finished header";
    EXPECT_EQ(Entries(dir.path()),
              (std::vector<std::string>{"fifo", "link.wav", "ramp.wav", "real.wav"}));
}

// The monitor player follows a small delay behind the microphone: it starts once adjustedLatency
// samples are in, and adjustedLatency is never below the smallest delivery of a frame.
TEST(AudioRecorderMonitor, PlayerStartsOnlyOnceAdjustedLatencySamplesAreIn) {
    // At 48000 Hz a frame of 0.002 s delivers 96 samples and one of 0.004 s delivers 192, so both
    // stay at the floor of 480. A sixtieth of a second delivers 800 and raises the latency to
    // that.
    struct Case {
        float frame;
        int expectedLatency;  // max(480, smallest delivery)
    };
    for (const Case c : {Case{0.002f, 480}, Case{0.004f, 480}, Case{1.0f / 60.0f, 800}}) {
        Scene scene(testsupport::Fixture("speech_en_48k.wav"), c.frame);
        Recorder r(scene);
        testsupport::TempDir dir;
        r.recorder->StartRecordingPaused((dir / "a.wav").string());
        // Before the first frame no delivery has been measured, so the latency is still at its
        // floor.
        EXPECT_FLOAT_EQ(r.recorder->GetAdjustedLatency(), 480.0f);
        engine::AudioPlayer& player = r.monitor->player();
        int framesBeforeStart = 0;
        // The cap ends the loop if the player never starts. At 96 samples a frame the threshold of
        // 480 is reached after about five frames, far below it.
        while (!player.isPlaying() && framesBeforeStart < 100) {
            EXPECT_LT(r.recorder->GetSamplesRecorded(), r.recorder->GetAdjustedLatency());
            scene.Frames(1);
            if (!player.isPlaying()) ++framesBeforeStart;
        }
        ASSERT_TRUE(player.isPlaying()) << "frame " << c.frame;
        EXPECT_GE(r.recorder->GetSamplesRecorded(), r.recorder->GetAdjustedLatency());
        EXPECT_NEAR(r.recorder->GetAdjustedLatency(), c.expectedLatency, 1.0f);
        EXPECT_NE(player.clip(), nullptr);
        EXPECT_TRUE(player.loop()) << "the monitor loops over the capture buffer";

        // Held about that far behind, at one of the three speeds.
        scene.Seconds(3.0);
        const float pitch = player.pitch();
        EXPECT_TRUE(pitch == 0.98f || pitch == 1.0f || pitch == 1.02f) << pitch;
        // Half the target is allowed either way, so a target of 480 accepts 240 to 720. The speed
        // changes correct the distance gradually and do not pin it.
        EXPECT_NEAR(r.recorder->GetActualLatency(), r.recorder->GetAdjustedLatency(),
                    r.recorder->GetAdjustedLatency() * 0.5f)
            << "frame " << c.frame;
        r.recorder->StopRecording();
        EXPECT_FALSE(player.isPlaying());
    }
}

// Whatever the microphone hears shows in the spectrum: a 1 kHz tone peaks in band
// 1000 / (48000 / 2 / 2048) = 85.3.
TEST(AudioRecorderMonitor, SpectrumFollowsTheMicrophone) {
    testsupport::TempDir dir;
    const auto mic = dir / "tone.wav";
    // One second holds exactly 1000 periods, so the tone continues without a jump if the file is
    // played round.
    std::vector<float> tone(static_cast<size_t>(RATE));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / RATE));
    WriteFloatWav(mic, RATE, tone);
    Scene scene(mic);
    Recorder r(scene);
    r.recorder->StartRecordingPaused((dir / "a.wav").string());
    scene.Seconds(0.5);
    ASSERT_EQ(r.recorder->GetSamplingFrequency(), 48000);
    EXPECT_EQ(r.recorder->GetFrequencyFactor(), 1.0f);
    const float* spectrum = r.recorder->GetSpectrumData();
    ASSERT_NE(spectrum, nullptr);
    // Band 0 is the first candidate, so the search can start at 1.
    int peak = 0;
    for (int k = 1; k < ISpectrumDataSource::SPECTRUM_BANDS; ++k)
        if (spectrum[k] > spectrum[peak]) peak = k;
    EXPECT_NEAR(peak, 85, 1);
    // The spectrum is scaled so that a tone's peak is near its amplitude, here 0.5. The wide
    // margin allows for a tone that falls between two bands.
    EXPECT_NEAR(spectrum[peak], 0.5f, 0.15f);
}

// The spectrum comes by way of the monitor player, so asking for it without one throws, whereas
// recording to a file works without a player.
TEST(AudioRecorderMonitor, SpectrumWithoutMonitorPlayerIsAnError) {
    Scene scene(testsupport::Fixture("speech_en_48k.wav"));
    Recorder r(scene, false);
    EXPECT_THROW(r.recorder->GetSpectrumData(), std::logic_error);
    testsupport::TempDir dir;
    EXPECT_TRUE(r.recorder->StartRecording((dir / "a.wav").string(), false));
    scene.Frames(5);  // records without a monitor
    r.recorder->StopRecording();
    EXPECT_GT(ReadBytes(dir / "a.wav").size(), 44u);
}

}  // namespace
