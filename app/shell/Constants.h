#pragma once
// App-wide constants: limits shared by several screens and the addresses the app opens.
#include <string>

class Constants {
public:
    // Longest recording, in seconds: the record screen stops the microphone after this.
    static constexpr int MAX_RECORDING_TIME = 300;
    // Audio rate of a captured video, in Hz.
    static constexpr int ANDROID_VIDEO_CAPTURE_AUDIO_SAMPLE_RATE = 16000;

    static inline const std::string APP_NAME = "ChirpPuppet";
    // The program's version, from the build.
    static inline const std::string APP_VERSION = CHIRP_APP_VERSION;

    // The maker's social-media profile pages (about screen).
    static inline const std::string URL_INSTAGRAM = "https://instagram.wendor.example/wendor";
    static inline const std::string URL_TWITTER = "https://twitter.wendor.example/wendor";
    // The app's privacy policy.
    static inline const std::string URL_PRIVACY_POLICY =
        "https://wendor.example/chirppuppet/privacy-policy";
    // The maker's web site.
    static inline const std::string URL_WENDOR_WEB = "https://wendor.example/";
    // The app's page in the platform's store, opened when the user agrees to write a review.
    static inline const std::string URL_APPSTORE_REVIEW =
        "https://store.wendor.example/apps/chirppuppet";
};
