#pragma once
// The sound a virtual microphone "hears": a whole audio file read once with libsndfile, mixed down
// to mono (the mean of the channels) and kept at the file's rate; a capture at another rate gets a
// copy resampled with libsamplerate (made once per rate).
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class VirtualMicrophoneSource {
public:
    // Throws std::runtime_error with libsndfile's reason when the file cannot be read.
    explicit VirtualMicrophoneSource(const std::string& path);

    const std::string& path() const { return filePath; }
    int frequency() const { return fileRate; }  // the file's own rate
    // The file's samples at `rate` Hz (the file's own when rate equals frequency()). Main thread.
    std::shared_ptr<const std::vector<float>> SamplesAt(int rate);

private:
    std::string filePath;
    int fileRate = 0;
    std::shared_ptr<const std::vector<float>> original;
    std::map<int, std::shared_ptr<const std::vector<float>>> resampled;
};

}  // namespace engine
