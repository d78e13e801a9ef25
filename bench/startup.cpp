// Whole-process runs of chirppuppet-fx (spawn, start-up, work, exit), the cost a batch script
// pays per file: the bare start-up (--list) and a render of one second of silence, which is
// little more than start-up, reading and writing. Needs chirppuppet-fx built next to this
// program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path Tool() { return fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet-fx"; }

// Runs the tool with its output discarded; false when it cannot start or fails.
bool Run(const std::vector<std::string>& args) {
    const std::string tool = Tool().string();
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RunEach(benchmark::State& state, const std::vector<std::string>& args) {
    if (!fs::exists(Tool())) {
        state.SkipWithError("chirppuppet-fx is not built next to this benchmark");
        return;
    }
    for (auto _ : state) {
        if (!Run(args)) {
            state.SkipWithError("chirppuppet-fx failed");
            return;
        }
    }
}

void BM_FxList(benchmark::State& state) { RunEach(state, {"--list"}); }
BENCHMARK(BM_FxList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FxRenderOneSecondOfSilence(benchmark::State& state) {
    const fs::path out =
        fs::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()) + ".wav");
    RunEach(state, {"--effect", "Squirrel", std::string(CHIRP_FIXTURES_DIR) + "/silence_1s_48k.wav",
                    out.string()});
    fs::remove(out);
}
BENCHMARK(BM_FxRenderOneSecondOfSilence)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
