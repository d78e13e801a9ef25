#pragma once
// Shared by the recording-library tests: a data folder per test, captured error lines, a disk that
// fails on request, and a byte-for-byte picture of everything stored.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/recordings/FileSystem.h"
#include "app/recordings/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "support/TestSupport.h"

namespace recordings_test {
namespace fs = std::filesystem;

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every regular file under `root` (recursively) with its bytes.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
        }
    }
    return files;
}

// Collects error lines while it lives.
class LogCapture {
public:
    LogCapture()
        : scoped([this](engine::LogLevel level, std::string_view line) {
              if (level == engine::LogLevel::Error) errors.emplace_back(line);
          }) {}
    std::vector<std::string> errors;

    // Whether an error line holds both texts. Release builds write no log lines, so there it
    // holds trivially.
    bool Logged(const std::string& a, const std::string& b = "") const {
        if (!engine::Application::isDebugBuild) return true;
        for (const std::string& line : errors) {
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    engine::Log::ScopedSink scoped;
};

// A disk whose writes can stop half-way (leaving a partial file, like a full device), whose
// renames can fail, and whose reads can fail.
class FaultyFileSystem : public FileSystem {
public:
    bool failCopyHalfway = false;
    bool failWriteHalfway = false;
    bool failRename = false;
    bool failRead = false;

    void WriteFile(const fs::path& path, std::string_view bytes) override {
        if (!failWriteHalfway) return FileSystem::WriteFile(path, bytes);
        FileSystem::WriteFile(path, bytes.substr(0, bytes.size() / 2));
        throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::io_error));
    }
    void CopyFile(const fs::path& from, const fs::path& to) override {
        if (!failCopyHalfway) return FileSystem::CopyFile(from, to);
        const std::string bytes = FileSystem::ReadFile(from);
        FileSystem::WriteFile(to, std::string_view(bytes).substr(0, bytes.size() / 2));
        throw fs::filesystem_error("cannot write", to, std::make_error_code(std::errc::io_error));
    }
    std::string ReadFile(const fs::path& path) override {
        if (failRead) {
            throw fs::filesystem_error("cannot read", path,
                                       std::make_error_code(std::errc::io_error));
        }
        return FileSystem::ReadFile(path);
    }
    void Rename(const fs::path& from, const fs::path& to) override {
        if (failRename) FailRename(from, to);
        FileSystem::Rename(from, to);
    }
    void RenameNoReplace(const fs::path& from, const fs::path& to) override {
        if (failRename) FailRename(from, to);
        FileSystem::RenameNoReplace(from, to);
    }

private:
    [[noreturn]] static void FailRename(const fs::path& from, const fs::path& to) {
        throw fs::filesystem_error("cannot rename", from, to,
                                   std::make_error_code(std::errc::io_error));
    }
};

// A fresh data folder with the library's paths pointing into it and a fixed clock
// (31 January 2024, 15:42 local time).
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = temp.path() / "data";
        engine::Application::SetPersistentDataPath(data.string());
        Files::Initialize();
        savedClock = Files::localTime;
        Files::localTime = [this] { return now; };
        now = {};
        now.tm_year = 2024 - 1900;
        now.tm_mon = 0;
        now.tm_mday = 31;
        now.tm_hour = 15;
        now.tm_min = 42;
    }
    void TearDown() override {
        Files::localTime = savedClock;
        engine::Application::SetPersistentDataPath("");
    }

    fs::path Library() const { return Files::SAVED_RECORDINGS_FOLDER_PATH; }
    std::string SavedPath(const std::string& fileName) const {
        return (Library() / fileName).string();
    }
    void Record(const std::string& bytes) { WriteBytes(Files::RECORDING_FILE_PATH, bytes); }

    testsupport::TempDir temp;
    fs::path data;
    std::tm now{};

private:
    std::function<std::tm()> savedClock;
};

}  // namespace recordings_test
