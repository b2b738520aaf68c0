#include "host/recording/ffmpeg_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <thread>
#include <variant>
#include <vector>

#include "host/recording/ffmpeg_chapters.h"
#include "host/recording/ffmpeg_sound_mux.h"
#include "host/recording/ffmpeg_support.h"
#include "host/recording/file_size_limit.h"
#include "host/recording/job_queue.h"
#include "host/recording/yuv_converter.h"

namespace host {
namespace {

constexpr int kSoundRate = 48000;
// The encoder's own threads: a fixed count, so that the file does not depend on the machine.
constexpr int kEncoderThreads = 2;
// Pictures and sound waiting for the encoding thread.
constexpr std::size_t kQueuedJobs = 8;
// The coarsest picture the rate ceiling may ask for.
constexpr int kHighestCrf = 40;
// Sound is encoded this far behind the frames: the card may still deliver the frames just
// before the newest picture.
constexpr std::uint64_t kSoundLagFrames = kSoundRate / 4;
// Under a file size limit the packets stop short of it by room for what is still to be
// written at the end, the container's index, and for each packet's framing. Measured, the
// index and framing together take 3 bytes a packet in an MP4 (12 with B-frames) and 7 in
// Matroska and WebM; these allow 48, the worst case of an MP4's sample tables and more.
constexpr std::uint64_t kIndexRoom = 64 * 1024;
constexpr std::uint64_t kIndexBytesPerPacket = 32;
constexpr std::uint64_t kFramingBytesPerPacket = 16;

// Encoder settings for this picture: large areas of one colour and hard edges, blocks of
// pixels after a nearest-neighbour upscale.
// A constant quality, capped (where `cap_bits_per_pixel` is not 0) at that many bits a
// second for each pixel of the video: busy flames cost bits without end, and the cap keeps
// a 1280x960 video under the rate video sites take (6.1 Mbit/s, under 150 MB in 3 minutes
// with the sound); easy pictures stay below it. Measured side by side in
// bench/encoder_choices.sh.
// For H.264, x264's fastest preset with what pays on these pictures put back: arithmetic
// coding, the intra partitions and 8x8 transform that keep edges sharp, and adaptive
// quantisation (it spends the bits on the flat areas the eye watches). About 1.5 times as
// fast as the next preset at the same size and quality.
constexpr const char* kFastX264Params = "cabac=1:partitions=i8x8,i4x4:8x8dct=1:aq-mode=1";

struct QualitySettings {
    const char* x264_preset;
    const char* x264_params;
    int x264_crf;
    const char* vp9_crf;
    const char* vp9_cpu_used;
    double cap_bits_per_pixel;
};

constexpr QualitySettings kQualities[] = {
    {"ultrafast", kFastX264Params, 26, "40", "8", 2.5},  // small
    {"ultrafast", kFastX264Params, 21, "33", "8", 5.0},  // good
    {"veryfast", "", 18, "28", "7", 0.0},                // high: uncapped
};

// What the encoding thread is handed: a picture, sound, or the end.
struct PictureJob {
    Picture picture;
    std::int64_t pts;
};
struct SoundJob {
    std::vector<float> interleaved;  // `samples` stereo frames, silence after the real ones
    int samples;
    std::int64_t pts;
};
struct EndJob {};
using Job = std::variant<PictureJob, SoundJob, EndJob>;

std::string pictures_path(const std::string& video_path) {
    return video_path + ".pictures";
}

}  // namespace

struct FfmpegEncoder::State {
    std::string path;        // the file being written: the video, or its pictures
    std::string video_path;  // the video
    const Container* container = nullptr;
    bool sound_at_close = false;
    AVFormatContext* format = nullptr;
    bool header_written = false;
    CodecContextPtr video;
    CodecContextPtr audio;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    FramePtr picture;
    FramePtr sound;
    PacketPtr packet;
    // Stretches and converts the pictures, as the stream is tagged.
    YuvConverter converter{kLimitedRangeBt709};
    SoundFeed* track = nullptr;
    std::uint64_t sound_frames = 0;  // track frames encoded
    int fps = 30;
    // The encoding thread and what it is handed; `failure` is its first error (read after
    // it has ended, or through `failed`).
    JobQueue<Job> jobs{kQueuedJobs};
    std::thread worker;
    std::atomic<bool> failed{false};
    std::string failure;
    // The rate ceiling of H.264 (bits a second; 0: none). x264's own (VBV) gives other
    // bytes on every run when it runs threads, so the ceiling is kept here, from the sizes
    // of the packets, which do not depend on the threads: after each second of pictures
    // that went over it, the CRF is raised for what follows; after one well under it, it
    // goes back a step towards the chosen CRF.
    std::int64_t ceiling = 0;
    int chosen_crf = 0, crf = 0;
    std::int64_t window_bits = 0;
    int window_packets = 0;
    // The file size limit (0: none), the bytes handed to the muxer so far with their
    // framing, their packets, and the video frames among them (the end of the last).
    std::uint64_t size_limit = 0;
    std::uint64_t committed = 0;
    std::uint64_t packets = 0;
    std::int64_t video_end = 0;

    ~State() {
        stop_worker();
        if (format != nullptr) {
            if (format->pb != nullptr && !(format->oformat->flags & AVFMT_NOFILE)) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    void stop_worker() {
        if (worker.joinable()) {
            jobs.push(EndJob{});
            worker.join();
        }
    }

    // "PATH: reason"; under a file size limit, with where the video ends.
    std::string failure_text(int code) const {
        if (code == AVERROR(EFBIG)) {
            return path + ": " + file_too_large_text(size_limit) +
                   video_end_text(static_cast<std::uint64_t>(video_end), fps);
        }
        return path + ": " + av_error_text(code);
    }

    // True when a packet of `bytes` leaves room under the limit for the index.
    bool fits(std::uint64_t bytes) const {
        return size_limit == 0 || committed + bytes + kFramingBytesPerPacket + kIndexRoom +
                                          (packets + 1) * kIndexBytesPerPacket <=
                                      size_limit;
    }

    void fail(const std::string& reason) {
        if (!failed) {
            failure = reason;
            failed = true;
        }
    }

    // The encoding thread: encodes and writes what it is handed, in order, until the end.
    void run_jobs() {
        for (;;) {
            Job job = jobs.pop();
            if (std::holds_alternative<EndJob>(job)) {
                return;
            }
            if (failed) {
                continue;  // drained, so that the producer never waits on a full queue
            }
            if (auto* picture_job = std::get_if<PictureJob>(&job)) {
                encode_picture(picture_job->picture, picture_job->pts);
            } else {
                encode_sound(std::get<SoundJob>(job));
            }
        }
    }

    void encode_picture(const Picture& source, std::int64_t pts) {
        AVFrame* frame = picture.get();
        if (av_frame_make_writable(frame) < 0) {
            fail("out of memory");
            return;
        }
        converter.convert(source, frame->width, frame->height,
                          YuvPlanes{{frame->data[0], frame->data[1], frame->data[2]},
                                    {frame->linesize[0], frame->linesize[1], frame->linesize[2]}});
        frame->pts = pts;
        const int result = encode(video.get(), video_stream, frame);
        if (result < 0) {
            fail(failure_text(result));
        }
    }

    void encode_sound(const SoundJob& job) {
        AVCodecContext* codec = audio.get();
        AVFrame* frame = sound.get();
        if (fill_sound_frame(codec, frame, job.interleaved.data(), job.samples) < 0) {
            fail("out of memory");
            return;
        }
        frame->pts = job.pts;
        const int result = encode(codec, audio_stream, frame);
        if (result < 0) {
            fail(failure_text(result));
        }
    }

    void note_video_packet(int bytes) {
        if (ceiling == 0) {
            return;
        }
        window_bits += std::int64_t{bytes} * 8;
        if (++window_packets < fps) {
            return;
        }
        // CRF + 6 halves the rate: steps by how far the second went over.
        const std::int64_t percent = window_bits * 100 / ceiling;
        const int step = percent >= 400 ? 12 : percent >= 200 ? 6 : percent >= 141 ? 3 : 1;
        if (percent > 100) {
            crf = std::min(kHighestCrf, crf + step);
        } else if (percent < 50 && crf > chosen_crf) {
            crf -= 1;
        }
        av_opt_set_double(video->priv_data, "crf", crf, 0);
        window_bits = 0;
        window_packets = 0;
    }

    // Sends `frame` (null: end of stream) and writes every packet the encoder gives back;
    // AVERROR(EFBIG) at the first that would leave no room for the index under the limit.
    int encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        int result = avcodec_send_frame(codec, frame);
        while (result >= 0) {
            result = avcodec_receive_packet(codec, packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return 0;
            }
            if (result < 0) {
                break;
            }
            const auto bytes = static_cast<std::uint64_t>(packet->size);
            if (!fits(bytes)) {
                av_packet_unref(packet.get());
                return AVERROR(EFBIG);
            }
            committed += bytes + kFramingBytesPerPacket;
            ++packets;
            if (codec == video.get()) {
                note_video_packet(packet->size);
                video_end = std::max(video_end, packet->pts + 1);
            }
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            result = av_interleaved_write_frame(format, packet.get());
        }
        return result;
    }
};

FfmpegEncoder::FfmpegEncoder() = default;

FfmpegEncoder::~FfmpegEncoder() {
    close();
}

bool FfmpegEncoder::open(const std::string& video_path, int width, int height, int fps,
                         VideoQuality quality, SoundFeed* sound, const VideoExtras& extras,
                         std::string& error) {
    close();
    av_log_set_level(AV_LOG_ERROR);  // the libraries' own chatter stays off the terminal
    const Container* container = container_for(video_path);
    if (container == nullptr || width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0 ||
        fps <= 0) {
        error = "bad video format";
        return false;
    }
    auto state = std::make_unique<State>();
    state->sound_at_close = extras.sound_at_close && sound != nullptr;
    const std::string path = state->sound_at_close ? pictures_path(video_path) : video_path;
    state->path = path;
    state->video_path = video_path;
    state->container = container;
    state->fps = fps;
    state->track = sound;
    state->packet.reset(av_packet_alloc());
    if (avformat_alloc_output_context2(&state->format, nullptr, container->muxer, path.c_str()) <
            0 ||
        state->packet == nullptr) {
        error = std::string("no ") + container->muxer + " support in this FFmpeg";
        return false;
    }
    AVFormatContext* format = state->format;
    format->flags |= AVFMT_FLAG_BITEXACT;  // no dates, no random identifiers
    const bool global_header = (format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    // Picture.
    const AVCodec* video_codec = avcodec_find_encoder_by_name(container->video_codec);
    if (video_codec == nullptr) {
        error = std::string("no ") + container->video_codec + " encoder in this FFmpeg";
        return false;
    }
    state->video.reset(avcodec_alloc_context3(video_codec));
    AVCodecContext* video = state->video.get();
    video->width = width;
    video->height = height;
    video->time_base = AVRational{1, fps};
    video->framerate = AVRational{fps, 1};
    video->sample_aspect_ratio = AVRational{1, 1};
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->gop_size = fps * 5;
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->thread_count = kEncoderThreads;
    video->flags |= AV_CODEC_FLAG_BITEXACT;
    if (global_header) {
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    const QualitySettings& settings = kQualities[static_cast<int>(quality)];
    const auto cap = static_cast<std::int64_t>(settings.cap_bits_per_pixel * width * height);
    AVDictionary* video_options = nullptr;
    if (video_codec->id == AV_CODEC_ID_H264) {
        av_dict_set(&video_options, "preset", settings.x264_preset, 0);
        if (*settings.x264_params != '\0') {
            av_dict_set(&video_options, "x264-params", settings.x264_params, 0);
        }
        av_dict_set_int(&video_options, "crf", settings.x264_crf, 0);
        state->ceiling = cap;
        state->chosen_crf = state->crf = settings.x264_crf;
    } else {
        av_dict_set(&video_options, "deadline", "realtime", 0);
        av_dict_set(&video_options, "cpu-used", settings.vp9_cpu_used, 0);
        av_dict_set(&video_options, "crf", settings.vp9_crf, 0);
        av_dict_set(&video_options, "row-mt", "1", 0);
        av_dict_set(&video_options, "tile-columns", "1", 0);
        video->bit_rate = cap;  // with a CRF: constrained quality, the rate as a ceiling
    }
    int result = avcodec_open2(video, video_codec, &video_options);
    av_dict_free(&video_options);
    if (result < 0) {
        error = std::string("cannot start the ") + container->video_codec +
                " encoder: " + av_error_text(result);
        return false;
    }
    state->video_stream = avformat_new_stream(format, nullptr);
    if (state->video_stream == nullptr) {
        error = "out of memory";
        return false;
    }
    state->video_stream->time_base = video->time_base;
    state->video_stream->avg_frame_rate = video->framerate;
    avcodec_parameters_from_context(state->video_stream->codecpar, video);

    state->picture.reset(av_frame_alloc());
    AVFrame* picture = state->picture.get();
    if (picture != nullptr) {
        picture->format = video->pix_fmt;
        picture->width = width;
        picture->height = height;
    }
    if (picture == nullptr || av_frame_get_buffer(picture, 0) < 0) {
        error = "out of memory";
        return false;
    }

    // Sound.
    if (sound != nullptr) {
        const AVCodec* audio_codec = avcodec_find_encoder_by_name(container->audio_codec);
        if (audio_codec == nullptr) {
            error = std::string("no ") + container->audio_codec + " encoder in this FFmpeg";
            return false;
        }
        state->audio.reset(avcodec_alloc_context3(audio_codec));
        AVCodecContext* audio = state->audio.get();
        audio->sample_rate = kSoundRate;
        audio->sample_fmt =
            audio_codec->id == AV_CODEC_ID_AAC ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->bit_rate = container->audio_bit_rate;
        audio->time_base = AVRational{1, kSoundRate};
        audio->thread_count = 1;
        audio->flags |= AV_CODEC_FLAG_BITEXACT;
        if (global_header) {
            audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        // FFmpeg's AAC encoder spends a sixth of a render's CPU with its default search;
        // the fast one is made for this.
        AVDictionary* audio_options = nullptr;
        if (audio_codec->id == AV_CODEC_ID_AAC) {
            av_dict_set(&audio_options, "aac_coder", "fast", 0);
        }
        result = avcodec_open2(audio, audio_codec, &audio_options);
        av_dict_free(&audio_options);
        if (result < 0) {
            error = std::string("cannot start the ") + container->audio_codec +
                    " encoder: " + av_error_text(result);
            return false;
        }
        if (!state->sound_at_close) {
            state->audio_stream = avformat_new_stream(format, nullptr);
            if (state->audio_stream == nullptr) {
                error = "out of memory";
                return false;
            }
            state->audio_stream->time_base = audio->time_base;
            avcodec_parameters_from_context(state->audio_stream->codecpar, audio);
        }
        state->sound.reset(av_frame_alloc());
        if (state->sound == nullptr) {
            error = "out of memory";
            return false;
        }
    }

    state->size_limit = file_size_limit();
    if (state->size_limit != 0 && state->size_limit < 2 * kIndexRoom) {
        error = path + ": " + file_too_large_text(state->size_limit) + ": no room for a video";
        return false;
    }
    result = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        error = path + ": " + av_error_text(result);
        return false;
    }
    AVDictionary* muxer_options = nullptr;
    if (std::string(container->muxer) == "mp4") {
        av_dict_set(&muxer_options, "movflags", "+faststart", 0);
    }
    result = avformat_write_header(format, &muxer_options);
    av_dict_free(&muxer_options);
    if (result < 0) {
        error = path + ": " + av_error_text(result);
        return false;
    }
    state->header_written = true;
    state->committed = static_cast<std::uint64_t>(std::max<std::int64_t>(0, avio_tell(format->pb)));
    state->worker = std::thread([raw = state.get()] { raw->run_jobs(); });
    state_ = std::move(state);
    frames_ = 0;
    error_.clear();
    return true;
}

bool FfmpegEncoder::write_frame(const Picture& picture) {
    if (state_ == nullptr) {
        return false;
    }
    State& state = *state_;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) {
        error_ = "empty picture";
        return false;
    }
    if (state.failed) {
        error_ = state.failure;
        return false;
    }
    // Encoded beside the rendering of the next pictures.
    state.jobs.push(PictureJob{picture, static_cast<std::int64_t>(frames_)});
    ++frames_;
    const std::uint64_t shown = frames_ * kSoundRate / static_cast<std::uint64_t>(state.fps);
    return state.sound_at_close || shown <= kSoundLagFrames ||
           encode_sound_until(shown - kSoundLagFrames, false);
}

bool FfmpegEncoder::encode_sound_until(std::uint64_t track_frame, bool final) {
    State& state = *state_;
    if (state.audio == nullptr || state.sound_at_close) {
        return true;
    }
    AVCodecContext* audio = state.audio.get();
    const bool small_last = (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    const auto frame_size =
        static_cast<std::uint64_t>(audio->frame_size > 0 ? audio->frame_size : 1024);
    while (state.sound_frames < track_frame) {
        std::uint64_t count = std::min(frame_size, track_frame - state.sound_frames);
        if (count < frame_size && !final) {
            break;  // wait for a whole frame
        }
        const std::uint64_t real = count;
        if (count < frame_size && !small_last) {
            count = frame_size;  // padded with silence
        }
        SoundJob job{std::vector<float>(count * 2, 0.0f), static_cast<int>(count),
                     static_cast<std::int64_t>(state.sound_frames)};
        state.track->take(job.interleaved.data(), static_cast<std::size_t>(real));
        state.sound_frames += real;
        state.jobs.push(std::move(job));
    }
    return true;
}

bool FfmpegEncoder::close() {
    if (state_ == nullptr) {
        return error_.empty();
    }
    State& state = *state_;
    bool ok = error_.empty();
    if (state.track != nullptr) {
        state.track->flush();
    }
    if (ok) {
        ok = encode_sound_until(frames_ * kSoundRate / static_cast<std::uint64_t>(state.fps), true);
    }
    state.stop_worker();
    if (state.failed && ok) {
        error_ = state.failure;
        ok = false;
    }
    for (AVCodecContext* codec : {state.video.get(), state.audio.get()}) {
        if (codec != nullptr && ok && !(codec == state.audio.get() && state.sound_at_close)) {
            AVStream* stream = codec == state.video.get() ? state.video_stream : state.audio_stream;
            const int result = state.encode(codec, stream, nullptr);
            if (result < 0) {
                error_ = state.failure_text(result);
                ok = false;
            }
        }
    }
    const std::int64_t end_ms =
        static_cast<std::int64_t>(frames_ * 1000 / static_cast<std::uint64_t>(state.fps));
    if (ok && !state.sound_at_close && !set_format_chapters(state.format, chapters_, end_ms, -1)) {
        error_ = "out of memory";
        ok = false;
    }
    if (state.header_written) {
        const int result = av_write_trailer(state.format);
        if (result < 0 && ok) {
            error_ = state.path + ": " + av_error_text(result);
            ok = false;
        } else if (result < 0) {
            error_ += "; the file could not be finished (no index: it may not play)";
        }
    }
    if (state.format->pb != nullptr) {
        const int result = avio_closep(&state.format->pb);
        if (result < 0 && ok) {
            error_ = state.path + ": " + av_error_text(result);
            ok = false;
        }
    }
    if (state.sound_at_close) {
        if (ok) {
            SoundMux mux{state.audio.get(), state.track,
                         frames_ * kSoundRate / static_cast<std::uint64_t>(state.fps)};
            ok = mux_with_sound(state.path, state.video_path, *state.container, mux, chapters_,
                                end_ms, error_);
        }
        std::remove(state.path.c_str());
    }
    state_.reset();
    return ok;
}

}  // namespace host

extern "C" __attribute__((visibility("default"))) host::EncoderBackend* morvane_create_encoder(
    int interface_version) {
    if (interface_version != host::kEncoderInterfaceVersion)
        return nullptr;
    return new (std::nothrow) host::FfmpegEncoder();
}
