/*
 * Plays a video file by decoding it on a worker thread while the owner's thread keeps the clock. A
 * Decoder first turns the sound track into one clip, then fills a short queue of converted
 * pictures; Step collects the results under its mutex, uploads the newest due picture and raises
 * the events. The clock follows the sound while it plays and real time otherwise. After Prepare,
 * Update or PollEvents has to be called, as the player counts as prepared only once Step has seen
 * the first picture. A seek raises a generation number, so pictures decoded for the old position
 * are discarded.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// At 1920x1080 each picture takes 8,294,400 bytes, so a full queue holds about 33 MB.
constexpr size_t QUEUE_FRAMES = 4;      // pictures decoded ahead of the clock
constexpr int MAX_PICTURE_SIDE = 8192;  // larger streams are refused, not allocated
// A count of mono samples, not a time: at 96 kHz it is reached after 15 minutes.
constexpr int64_t MAX_AUDIO_SAMPLES = 48000LL * 60 * 30;  // half an hour at 48 kHz

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsCloser {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;

// Opens the file; throws std::runtime_error with a readable reason.
FormatPtr OpenFormat(const std::string& url) {
    AVFormatContext* raw = nullptr;
    const int rc = avformat_open_input(&raw, url.c_str(), nullptr, nullptr);
    // A failed open leaves raw null, so there is nothing to free before the throw; from here on
    // fmt owns the context, also when reading the stream info fails.
    if (rc < 0) throw std::runtime_error("cannot open " + url + ": " + AvError(rc));
    FormatPtr fmt(raw);
    const int info = avformat_find_stream_info(fmt.get(), nullptr);
    if (info < 0) throw std::runtime_error("cannot read " + url + ": " + AvError(info));
    return fmt;
}

CodecPtr OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw std::runtime_error("no decoder for " +
                                 std::string(avcodec_get_name(stream->codecpar->codec_id)));
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw std::runtime_error("out of memory");
    if (avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0)
        throw std::runtime_error("bad stream parameters");
    ctx->thread_count = 1;  // the worker is the decoding thread; short clips need no more
    const int rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) throw std::runtime_error("cannot open the decoder: " + AvError(rc));
    return ctx;
}

int FirstStream(const AVFormatContext* fmt, AVMediaType type) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_type == type) return static_cast<int>(i);
    return -1;
}

// Whether a file's data ends before its index does (a take whose writing stopped keeps the index
// it wrote first): the demuxer then reports a plain end, so the packets are counted against the
// samples the index promises, and a sample cut through is marked corrupt.
class Completeness {
public:
    explicit Completeness(const AVFormatContext* f) : seen(f->nb_streams, 0) {}
    void Saw(const AVPacket& p) {
        // Some formats add streams while reading, so an index may lie beyond the counts sized at
        // the start.
        if (p.stream_index >= 0 && static_cast<size_t>(p.stream_index) < seen.size())
            ++seen[static_cast<size_t>(p.stream_index)];
        if (p.flags & AV_PKT_FLAG_CORRUPT) corrupt = true;
    }
    // Of every stream, or of one.
    bool CutShort(const AVFormatContext* f, int onlyStream = -1) const {
        if (corrupt) return true;
        for (unsigned i = 0; i < f->nb_streams && i < seen.size(); ++i) {
            if (onlyStream >= 0 && static_cast<int>(i) != onlyStream) continue;
            // nb_frames is 0 when the container states no count, and such a stream is not judged.
            // With 300 promised and 120 packets seen, the file is cut short.
            const int64_t promised = f->streams[i]->nb_frames;
            if (promised > 0 && seen[i] < promised) return true;
        }
        return false;
    }

private:
    std::vector<int64_t> seen;
    bool corrupt = false;
};

std::runtime_error Incomplete(const std::string& url, const std::string& why) {
    return std::runtime_error(url + " is damaged or incomplete: " + why);
}

}  // namespace

// Owns the worker thread and its FFmpeg state. Size, rate, duration and sound are written before
// opened is set and stay unchanged afterwards, so the player can read them without the lock once
// it has seen opened under it. The queue, spare buffers, eof, error and seek fields can still
// change and need the mutex.
struct VideoPlayer::Decoder {
    struct Picture {
        int64_t index = 0;
        double pts = 0.0;  // seconds from the start
        uint64_t generation = 0;
        std::vector<uint32_t> argb;
    };

    explicit Decoder(std::string path) : url(std::move(path)) {
        // Failures reach the caller as errorReceived messages; FFmpeg's own lines would only
        // repeat them on stderr.
        static std::once_flag quiet;
        std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
        worker = std::thread([this] { Run(); });
    }
    // quit is set under the mutex so the worker cannot miss it between testing its condition and
    // going to sleep. The join has to finish before the members are destroyed, since the worker
    // uses them.
    ~Decoder() {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_all();
        worker.join();
    }

    // Main thread: asks for a seek; pictures of earlier generations are dropped.
    void Seek(int64_t frame) {
        {
            std::lock_guard lock(mutex);
            seekTarget = std::max<int64_t>(0, frame);
            ++generation;
            for (auto& p : queue) spare.push_back(std::move(p.argb));
            queue.clear();
            eof = false;
        }
        wake.notify_all();
    }

    // Shared with the worker, under mutex
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable progress;  // a picture was queued, the stream ended or failed
    bool quit = false;
    bool opened = false;
    std::string error;
    int width = 0, height = 0;
    double fps = 30.0;
    double duration = 0.0;
    bool hasAudio = false;
    std::shared_ptr<AudioClip> audioClip;
    std::deque<Picture> queue;
    std::vector<std::vector<uint32_t>> spare;  // picture buffers for reuse
    bool eof = false;
    double lastPts = 0.0;  // of the last picture of the stream, once eof
    // Negative means no seek is waiting. A new request overwrites one not yet taken up, so quick
    // repeats collapse into the last.
    int64_t seekTarget = -1;
    // Raised by each Seek. The worker notes the value when it takes the seek up, and a picture or
    // end of stream reached under an older value is ignored.
    uint64_t generation = 0;

private:
    // Sound comes first, so whoever sees opened also knows whether there is a clip. An exception
    // leaving a thread function would end the program, hence failures become the error text that
    // Step picks up.
    void Run() {
        try {
            DecodeAudio();
            OpenVideo();
            DecodeVideo();
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex);
            error = e.what();
        }
        progress.notify_all();
    }

    // The first audio track, whole, mixed to mono at its own rate.
    void DecodeAudio() {
        FormatPtr fmt = OpenFormat(url);
        if (FirstStream(fmt.get(), AVMEDIA_TYPE_VIDEO) < 0)
            throw std::runtime_error(url + " holds no video stream");
        const int index = FirstStream(fmt.get(), AVMEDIA_TYPE_AUDIO);
        if (index < 0) return;
        CodecPtr dec;
        try {
            dec = OpenDecoder(fmt->streams[index]);
        } catch (const std::exception& e) {
            Log::Warning(std::string("VideoPlayer -> no sound: ") + e.what());
            return;
        }
        const int rate = dec->sample_rate;
        if (rate <= 0 || rate > 384000 || dec->ch_layout.nb_channels <= 0) return;
        SwrContext* rawSwr = nullptr;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        if (swr_alloc_set_opts2(&rawSwr, &mono, AV_SAMPLE_FMT_FLT, rate, &dec->ch_layout,
                                dec->sample_fmt, rate, 0, nullptr) < 0 ||
            swr_init(rawSwr) < 0) {
            swr_free(&rawSwr);
            return;
        }
        std::unique_ptr<SwrContext, SwrCloser> swr(rawSwr);
        std::vector<float> samples;
        PacketPtr packet(av_packet_alloc());
        FramePtr frame(av_frame_alloc());
        auto drain = [&]() {
            while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
                if (frame->ch_layout.nb_channels != dec->ch_layout.nb_channels ||
                    frame->sample_rate != rate || frame->format != dec->sample_fmt) {
                    av_frame_unref(frame.get());
                    continue;  // a change of format mid-stream: skip rather than misread
                }
                // swr_get_out_samples gives an upper bound: the vector grows by that much, then
                // shrinks to what swr_convert delivered, or to its old size on an error. Frames
                // that would pass MAX_AUDIO_SAMPLES are left out.
                const int room = swr_get_out_samples(swr.get(), frame->nb_samples);
                if (room > 0 && static_cast<int64_t>(samples.size()) + room <= MAX_AUDIO_SAMPLES) {
                    const size_t at = samples.size();
                    samples.resize(at + static_cast<size_t>(room));
                    uint8_t* out[] = {reinterpret_cast<uint8_t*>(samples.data() + at)};
                    const int got = swr_convert(swr.get(), out, room,
                                                const_cast<const uint8_t**>(frame->extended_data),
                                                frame->nb_samples);
                    samples.resize(at + static_cast<size_t>(std::max(0, got)));
                }
                av_frame_unref(frame.get());
            }
        };
        int rc = 0;
        Completeness completeness(fmt.get());
        while ((rc = av_read_frame(fmt.get(), packet.get())) >= 0) {
            completeness.Saw(*packet);
            if (packet->stream_index == index && avcodec_send_packet(dec.get(), packet.get()) >= 0)
                drain();
            av_packet_unref(packet.get());
            // Decoding a long track takes a while, so quit is tested after each packet and the
            // destructor's join need not wait for the rest.
            std::lock_guard lock(mutex);
            if (quit) return;
        }
        // A file cut short is reported, not played up to the cut as if it ended there.
        if (rc != AVERROR_EOF) throw Incomplete(url, AvError(rc));
        if (completeness.CutShort(fmt.get())) throw Incomplete(url, "its data ends early");
        // A null packet tells the decoder that no more input follows, so it hands over the frames
        // it held back.
        avcodec_send_packet(dec.get(), nullptr);
        drain();
        if (samples.empty()) return;
        auto clip = std::make_shared<AudioClip>(url, static_cast<int>(samples.size()), 1, rate);
        clip->SetData(samples.data(), static_cast<int>(samples.size()), 0);
        std::lock_guard lock(mutex);
        audioClip = std::move(clip);
        hasAudio = true;
    }

    void OpenVideo() {
        fmt = OpenFormat(url);
        videoIndex = FirstStream(fmt.get(), AVMEDIA_TYPE_VIDEO);
        if (videoIndex < 0) throw std::runtime_error(url + " holds no video stream");
        AVStream* st = fmt->streams[videoIndex];
        dec = OpenDecoder(st);
        if (dec->width <= 0 || dec->height <= 0 || dec->width > MAX_PICTURE_SIDE ||
            dec->height > MAX_PICTURE_SIDE)
            throw std::runtime_error(url + ": bad picture size " + std::to_string(dec->width) +
                                     "x" + std::to_string(dec->height));
        // The average rate is preferred, then r_frame_rate. When neither is usable, or the result
        // is not above 0 and at most 1000, 30 stands in, so later divisions by fps never meet
        // zero.
        AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0
                              ? st->avg_frame_rate
                              : st->r_frame_rate;
        double f = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
        if (!std::isfinite(f) || f <= 0.0 || f > 1000.0) f = 30.0;
        timeBase = av_q2d(st->time_base);
        startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        std::lock_guard lock(mutex);
        width = dec->width;
        height = dec->height;
        fps = f;
        duration = fmt->duration > 0 ? static_cast<double>(fmt->duration) / AV_TIME_BASE : 0.0;
    }

    // The worker's main loop. Each pass waits for room in the queue, a seek or quit, then moves
    // the decoder one step: feeding it a packet, taking out a picture, or noting the end.
    void DecodeVideo() {
        PacketPtr packet(av_packet_alloc());
        FramePtr frame(av_frame_alloc());
        int64_t target = 0;  // pictures before this index are decoded and dropped
        uint64_t gen = 0;
        bool sentEnd = false;
        bool anyPicture = false;
        // The count holds while reading runs from the start (a rewind starts it again).
        Completeness completeness(fmt.get());
        bool countFromStart = true;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] {
                    return quit || seekTarget >= 0 || (!eof && queue.size() < QUEUE_FRAMES);
                });
                if (quit) return;
                if (seekTarget >= 0) {
                    target = seekTarget;
                    seekTarget = -1;
                    gen = generation;
                    lock.unlock();
                    // Frame 50 at 25 fps is 2 s, about 25600 ticks at a time base of 1/12800. The
                    // backward flag asks for a keyframe at or before that point; decoding runs on
                    // from there and drops pictures with an index below target.
                    const int64_t ts = startPts + static_cast<int64_t>(static_cast<double>(target) /
                                                                       fps / timeBase);
                    av_seek_frame(fmt.get(), videoIndex, ts, AVSEEK_FLAG_BACKWARD);
                    // Clears pictures of the old position out of the decoder and lets it accept
                    // packets again after its end was signalled.
                    avcodec_flush_buffers(dec.get());
                    completeness = Completeness(fmt.get());
                    countFromStart = target == 0;
                    sentEnd = false;
                    continue;
                }
            }
            // Decode until one picture is kept or the stream ends.
            int rc = avcodec_receive_frame(dec.get(), frame.get());
            // EAGAIN means the decoder wants input: it gets a packet or the end signal, or, with
            // that signal already sent, the stream counts as finished.
            if (rc == AVERROR(EAGAIN)) {
                if (sentEnd)
                    rc = AVERROR_EOF;
                else if (const int read = av_read_frame(fmt.get(), packet.get()); read < 0) {
                    if (read != AVERROR_EOF) throw Incomplete(url, AvError(read));
                    // After a seek into the middle, the packets before it were not read, so a low
                    // count proves nothing.
                    if (countFromStart && completeness.CutShort(fmt.get(), videoIndex))
                        throw Incomplete(url, "its data ends early");
                    avcodec_send_packet(dec.get(), nullptr);
                    sentEnd = true;
                    continue;
                } else {
                    completeness.Saw(*packet);
                    if (packet->stream_index == videoIndex)
                        avcodec_send_packet(dec.get(), packet.get());
                    av_packet_unref(packet.get());
                    continue;
                }
            }
            if (rc == AVERROR_EOF || rc < 0) {
                std::lock_guard lock(mutex);
                // An end or decoding error before any picture was converted is a failure; later it
                // just ends the stream. eof is set only for the current generation, as a stale end
                // would stop decoding at the new position.
                if (!anyPicture && !opened)
                    throw std::runtime_error(url + ": no picture could be decoded");
                if (gen == generation) eof = true;
                progress.notify_all();
                continue;
            }
            const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                    ? frame->best_effort_timestamp
                                    : frame->pts;
            // Time since the stream's start, never negative; without a timestamp the count of
            // decoded pictures is used. At 25 fps, 0.48 s gives index 12.
            const double seconds =
                pts != AV_NOPTS_VALUE
                    ? std::max(0.0, static_cast<double>(pts - startPts) * timeBase)
                    : static_cast<double>(decodedCount) / fps;
            ++decodedCount;
            const auto index = static_cast<int64_t>(std::llround(seconds * fps));
            if (index < target || frame->width != width || frame->height != height) {
                av_frame_unref(frame.get());
                continue;
            }
            std::vector<uint32_t> argb;
            {
                std::lock_guard lock(mutex);
                if (!spare.empty()) {
                    argb = std::move(spare.back());
                    spare.pop_back();
                }
            }
            argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            if (!Convert(*frame, argb)) {
                av_frame_unref(frame.get());
                continue;
            }
            av_frame_unref(frame.get());
            anyPicture = true;
            std::lock_guard lock(mutex);
            // Tested under the same lock as the push, so Seek cannot slip in between and have an
            // old picture land in the queue it just emptied.
            if (gen != generation) continue;  // a seek came in meanwhile
            queue.push_back(Picture{index, seconds, gen, std::move(argb)});
            lastPts = std::max(lastPts, seconds);
            opened = true;
            progress.notify_all();
        }
    }

    bool Convert(const AVFrame& frame, std::vector<uint32_t>& argb) {
        // sws_getCachedContext keeps the context while the parameters match, else frees it and
        // makes a new one, so ownership is released before the call and taken back after.
        sws.reset(sws_getCachedContext(sws.release(), frame.width, frame.height,
                                       static_cast<AVPixelFormat>(frame.format), width, height,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws) return false;
        // BGRA bytes are ARGB8888 words on a little-endian machine.
        uint8_t* dst[] = {reinterpret_cast<uint8_t*>(argb.data())};
        const int dstStride[] = {width * 4};
        return sws_scale(sws.get(), frame.data, frame.linesize, 0, frame.height, dst, dstStride) >
               0;
    }

    std::string url;
    std::thread worker;
    FormatPtr fmt;
    CodecPtr dec;
    std::unique_ptr<SwsContext, SwsCloser> sws;
    int videoIndex = -1;
    double timeBase = 1.0;
    int64_t startPts = 0;
    int64_t decodedCount = 0;
};

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer() { Release(); }

// Returns to the state before Prepare but keeps source and the texture. Resetting the decoder
// joins the worker, so this can block until its current step is done.
void VideoPlayer::Release() {
    if (audio && decoder && decoder->hasAudio) audio->Stop();
    decoder.reset();
    preparedReported = false;
    failed = false;
    playing = false;
    wantPlay = false;
    audioEnded = false;
    clock = 0.0;
    shownFrame = -1;
}

void VideoPlayer::SetUrl(const std::string& url) {
    Release();
    source = url;
}

void VideoPlayer::SetTargetAudioPlayer(AudioPlayer* player) { audio = player; }

void VideoPlayer::EnableAudioTrack(int track, bool enabled) {
    if (track == 0) audioTrack0 = enabled;
}

// Does nothing while a decoder exists, even a failed one; Release, which SetUrl calls, has to come
// before another try.
void VideoPlayer::Prepare() {
    if (decoder) return;
    failed = false;
    preparedReported = false;
    decoder = std::make_unique<Decoder>(source);
}

// Turns true in Step, on the caller's thread, not at the moment the worker is ready.
bool VideoPlayer::isPrepared() const { return preparedReported; }

int VideoPlayer::width() const { return decoder && preparedReported ? decoder->width : 0; }
int VideoPlayer::height() const { return decoder && preparedReported ? decoder->height : 0; }
double VideoPlayer::frameRate() const { return decoder && preparedReported ? decoder->fps : 0.0; }
double VideoPlayer::length() const {
    if (!decoder || !preparedReported) return 0.0;
    std::lock_guard lock(decoder->mutex);
    double audioLength = 0.0;
    if (decoder->audioClip)
        audioLength =
            static_cast<double>(decoder->audioClip->samples()) / decoder->audioClip->frequency();
    return std::max(decoder->duration, audioLength);
}
bool VideoPlayer::hasAudio() const { return decoder && preparedReported && decoder->hasAudio; }

// Places the sound at the clock: 1.5 s at 44100 Hz is sample 66150. A position at or past the
// clip's end marks the sound as ended, and Step then runs on real time.
void VideoPlayer::StartAudio() {
    if (!audio || !audioTrack0 || !decoder || !decoder->hasAudio || audioEnded) return;
    const int rate = decoder->audioClip->frequency();
    const int at = static_cast<int>(clock * rate);
    if (at >= decoder->audioClip->samples()) {
        audioEnded = true;
        return;
    }
    audio->SetTimeSamples(at);
    audio->UnPause();
}

// Before preparation is reported the wish is only noted, and Step calls Play again after
// prepareCompleted. After a failure it does nothing.
void VideoPlayer::Play() {
    if (failed) return;
    if (!preparedReported) {
        wantPlay = true;
        Prepare();
        return;
    }
    if (playing) return;
    playing = true;
    StartAudio();
}

// Clearing wantPlay also cancels a Play still waiting for preparation.
void VideoPlayer::Pause() {
    wantPlay = false;
    if (!playing) return;
    playing = false;
    if (audio && decoder && decoder->hasAudio) audio->Pause();
}

void VideoPlayer::Stop() {
    Pause();
    if (preparedReported) SetFrame(0);
}

// Frame 75 at 25 fps sets the clock to 3.0 s at once, while the picture follows when the worker
// has decoded it. The sound is paused first and restarted from the new clock only if playing.
void VideoPlayer::SetFrame(int64_t frame) {
    if (!decoder || !preparedReported) return;
    frame = std::max<int64_t>(0, frame);
    clock = static_cast<double>(frame) / decoder->fps;
    audioEnded = false;
    shownFrame = -1;  // the first picture after the seek is shown whatever its time
    decoder->Seek(frame);
    if (audio && decoder->hasAudio) {
        audio->Pause();
        if (playing) StartAudio();
    }
}

// False on timeout or without a decoder. True means a picture at or past seconds is queued, the
// queue is full, the stream ended or an error is set, so it is no proof of a picture.
bool VideoPlayer::WaitForDecoding(double seconds, int timeoutMs) {
    if (!decoder) return false;
    std::unique_lock lock(decoder->mutex);
    return decoder->progress.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        if (!decoder->error.empty() || decoder->eof) return true;
        if (!decoder->opened || decoder->queue.empty()) return false;
        return decoder->queue.back().generation == decoder->generation &&
               (decoder->queue.back().pts >= seconds || decoder->queue.size() >= QUEUE_FRAMES);
    });
}

void VideoPlayer::Update() {
    if (audio) audio->Update();
    Step(true);
}

void VideoPlayer::PollEvents() { Step(false); }

// Shared by Update, which moves the clock, and PollEvents, which does not but still reports
// preparation and errors and shows due pictures. Events are raised with the mutex released, so a
// handler can call SetFrame, which locks it.
void VideoPlayer::Step(bool advance) {
    if (!decoder) return;
    std::string error;
    bool justPrepared = false;
    {
        std::lock_guard lock(decoder->mutex);
        if (!failed && !decoder->error.empty()) error = decoder->error;
        if (!preparedReported && decoder->opened) justPrepared = true;
    }
    if (!error.empty()) {
        failed = true;
        playing = false;
        wantPlay = false;
        if (audio && decoder->hasAudio) audio->Stop();
        Log::Error("VideoPlayer -> " + error);
        errorReceived(error);
        return;
    }
    if (justPrepared) {
        if (!target || target->width() != decoder->width || target->height() != decoder->height) {
            if (Texture::boundRenderer())
                target = Texture::CreateStreaming(decoder->width, decoder->height);
        }
        if (audio && decoder->hasAudio) {
            audio->SetClip(decoder->audioClip);
            audio->SetLoop(false);
        }
        preparedReported = true;
        clock = 0.0;
    }
    if (!preparedReported) return;

    if (playing && advance) {
        // Sound is the master clock, which keeps the pictures in step with it. Once it stops by
        // itself, audioEnded keeps the clock on elapsed time so a longer picture track can finish.
        const bool audioRuns = audio && audioTrack0 && decoder->hasAudio && !audioEnded;
        if (audioRuns && audio->isPlaying()) {
            clock = static_cast<double>(audio->timeSamples()) / decoder->audioClip->frequency();
        } else {
            if (audioRuns) audioEnded = true;  // the sound played out; real time from here
            clock += static_cast<double>(Time::unscaledDeltaTime());
        }
    }

    // The newest picture that is due.
    std::vector<uint32_t> due;
    int64_t dueIndex = -1;
    bool atEnd = false;
    double endTime = 0.0;
    {
        std::lock_guard lock(decoder->mutex);
        // A quarter frame of tolerance: at 25 fps a picture stamped 0.04 s is due from 0.03 s, so
        // a slightly early update does not hold it back.
        const double slack = 0.25 / decoder->fps;
        // Late pictures are passed over and their buffers recycled; only the last one due is
        // uploaded. With shownFrame negative, the first queued picture is taken even if it lies
        // ahead of the clock.
        while (!decoder->queue.empty() &&
               (decoder->queue.front().pts <= clock + slack || (shownFrame < 0 && due.empty()))) {
            if (!due.empty()) decoder->spare.push_back(std::move(due));
            due = std::move(decoder->queue.front().argb);
            dueIndex = decoder->queue.front().index;
            decoder->queue.pop_front();
        }
        atEnd = decoder->eof && decoder->queue.empty();
        // The last picture stays up for its full frame: stamped 3.96 s at 25 fps, it ends at 4.0
        // s. Longer sound moves the end further out.
        endTime = decoder->lastPts + 1.0 / decoder->fps;
        if (decoder->audioClip && audioTrack0 && audio)
            endTime = std::max(endTime, static_cast<double>(decoder->audioClip->samples()) /
                                            decoder->audioClip->frequency());
    }
    if (!due.empty()) {
        if (target) target->UpdatePixels(due.data());
        shownFrame = dueIndex;
        std::lock_guard lock(decoder->mutex);
        decoder->spare.push_back(std::move(due));
    }
    // The pops may have made room, so the worker is told to test its condition again.
    decoder->wake.notify_all();

    if (justPrepared) {
        prepareCompleted();
        if (wantPlay) {
            wantPlay = false;
            Play();
        }
        return;
    }
    // An empty queue is not enough, as the clock must also reach endTime; the 1e-6 absorbs
    // rounding. Playback is rewound or stopped before loopPointReached, so its handler sees the
    // new state.
    if (advance && playing && atEnd && clock + 1e-6 >= endTime) {
        if (isLooping) {
            SetFrame(0);
        } else {
            playing = false;
            if (audio && decoder->hasAudio) audio->Pause();
        }
        loopPointReached();
    }
}

}  // namespace engine
