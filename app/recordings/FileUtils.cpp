/*
 * Finds free names, puts files in place whole and cleans up text. Both atomic writers take the
 * same path: WriteTemporary gets a name in the target's folder from TemporaryPathFor, the
 * FileSystem in use fills it, and a rename commits it. Until that rename the target stays as it
 * was, and after a failure the temporary is removed if possible. FirstLine and CleanDisplayName
 * both walk their input with Utf8SequenceLength and put U+FFFD for each byte that starts no valid
 * sequence.
 */
#include "app/recordings/FileUtils.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <random>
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
        // 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence.
        return 0;
    }
    // Must come before the reads below: a sequence cut off by the end of the text counts as
    // invalid and is not read past the end.
    if (i + length > s.size()) return 0;
    // The narrowed range refuses E0 80 80, for example, where the second byte would have to be at
    // least A0.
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

// The name is free when checked but not reserved. A writer that must not overwrite still has to
// commit with a rename that refuses an existing name.
std::string FileUtils::GetNotExistingFileName(const std::string& filePath) {
    if (!NameTaken(filePath)) return filePath;
    // The dots of the file name only: a folder such as "/.x/" says nothing about an extension.
    const size_t slash = filePath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t firstDot = filePath.find('.', nameStart);
    // With no dot, or with the first dot among the name's first two characters, the number goes at
    // the end: ".hidden" gives ".hidden_1". Otherwise it goes before the last dot: "take.b.wav"
    // gives "take.b_1.wav".
    const bool append = firstDot == std::string::npos || firstDot - nameStart <= 1;
    const size_t insertAt = append ? filePath.size() : filePath.rfind('.');
    for (unsigned long n = 1;; ++n) {
        std::string candidate = filePath;
        candidate.insert(insertAt, "_" + std::to_string(n));
        if (!NameTaken(candidate)) return candidate;
    }
}

std::string FileUtils::TemporaryPathFor(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    // Drawn once per process. The counter tells calls apart, also between threads, and the process
    // id tells a forked child from its parent, since both hold the same seed.
    static const uint64_t seed = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }();
    uint64_t x = seed ^ (static_cast<uint64_t>(::getpid()) << 20) ^
                 (0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1));
    static constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".part-";
    for (int i = 0; i < 10; ++i) {
        // Scrambles the bits before each letter, so that neighbouring counter values give unlike
        // names.
        x ^= x >> 31;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 29;
        // The subtraction leaves out the terminating zero, which makes 36 letters and digits.
        name += ALPHABET[x % (sizeof ALPHABET - 1)];
    }
    // Staying in the target's folder keeps the later rename within one file system. The name is
    // not checked here; exclusive creation finds a clash.
    return (fs::path(path).parent_path() / name).string();
}

namespace {
// Writes a fresh temporary beside `path` with `write` (which creates it exclusively); a name
// that another writer took in the meantime is retried under a new one.
template <class Write>
std::string WriteTemporary(const std::string& path, Write&& write) {
    for (int attempt = 0;; ++attempt) {
        const std::string temp = FileUtils::TemporaryPathFor(path);
        try {
            write(temp);
            return temp;
        } catch (const fs::filesystem_error& e) {
            // Only a taken name is worth another try, and attempts 0 to 20 make 21 in all.
            if (e.code() != std::errc::file_exists || attempt >= 20) throw;
        }
    }
}
}  // namespace

void FileUtils::WriteFileAtomically(const std::string& path, std::string_view bytes) {
    FileSystem& disk = FileSystem::Current();
    std::string temp;
    try {
        temp = WriteTemporary(path, [&](const std::string& t) {
            try {
                disk.WriteFile(t, bytes);
            } catch (const fs::filesystem_error& e) {
                // If the name was taken, the file belongs to another writer and must stay. After
                // any other error a partial file of ours may be there, and the outer handler
                // cannot remove it because `temp` is still empty.
                if (e.code() != std::errc::file_exists) RemoveQuietly(t);
                throw;
            }
        });
        disk.Rename(temp, path);
    } catch (...) {
        // `temp` is set once the temporary is complete, so this cleans up after a failed rename.
        if (!temp.empty()) RemoveQuietly(temp);
        throw;
    }
}

void FileUtils::CopyFileAtomically(const std::string& from, const std::string& to, bool replace,
                                   const std::function<void()>& beforeCommit) {
    FileSystem& disk = FileSystem::Current();
    std::string temp;
    try {
        temp = WriteTemporary(to, [&](const std::string& t) {
            try {
                disk.CopyFile(from, t);
            } catch (const fs::filesystem_error& e) {
                if (e.code() != std::errc::file_exists) RemoveQuietly(t);
                throw;
            }
        });
        // Runs when the copy is complete and flushed but the target still untouched. If it throws,
        // the copy is dropped and the target keeps its old content.
        if (beforeCommit) beforeCommit();
        if (replace) {
            disk.Rename(temp, to);
        } else {
            disk.RenameNoReplace(temp, to);
        }
    } catch (...) {
        if (!temp.empty()) RemoveQuietly(temp);
        throw;
    }
}

std::optional<std::string> FileUtils::FirstLine(std::string_view bytes) {
    if (bytes.substr(0, UTF8_BOM.size()) == UTF8_BOM) bytes.remove_prefix(UTF8_BOM.size());
    // No value means that there was nothing but perhaps a byte order mark; a text that starts with
    // a line break gives an empty line instead.
    if (bytes.empty()) return std::nullopt;
    std::string line;
    for (size_t i = 0; i < bytes.size();) {
        // Stopping at either character keeps the carriage return of a CR LF ending out of the
        // line.
        if (bytes[i] == '\n' || bytes[i] == '\r') break;
        if (const size_t n = Utf8SequenceLength(bytes, i)) {
            line.append(bytes.substr(i, n));
            i += n;
        } else {
            line.append("\xEF\xBF\xBD");  // U+FFFD, one per bad byte
            // Moves on by one byte only, so reading picks up again at the next valid start: "A"
            // followed by a lone E2 82 gives "A" and two U+FFFD.
            ++i;
        }
    }
    return line;
}

// Makes a name fit for one line: control characters and Unicode line separators each become a
// space, so CR LF gives two, and valid text is otherwise copied unchanged.
std::string FileUtils::CleanDisplayName(std::string_view name) {
    std::string clean;
    for (size_t i = 0; i < name.size();) {
        const size_t n = Utf8SequenceLength(name, i);
        if (n == 0) {
            clean.append("\xEF\xBF\xBD");
            ++i;
            continue;
        }
        const auto b0 = static_cast<unsigned char>(name[i]);
        // The 0 stands for a byte that the sequence does not have; the tests below check the
        // length first.
        const auto b1 = n > 1 ? static_cast<unsigned char>(name[i + 1]) : 0;
        const auto b2 = n > 2 ? static_cast<unsigned char>(name[i + 2]) : 0;
        const bool c0 = n == 1 && (b0 < 0x20 || b0 == 0x7F);
        const bool c1 = n == 2 && b0 == 0xC2 && b1 < 0xA0;  // U+0080..U+009F
        // E2 80 A8 and E2 80 A9 are U+2028 and U+2029, the line and paragraph separators.
        const bool separator = n == 3 && b0 == 0xE2 && b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9);
        if (c0 || c1 || separator) {
            clean += ' ';
        } else {
            clean.append(name.substr(i, n));
        }
        i += n;
    }
    return clean;
}

bool FileUtils::FileExists(const std::string& path) {
    std::error_code ec;
    // Follows links, so a dangling one counts as missing here, whereas NameTaken counts it as
    // taken.
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}
