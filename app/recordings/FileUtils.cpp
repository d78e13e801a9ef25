#include "app/recordings/FileUtils.h"

#include <filesystem>
#include <system_error>

#include "app/recordings/FileSystem.h"

namespace fs = std::filesystem;

namespace {
// A dangling link counts as taken: renaming onto its name would fail or replace it.
bool NameTaken(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    size_t length;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

void RemoveQuietly(const std::string& path) {
    try {
        FileSystem::Current().Remove(path);
    } catch (const std::exception&) {
        // The temporary is hidden and never listed; the original error matters more.
    }
}
}  // namespace

std::string FileUtils::GetNotExistingFileName(const std::string& filePath) {
    if (!NameTaken(filePath)) return filePath;
    const size_t firstDot = filePath.find('.');
    const bool append = firstDot == std::string::npos || firstDot <= 1;
    const size_t insertAt = append ? filePath.size() : filePath.rfind('.');
    for (unsigned long n = 1;; ++n) {
        std::string candidate = filePath;
        candidate.insert(insertAt, "_" + std::to_string(n));
        if (!NameTaken(candidate)) return candidate;
    }
}

std::string FileUtils::TemporaryPathFor(const std::string& path) {
    const fs::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + ".part")).string();
}

void FileUtils::WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string temp = TemporaryPathFor(path);
    FileSystem& disk = FileSystem::Current();
    try {
        disk.WriteFile(temp, bytes);
        disk.Rename(temp, path);
    } catch (...) {
        RemoveQuietly(temp);
        throw;
    }
}

void FileUtils::CopyFileAtomically(const std::string& from, const std::string& to, bool replace,
                                   const std::function<void()>& beforeCommit) {
    const std::string temp = TemporaryPathFor(to);
    FileSystem& disk = FileSystem::Current();
    try {
        disk.CopyFile(from, temp);
        if (beforeCommit) beforeCommit();
        if (replace) {
            disk.Rename(temp, to);
        } else {
            disk.RenameNoReplace(temp, to);
        }
    } catch (...) {
        RemoveQuietly(temp);
        throw;
    }
}

std::optional<std::string> FileUtils::FirstLine(std::string_view bytes) {
    if (bytes.substr(0, UTF8_BOM.size()) == UTF8_BOM) bytes.remove_prefix(UTF8_BOM.size());
    if (bytes.empty()) return std::nullopt;
    std::string line;
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] == '\n' || bytes[i] == '\r') break;
        if (const size_t n = Utf8SequenceLength(bytes, i)) {
            line.append(bytes.substr(i, n));
            i += n;
        } else {
            line.append("\xEF\xBF\xBD");  // U+FFFD, one per bad byte
            ++i;
        }
    }
    return line;
}

bool FileUtils::FileExists(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}
