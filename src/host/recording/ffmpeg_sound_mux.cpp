/*
 * Copies an already encoded picture stream from its own file into a new container and encodes the
 * sound beside it. mux_with_sound opens the pictures file and builds an output with one copied
 * video stream and one audio stream described by the sound encoder. It then writes the chapters
 * and header and reads the pictures packet by packet. Before each packet is written, SoundWriter
 * encodes the sound up to that packet's time, so the two streams interleave. At the end of input
 * the writer encodes the last partial frame and flushes the encoder, and the trailer is written.
 */
#include "host/recording/ffmpeg_sound_mux.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <memory>

#include "host/recording/ffmpeg_chapters.h"
#include "host/recording/ffmpeg_support.h"

namespace host {
namespace {

struct InputCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
// The file is closed only when avio_open got as far as setting pb, so this also cleans up after
// failures that happen before the file is opened.
struct OutputCloser {
    void operator()(AVFormatContext* format) const {
        if (format->pb != nullptr) {
            avio_closep(&format->pb);
        }
        avformat_free_context(format);
    }
};
// Takes sound from the feed in encoder-sized frames and writes the packets into the audio stream;
// done_ counts sound frames taken so far and serves as each frame's pts.
class SoundWriter {
  public:
    SoundWriter(const SoundMux& sound, AVFormatContext* output, AVStream* stream)
        : sound_(sound),
          output_(output),
          stream_(stream),
          frame_(av_frame_alloc()),
          packet_(av_packet_alloc()) {}

    // Both allocations can fail, so this must be checked before any encoding.
    bool ready() const { return frame_ != nullptr && packet_ != nullptr; }

    // Encodes the sound up to sound frame `until` (whole encoder frames unless `final`).
    int encode_until(std::uint64_t until, bool final) {
        AVCodecContext* codec = sound_.encoder;
        // Encoders with this capability accept a short last frame; for the others it is padded
        // with silence to a full frame.
        const bool small_last = (codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
        // A frame_size of 0 means the encoder takes any size, and 1024 is used then.
        const auto frame_size =
            static_cast<std::uint64_t>(codec->frame_size > 0 ? codec->frame_size : 1024);
        // Clamped so that no sound past the video's length is taken from the feed.
        until = std::min(until, sound_.frames);
        while (done_ < until) {
            std::uint64_t count = std::min(frame_size, until - done_);
            // A partial frame waits for more unless final: with frame_size 1024, done_ 2048 and
            // until 2500, the 452 remaining frames are left for a later call.
            if (count < frame_size && !final) {
                return 0;
            }
            // Only `real` frames come from the feed; the zeroed buffer of `count` stereo pairs
            // leaves the padding silent, and done_ advances by `real` alone.
            const std::uint64_t real = count;
            if (count < frame_size && !small_last) {
                count = frame_size;
            }
            interleaved_.assign(count * 2, 0.0f);
            sound_.feed->take(interleaved_.data(), static_cast<std::size_t>(real));
            const int result = send(static_cast<int>(count));
            if (result < 0) {
                return result;
            }
            done_ += real;
        }
        return 0;
    }

    // Encodes everything left, including a short last frame, then sends a null frame, which
    // flushes the encoder.
    int finish() {
        const int result = encode_until(sound_.frames, true);
        return result < 0 ? result : drain(nullptr);
    }

  private:
    int send(int samples) {
        AVFrame* frame = frame_.get();
        if (const int result =
                fill_sound_frame(sound_.encoder, frame, interleaved_.data(), samples);
            result < 0) {
            return result;
        }
        frame->pts = static_cast<std::int64_t>(done_);
        return drain(frame);
    }

    // Packets are taken until the encoder wants more input (EAGAIN) or is flushed (EOF), and both
    // count as success; a failing write ends the loop with its negative result.
    int drain(AVFrame* frame) {
        AVCodecContext* codec = sound_.encoder;
        int result = avcodec_send_frame(codec, frame);
        while (result >= 0) {
            result = avcodec_receive_packet(codec, packet_.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
                return 0;
            }
            if (result < 0) {
                break;
            }
            av_packet_rescale_ts(packet_.get(), codec->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            result = av_interleaved_write_frame(output_, packet_.get());
        }
        return result;
    }

    SoundMux sound_;
    AVFormatContext* output_;
    AVStream* stream_;
    FramePtr frame_;
    PacketPtr packet_;
    std::vector<float> interleaved_;
    std::uint64_t done_ = 0;
};

}  // namespace

bool mux_with_sound(const std::string& pictures_path, const std::string& video_path,
                    const Container& container, const SoundMux& sound,
                    const std::vector<Chapter>& chapters, std::int64_t end_ms, std::string& error) {
    AVFormatContext* raw_input = nullptr;
    int result = avformat_open_input(&raw_input, pictures_path.c_str(), nullptr, nullptr);
    if (result < 0) {
        error = pictures_path + ": " + av_error_text(result);
        return false;
    }
    const std::unique_ptr<AVFormatContext, InputCloser> input(raw_input);
    result = avformat_find_stream_info(input.get(), nullptr);
    // The pictures file must hold exactly one stream, the pictures.
    if (result < 0 || input->nb_streams != 1) {
        error = pictures_path + ": not the pictures written before";
        return false;
    }
    AVFormatContext* raw_output = nullptr;
    if (avformat_alloc_output_context2(&raw_output, nullptr, container.muxer, video_path.c_str()) <
        0) {
        error = std::string("no ") + container.muxer + " support in this FFmpeg";
        return false;
    }
    const std::unique_ptr<AVFormatContext, OutputCloser> output(raw_output);
    // Asks the muxer to avoid writing volatile data, so the same input gives the same file.
    output->flags |= AVFMT_FLAG_BITEXACT;
    AVStream* pictures = input->streams[0];
    AVStream* video = avformat_new_stream(output.get(), nullptr);
    AVStream* audio = avformat_new_stream(output.get(), nullptr);
    if (video == nullptr || audio == nullptr ||
        avcodec_parameters_copy(video->codecpar, pictures->codecpar) < 0 ||
        avcodec_parameters_from_context(audio->codecpar, sound.encoder) < 0) {
        error = "out of memory";
        return false;
    }
    // Clears the input container's codec tag so the output muxer picks one valid for its own
    // format.
    video->codecpar->codec_tag = 0;
    // These time bases are only requests; writing the header may change them, which is why packets
    // are rescaled to video->time_base afterwards.
    video->time_base = pictures->time_base;
    video->avg_frame_rate = pictures->avg_frame_rate;
    video->sample_aspect_ratio = pictures->sample_aspect_ratio;
    audio->time_base = sound.encoder->time_base;
    if (!set_format_chapters(output.get(), chapters, end_ms, -1)) {
        error = "out of memory";
        return false;
    }
    result = avio_open(&output->pb, video_path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        error = video_path + ": " + av_error_text(result);
        return false;
    }
    AVDictionary* options = nullptr;
    // faststart moves the mp4 index to the front of the file once writing ends.
    if (std::string(container.muxer) == "mp4") {
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    result = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    if (result < 0) {
        error = video_path + ": " + av_error_text(result);
        return false;
    }
    SoundWriter writer(sound, output.get(), audio);
    const PacketPtr packet(av_packet_alloc());
    if (!writer.ready() || packet == nullptr) {
        error = "out of memory";
        return false;
    }
    const std::int64_t rate = sound.encoder->sample_rate;
    // av_read_frame reports the end of the pictures as AVERROR_EOF.
    while ((result = av_read_frame(input.get(), packet.get())) >= 0) {
        // The sound up to this picture, then the picture.
        const std::int64_t time = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (time != AV_NOPTS_VALUE) {
            // With a pictures time base of 1/90000, a dts of 180000 at 48000 Hz gives until =
            // 96000 sound frames; a negative result is clamped to 0.
            const std::int64_t until =
                av_rescale_q(time, pictures->time_base, AVRational{1, static_cast<int>(rate)});
            const int sound_result = writer.encode_until(
                static_cast<std::uint64_t>(std::max<std::int64_t>(until, 0)), false);
            if (sound_result < 0) {
                result = sound_result;
                break;
            }
        }
        av_packet_rescale_ts(packet.get(), pictures->time_base, video->time_base);
        packet->stream_index = video->index;
        // The byte position from the input file means nothing in the output.
        packet->pos = -1;
        result = av_interleaved_write_frame(output.get(), packet.get());
        if (result < 0) {
            break;
        }
    }
    // Only a clean end of input finishes the sound; any other failure goes straight to the error
    // report.
    if (result == AVERROR_EOF) {
        result = writer.finish();
    }
    if (result >= 0) {
        result = av_write_trailer(output.get());
    }
    if (result >= 0) {
        // Closing flushes the last bytes, so its failure is reported too; it also sets pb to null,
        // so OutputCloser does not close the file a second time.
        result = avio_closep(&output->pb);
    }
    if (result < 0) {
        error = video_path + ": " + av_error_text(result);
        return false;
    }
    return true;
}

}  // namespace host
