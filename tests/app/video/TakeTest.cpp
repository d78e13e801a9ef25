// A whole take below the play screen: the audio engine at 16000 Hz plays a clip through a voice,
// the recorder drives the Android back-end served by the desktop capture library, the ending
// screen shows for its three seconds, and the file is checked as a player sees it: format,
// length, a clean decode, the picture, and the sound against the offline render of the voice.
#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "app/audio/AudioEngine.h"
#include "app/video/VideoRecorder.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "framework/graphics/UiVisibility.h"
#include "framework/resources/ResourceManager.h"
#include "framework/video_capture/AndroidVideoCapture.h"
#include "framework/video_capture/DesktopAndroidEnvironment.h"

namespace fs = std::filesystem;
using Status = VideoRecorder::Status;

namespace {

constexpr int RATE = 16000;
constexpr float CLIP_SECS = 2.0f;

// Returns what the command writes to standard output, or an empty string if it cannot be started.
// The exit status is dropped, and error output is included only if the command redirects it. Bytes
// are appended by count, so zero bytes in raw pictures and sound survive.
std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 65536> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

// Reads a sound file as floats and keeps only the first channel; a file that cannot be opened
// gives an empty vector. The sample rate is not returned, so callers must know it.
std::vector<float> ReadMono(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> s(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, s.data(), info.frames);
    sf_close(f);
    if (info.channels > 1) {
        std::vector<float> m(static_cast<size_t>(info.frames));
        // Samples are interleaved by frame: in a stereo file, frame 3 of the first channel is
        // s[6].
        for (size_t i = 0; i < m.size(); ++i) m[i] = s[i * static_cast<size_t>(info.channels)];
        return m;
    }
    return s;
}

void WriteMono(const fs::path& path, const std::vector<float>& s) {
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 1;
    // The floats are stored as 16-bit samples, so a clip read back differs slightly from the
    // vector written.
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
}

// The best normalised correlation of `a` against `b` shifted by 0..maxLag samples either way.
double BestCorrelation(const std::vector<float>& a, const std::vector<float>& b, int maxLag) {
    // Compares a[i] with b[i + lag]. Both energies are summed only over the samples that overlap,
    // and dividing by them makes the result independent of loudness. If either side is silent the
    // result is 0 instead of a division by zero.
    const auto corr = [&](int lag, size_t limit) {
        double dot = 0, ea = 0, eb = 0;
        for (size_t i = 0; i < limit; ++i) {
            // Signed, because the shifted index can fall before the start: i = 5 with lag = -10
            // gives -5, which is skipped.
            const long j = static_cast<long>(i) + lag;
            if (j < 0 || j >= static_cast<long>(b.size())) continue;
            dot += a[i] * b[static_cast<size_t>(j)];
            ea += a[i] * a[i];
            eb += b[static_cast<size_t>(j)] * b[static_cast<size_t>(j)];
        }
        return ea > 0 && eb > 0 ? dot / std::sqrt(ea * eb) : 0.0;
    };
    int bestLag = 0;
    double best = -1;
    // With a maxLag of 3000 there are 6001 shifts to try, so the search is limited to 16000
    // samples to keep it affordable.
    const size_t probe = std::min<size_t>(a.size(), RATE);  // the lag from the first second
    for (int lag = -maxLag; lag <= maxLag; ++lag)
        if (const double c = corr(lag, probe); c > best) best = c, bestLag = lag;
    // The score covers all of `a` at that one shift, so sound that drifts or drops out after the
    // first second still lowers it.
    return corr(bestLag, a.size());
}

// Wires a full recording chain: the camera node carries the capture back-end, which takes its
// sound from the audio engine's node, and the recorder below the canvas drives that back-end.
// Display, world and environment belong to the fixture; the other pointers refer to things the
// world owns.
class TakeThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        // The resources are shared by the whole process, so they are loaded only if no earlier
        // test has done it.
        if (!Wendor::ResourceManager::stringResources) Wendor::ResourceManager::Initialize("");
        engine::Time::Reset();
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::SortingLayers::SetNames({"Default", "UI"});
        engine::Application::SetPersistentDataPath(data.path().string());
        // Registered before the capture component is created. Only a pointer to this fixture's
        // member is handed over, so TearDown has to clear it before the fixture goes.
        Wendor::VideoCapture::IAndroidEnvironment::SetCurrent(&env);
        AudioEngine::UseNonRealTimeOutput();
        display = std::make_unique<engine::Display>(
            engine::DisplayOptions{engine::DisplayOptions::Mode::Headless, 540, 960});
        world = std::make_unique<engine::World>();
        display->Attach(*world);
        engine::Canvas::SetScreenSize({});

        engine::Node* audioNode = engine::Node::Create("AudioEngine");
        audio = audioNode->AddComponent<AudioEngine>();
        engine::Node* cam = engine::Node::Create("Main Camera");
        // The camera node stays inactive until the capture component knows its audio source.
        cam->SetActive(false);
        cam->SetPosition({0, 0, -10});
        auto* camera = cam->AddComponent<engine::Camera>();
        camera->orthographicSize = 4.8f;
        camera->isMainCamera = true;
        // The background's red of 255, against 40 in the performer, lets the picture check tell
        // the two apart.
        camera->backgroundColor = engine::Color::FromBytes(255, 246, 229);
        capture = cam->AddComponent<Wendor::VideoCapture::AndroidVideoCapture>();
        capture->audioDataSourceNode = audioNode;
        cam->SetActive(true);

        // The performer: a green square in the middle.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 160, 160, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 40, 180, 60, 255));
        engine::Node* performer = engine::Node::Create("Performer");
        performer->AddComponent<engine::SpriteRenderer>()->sprite =
            engine::Sprite::Create(engine::Texture::FromSurface(s, "performer"));
        SDL_FreeSurface(s);

        engine::Node* canvas = engine::Node::Create("Canvas");
        canvas->AddComponent<engine::Canvas>()->sortingLayerName = "UI";
        engine::Node* rec = engine::Node::Create("VideoRecorder", canvas);
        rec->SetActive(false);
        rec->AddComponent<Wendor::UiVisibility>();
        // The ending screen: a purple band across the middle, dropping in from above.
        ending = engine::Node::Create("EndingScreen", rec);
        ending->SetActive(false);
        engine::RectTransform::Of(ending)->SetSizeDelta({540, 300});
        ending->AddComponent<engine::Image>()->color = engine::Color::FromBytes(120, 40, 160);
        recorder = rec->AddComponent<VideoRecorder>();
        recorder->endingScreen = ending;
        // 480 is the middle of the 960 high screen. At 1360 the band, 300 high, lies wholly above
        // the top edge.
        recorder->endingScreenHiddenPos = 960 + 400;
        recorder->endingScreenShownPos = 480;
        rec->SetActive(true);
        world->Step();
        world->Step();  // the back-end makes its capture object
        // A fatal failure in SetUp makes the test framework skip the test body, while TearDown
        // still runs.
        ASSERT_TRUE(capture->HasCapturingObject());
        // Nothing above gave the recorder its capture object, so it must have found the camera's
        // one itself.
        ASSERT_EQ(recorder->videoCapture, capture);
    }
    void TearDown() override {
        // The audio engine is ended while its node still exists; then the display lets go of the
        // world, and the world is destroyed before the display.
        audio->End();
        display->Detach();
        world.reset();
        display.reset();
        AudioEngine::RestoreDefaultOutput();
        Wendor::VideoCapture::IAndroidEnvironment::SetCurrent(nullptr);
        engine::SortingLayers::SetNames({});
        engine::Time::SetFixedDelta(0.0f);
    }

    testsupport::TempDir data;
    Wendor::VideoCapture::DesktopAndroidEnvironment env;
    std::unique_ptr<engine::Display> display;
    std::unique_ptr<engine::World> world;
    AudioEngine* audio = nullptr;
    Wendor::VideoCapture::AndroidVideoCapture* capture = nullptr;
    VideoRecorder* recorder = nullptr;
    engine::Node* ending = nullptr;
};

TEST_F(TakeThreaded, TheFileHoldsThePerformanceAndTheEnding) {
    // A two-second clip of speech at the capture rate.
    std::vector<float> speech = ReadMono(testsupport::Fixture("speech_en_16k.wav"));
    // Requires more than 32000 samples, so that the resize can only cut the speech and never pad
    // it with silence.
    ASSERT_GT(speech.size(), static_cast<size_t>(CLIP_SECS * RATE));
    speech.resize(static_cast<size_t>(CLIP_SECS * RATE));
    const fs::path clip = data / "clip.wav";
    WriteMono(clip, speech);

    // Used for the voice in the take and for the offline render; the comparison at the end means
    // something only if both use the same one.
    const std::string effect = "Helium";
    audio->Begin(clip.string(), RATE);
    ASSERT_EQ(audio->GetSampleRate(), RATE);
    bool stopped = false;
    // The handlers form a chain: the recorder's start begins the voice, the voice's end stops the
    // recorder, and the recorder's stop ends the loop below. They are attached before
    // StartRecording because the status is already Started when that call returns.
    recorder->OnStarted.Add([&] {
        audio->PrepareForPlay(effect);
        audio->PlayPrepared();
    });
    audio->OnPlayStopped.Add([&] { recorder->StopRecording(); });
    recorder->OnStopped.Add([&] { stopped = true; });
    recorder->Show(0.0f);
    recorder->Prepare();
    recorder->StartRecording();
    ASSERT_EQ(recorder->status, Status::Started);
    int frames = 0;
    // At most 1200 frames, 20 s of world time for a take of about 5 s, so a chain that gets stuck
    // fails the test instead of hanging it.
    for (; frames < 60 * 20 && !stopped; ++frames) world->Step();
    ASSERT_TRUE(stopped) << VideoRecorder::StatusName(recorder->status);
    // The recorded time includes the wait for the ending screen; without it the length of the
    // performance is left.
    const double performance = recorder->recordingSeconds - VideoRecorder::EndingWaitSeconds();

    const auto path = capture->GetVideoFilePath();
    ASSERT_TRUE(path);
    const fs::path file = *path;
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(file.parent_path(), data / "VideoCaptures");

    // If ffprobe gives no output, the parse throws and the test fails here.
    const auto probe = nlohmann::json::parse(
        Shell("ffprobe -v error -show_streams -show_format -of json '" + file.string() + "'"));
    // One picture and one sound stream; the loop goes by codec_type, so their order in the file
    // does not matter.
    ASSERT_EQ(probe["streams"].size(), 2u);
    for (const auto& st : probe["streams"]) {
        if (st["codec_type"] == "video") {
            EXPECT_EQ(st["codec_name"], "h264");
            EXPECT_EQ(st["width"], 480);
            EXPECT_EQ(st["height"], 360);
            // ffprobe gives the rate as a fraction in text. The world steps 60 times a second, so
            // the file holds one picture for two steps.
            EXPECT_EQ(st["avg_frame_rate"], "30/1");
        } else {
            EXPECT_EQ(st["codec_name"], "aac");
            EXPECT_EQ(st["channels"], 1);
            EXPECT_EQ(st["sample_rate"], "16000");
        }
    }
    const double duration = std::stod(probe["format"]["duration"].get<std::string>());
    EXPECT_NEAR(performance, CLIP_SECS, 0.2);
    // About 2 s of clip and 3 s of ending make a file of about 5 s.
    EXPECT_NEAR(duration, performance + 3.0, 0.2);
    // Decodes everything and throws the result away. Only errors are printed, and the redirect
    // brings them into the returned string, so an empty string means that none were reported.
    EXPECT_EQ(Shell("ffmpeg -v error -i '" + file.string() + "' -f null - 2>&1"), "");

    // The picture: the performer in the middle during the clip, the ending screen at the end.
    const std::string pictures =
        Shell("ffmpeg -v error -i '" + file.string() + "' -f rawvideo -pix_fmt rgb24 -");
    // Three bytes per pixel make 518400 bytes a picture. A take of 5 s at 30 pictures a second
    // gives about 150 of them, and the check for more than 100 keeps index 30 within the data.
    const size_t frameBytes = 480u * 360u * 3u;
    const size_t count = pictures.size() / frameBytes;
    ASSERT_GT(count, 100u);
    // Pictures follow one another without headers, row by row from the top: (240, 180) lies (180 *
    // 480 + 240) * 3 = 259920 bytes into its picture.
    const auto pixel = [&](size_t frame, int x, int y) {
        const auto* p = reinterpret_cast<const uint8_t*>(pictures.data() + frame * frameBytes +
                                                         static_cast<size_t>((y * 480 + x) * 3));
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Picture 30 is one second in, the middle of the two-second clip. The limits are wide because
    // compression and colour conversion shift the values a little.
    const auto during = pixel(30, 240, 180);
    EXPECT_GT(during[1], 140);
    EXPECT_LT(during[0], 90);
    const auto last = pixel(count - 1, 240, 180);
    // The band's red 120 and blue 160 are far from the performer's 40 and 60, so a last picture
    // without the ending screen fails.
    EXPECT_NEAR(last[0], 120, 25);
    EXPECT_NEAR(last[2], 160, 25);

    // The sound: the voice as the offline renderer makes it at the same rate.
    const fs::path offline = data / "offline.wav";
    // The offline renderer is expected in the same directory as the running test, which is found
    // through Linux's /proc.
    const fs::path fx = fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet-fx";
    ASSERT_EQ(std::system(("'" + fx.string() + "' --effect " + effect + " --rate 16000 '" +
                           clip.string() + "' '" + offline.string() + "' > /dev/null")
                              .c_str()),
              0);
    const std::vector<float> reference = ReadMono(offline);
    const std::string pcm =
        Shell("ffmpeg -v error -i '" + file.string() + "' -f f32le -ac 1 -ar 16000 -");
    // The raw output has four bytes per sample. Copying them gives properly aligned floats, and
    // f32le matches the memory layout of a little-endian machine.
    std::vector<float> decoded(pcm.size() / 4);
    std::memcpy(decoded.data(), pcm.data(), decoded.size() * 4);
    ASSERT_GT(reference.size(), static_cast<size_t>(RATE));
    // Cuts the reference to the length of the take if it is longer. The take also holds the
    // ending, so its extra samples after the voice are simply not compared.
    std::vector<float> head(
        reference.begin(),
        reference.begin() + static_cast<ptrdiff_t>(std::min(reference.size(), decoded.size())));
    // 3000 samples are 187.5 ms either way, room for a delay between the start of the recording
    // and the voice. The shift is found by the search, so it does not count against the score.
    const double correlation = BestCorrelation(head, decoded, 3000);
    EXPECT_GE(correlation, 0.95);
    // These values go into the test report, where they can be read even when the test passes.
    RecordProperty("duration", std::to_string(duration));
    RecordProperty("performance", std::to_string(performance));
    RecordProperty("correlation", std::to_string(correlation));
}

}  // namespace
