// The audio devices' SDL loader: the copy the program already has is the one used, its audio
// subsystem starts once, and a library that cannot serve gives a reason and no partly filled
// table.
#include "engine/audio/SdlAudioLibrary.h"

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

using engine::SdlAudioLibrary;

namespace {

bool NoFunctions(const SdlAudioLibrary& lib) {
    return !lib.InitSubSystem && !lib.OpenAudioDevice && !lib.PauseAudioDevice &&
           !lib.CloseAudioDevice && !lib.GetNumAudioDevices && !lib.GetAudioDeviceName &&
           !lib.GetError;
}

TEST(SdlAudioLibrary, UsesTheSdlTheProgramAlreadyHas) {
    const SdlAudioLibrary& sdl = SdlAudioLibrary::Get();
    ASSERT_TRUE(sdl.ok()) << sdl.error;
    // This program links SDL: a second copy would keep its own devices and subsystem count.
    EXPECT_EQ(sdl.InitSubSystem, &SDL_InitSubSystem);
    EXPECT_EQ(sdl.OpenAudioDevice, &SDL_OpenAudioDevice);
    EXPECT_EQ(sdl.PauseAudioDevice, &SDL_PauseAudioDevice);
    EXPECT_EQ(sdl.CloseAudioDevice, &SDL_CloseAudioDevice);
    EXPECT_EQ(sdl.GetNumAudioDevices, &SDL_GetNumAudioDevices);
    EXPECT_EQ(sdl.GetAudioDeviceName, &SDL_GetAudioDeviceName);
    EXPECT_EQ(sdl.GetError, &SDL_GetError);
}

TEST(SdlAudioLibrary, AudioSubsystemStartsWithTheDummyDriver) {
    EXPECT_EQ(SdlAudioLibrary::AudioUnavailable(), "");
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST(SdlAudioLibrary, LoadingTheFileAlreadyMappedSharesIt) {
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&SDL_OpenAudioDevice), &info), 0);
    const SdlAudioLibrary lib = SdlAudioLibrary::Load(info.dli_fname);
    ASSERT_TRUE(lib.ok()) << lib.error;
    EXPECT_EQ(lib.OpenAudioDevice, &SDL_OpenAudioDevice);
    EXPECT_EQ(lib.GetAudioDeviceName, &SDL_GetAudioDeviceName);
}

TEST(SdlAudioLibrary, LibrariesThatCannotServeSayWhyAndGiveNoFunctions) {
    struct Case {
        const char* path;
        std::string reason;  // a part of the error
    };
    const Case cases[] = {
        {"/nonexistent/libSDL2-2.0.so.0", "/nonexistent/libSDL2-2.0.so.0"},
        {"libSDL2-no-such-version.so.9", "libSDL2-no-such-version.so.9"},
        {"libm.so.6", "libm.so.6 has no SDL_InitSubSystem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const SdlAudioLibrary lib = SdlAudioLibrary::Load(c.path);
        EXPECT_FALSE(lib.ok());
        EXPECT_NE(lib.error.find(c.reason), std::string::npos) << lib.error;
        EXPECT_TRUE(NoFunctions(lib));
    }
}

}  // namespace
