#pragma once
// The file formats a rendered voice can be written in: 16-bit PCM WAV (what recordings are),
// 16-bit FLAC, Ogg Vorbis and MP3, all through libsndfile. Chosen by name ("wav", "flac",
// "ogg", "mp3") or by a file name's extension.
#include <optional>
#include <string>
#include <string_view>

enum class AudioFileFormat { Wav, Flac, Ogg, Mp3 };

namespace AudioFileFormats {

// "wav", "flac", "ogg" (also "oga", "vorbis"), "mp3"; any case. nullopt for anything else.
std::optional<AudioFileFormat> FromName(std::string_view name);

// The format a path's extension names (".FLAC" counts); nullopt for other or no extensions.
std::optional<AudioFileFormat> FromPath(const std::string& path);

// libsndfile's major | minor format.
int SndfileFormat(AudioFileFormat format);

// Whether the format stores 16-bit samples exactly (WAV, FLAC); lossy ones are given floats.
bool IsPcm16(AudioFileFormat format);

// "wav", "flac", "ogg", "mp3": the name and the usual extension.
const char* Name(AudioFileFormat format);

}  // namespace AudioFileFormats
