#pragma once
// A file being written that takes its place only when complete, and that never destroys what
// the path names when that is not a plain file.
//
//   engine::OutputFile out;
//   if (!out.Open("take.wav")) fail(out.Error());
//   out.Write(bytes, n); out.WriteAt(0, header, 44);
//   if (!out.Commit()) fail(out.Error());   // a failed write anywhere shows up here at the latest
//
// What the path names decides how it is written:
// - nothing, or a regular file: a hidden temporary (mkstemp, same folder, short name) that is
//   renamed over the path on Commit; the old file stays until then and keeps its permissions.
// - a symbolic link: the same, at the link's final target; the link itself stays.
// - a character device or a FIFO (/dev/null, /dev/stdout, a pipe): written straight into it.
//   Such a sink cannot seek, so the bytes wait in memory and are written out on Commit.
// - anything else (a folder, a block device, a socket): refused.
// Every write and the close are checked; a temporary that is not committed is removed, also
// when the process is ended by SIGINT, SIGTERM or SIGHUP once RemoveTemporariesOnSignals() ran.
// A process killed outright (SIGKILL, a crash, power loss) leaves its temporary behind: the
// writer holds an exclusive flock on it for its whole life, so RemoveAbandonedTemporaries()
// at the next start can tell one whose writer is gone (it can be locked) from one still being
// written by another running instance (it cannot), without guessing from ages.
//
// One thread per object.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // discards unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const std::string& path);
    bool IsOpen() const { return fd >= 0; }
    // Appends at the current position.
    bool Write(const void* data, size_t size);
    // Writes at `offset` without moving the current position.
    bool WriteAt(int64_t offset, const void* data, size_t size);
    // Moves the current position (SEEK_SET, SEEK_CUR, SEEK_END); -1 on an error.
    int64_t Seek(int64_t offset, int whence);
    int64_t Tell() const { return position; }
    int64_t Length() const { return length; }
    // Cuts what was written back to `size` bytes (never longer).
    bool Truncate(int64_t size);
    // After a failed write: keeps the bytes that reached the file (Length() counts those of a
    // write cut short) so that they can still be committed; false when the file is gone.
    bool AcceptWritten();
    // Makes the written bytes the file at the path; false (and the old file kept) on a failure.
    // With `sync` the data reaches the device before the rename.
    bool Commit(bool sync = false);
    // Drops what was written; the path keeps what it had.
    void Discard();

    // The last failure, e.g. "cannot write: No space left on device".
    const std::string& Error() const { return error; }
    int ErrorNumber() const { return errorNumber; }  // errno of the last failure
    // Where the bytes go until Commit ("" for a device or FIFO).
    const std::string& TemporaryPath() const { return temp; }

    // Installs handlers for SIGINT, SIGTERM and SIGHUP that remove every temporary still open,
    // then end the process as the signal would have. Call once, early, from main().
    static void RemoveTemporariesOnSignals();

    // Removes the temporaries in `folder` (not below it) that no live OutputFile holds; returns
    // how many went. Only names of this class's temporaries are touched.
    static int RemoveAbandonedTemporaries(const std::string& folder);
    static constexpr const char* TEMPORARY_PREFIX = ".part-locked-";
    // For a writer of its own (a temporary named with TEMPORARY_PREFIX, created exclusively):
    // takes the lock that keeps the clean-up away. False when a clean-up removed the file first
    // (make another). The lock lasts while a descriptor of this open file stays open.
    static bool LockTemporary(int fd);

private:
    bool Fail(const std::string& what, int errorNumber);

    int fd = -1;
    bool direct = false;  // a device or FIFO: bytes kept in `pending`
    std::vector<uint8_t> pending;
    int64_t position = 0;
    int64_t length = 0;
    std::string target;  // the file that is replaced (a link's target)
    std::string temp;
    int slot = -1;  // in the signal handler's list of temporaries
    bool failed = false;
    std::string error;
    int errorNumber = 0;
};

}  // namespace engine
