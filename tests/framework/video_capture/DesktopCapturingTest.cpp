// Real takes through the Android back-end and the desktop capture library: the file that comes
// out is checked with the ffmpeg tools, as a user's player would see it. The sound comes from a
// thread of its own, as the mixer's does.
#include "framework/video_capture/DesktopCapturing.h"

#include <sys/mount.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "VideoCaptureTestSupport.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "framework/video_capture/AndroidVideoCapture.h"
#include "framework/video_capture/DesktopAndroidEnvironment.h"

namespace fs = std::filesystem;
using namespace Wendor::VideoCapture;
using videocapturetest::EventLog;
using videocapturetest::FakeAudioSource;

namespace {

// Samples per second of the test sound. The source, Signal and the clock in Frames share it, so
// sample 16000 and frame 60 both mean one second.
constexpr int RATE = 16000;
// At 16000 samples per second one cycle of the tone is 32 samples.
constexpr double TONE_HZ = 500.0;

// Returns what the command writes to standard output; a caller that wants error messages as well
// adds 2>&1. The output is appended by length and not as a C string, so zero bytes in raw video
// and sound survive.
std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

// As uint8_t a colour value above 127 compares as 128 to 255, where a signed char would be
// negative.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The surface belongs to this function and is freed once the texture has been made from it.
std::shared_ptr<engine::Texture> Solid(uint8_t r, uint8_t g, uint8_t b) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    auto t = engine::Texture::FromSurface(s, "solid");
    SDL_FreeSurface(s);
    return t;
}

// Silence for the first second, then a tone: its onset marks the time the square turns blue.
float Signal(int64_t i) {
    // At sample 16000 the sine has gone through 500 whole cycles and is at zero, so the tone
    // starts without a jump. It reaches its peak of 0.5 a quarter cycle later, at sample 16008.
    if (i < RATE) return 0.0f;
    return 0.5f *
           static_cast<float>(std::sin(2.0 * M_PI * TONE_HZ * static_cast<double>(i) / RATE));
}

// Runs takes on two threads: the main thread steps frames and raises due, and the sound thread
// emits blocks up to that mark. The back-end gets its library object from the nested Environment,
// which also notes it for the tests.
class DesktopCapturingThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        videocapturetest::LoadStrings();
        engine::Time::Reset();
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::SortingLayers::SetNames({});
        // Recordings go below this folder, where Videos() looks for them.
        engine::Application::SetPersistentDataPath(data.path().string());
        display = std::make_unique<engine::Display>(
            engine::DisplayOptions{engine::DisplayOptions::Mode::Headless, 540, 960});
        world = std::make_unique<engine::World>();
        display->Attach(*world);
        IAndroidEnvironment::SetCurrent(&env);

        engine::Node* audioNode = engine::Node::Create("AudioEngine");
        audio = audioNode->AddComponent<FakeAudioSource>();
        audio->rate = RATE;
        engine::Node* cam = engine::Node::Create("Main Camera");
        cam->SetPosition({0, 0, -10});
        cam->SetActive(false);
        auto* camera = cam->AddComponent<engine::Camera>();
        camera->orthographicSize = 4.8f;
        camera->isMainCamera = true;
        camera->backgroundColor = engine::Color::FromBytes(40, 40, 40);
        capture = cam->AddComponent<AndroidVideoCapture>();
        capture->audioDataSourceNode = audioNode;
        cam->SetActive(true);
        events.Watch(*capture);

        // A 200 x 200 pixel square in the middle of the screen.
        engine::Node* sq = engine::Node::Create("Square");
        square = sq->AddComponent<engine::SpriteRenderer>();
        square->sprite = engine::Sprite::Create(Solid(230, 30, 30));
        // The back-end makes its library object on the second frame, so the check below needs both
        // steps.
        world->Step();
        world->Step();
        ASSERT_TRUE(capture->HasCapturingObject());
    }
    void TearDown() override {
        // The sound thread uses the audio source and this fixture, so it must end before the world
        // is taken down.
        StopSound();
        IAndroidEnvironment::SetCurrent(nullptr);
        // Detached while the display and the world both still exist.
        display->Detach();
        world.reset();
        display.reset();
        engine::Time::SetFixedDelta(0.0f);
    }

    // The mixer stand-in: emits 512-sample blocks as the main thread's clock makes them due.
    void StartSound() {
        sound = std::thread([this] {
            std::vector<float> block(512);
            int64_t emitted = 0;
            while (!quit.load()) {
                // A block goes out only when all of it is due. After one frame due is 266 and
                // nothing is sent; after two it is 533 and the first 512 samples go.
                if (emitted + 512 > due.load()) {
                    std::this_thread::yield();
                    continue;
                }
                for (int i = 0; i < 512; ++i) block[static_cast<size_t>(i)] = Signal(emitted + i);
                audio->Emit(block.data(), 512);
                emitted += 512;
            }
        });
    }
    void StopSound() {
        // Can be called twice, as TearDown does after a test has stopped the sound itself: a
        // joined or never started thread is not joinable. quit stays true, so the sound cannot be
        // started again in the same test.
        quit = true;
        if (sound.joinable()) sound.join();
    }
    // Frames at 60 fps; the sound keeps pace. The square turns blue at 1 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ++frame;
            if (frame == 60) square->sprite = engine::Sprite::Create(Solid(30, 30, 230));
            // Worked out from the total frame count, so rounding does not add up: 60 frames give
            // exactly 16000 samples, where adding 266 each time would give 15960.
            due = frame * RATE / 60;
            world->Step();
        }
    }
    DesktopCapturing* library() { return dynamic_cast<DesktopCapturing*>(capturing()); }
    ICapturing* capturing() {
        // The object the environment made for the back-end (the only one in this test).
        return lastMade;
    }
    std::vector<fs::path> Videos() const {
        std::vector<fs::path> out;
        std::error_code ec;
        // With the error code a missing folder gives an empty list instead of an exception.
        for (const auto& e : fs::directory_iterator(data / "VideoCaptures", ec))
            out.push_back(e.path());
        return out;
    }

    // Declared first and so destroyed last, after the members that may still use files in it.
    testsupport::TempDir data;
    struct Environment : DesktopAndroidEnvironment {
        DesktopCapturingThreaded* test = nullptr;
        std::string codec = "libx264";
        std::unique_ptr<ICapturing> NewObject(AndroidActivity& a, int w, int h,
                                              const std::string& f, const std::string& p,
                                              const std::string& n) override {
            auto o = DesktopAndroidEnvironment::NewObject(a, w, h, f, p, n);
            // Relies on the desktop environment making a DesktopCapturing. The codec is set before
            // the back-end receives the object, and so before any take.
            static_cast<DesktopCapturing*>(o.get())->videoCodec = codec;
            test->lastMade = o.get();
            return o;
        }
    } env{};
    // Not owned: the object belongs to the back-end that asked for it.
    ICapturing* lastMade = nullptr;
    std::unique_ptr<engine::Display> display;
    std::unique_ptr<engine::World> world;
    FakeAudioSource* audio = nullptr;
    AndroidVideoCapture* capture = nullptr;
    engine::SpriteRenderer* square = nullptr;
    EventLog events;
    std::thread sound;
    // Shared by the two threads, hence atomic, as is due below. The main thread alone writes due,
    // and it only grows.
    std::atomic<bool> quit{false};
    std::atomic<int64_t> due{0};
    int64_t frame = 0;

public:
    // The environment cannot reach the fixture by itself, so it gets the pointer here, before
    // SetUp lets a back-end ask for an object.
    DesktopCapturingThreaded() { env.test = this; }
};

TEST_F(DesktopCapturingThreaded, ATakeMakesAFileAnyPlayerOpens) {
    capture->StartRecording();
    ASSERT_THAT(events.log, ::testing::ElementsAre("starting", "started"));
    StartSound();
    // SetUp stepped the world directly and not through Frames, so frame and due count from the
    // start of the take, and picture and sound share their zero.
    Frames(120);  // two seconds
    capture->StopRecording();
    StopSound();
    ASSERT_THAT(events.log, ::testing::ElementsAre("starting", "started", "stopping", "stopped"));

    const auto videos = Videos();
    ASSERT_EQ(videos.size(), 1u);
    const fs::path file = videos.front();
    // rfind with position 0 matches only at the start of the name, so this is a prefix test.
    EXPECT_EQ(file.filename().string().rfind("game_capturing-", 0), 0u) << file;
    EXPECT_EQ(file.extension(), ".mp4");
    EXPECT_EQ(capture->GetVideoFilePath(), std::optional<std::string>(file.string()));
    EXPECT_EQ(library()->encoder().stats().samplesDropped, 0u);

    // What a player sees.
    const auto probe = nlohmann::json::parse(
        Shell("ffprobe -v error -show_streams -show_format -of json '" + file.string() + "'"));
    const auto& streams = probe["streams"];
    ASSERT_EQ(streams.size(), 2u);
    // The order of the two streams is not assumed; each is picked by its type.
    const auto& v = streams[0]["codec_type"] == "video" ? streams[0] : streams[1];
    const auto& a = streams[0]["codec_type"] == "audio" ? streams[0] : streams[1];
    EXPECT_EQ(v["codec_name"], "h264");
    EXPECT_EQ(v["width"], 480);
    EXPECT_EQ(v["height"], 360);
    EXPECT_EQ(v["avg_frame_rate"], "30/1");
    EXPECT_EQ(a["codec_name"], "aac");
    EXPECT_EQ(a["channels"], 1);
    EXPECT_EQ(a["sample_rate"], "16000");
    // ffprobe writes the duration as text, so it is converted before the comparison.
    EXPECT_NEAR(std::stod(probe["format"]["duration"].template get<std::string>()), 2.0, 0.1);
    // Decodes the whole file and throws the result away. With the log level at error, any output
    // means that the decoder complained.
    EXPECT_EQ(Shell("ffmpeg -v error -i '" + file.string() + "' -f null - 2>&1"), "");

    // The picture: the square, undistorted, in the middle; red before 1 s, blue after.
    const std::vector<uint8_t> all =
        Bytes(Shell("ffmpeg -v error -i '" + file.string() + "' -f rawvideo -pix_fmt rgb24 -"));
    // rgb24 has three bytes a pixel without padding, so frame n starts at byte n * 518400.
    constexpr size_t FRAME_BYTES = 480u * 360u * 3u;
    ASSERT_GE(all.size() / FRAME_BYTES, 59u);
    const auto frameAt = [&](int n) {
        return std::vector<uint8_t>(all.begin() + static_cast<ptrdiff_t>(n * FRAME_BYTES),
                                    all.begin() + static_cast<ptrdiff_t>((n + 1) * FRAME_BYTES));
    };
    // Frame 15 at 30 fps is 0.5 s into the take, while the square is still red. Frame 45, read
    // further down, is at 1.5 s.
    const std::vector<uint8_t> early = frameAt(15);
    ASSERT_EQ(early.size(), 480u * 360u * 3u);
    // The box starts inside out, so the first red pixel sets all four sides. Without any red pixel
    // the width comes out as -480 and the checks fail.
    int minX = 480, maxX = -1, minY = 360, maxY = -1;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 480; ++x) {
            const uint8_t* p = &early[static_cast<size_t>((y * 480 + x) * 3)];
            // Wide limits around the square's 230, 30, 30, since the lossy encoding shifts the
            // colours.
            if (p[0] > 150 && p[1] < 90 && p[2] < 90) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    const int w = maxX - minX + 1, h = maxY - minY + 1;
    // The tall screen's middle part, widened to 4:3: 200 px of it in 360 video rows.
    const DesktopCapturing::Region region = DesktopCapturing::VideoRegion(540, 960, 480, 360);
    EXPECT_EQ(region.height, 720);
    // 200 * 360 / 720 = 100 video pixels.
    EXPECT_NEAR(w, 200.0 * 360.0 / region.height, 3);
    EXPECT_NEAR(h, w, 2);
    // The columns run from 0 to 479, so their centre is 239.5; in the same way the rows centre on
    // 179.5.
    EXPECT_NEAR((minX + maxX) / 2.0, 239.5, 2);
    EXPECT_NEAR((minY + maxY) / 2.0, 179.5, 2);
    // Past the screen's sides the picture goes on with its edge colour (the grey background).
    for (int x : {2, 477}) {
        const uint8_t* side = &early[static_cast<size_t>((180 * 480 + x) * 3)];
        EXPECT_NEAR(side[0], 40, 8) << x;
        EXPECT_NEAR(side[1], 40, 8) << x;
    }
    const std::vector<uint8_t> late = frameAt(45);
    ASSERT_EQ(late.size(), early.size());
    const uint8_t* c = &late[static_cast<size_t>((180 * 480 + 240) * 3)];
    EXPECT_GT(c[2], 150);
    EXPECT_LT(c[0], 90);

    // The sound: the tone, starting when the square turned blue.
    const std::string pcm =
        Shell("ffmpeg -v error -i '" + file.string() + "' -f f32le -ac 1 -ar 16000 -");
    std::vector<float> decoded(pcm.size() / 4);
    // Four bytes a sample, copied because a char buffer need not be aligned for floats.
    std::memcpy(decoded.data(), pcm.data(), decoded.size() * 4);
    // The comparison below reads samples up to 30000.
    ASSERT_GT(decoded.size(), 30000u);
    int onset = -1;
    for (size_t i = 0; i < decoded.size(); ++i)
        if (std::fabs(decoded[i]) > 0.1f) {
            onset = static_cast<int>(i);
            break;
        }
    int firstBlue = -1;
    // The change is due at frame 30, so the search covers ten frames on either side. Neither the
    // red square nor the background has a blue value above 150.
    for (int n = 20; n < 40 && firstBlue < 0; ++n) {
        const auto f = frameAt(n);
        if (f.size() == early.size() && f[static_cast<size_t>((180 * 480 + 240) * 3 + 2)] > 150)
            firstBlue = n;
    }
    ASSERT_GE(onset, 0);
    ASSERT_GE(firstBlue, 0);
    // 0.05 s is one and a half video frames.
    EXPECT_NEAR(onset / 16000.0, firstBlue / 30.0, 0.05) << "sound against picture";
    double best = 0.0;
    // Finds the shift at which the decoded sound fits the reference best. In the source the tone
    // is 0.0975 one sample after its start and 0.19 after two, so the 0.1 threshold alone places
    // the onset two samples late. The range covers two cycles each way.
    for (int lag = -64; lag <= 64; ++lag) {  // the onset threshold is crossed a little late
        double dot = 0, e1 = 0, e2 = 0;
        // Begins 2048 samples after the one-second mark, where the tone is steady and its onset no
        // longer counts.
        for (int i = 16000 + 2048; i < 30000; ++i) {
            const double ref = Signal(i - onset + 16000 + lag);
            const double got = decoded[static_cast<size_t>(i)];
            dot += ref * got;
            e1 += ref * ref;
            e2 += got * got;
        }
        // Dividing by both energies makes 1 a perfect match whatever the loudness, so only the
        // shape of the wave is judged.
        best = std::max(best, dot / std::sqrt(e1 * e2));
    }
    EXPECT_GT(best, 0.95);

    // Discarding deletes it.
    capture->DiscardRecording();
    EXPECT_TRUE(Videos().empty());
}

TEST_F(DesktopCapturingThreaded, TheOverlayButtonStopsTheTake) {
    capture->StartRecording();
    Frames(10);
    engine::Node* overlay = library()->overlay();
    ASSERT_NE(overlay, nullptr);
    auto* button =
        overlay->Find(DesktopCapturing::OVERLAY_BUTTON_NAME)->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    // It sits in the band above the part of the screen the video shows.
    const engine::Vec3 p = button->node()->position();
    const DesktopCapturing::Region region = DesktopCapturing::VideoRegion(540, 960, 480, 360);
    // The region is 720 high, which leaves 120 above it, so the band starts at 840. With the 88
    // taken off, p.y has to be at least 928.
    EXPECT_GE(p.y - 88.0, 960 - (960 - region.height) / 2.0);
    EXPECT_LE(p.y, 960.0);
    events.log.clear();
    button->Press();
    EXPECT_THAT(events.log, ::testing::ElementsAre("stopping", "stopped"));
    EXPECT_FALSE(capture->IsRecording());
    // The events arrive within Press, but the overlay is looked for only after one more frame.
    Frames(1);
    EXPECT_EQ(library()->overlay(), nullptr);
    EXPECT_EQ(Videos().size(), 1u);
}

TEST_F(DesktopCapturingThreaded, StartFailuresLeaveNoFile) {
    const struct {
        const char* name;
        bool folderIsAFile;
        const char* codec;
    } cases[] = {{"VideoCaptures is not a folder", true, "libx264"},
                 {"the encoder cannot open", false, "no-such-encoder"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Clears what the row before left behind: its plain file in place of the folder would make
        // the second row fail for the wrong reason.
        fs::remove_all(data / "VideoCaptures");
        if (k.folderIsAFile) std::ofstream(data / "VideoCaptures") << "x";
        // Set on the object itself, because it was made in SetUp and a change to env.codec would
        // come too late.
        library()->videoCodec = k.codec;
        events.log.clear();
        capture->StartRecording();
        EXPECT_THAT(events.log, ::testing::ElementsAre(
                                    "starting", "startFailed:" + Wendor::ResourceManager::GetString(
                                                                     "record_video_error")));
        EXPECT_FALSE(capture->IsRecording());
        // In the other row VideoCaptures is a plain file, so there is no folder to list.
        if (!k.folderIsAFile) EXPECT_TRUE(Videos().empty());
        EXPECT_FALSE(library()->lastError().empty());
    }
}

TEST_F(DesktopCapturingThreaded, AFullDiskFailsTheStopAndLeavesNoFile) {
    const fs::path folder = data / "VideoCaptures";
    fs::create_directories(folder);
    // Mounting needs privileges, so the test is skipped without them, before a take has begun. The
    // 8 kB are enough for the start to succeed, and the lack of space is reported by the stop.
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "a small tmpfs needs root";
    capture->StartRecording();
    ASSERT_THAT(events.log, ::testing::ElementsAre("starting", "started"));
    StartSound();
    Frames(240);  // four seconds of picture and sound: more than 8 kB
    capture->StopRecording();
    StopSound();
    EXPECT_THAT(events.log,
                ::testing::ElementsAre(
                    "starting", "started", "stopping",
                    "stopFailed:" + Wendor::ResourceManager::GetString("record_video_error")));
    EXPECT_TRUE(Videos().empty());
    // Comes after the check for files, since unmounting a tmpfs discards its content and the
    // folder would look empty in any case.
    umount(folder.c_str());
}

}  // namespace

namespace {

// The framing: the video's shape always; a wide picture loses its sides, a tall one keeps the
// middle part of its height (at least its full width) and is widened past its sides.
TEST(DesktopCapturingFraming, TheRegionHasTheVideosShape) {
    // For 540 x 960 the height is 3/4 of 960 = 720 and the width 720 * 4 / 3 = 960, which gives x
    // = (540 - 960) / 2 = -210 and y = (960 - 720) / 2 = 120. A negative x means that the region
    // reaches past the screen's sides. For 600 x 700 the y of 87.5 becomes 87.
    const struct {
        int w, h;
        DesktopCapturing::Region expected;
    } cases[] = {
        {480, 360, {0, 0, 480, 360}},     // the video's own shape: all of it
        {1280, 720, {160, 0, 960, 720}},  // wide: the centred 4:3 part
        {540, 960, {-210, 120, 960, 720}},  // a phone upright: 3/4 of the height
        {600, 700, {-50, 87, 700, 525}},
        {400, 1600, {-600, 200, 1600, 1200}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h));
        const auto r = DesktopCapturing::VideoRegion(k.w, k.h, 480, 360);
        EXPECT_EQ(r.x, k.expected.x);
        EXPECT_EQ(r.y, k.expected.y);
        EXPECT_EQ(r.width, k.expected.width);
        EXPECT_EQ(r.height, k.expected.height);
        // Width to height must be 4 to 3; the tolerance of 4 equals one pixel of height.
        EXPECT_NEAR(r.width * 3.0, r.height * 4.0, 4.0);
        EXPECT_LE(r.height, k.h);
    }
}

}  // namespace
