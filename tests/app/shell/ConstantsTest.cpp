// The app's limits and addresses.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/Constants.h"
#include "engine/platform/Application.h"

namespace {

TEST(Constants, LimitsAndName) {
    EXPECT_EQ(Constants::MAX_RECORDING_TIME, 300);
    EXPECT_EQ(Constants::ANDROID_VIDEO_CAPTURE_AUDIO_SAMPLE_RATE, 16000);
    EXPECT_EQ(Constants::APP_NAME, "ChirpPuppet");
}

// Every address is one the browser opener accepts, and none is a copy of another.
TEST(Constants, AddressesAreDistinctSecureAbsoluteAddresses) {
    const std::string addresses[] = {Constants::URL_INSTAGRAM, Constants::URL_TWITTER,
                                     Constants::URL_PRIVACY_POLICY, Constants::URL_WENDOR_WEB,
                                     Constants::URL_APPSTORE_REVIEW};
    for (size_t i = 0; i < std::size(addresses); ++i) {
        SCOPED_TRACE(addresses[i]);
        EXPECT_EQ(addresses[i].rfind("https://", 0), 0u);
        EXPECT_TRUE(engine::Application::IsAbsoluteUri(addresses[i]));
        for (size_t j = 0; j < i; ++j) EXPECT_NE(addresses[i], addresses[j]);
    }
}

}  // namespace
