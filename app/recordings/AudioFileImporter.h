#pragma once
// Makes an audio file the user already has into the working recording: any format and rate
// libsndfile reads (WAV, FLAC, Ogg Vorbis, MP3, AIFF, ...), any channel count. The sound is mixed
// to one channel (the channels' mean), resampled with the mixer's resampler to the nearest rate a
// microphone records at (AudioRecorder::FREQUENCIES), cut at `maxSeconds`, and written as a
// 16-bit PCM WAV to a temporary file beside the destination that is renamed into place only when
// complete: a failure leaves the old working recording as it was, byte for byte.
#include <string>

class AudioFileImporter {
public:
    static constexpr int MIN_SAMPLE_RATE = 4000;  // below this the file is not sound we can use

    struct Outcome {
        bool ok = false;
        std::string
            reason;  // why it failed, in plain words (English; the alert localizes around it)
        int sampleRate = 0;      // the written recording's rate
        long long frames = 0;    // and its length
        bool truncated = false;  // the source was longer than maxSeconds
    };

    // Reads `sourcePath` and replaces `destinationPath` with the imported recording.
    static Outcome Import(const std::string& sourcePath, const std::string& destinationPath,
                          int maxSeconds);

    // The recorder's rate nearest to `rate` (the higher one on a tie).
    static int NearestRecordingRate(int rate);
};
