// --effect and --all: offline renders through the voice effects.
#include <emmintrin.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "Commands.h"
#include "app/audio/effects/EffectRenderer.h"

namespace fx {

namespace {

constexpr int MIN_RATE = 8000;
constexpr int MAX_RATE = 192000;

// Parse fills this in; an effect or dir left empty counts as not given, which the two commands
// check for themselves.
struct RenderArgs {
    std::string effect;                     // --effect NAME
    std::string dir;                        // --all DIR
    int rate = -1;                          // --rate HZ; -1 = the mixer's default
    std::optional<AudioFileFormat> format;  // --format NAME; else the output's extension, else WAV
    std::vector<std::string> files;
};

// Reads "--flag VALUE" pairs and plain file names; "" on success, else the usage error.
std::string Parse(const Args& args, const std::string& commandFlag, RenderArgs& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the calling command's own flag is accepted here, so --all given to RunEffect ends
        // up as an unknown option.
        const bool takesValue = arg == commandFlag || arg == "--rate" || arg == "--format";
        if (takesValue) {
            if (i + 1 >= args.size()) return arg + " needs a value";
            // The next argument is taken as it stands, even if it starts with a dash; a repeated
            // option overwrites the earlier value.
            const std::string& value = args[++i];
            if (arg == "--format") {
                out.format = AudioFileFormats::FromName(value);
                if (!out.format) return "--format takes wav, flac, ogg or mp3, not '" + value + "'";
            } else if (arg == "--rate") {
                int rate = 0;
                const auto [ptr, ec] =
                    std::from_chars(value.data(), value.data() + value.size(), rate);
                // The end pointer must reach the end of the text: "44.1" parses as 44 but stops at
                // the point and is refused. The range check also keeps a typed -1 from passing as
                // the default marker.
                if (ec != std::errc{} || ptr != value.data() + value.size() || rate < MIN_RATE ||
                    rate > MAX_RATE)
                    return "--rate takes a whole number of Hz from 8000 to 192000, not '" + value +
                           "'";
                out.rate = rate;
            } else if (commandFlag == "--effect") {
                out.effect = value;
            } else {
                out.dir = value;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else {
            out.files.push_back(arg);
        }
    }
    return {};
}

// Length, peak and RMS of what was written, gathered as it streams past: the peak in floats
// (exact), the squares summed in doubles. Sample i goes to running sum i % LANES, so that many
// additions proceed side by side.
class Levels {
public:
    void Add(const float* s, size_t n) {
        // Blocks may have any length. With n = 100, the first 96 samples go through the lanes and
        // the last 4 through the scalar peak and tail; below 16 everything takes the scalar path.
        const size_t whole = n - (n % LANES);
        AddSse2(s, whole, peaks, sums);
        for (size_t i = whole; i < n; ++i) {
            peak = std::max(peak, std::fabs(s[i]));
            tail += static_cast<double>(s[i]) * s[i];
        }
        count += n;
    }
    std::string Text(int sampleRate) const {
        // Folds the 16 lanes and the scalar remainder into one peak and one sum; until then
        // neither part alone covers the sound.
        double top = peak, sum = 0;
        for (int k = 0; k < LANES; ++k) {
            top = std::max(top, static_cast<double>(peaks[k]));
            sum += sums[k];
        }
        sum += tail;
        char text[96];
        const double seconds = sampleRate > 0 ? static_cast<double>(count) / sampleRate : 0;
        // An empty output reports 0 instead of dividing by zero. Samples 0.5 and -0.5 sum to 0.5
        // in squares, so the RMS is sqrt(0.5 / 2) = 0.5.
        const double rms = count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count));
        std::snprintf(text, sizeof(text), "%.2f s at %d Hz, peak %.3f, RMS %.3f", seconds,
                      sampleRate, top, rms);
        return text;
    }

private:
    // AddSse2 hard-codes this width as 4 registers of 4 floats and 8 of 2 doubles, so the loop
    // counts there must change with it.
    static constexpr int LANES = 16;

    // n is a multiple of LANES.
    static void AddSse2(const float* s, size_t n, float* peaks, double* sums) {
        // Clearing the sign bit gives the absolute value without a branch.
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        __m128 p[4];
        __m128d q[8];
        // Earlier totals are loaded first and stored back at the end, so they carry over from
        // block to block. The unaligned loads put no alignment demand on the caller's samples.
        for (int k = 0; k < 4; ++k) p[k] = _mm_loadu_ps(peaks + 4 * k);
        for (int k = 0; k < 8; ++k) q[k] = _mm_loadu_pd(sums + 2 * k);
        for (size_t i = 0; i < n; i += LANES) {
            for (int k = 0; k < 4; ++k) {
                const __m128 x = _mm_loadu_ps(s + i + 4 * k);
                p[k] = _mm_max_ps(p[k], _mm_and_ps(x, absMask));
                // The conversion widens only the two low floats, so the upper pair is moved down
                // for a second one. For k = 1, samples 4 and 5 go to q[2] and samples 6 and 7 to
                // q[3].
                const __m128d lo = _mm_cvtps_pd(x), hi = _mm_cvtps_pd(_mm_movehl_ps(x, x));
                q[2 * k] = _mm_add_pd(q[2 * k], _mm_mul_pd(lo, lo));
                q[2 * k + 1] = _mm_add_pd(q[2 * k + 1], _mm_mul_pd(hi, hi));
            }
        }
        for (int k = 0; k < 4; ++k) _mm_storeu_ps(peaks + 4 * k, p[k]);
        for (int k = 0; k < 8; ++k) _mm_storeu_pd(sums + 2 * k, q[k]);
    }

    float peaks[LANES] = {};
    double sums[LANES] = {};
    float peak = 0;
    double tail = 0;
    size_t count = 0;
};

// Renders one effect into one file as it is mixed; returns the exit status.
int RenderOne(const std::string& input, const std::string& effect, int rate,
              const std::string& output, AudioFileFormat format) {
    EffectRenderer::Output rendered;
    SoundFileWriter writer(output, format);
    Levels levels;
    bool writeFailed = false;
    // The writer is opened on the first block, not earlier, because the sample rate comes from the
    // render itself; this relies on Render having set rendered.sampleRate before it calls the
    // sink. Levels counts a block only after it was appended.
    const EffectRenderer::Sink sink = [&](const float* s, size_t n) {
        if ((!writer.IsOpen() && !writer.Open(rendered.sampleRate)) || !writer.Append(s, n)) {
            writeFailed = true;
            return false;
        }
        levels.Add(s, n);
        return true;
    };
    std::string error;
    if (!EffectRenderer::Render(input, effect, rate, sink, rendered, error)) {
        // Tested first, so that a block the writer refused is blamed on the output and not
        // reported as an unreadable input.
        if (writeFailed) {
            PrintError(output + ": cannot write: " + writer.Error());
            return EXIT_FAILED;
        }
        PrintError(input + ": " + error);
        // The status hangs on the exact wording of this message; if the renderer's text changes,
        // an unfinished render would be reported as EXIT_INPUT.
        return error == "the render did not finish" ? EXIT_FAILED : EXIT_INPUT;
    }
    // The report line below is reached only after a successful commit, so it never announces an
    // output that failed.
    if (!writer.Commit(rendered.sampleRate)) {
        PrintError(output + ": cannot write: " + writer.Error());
        return EXIT_FAILED;
    }
    std::fprintf(ReportStream(output), "%s: %s -> %s (%s)\n", effect.c_str(), input.c_str(),
                 output.c_str(), levels.Text(rendered.sampleRate).c_str());
    return EXIT_OK;
}

bool IsKnownEffect(const std::string& name) {
    // Kept in one local so that begin and end belong to the same container.
    const auto names = EffectRenderer::EffectNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

int RunEffect(const Args& args) {
    RenderArgs a;
    if (std::string e = Parse(args, "--effect", a); !e.empty()) return UsageError(e);
    if (a.effect.empty()) return UsageError("--effect needs an effect name");
    if (!IsKnownEffect(a.effect))
        return UsageError("unknown effect '" + a.effect + "' (--list prints the names)");
    if (a.files.size() != 2) return UsageError("--effect takes IN.wav and OUT.wav");
    // The command line is checked in full before the input is touched, so a bad option gives
    // EXIT_USAGE even when the file is unreadable too.
    if (std::string why = EffectRenderer::CheckReadable(a.files[0]); !why.empty()) {
        PrintError(a.files[0] + ": cannot read: " + why);
        return EXIT_INPUT;
    }
    // An explicit --format wins over the extension: with --format flac, a name ending in .wav is
    // still written as FLAC.
    const AudioFileFormat format =
        a.format.value_or(AudioFileFormats::FromPath(a.files[1]).value_or(AudioFileFormat::Wav));
    return RenderOne(a.files[0], a.effect, a.rate, a.files[1], format);
}

int RunAll(const Args& args) {
    RenderArgs a;
    if (std::string e = Parse(args, "--all", a); !e.empty()) return UsageError(e);
    if (a.dir.empty()) return UsageError("--all needs an output folder");
    if (a.files.size() != 1) return UsageError("--all takes one IN.wav");
    if (std::string why = EffectRenderer::CheckReadable(a.files[0]); !why.empty()) {
        PrintError(a.files[0] + ": cannot read: " + why);
        return EXIT_INPUT;
    }
    std::error_code ec;
    std::filesystem::create_directories(a.dir, ec);
    // Success is judged by whether the folder exists now, not by the result of creating it, so an
    // existing folder is fine. An unreadable input has already returned, leaving no new folder
    // behind.
    if (!std::filesystem::is_directory(a.dir, ec)) {
        PrintError(a.dir + ": cannot make the output folder");
        return EXIT_FAILED;
    }
    const AudioFileFormat format = a.format.value_or(AudioFileFormat::Wav);
    for (const std::string& effect : EffectRenderer::EffectNames()) {
        const std::string name = effect + "." + AudioFileFormats::Name(format);
        const std::string out = (std::filesystem::path(a.dir) / name).string();
        // The first failure ends the run with its status; files finished for earlier effects stay
        // in the folder.
        if (int status = RenderOne(a.files[0], effect, a.rate, out, format); status != EXIT_OK)
            return status;
    }
    return EXIT_OK;
}

}  // namespace fx
