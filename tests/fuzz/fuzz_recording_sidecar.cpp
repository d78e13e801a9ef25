// Sidecars and the saved-copy marker are files on storage that anything may have changed. Reading
// them must never crash, and a name or path read back is always one line of valid UTF-8.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/recordings/FileUtils.h"
#include "app/recordings/Files.h"
#include "engine/platform/Application.h"

namespace {
namespace fs = std::filesystem;

// An independent check: the strict UTF-8 grammar (no overlongs, no surrogates, <= U+10FFFF).
bool IsOneLineOfUtf8(std::string_view s) {
    // An empty string passes, so callers that need text check for that themselves.
    for (size_t i = 0; i < s.size();) {
        const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        const unsigned char c = b(i);
        if (c == '\n' || c == '\r') return false;
        uint32_t cp;
        size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else
            return false;
        // A sequence cut off by the end of the text is refused here, before the loop below would
        // read past it.
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((b(i + k) & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b(i + k) & 0x3F);
        }
        // Smallest code point that needs n bytes, indexed by n. The bytes C0 AF decode to 0x2F,
        // below 0x80, and are refused as overlong; ED A0 80 decodes to 0xD800 and is refused as a
        // surrogate.
        static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_recording_sidecar: %s\n", what);
        // Aborting makes the fuzzer treat a broken rule as a crash and keep the input, also in
        // builds where assert does nothing.
        std::abort();
    }
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before the library opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
}

const fs::path& DataFolder() {
    // Set up once per process and reused for each input. The process id in the name keeps fuzzers
    // running side by side out of each other's files.
    static const fs::path folder = [] {
        const fs::path p =
            fs::temp_directory_path() / ("fuzz-recording-sidecar-" + std::to_string(::getpid()));
        // The data path has to be set before Initialize, and the recordings folder is read only
        // after it.
        engine::Application::SetPersistentDataPath(p.string());
        Files::Initialize();
        fs::create_directories(Files::SAVED_RECORDINGS_FOLDER_PATH);
        return p;
    }();
    return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Called for its set-up; the paths in Files are used from here on.
    DataFolder();

    const std::optional<std::string> line = FileUtils::FirstLine(bytes);
    if (line) Check(IsOneLineOfUtf8(*line), "first line is not one line of UTF-8");

    // The same bytes as a sidecar and as the marker, read through the library.
    const std::string wav = (fs::path(Files::SAVED_RECORDINGS_FOLDER_PATH) / "x.wav").string();
    // The same three files are overwritten on each run, so the folder holds one recording and the
    // listing below must have exactly one entry.
    WriteBytes(wav, "RIFF");
    WriteBytes(wav + ".txt", bytes);
    WriteBytes(Files::RECORDING_SAVED_METADATA_FILE_PATH, bytes);

    const std::string name = Files::GetSavedRecordingName(wav);
    // Unlike the first line, which may be absent, a name must come back for any sidecar, even an
    // empty one.
    Check(!name.empty() && IsOneLineOfUtf8(name), "display name is empty or not UTF-8");
    std::vector<Files::AudioFile> list;
    Files::GetSavedRecordings(list);
    Check(list.size() == 1 && list[0].name == name, "listing disagrees with the name");

    const std::optional<std::string> marker = Files::GetRecordingSavedFilePath();
    // Compares the optionals whole: input without a usable first line must give no marker path
    // either.
    Check(marker == line, "marker path differs from the first line");
    std::optional<std::string> saved;
    const bool isSaved = Files::RecordingHasBeenSaved(saved);
    Check(isSaved == saved.has_value(), "saved flag and path disagree");
    // The check above has already aborted if the flag is set without a path, so there is a value
    // to read here.
    if (isSaved) Check(FileUtils::FileExists(*saved), "saved path names no file");
    return 0;
}
