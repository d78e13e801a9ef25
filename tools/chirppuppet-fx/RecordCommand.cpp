// --record: captures the default microphone (or a WAV file standing in for it) through the app's
// recorder into a finished WAV file. The capture ends with the first frame at or past SECONDS, so
// a length that is not a whole number of frames (1/64 s from a file) is rounded up to one; so is
// a length whose end falls exactly on the start of the recorder's 2 s loop, as the recorder
// takes those samples one frame later.
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "app/audio/AudioPlayerComponent.h"
#include "app/audio/AudioRecorder.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "mixer/output/AlsaDiagnostics.h"

namespace fx {

namespace {

constexpr double MAX_SECONDS = 300.0;  // the app's longest recording
// The virtual microphone is clocked by frames of exactly 1/64 s (a binary fraction), so that N
// seconds deliver exactly N × rate samples.
constexpr float FILE_FRAME_SECONDS = 1.0f / 64.0f;
constexpr double NO_DATA_GRACE_SECONDS = 5.0;  // a real device that delivers nothing

struct RecordArgs {
    double seconds = -1.0;
    std::string out;
    std::string micFile;
};

std::string Parse(const Args& args, RecordArgs& a) {
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--record") continue;
        if (arg == "--mic-file") {
            if (i + 1 >= args.size()) return "--mic-file needs a WAV file";
            a.micFile = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-' &&
                   !std::isdigit(static_cast<unsigned char>(arg[1]))) {
            return "unknown option '" + arg + "'";
        } else {
            plain.push_back(arg);
        }
    }
    if (plain.size() != 2) return "--record takes SECONDS and OUT.wav";
    const std::string& text = plain[0];
    double seconds = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc{} || ptr != text.data() + text.size() || !(seconds > 0.0) ||
        seconds > MAX_SECONDS)
        return "--record takes a length of more than 0 and at most 300 seconds, not '" + text + "'";
    a.seconds = seconds;
    a.out = plain[1];
    return {};
}

}  // namespace

int RunRecord(const Args& args) {
    RecordArgs a;
    if (std::string e = Parse(args, a); !e.empty()) return UsageError(e);

    const bool fromFile = !a.micFile.empty();
    if (fromFile && !engine::Microphone::SetVirtualInput(
                        a.micFile, engine::Microphone::VirtualInputMode::FrameClock)) {
        PrintError(a.micFile + ": cannot be read as a microphone");
        return EXIT_INPUT;
    }
    // A missing sound card is said in one line of ours, not the library's dozen.
    if (!fromFile) mixer::SilenceAlsaDiagnostics();
    engine::Time::Reset();
    engine::Time::SetFixedDelta(fromFile ? FILE_FRAME_SECONDS : 0.0f);
    // The monitor only serves the spectrum, which a batch recording does not need on a sound card.
    engine::AudioPlayer::SetDefaultOutput(engine::AudioPlayer::Output::FrameClock);

    engine::World world;
    world.AddSystem(
        engine::FramePhase::Input, [] { engine::Microphone::Pump(); }, 100);
    engine::Node* node = engine::Node::Create("AudioRecorder");
    node->AddComponent<AudioPlayerComponent>()->player().SetVolume(0.0f);
    auto* recorder = node->AddComponent<AudioRecorder>();
    world.Step();

    if (!recorder->StartRecording(a.out, false)) {
        const std::string& why = engine::Microphone::lastDeviceError();
        PrintError((why.empty() ? std::string("cannot open the default microphone") : why) +
                   (fromFile ? "" : "; to record from a file instead, give --mic-file WAV"));
        return EXIT_FAILED;
    }
    const long long wanted = std::llround(a.seconds * recorder->GetNativeRate());
    const auto started = std::chrono::steady_clock::now();
    while (recorder->GetSamplesRecorded() < wanted && recorder->IsRecording() &&
           !recorder->HasFailed()) {
        world.Step();
        if (fromFile) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (elapsed > a.seconds + NO_DATA_GRACE_SECONDS) {
            recorder->StopRecording();
            PrintError("the microphone stopped delivering sound");
            return EXIT_FAILED;
        }
    }
    const int recorded = recorder->GetSamplesRecorded();
    const int rate = recorder->GetNativeRate();
    try {
        recorder->StopRecording();
    } catch (const std::exception&) {
        // Reported below from the recorder's own account of the failure.
    }
    if (recorder->HasFailed()) {
        PrintError(a.out + ": cannot write: " + recorder->GetFailure());
        return EXIT_FAILED;
    }
    std::fprintf(ReportStream(a.out), "recorded %.3f s at %d Hz from %s -> %s\n",
                 static_cast<double>(recorded) / rate, rate,
                 fromFile ? a.micFile.c_str() : "the default microphone", a.out.c_str());
    return EXIT_OK;
}

}  // namespace fx
