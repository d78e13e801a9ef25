// A headless video take as a batch user runs it: the real chirppuppet (start-up, menu, play
// screen, the take with its ending, the file) held to two cores, with the speech clip. Reported:
// the video's length over the run's wall time (at least 3: three times faster than real time)
// and the CPU the run spent per second of video. Needs chirppuppet built next to this program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int CORES = 2;

fs::path App() { return fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet"; }

// The first CORES processors this process may use.
bool PickCores(cpu_set_t& set) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return false;
    CPU_ZERO(&set);
    int picked = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && picked < CORES; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &set);
            ++picked;
        }
    return picked == CORES;
}

struct RunResult {
    bool ok = false;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;  // user and system, all threads
};

RunResult RunTake(const std::vector<std::string>& args, const cpu_set_t& cores) {
    const std::string app = App().string();
    std::vector<char*> argv{const_cast<char*>(app.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        sched_setaffinity(0, sizeof(cores), &cores);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(app.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    result.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// The file's length as a player reports it; negative when it cannot be read.
double VideoSeconds(const fs::path& file) {
    const std::string command = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                                file.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1.0;
    double seconds = -1.0;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1.0;
    pclose(pipe);
    return seconds;
}

void BM_HeadlessTakeOnTwoCores(benchmark::State& state) {
    if (!fs::exists(App())) {
        state.SkipWithError("chirppuppet is not built next to this benchmark");
        return;
    }
    cpu_set_t cores;
    if (!PickCores(cores)) {
        state.SkipWithError("fewer than two processors are available");
        return;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("chirp-bench-take-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path out = folder / "take.mp4";
    const std::vector<std::string> args = {"--headless",
                                           "--take",
                                           "Helium",
                                           "--mic-file",
                                           std::string(CHIRP_FIXTURES_DIR) + "/speech_en_16k.wav",
                                           "--take-out",
                                           out.string()};
    double wall = 0.0, cpu = 0.0, video = 0.0;
    for (auto _ : state) {
        fs::remove(out);
        const RunResult r = RunTake(args, cores);
        const double length = r.ok ? VideoSeconds(out) : -1.0;
        if (length <= 0.0) {
            state.SkipWithError("the take failed or wrote no readable video");
            break;
        }
        state.SetIterationTime(r.wallSeconds);
        wall += r.wallSeconds;
        cpu += r.cpuSeconds;
        video += length;
    }
    if (wall > 0.0) {
        state.counters["video_s"] =
            benchmark::Counter(video / static_cast<double>(state.iterations()));
        state.counters["x_realtime"] = benchmark::Counter(video / wall);
        state.counters["cpu_s_per_video_s"] = benchmark::Counter(cpu / video);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_HeadlessTakeOnTwoCores)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
