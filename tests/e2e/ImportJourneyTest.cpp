// Bringing an audio file in with the real binary, by the command line's FILE, by a drop on the
// window and by a path typed into the load dialog: a readable file becomes the working recording
// (mono, 16-bit, a microphone rate) and clears the saved-copy marker; an unreadable one gives the
// alert and leaves the old recording as it was, byte for byte. A drop or a typed path replaces
// the working recording only once the user agrees; the command line's FILE is not asked about.
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PlayScreenJourney.h"

namespace {

namespace fs = std::filesystem;
using e2e::AppRun;
using e2e::SETTLE_FRAMES;

using e2e::BUSY;
const std::string OPEN_ROW = "Overlay/Popups/LoadRecordingDialog/DialogImage/Content/OpenFile/";

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A stereo sine (left and right a little apart) in the container the extension names.
void WriteStereo(const fs::path& p, int format, int rate, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> s(static_cast<size_t>(frames) * 2);
    for (sf_count_t i = 0; i < frames; ++i) {
        s[i * 2] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / rate));
        s[i * 2 + 1] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / rate));
    }
    sf_writef_float(f, s.data(), frames);
    sf_close(f);
}

enum class Entry { CommandLine, Drop, LoadDialog };
const std::string CONFIRM = std::string(e2e::ALERT) + "/RightButtons/";

TEST(ImportJourney, AFileOnTheCommandLineOrDroppedBecomesTheRecordingOrGivesTheAlert) {
    struct Case {
        const char* name;
        Entry entry;
        const char* input;  // "flac": a stereo 44.1 kHz FLAC; "text": text named .wav;
                            // "missing": no such file; "folder": a directory
        bool imported;
        bool cancel = false;  // the replace question answered with Cancel
    };
    const Case cases[] = {
        {"command line, stereo FLAC", Entry::CommandLine, "flac", true},
        {"command line, text named .wav", Entry::CommandLine, "text", false},
        {"drop, stereo FLAC", Entry::Drop, "flac", true},
        {"drop, missing path", Entry::Drop, "missing", false},
        {"drop, a folder", Entry::Drop, "folder", false},
        {"load dialog, stereo FLAC", Entry::LoadDialog, "flac", true},
        {"load dialog, text named .wav", Entry::LoadDialog, "text", false},
        {"drop, cancelled", Entry::Drop, "flac", false, true},
        {"load dialog, cancelled", Entry::LoadDialog, "flac", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppRun app;
        const fs::path recording = e2e::GiveRecording(app);
        // A saved copy of the old recording: a new one must clear the marker.
        { std::ofstream(app.DataDir() / "record.wav.txt") << "/somewhere/saved.wav"; }
        const std::string before = ReadBytes(recording);

        fs::path input = app.Root() / "in";
        const std::string kind = c.input;
        if (kind == "flac") {
            input += ".flac";
            WriteStereo(input, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1.5);
        } else if (kind == "text") {
            input += ".wav";
            std::ofstream(input) << "not a sound, only words\n";
        } else if (kind == "folder") {
            fs::create_directories(input);
        } else {
            input = app.Root() / "nowhere.ogg";
        }

        if (c.entry == Entry::CommandLine) app.extraArgs.push_back(input.string());
        e2e::ToPlayScreen(app).Shot(0, "play");
        if (c.entry == Entry::Drop) app.Step({{"after", 2}, {"drop", input.string()}});
        if (c.entry == Entry::LoadDialog) {
            // Typed with blanks around it, as a paste often brings them.
            e2e::ChooseOption(app, "OpenFileButton")
                .WaitFor(OPEN_ROW + "InputField")
                .Step({{"after", 6}, {"waitGone", BUSY}})
                .Tap(SETTLE_FRAMES, OPEN_ROW + "InputField")
                .Text(2, "  " + input.string() + " ")
                .Shot(2, "typed")
                .Tap(2, OPEN_ROW + "OpenFileButton");
        }
        // The working recording is there: a drop or a typed path asks before replacing it.
        if (c.entry != Entry::CommandLine)
            app.WaitFor(CONFIRM + "PositiveButton")
                .Shot(SETTLE_FRAMES, "asked")
                .Tap(2, CONFIRM + (c.cancel ? "NegativeButton" : "PositiveButton"));
        app.Step({{"after", 6}, {"waitGone", BUSY}});
        if (!c.imported && !c.cancel) app.WaitFor(e2e::ALERT);
        app.Shot(SETTLE_FRAMES, "after").Quit(2);
        ASSERT_EQ(app.Run(), 0) << app.output();

        if (c.imported) {
            const e2e::Sound got = e2e::ReadSound(recording, false);
            EXPECT_EQ(got.channels, 1);
            EXPECT_EQ(got.rate, 44100);
            EXPECT_EQ(got.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            EXPECT_NEAR(got.frames, 66150, 2);
            EXPECT_FALSE(fs::exists(app.DataDir() / "record.wav.txt"))
                << "the saved-copy marker outlived the recording it named";
        } else {
            EXPECT_EQ(ReadBytes(recording), before) << "a failed import changed the recording";
        }
        if (c.cancel) {
            EXPECT_TRUE(fs::exists(app.DataDir() / "record.wav.txt")) << "a cancel changed it";
        }
        if (c.entry != Entry::CommandLine) {
            // The question in the middle of the window: a white card over the dimmed screen.
            EXPECT_GT(app.Screenshot("asked").Count(60, 380, 480, 580, e2e::Rgb{0xFF, 0xFF, 0xFF}, 8),
                      20000);
        }
        EXPECT_FALSE(app.Screenshot("after").empty());
    }
}

}  // namespace
