/*
 * Turns a recording into a finished sound file by running a separate renderer program and then
 * placing its output. Export makes the folder, has RunCapturing start the renderer and collect
 * what it prints, and on exit status 0 gives the hidden partial file its first free visible name;
 * otherwise the printed text goes into the failure reason. ExportFolder, FileBaseName and
 * RendererPath work out values a caller can pass to Export. Nothing is kept between calls, and
 * Export blocks its thread until the renderer has ended.
 */
#include "app/recordings/VoiceExporter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The value of XDG_MUSIC_DIR in a user-dirs.dirs file: `XDG_MUSIC_DIR="$HOME/Music"`.
std::string MusicDirFromUserDirs(const fs::path& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_MUSIC_DIR=";
        // Leading blanks are skipped and the key has to follow at once, so a line starting with #
        // does not match. The first matching line decides.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // rfind with position 0 is a prefix test. With home /home/u, "$HOME/Music" has lost its
        // quotes above, now loses its first five characters, and becomes /home/u/Music.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        return value;
    }
    return {};
}

// Runs argv[0] without a shell, its standard output and error into `output`; the exit status,
// or -1 when it could not be started.
int RunCapturing(const std::vector<std::string>& args, std::string& output) {
    int pipeFds[2];
    // Close-on-exec keeps the two pipe ends themselves out of the child; the copies that dup2 puts
    // on its standard output and error do not carry the flag and stay open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or read would never report end of file and the loop
    // below would not finish.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        output = std::strerror(spawned);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            // Reading goes on once the text has reached 65536 bytes, but the rest is dropped: a
            // child facing a full pipe would block and never exit. The last chunk accepted can
            // bring the text to at most 65535 + 4096 = 69631 bytes.
            if (output.size() < 65536) output.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay unreaped and status
    // would still be 0, which reads as success.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The renderer's message without its program prefix, first line only.
std::string RendererReason(std::string text) {
    const std::string prefix = "chirppuppet-fx: ";
    const size_t at = text.find(prefix);
    // Cut before the line is chosen, so the line kept is the renderer's own even when other output
    // comes before it.
    if (at != std::string::npos) text = text.substr(at + prefix.size());
    if (const size_t nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    return text.empty() ? "the voice could not be rendered" : text;
}

}  // namespace

std::string VoiceExporter::MusicFolder() {
    const std::string home = Env("HOME");
    std::string music = Env("XDG_MUSIC_DIR");
    if (music.empty()) {
        std::string config = Env("XDG_CONFIG_HOME");
        if (config.empty() && !home.empty()) config = home + "/.config";
        if (!config.empty())
            music = MusicDirFromUserDirs(fs::path(config) / "user-dirs.dirs", home);
    }
    if (music.empty()) return {};
    std::error_code ec;
    // The home folder itself is how the user-dirs file says "no music folder".
    if (!home.empty() && fs::equivalent(music, home, ec)) return {};
    // A path that does not exist makes equivalent fail and return false, so a missing folder gets
    // past the test above and is turned away here.
    if (!fs::is_directory(music, ec)) return {};
    return music;
}

std::string VoiceExporter::ExportFolder(const std::string& dataFolder) {
    const std::string music = MusicFolder();
    return music.empty() ? (fs::path(dataFolder) / "exports").string()
                         : (fs::path(music) / "ChirpPuppet").string();
}

std::string VoiceExporter::FileBaseName(const std::string& recordingName,
                                        const std::string& characterName) {
    std::string name =
        (recordingName.empty() ? std::string("recording") : recordingName) + " - " + characterName;
    // The cast matters: where char is signed, the bytes of non-ASCII UTF-8 letters are negative
    // and would all fall below 0x20. A recording "a/b" with the character "Fox" becomes "a_b -
    // Fox".
    for (char& c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    // A leading dot would hide the file.
    if (!name.empty() && name.front() == '.') name.front() = '_';
    return name;
}

std::string VoiceExporter::RendererPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("chirppuppet-fx") : (self.parent_path() / "chirppuppet-fx").string();
}

VoiceExporter::Outcome VoiceExporter::Export(const std::string& recording,
                                             const std::string& effect, const std::string& folder,
                                             const std::string& baseName, AudioFileFormat format,
                                             const std::string& renderer) {
    Outcome outcome;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder's presence decides, not ec, which only adds detail to the message.
    if (!fs::is_directory(folder)) {
        outcome.reason =
            "the folder " + folder + " cannot be made" + (ec ? ": " + ec.message() : std::string());
        return outcome;
    }
    // The render lands on a hidden name first; it then takes the first free numbered name by a
    // hard link, which fails instead of replacing a file that appeared meanwhile.
    const std::string ext = AudioFileFormats::Name(format);
    // The process id keeps two running copies of the program off the same partial file, and
    // sharing the target's folder lets link and rename work within one directory.
    const fs::path part =
        fs::path(folder) / ("." + baseName + "." + std::to_string(getpid()) + ".part");
    std::string said;
    const int status = RunCapturing(
        {renderer, "--effect", effect, "--format", ext, recording, part.string()}, said);
    if (status != 0) {
        fs::remove(part, ec);
        outcome.reason = status < 0 ? "the renderer " + renderer + " cannot be started: " + said
                                    : RendererReason(said);
        return outcome;
    }
    // n = 1 tries the plain name, n = 2 gives "name (2).wav", and so on up to 9999. A name already
    // taken moves on to the next number; any other failure ends the search.
    for (int n = 1; n < 10000; ++n) {
        const std::string name =
            baseName + (n == 1 ? "" : " (" + std::to_string(n) + ")") + "." + ext;
        const fs::path target = fs::path(folder) / name;
        bool placed = link(part.c_str(), target.c_str()) == 0;
        if (placed) {
            // Both names now point at the same file, so removing the hidden one leaves the
            // finished one.
            fs::remove(part, ec);
        } else if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP) {
            // A folder without hard links (a FAT stick): a rename, after a look at the name.
            if (fs::exists(target, ec)) continue;
            placed = rename(part.c_str(), target.c_str()) == 0;
        } else if (errno == EEXIST) {
            continue;
        }
        if (placed) {
            outcome.ok = true;
            outcome.path = target.string();
            return outcome;
        }
        {
            outcome.reason = "cannot write " + target.string() + ": " + std::strerror(errno);
            break;
        }
    }
    if (outcome.reason.empty()) outcome.reason = "no free file name in " + folder;
    fs::remove(part, ec);
    return outcome;
}

bool VoiceExporter::Reveal(const std::string& folder) {
    std::vector<std::string> args = {"/usr/bin/xdg-open", folder};
    // The bare name selects posix_spawnp below, which searches PATH; the absolute path goes to
    // posix_spawn, which does not.
    if (access(args[0].c_str(), X_OK) != 0) args[0] = "xdg-open";
    std::vector<char*> argv = {args[0].data(), args[1].data(), nullptr};
    pid_t pid = 0;
    const int spawned = args[0].front() == '/'
                            ? posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                            : posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawned != 0) return false;
    // Reaped aside, so that the file manager's start never holds up a frame.
    std::thread([pid] {
        // pid was copied into the lambda because this thread outlives the call. Without the wait
        // the ended child would stay as a zombie.
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
