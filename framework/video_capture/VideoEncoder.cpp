/*
 * Writes pictures and sound into an MP4 file, with the conversion, encoding and writing done on a
 * worker thread. Open builds the FFmpeg state and starts the worker. BeginFrame and CommitFrame
 * send pictures through a queue, whose emptied buffers come back through a pool, and PushAudio
 * sends samples through a ring. The mutex guards the queue, pool, stop flag, error and counters;
 * Impl is the worker's own until Stop has joined it. Data goes to a ".part" file, which a
 * successful Finish renames to the requested path and Abort deletes.
 */
#include "framework/video_capture/VideoEncoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "framework/video_capture/PictureConverter.h"

namespace Wendor::VideoCapture {

namespace {

constexpr size_t POOL_PICTURES = 8;
constexpr double RING_SECONDS = 16.0;  // of sound held for the worker
constexpr auto WORKER_POLL = std::chrono::milliseconds(5);

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

}  // namespace

struct VideoEncoder::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;  // YUV, reused (and repeated for frame slots no picture reached)
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    PictureConverter converter;
    int64_t nextVideoPts = 0;  // the next frame slot
    bool havePicture = false;
    int64_t audioPts = 0;
    int audioFrameSize = 0;  // samples in every sound frame but the last
    std::string tempPath;
    bool headerWritten = false;

    // FFmpeg's free functions accept null pointers, so a state left half built by a failed Open
    // can be destroyed too. The file is closed before the format context, which holds the only
    // pointer to it and does not close it itself.
    ~Impl() {
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }

    // Sends a frame (null: flush) and writes what the encoder gives back.
    int Encode(AVCodecContext* ctx, AVStream* st, AVFrame* frame) {
        int rc = avcodec_send_frame(ctx, frame);
        if (rc < 0) return rc;
        for (;;) {
            rc = avcodec_receive_packet(ctx, packet);
            // EAGAIN means the encoder wants more input and EOF that a flush is complete, so both
            // end the loop as success. Emptying the encoder after each send leaves it ready to
            // accept the next frame.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
            if (rc < 0) return rc;
            // One tick of the encoder's time base is one frame. It is set before the rescale,
            // which converts the duration along with the timestamps.
            if (packet->duration == 0 && ctx == video) packet->duration = 1;
            // The muxer may replace a stream's time base when the header is written, so the
            // encoder's ticks cannot be passed on as they are.
            av_packet_rescale_ts(packet, ctx->time_base, st->time_base);
            packet->stream_index = st->index;
            // Takes over the packet's data and leaves the packet blank, so the same one serves the
            // next round.
            rc = av_interleaved_write_frame(fmt, packet);
            if (rc < 0) return rc;
        }
    }

    // Converts an ARGB picture into `picture`, keeping the centred part with the video's aspect.
    bool Convert(const uint32_t* argb, int w, int h, int outW, int outH) {
        const PictureConverter::Rect crop = PictureConverter::CropFor(w, h, outW, outH);
        // The encoder may still hold the planes of an earlier frame. In that case the frame gets a
        // buffer of its own here, so the new picture does not overwrite one still waiting to be
        // encoded.
        if (av_frame_make_writable(picture) < 0) return false;
        // The pointer moves to the first word of the crop while the stride stays the full row. For
        // a 1920 x 1080 picture and a 720 x 720 video the crop is 1080 x 1080 at x 420, so reading
        // starts at word 420.
        return converter.Convert(argb + static_cast<ptrdiff_t>(crop.y) * w + crop.x, w, crop.width,
                                 crop.height, outW, outH, picture->data, picture->linesize);
    }
};

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder() { Abort(); }

bool VideoEncoder::Open(const Settings& settings, std::string& reason) {
    // Failures come back as reasons; the encoders' own statistics lines are noise on stderr.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    // A take still being written is given up, and its partial file removed, before anything of the
    // new one is set.
    Abort();
    current = settings;
    // Built aside and moved into impl only once everything has succeeded, so a failed Open leaves
    // the encoder closed.
    auto state = std::make_unique<Impl>();
    Impl& s = *state;
    s.tempPath = settings.path + ".part";
    const auto fail = [&](const std::string& why) {
        reason = why;
        state.reset();  // closes the file before it is removed
        std::error_code ec;
        std::filesystem::remove(settings.path + ".part", ec);
        return false;
    };
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2 ||
        settings.frameRate <= 0)
        return fail("bad video size or rate");

    if (avformat_alloc_output_context2(&s.fmt, nullptr, "mp4", s.tempPath.c_str()) < 0 || !s.fmt)
        return fail("cannot make an MP4 writer");

    const AVCodec* vcodec = avcodec_find_encoder_by_name(settings.videoCodec.c_str());
    if (!vcodec) return fail("no video encoder \"" + settings.videoCodec + "\"");
    s.video = avcodec_alloc_context3(vcodec);
    s.video->width = settings.width;
    s.video->height = settings.height;
    // Timestamps count frames: slot n has pts n.
    s.video->time_base = AVRational{1, settings.frameRate};
    s.video->framerate = AVRational{settings.frameRate, 1};
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // At most two seconds between key frames, 60 frames at a rate of 30.
    s.video->gop_size = settings.frameRate * 2;
    // The setting is in thousands of bits per second, FFmpeg's field in bits.
    s.video->bit_rate = static_cast<int64_t>(settings.videoBitRate) * 1000;
    s.video->thread_count = 1;  // one core for the encoder; the app keeps the rest
    // MP4 keeps the codec's headers once for the whole file instead of in the stream. The encoder
    // must know this before it is opened.
    if (s.fmt->oformat->flags & AVFMT_GLOBALHEADER) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(s.video->priv_data, "preset", settings.preset.c_str(), 0);
    if (!settings.x264Params.empty())
        av_opt_set(s.video->priv_data, "x264-params", settings.x264Params.c_str(), 0);
    if (int rc = avcodec_open2(s.video, vcodec, nullptr); rc < 0)
        return fail("cannot open the video encoder: " + AvError(rc));
    s.videoStream = avformat_new_stream(s.fmt, nullptr);
    s.videoStream->time_base = s.video->time_base;
    s.videoStream->avg_frame_rate = s.video->framerate;
    // Copied after the encoder is opened, because the codec headers the file needs exist only from
    // then on.
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);

    // Without a sample rate the take has no sound: s.audio stays null, which the worker checks
    // before touching the ring.
    if (settings.sampleRate > 0) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!acodec) return fail("no AAC encoder");
        s.audio = avcodec_alloc_context3(acodec);
        s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        s.audio->sample_rate = settings.sampleRate;
        s.audio->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        s.audio->bit_rate = static_cast<int64_t>(settings.audioBitRate) * 1000;
        s.audio->time_base = AVRational{1, settings.sampleRate};
        if (s.fmt->oformat->flags & AVFMT_GLOBALHEADER)
            s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The default search costs several times as much for one voice at 16 kHz, and its
        // psychoacoustic trimming buys nothing audible at this rate.
        av_opt_set(s.audio->priv_data, "aac_coder", "fast", 0);
        if (int rc = avcodec_open2(s.audio, acodec, nullptr); rc < 0)
            return fail("cannot open the audio encoder: " + AvError(rc));
        s.audioStream = avformat_new_stream(s.fmt, nullptr);
        s.audioStream->time_base = s.audio->time_base;
        avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
        // The encoder sets its frame size when opened. The lower bound of 1 keeps the worker's
        // loop finite, since a size of 0 would always find enough samples in the ring.
        s.audioFrameSize = std::max(1, s.audio->frame_size);
        s.sound = av_frame_alloc();
        s.sound->format = AV_SAMPLE_FMT_FLTP;
        s.sound->sample_rate = settings.sampleRate;
        s.sound->nb_samples = s.audioFrameSize;
        av_channel_layout_copy(&s.sound->ch_layout, &s.audio->ch_layout);
        if (av_frame_get_buffer(s.sound, 0) < 0) return fail("out of memory");
    }

    s.picture = av_frame_alloc();
    s.picture->format = AV_PIX_FMT_YUV420P;
    s.picture->width = settings.width;
    s.picture->height = settings.height;
    if (av_frame_get_buffer(s.picture, 0) < 0) return fail("out of memory");
    s.packet = av_packet_alloc();

    if (int rc = avio_open(&s.fmt->pb, s.tempPath.c_str(), AVIO_FLAG_WRITE); rc < 0)
        return fail("cannot write " + s.tempPath + ": " + AvError(rc));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart",
                0);  // players start before the whole file is read
    const int header = avformat_write_header(s.fmt, &options);
    // Entries the muxer did not use are left in the dictionary, so it is freed whether or not the
    // header was written.
    av_dict_free(&options);
    if (header < 0) return fail("cannot write the file header: " + AvError(header));
    s.headerWritten = true;

    // At 16 kHz this is 256000 samples. The lower bound of 1 keeps the size above zero for a take
    // without sound.
    ring = std::make_unique<AudioRing>(
        static_cast<size_t>(std::max(1, settings.sampleRate) * RING_SECONDS));
    {
        std::lock_guard lock(mutex);
        pool.clear();
        queued.clear();
        stopping = false;
        error.clear();
        counters = {};
        filled = false;
    }
    impl = std::move(state);
    open = true;
    // Started last, because the worker reads impl, ring and the cleared queue from its first
    // round.
    worker = std::thread([this] { Run(); });
    return true;
}

// Gives the caller width x height words to fill, valid until CommitFrame. Null means that no take
// is open, the size is empty, the worker has failed, or the queue is full and waiting is switched
// off.
uint32_t* VideoEncoder::BeginFrame(int width, int height) {
    if (!open || width <= 0 || height <= 0) return nullptr;
    std::unique_lock lock(mutex);
    if (!error.empty()) return nullptr;
    // A full queue holds the caller up only when no emptied buffer is in the pool; below the limit
    // a new buffer is allocated instead.
    if (pool.empty() && queued.size() >= POOL_PICTURES) {
        if (!current.waitWhenBehind) {
            ++counters.picturesDropped;
            return nullptr;
        }
        // An error ends the wait as well, since a worker that has failed returns no more buffers.
        freed.wait(
            lock, [&] { return !pool.empty() || queued.size() < POOL_PICTURES || !error.empty(); });
        if (!error.empty()) return nullptr;
    }
    if (!pool.empty()) {
        filling.argb = std::move(pool.back());
        pool.pop_back();
    } else {
        filling.argb.clear();
    }
    // Released before the resize, so the worker is not held up by a large allocation. A recycled
    // buffer keeps its capacity, and the same picture size needs no new memory.
    lock.unlock();
    filling.argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    filling.width = width;
    filling.height = height;
    filled = true;
    return filling.argb.data();
}

void VideoEncoder::CommitFrame(double seconds) {
    // Without a buffer granted by BeginFrame there is nothing to queue.
    if (!filled) return;
    filled = false;
    filling.seconds = seconds;
    {
        std::lock_guard lock(mutex);
        queued.push_back(std::move(filling));
    }
    filling = {};
    wake.notify_one();
}

// Takes neither the mutex nor a wake-up: the worker finds the samples on its next round, which
// comes after WORKER_POLL even when no picture arrives.
bool VideoEncoder::PushAudio(const float* samples, int length) {
    if (!open || !ring || length <= 0 || current.sampleRate <= 0) return false;
    return ring->Write(samples, static_cast<size_t>(length));
}

void VideoEncoder::Run() {
    Impl& s = *impl;
    const auto failWith = [&](const std::string& why) {
        std::lock_guard lock(mutex);
        // The first error is kept, as later ones tend to follow from it.
        if (error.empty()) error = why;
    };
    const auto encodeAudio = [&](bool all) {
        if (!s.audio) return true;
        const size_t frame = static_cast<size_t>(s.audioFrameSize);
        // Only whole frames are sent while the take runs. With 2500 samples and a frame of 1024,
        // two frames go and 452 samples stay for a later round; with all set, they go as a last
        // short frame.
        while (ring->Available() >= frame || (all && ring->Available() > 0)) {
            // The one sound buffer is reused; a copy is made only if the encoder still holds it.
            if (av_frame_make_writable(s.sound) < 0) {
                failWith("out of memory");
                return false;
            }
            // Planar float with one channel, so the first plane holds all the samples.
            const size_t n = ring->Read(reinterpret_cast<float*>(s.sound->data[0]), frame);
            s.sound->nb_samples = static_cast<int>(n);
            s.sound->pts = s.audioPts;
            s.audioPts += static_cast<int64_t>(n);
            const int rc = s.Encode(s.audio, s.audioStream, s.sound);
            std::lock_guard lock(mutex);
            counters.samplesEncoded += static_cast<int64_t>(n);
            if (rc < 0) {
                if (error.empty()) error = "cannot write the sound: " + AvError(rc);
                return false;
            }
        }
        return true;
    };
    const auto encodePicture = [&](Picture& p) {
        // At 30 frames per second a picture at 0.1 s goes to slot 3. Negative times go to slot 0.
        const int64_t slot = std::max<int64_t>(0, std::llround(p.seconds * current.frameRate));
        if (slot < s.nextVideoPts) return true;  // a second picture for one slot: the first stays
        // Slots no picture reached show the previous picture.
        while (s.havePicture && s.nextVideoPts < slot) {
            // With slot 1 next and a picture for slot 3, slots 1 and 2 are sent with the old
            // planes and only a new pts. This must happen before Convert overwrites them.
            s.picture->pts = s.nextVideoPts++;
            if (int rc = s.Encode(s.video, s.videoStream, s.picture); rc < 0) {
                failWith("cannot write the picture: " + AvError(rc));
                return false;
            }
            std::lock_guard lock(mutex);
            ++counters.framesEncoded;
        }
        if (!s.Convert(p.argb.data(), p.width, p.height, current.width, current.height)) {
            failWith("cannot convert the picture");
            return false;
        }
        s.havePicture = true;
        // Matters for the first picture: with nothing to repeat, the count jumps straight to its
        // slot.
        s.nextVideoPts = std::max(s.nextVideoPts, slot);
        s.picture->pts = s.nextVideoPts++;
        if (int rc = s.Encode(s.video, s.videoStream, s.picture); rc < 0) {
            failWith("cannot write the picture: " + AvError(rc));
            return false;
        }
        std::lock_guard lock(mutex);
        ++counters.framesEncoded;
        return true;
    };

    std::deque<Picture> batch;  // swapped with the queue, so neither allocates once warm
    for (;;) {
        bool stop = false;
        {
            std::unique_lock lock(mutex);
            // The timeout is what gets the sound encoded when no pictures come.
            wake.wait_for(lock, WORKER_POLL, [&] { return stopping || !queued.empty(); });
            batch.swap(queued);
            // Read under the same lock as the swap, so when stop is seen the batch holds every
            // picture committed before it.
            stop = stopping;
            if (!error.empty()) return;
        }
        bool ok = encodeAudio(false);
        for (auto& p : batch) {
            // After a failure the remaining pictures are skipped, but their buffers still return
            // to the pool.
            if (ok) ok = encodePicture(p);
            std::lock_guard lock(mutex);
            pool.push_back(std::move(p.argb));
        }
        batch.clear();
        freed.notify_all();
        if (!ok) {
            freed.notify_all();
            return;
        }
        if (stop) break;
    }
    // The end of the take: the rest of the sound, then the encoders' delayed output.
    if (!encodeAudio(true)) return;
    // A null frame makes the encoder hand over the pictures it holds back for looking ahead;
    // without it the end of the take would be missing.
    if (int rc = s.Encode(s.video, s.videoStream, nullptr); rc < 0)
        return failWith("cannot finish the picture stream: " + AvError(rc));
    if (s.audio)
        if (int rc = s.Encode(s.audio, s.audioStream, nullptr); rc < 0)
            return failWith("cannot finish the sound stream: " + AvError(rc));
}

void VideoEncoder::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // A worker that ended early on an error is still joinable and has to be joined. Afterwards the
    // caller may use impl without the lock.
    if (worker.joinable()) worker.join();
}

bool VideoEncoder::Finish(std::string& reason) {
    if (!open) {
        reason = "no take is being written";
        return false;
    }
    Stop();
    Impl& s = *impl;
    std::string why = failure();
    if (why.empty() && !s.havePicture) why = "no picture was captured";
    if (why.empty()) {
        // The trailer writes the index without which an MP4 cannot be played. It is skipped after
        // an earlier failure, as the file is then deleted anyway.
        if (int rc = av_write_trailer(s.fmt); rc < 0)
            why = "cannot finish the file: " + AvError(rc);
    }
    if (s.fmt->pb) {
        // Output is buffered, so a full disk may show only here or in the close. Both are checked
        // before the take counts as written.
        if (why.empty() && s.fmt->pb->error < 0)
            why = "cannot write the file: " + AvError(s.fmt->pb->error);
        if (int rc = avio_closep(&s.fmt->pb); rc < 0 && why.empty())
            why = "cannot close the file: " + AvError(rc);
    }
    // Copied because the reset destroys the state that holds the path.
    const std::string temp = s.tempPath;
    impl.reset();
    open = false;
    std::error_code ec;
    if (why.empty()) {
        // Done after the file is closed, so the requested path receives a complete file.
        std::filesystem::rename(temp, current.path, ec);
        if (ec) why = "cannot move the finished file into place: " + ec.message();
    }
    if (!why.empty()) {
        std::filesystem::remove(temp, ec);
        reason = why;
        return false;
    }
    return true;
}

void VideoEncoder::Abort() {
    if (!open) return;
    Stop();
    const std::string temp = impl->tempPath;
    impl.reset();
    open = false;
    std::error_code ec;
    std::filesystem::remove(temp, ec);
}

VideoEncoder::Stats VideoEncoder::stats() const {
    std::lock_guard lock(mutex);
    Stats s = counters;
    // The ring stays after Finish or Abort, so the count can be read until the next Open replaces
    // it. Before the first take there is none.
    s.samplesDropped = ring ? ring->droppedSamples() : 0;
    return s;
}

std::string VideoEncoder::failure() const {
    std::lock_guard lock(mutex);
    return error;
}

}  // namespace Wendor::VideoCapture
