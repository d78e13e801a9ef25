/*
 * Turns a format name or a path's extension into an AudioFileFormat, and that into libsndfile's
 * code or a plain name. FromPath relies on FromName, so accepted spellings live in one place.
 * SoundFileWriter uses SndfileFormat when it opens a file and IsPcm16 to choose between 16-bit
 * samples and floats. Nothing here keeps state.
 */
#include "app/audio/effects/AudioFileFormat.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace AudioFileFormats {

std::optional<AudioFileFormat> FromName(std::string_view name) {
    std::string lower(name);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "wav" || lower == "wave") return AudioFileFormat::Wav;
    if (lower == "flac") return AudioFileFormat::Flac;
    if (lower == "ogg" || lower == "oga" || lower == "vorbis") return AudioFileFormat::Ogg;
    if (lower == "mp3") return AudioFileFormat::Mp3;
    return std::nullopt;
}

std::optional<AudioFileFormat> FromPath(const std::string& path) {
    const std::string ext = std::filesystem::path(path).extension().string();
    // The extension includes its dot, so "voice." gives just "." and is turned away here.
    if (ext.size() < 2) return std::nullopt;
    return FromName(std::string_view(ext).substr(1));
}

int SndfileFormat(AudioFileFormat format) {
    switch (format) {
        case AudioFileFormat::Flac:
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case AudioFileFormat::Ogg:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case AudioFileFormat::Mp3:
            return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        // Breaks to the final return, which also covers a value outside the enum.
        case AudioFileFormat::Wav:
            break;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

bool IsPcm16(AudioFileFormat format) {
    return format == AudioFileFormat::Wav || format == AudioFileFormat::Flac;
}

const char* Name(AudioFileFormat format) {
    switch (format) {
        case AudioFileFormat::Flac:
            return "flac";
        case AudioFileFormat::Ogg:
            return "ogg";
        case AudioFileFormat::Mp3:
            return "mp3";
        case AudioFileFormat::Wav:
            break;
    }
    return "wav";
}

}  // namespace AudioFileFormats
