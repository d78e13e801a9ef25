// Feeds arbitrary bytes to the video player as a file: it must prepare or report an error, never
// crash, hang or read out of bounds; whatever prepares is played for a few frames.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/audio/AudioPlayer.h"
#include "engine/core/Time.h"
#include "engine/video/VideoPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_video_opener_" + std::to_string(getpid()) + ".mp4";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Time::SetFixedDelta(1.0f / 30.0f);
    engine::AudioPlayer sound(engine::AudioPlayer::Output::FrameClock, 16000);
    engine::VideoPlayer player;
    player.SetTargetAudioPlayer(&sound);
    bool done = false, failed = false;
    player.prepareCompleted.Add([&] { done = true; });
    player.errorReceived.Add([&](const std::string& message) {
        if (message.empty()) __builtin_trap();
        failed = true;
    });
    player.SetUrl(path);
    player.Prepare();
    for (int i = 0; i < 200 && !done && !failed; ++i) {
        if (!player.WaitForDecoding(0.0, 10000)) __builtin_trap();  // the worker hung
        player.Update();
    }
    if (!done && !failed) __builtin_trap();
    if (done) {
        player.Play();
        for (int i = 0; i < 8; ++i) {
            engine::Time::AdvanceFrame();
            player.WaitForDecoding(player.time() + 0.1, 10000);
            player.Update();
        }
        player.Stop();
        player.Update();
    }
    player.SetUrl("");
    std::remove(path.c_str());
    return 0;
}
