// The output file on every kind of thing a path can name, and on the ways a write can end.
#include "engine/platform/OutputFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes "hello", then "J" over the first byte, as a header written last would be.
bool WriteHello(engine::OutputFile& out, const fs::path& path) {
    return out.Open(path) && out.Write("hello", 5) && out.WriteAt(0, "J", 1) && out.Commit();
}

}  // namespace

TEST(OutputFile, PlainFilesAndLinksGetTheBytesOnlyOnCommit) {
    testsupport::TempDir dir;
    Write(dir / "old.txt", "old");
    ::chmod((dir / "old.txt").c_str(), 0604);
    Write(dir / "target.txt", "target");
    fs::create_symlink("target.txt", dir / "link");
    fs::create_symlink("link", dir / "chain");
    fs::create_symlink("made.txt", dir / "dangling");
    struct Case {
        const char* path;
        const char* written;  // the file that gets the bytes
    };
    const Case cases[] = {
        {"new.txt", "new.txt"},  {"old.txt", "old.txt"},   {"link", "target.txt"},
        {"chain", "target.txt"}, {"dangling", "made.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const bool existed = fs::exists(dir / c.written);
        const std::string before = Read(dir / c.written);
        engine::OutputFile out;
        ASSERT_TRUE(out.Open(dir / c.path)) << out.Error();
        ASSERT_TRUE(out.Write("hello", 5));
        ASSERT_TRUE(out.WriteAt(0, "J", 1));
        EXPECT_EQ(out.Length(), 5);
        EXPECT_EQ(fs::exists(dir / c.written), existed) << "not before the commit";
        EXPECT_EQ(Read(dir / c.written), before);
        Write(dir / "target.txt", "target");
        ASSERT_TRUE(out.Commit()) << out.Error();
        EXPECT_EQ(Read(dir / c.written), "Jello");
    }
    for (const char* link : {"link", "chain", "dangling"}) EXPECT_TRUE(fs::is_symlink(dir / link));
    EXPECT_EQ(fs::status(dir / "old.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"chain", "dangling", "link", "made.txt",
                                                           "new.txt", "old.txt", "target.txt"}));
}

TEST(OutputFile, DiscardOrDestructionKeepsWhatWasThere) {
    testsupport::TempDir dir;
    Write(dir / "old.txt", "old");
    {
        engine::OutputFile out;
        ASSERT_TRUE(out.Open(dir / "old.txt"));
        ASSERT_TRUE(out.Write("new", 3));
        EXPECT_FALSE(out.TemporaryPath().empty());
        EXPECT_TRUE(fs::exists(out.TemporaryPath()));
    }
    engine::OutputFile out;
    ASSERT_TRUE(out.Open(dir / "old.txt"));
    ASSERT_TRUE(out.Write("new", 3));
    out.Discard();
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(Read(dir / "old.txt"), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"old.txt"});
}

TEST(OutputFile, WhatIsNotAFileOrASinkIsRefused) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "folder");
    fs::create_symlink("loop", dir / "loop");
    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {dir / "folder", "Is a directory"},
        {dir / "loop", "Too many levels of symbolic links"},
        {dir / "missing" / "x", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::OutputFile out;
        EXPECT_FALSE(out.Open(c.path));
        EXPECT_NE(out.Error().find(c.reason), std::string::npos) << out.Error();
        EXPECT_FALSE(out.Write("x", 1));
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "loop"}));
}

// A FIFO cannot seek: the bytes wait and go out whole on Commit, header included.
TEST(OutputFile, AFifoGetsTheBytesOnCommitAndStaysAFifo) {
    testsupport::TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = Read(fifo); });
    engine::OutputFile out;
    EXPECT_TRUE(WriteHello(out, fifo)) << out.Error();
    reader.join();
    EXPECT_EQ(got, "Jello");
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

// A full disk: the failure shows at the write and again at Commit, the old file stays; the
// bytes that did reach the disk can still be kept on purpose (a recording cut short).
TEST(OutputFile, AFullDiskFailsTheWriteAndKeepsTheOldFileUnlessAccepted) {
    testsupport::SmallDisk disk(256 << 10);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    Write(disk / "old.bin", "old");
    const std::string block(64 << 10, 'x');
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        engine::OutputFile out;
        ASSERT_TRUE(out.Open(disk / "old.bin"));
        bool failed = false;
        for (int i = 0; i < 10 && !failed; ++i) failed = !out.Write(block.data(), block.size());
        ASSERT_TRUE(failed);
        EXPECT_NE(out.Error().find("No space left on device"), std::string::npos) << out.Error();
        const int64_t reached = out.Length();
        EXPECT_GT(reached, 64 << 10);
        if (accept) {
            ASSERT_TRUE(out.AcceptWritten());
            ASSERT_TRUE(out.Commit()) << out.Error();
            EXPECT_EQ(static_cast<int64_t>(fs::file_size(disk / "old.bin")), reached);
        } else {
            EXPECT_FALSE(out.Commit());
            EXPECT_EQ(Read(disk / "old.bin"), "old");
        }
        EXPECT_EQ(Names(disk.path()), std::vector<std::string>{"old.bin"});
    }
}

// A writer killed outright leaves its temporary; the next start's clean-up removes it, but never
// one that a live writer still holds (here or in another process), nor files that are not ours.
TEST(OutputFile, TheCleanUpRemovesOnlyTemporariesWhoseWriterIsGone) {
    testsupport::TempDir dir;
    Write(dir / "old.bin", "old");
    Write(dir / ".part-abcdefghij", "another writer's, not locked");  // not of this class

    // A child writes and is killed mid-file, and another stays alive mid-file until told.
    const auto writeInChild = [&](bool die) {
        int ready[2], hold[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(hold), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto* out = new engine::OutputFile;  // never destroyed: a kill runs no destructor
            const bool ok = out->Open(dir / "old.bin") && out->Write("partial", 7);
            if (::write(ready[1], ok ? "y" : "n", 1) != 1) ::_exit(1);
            if (die) ::raise(SIGKILL);
            char c;
            if (::read(hold[0], &c, 1) != 1) ::_exit(1);
            ::_exit(out->Commit() ? 0 : 1);
        }
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(hold[0]);
        return std::pair<pid_t, int>{pid, hold[1]};
    };
    const auto [killed, unusedHold] = writeInChild(true);
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    ::close(unusedHold);
    const auto [alive, hold] = writeInChild(false);
    engine::OutputFile here;
    ASSERT_TRUE(here.Open(dir / "here.bin") && here.Write("mine", 4));

    const auto temporaries = [&] {
        int n = 0;
        for (const std::string& name : Names(dir.path()))
            n += name.rfind(engine::OutputFile::TEMPORARY_PREFIX, 0) == 0;
        return n;
    };
    ASSERT_EQ(temporaries(), 3);  // the dead child's, the live child's, this one's
    EXPECT_EQ(engine::OutputFile::RemoveAbandonedTemporaries(dir.path()), 1);
    EXPECT_EQ(temporaries(), 2);
    EXPECT_EQ(engine::OutputFile::RemoveAbandonedTemporaries(dir.path()), 0);

    // The live writers finish as if nothing happened.
    ASSERT_EQ(::write(hold, "c", 1), 1);
    ::close(hold);
    ASSERT_EQ(::waitpid(alive, &status, 0), alive);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(here.Commit()) << here.Error();
    EXPECT_EQ(Read(dir / "old.bin"), "partial");
    EXPECT_EQ(Read(dir / "here.bin"), "mine");
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{".part-abcdefghij", "here.bin", "old.bin"}));
}
