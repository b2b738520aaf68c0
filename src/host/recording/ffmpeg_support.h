// What the video module's files share about FFmpeg: owning handles, error texts, and sound
// frames filled from interleaved stereo.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <memory>
#include <string>

namespace host {

inline std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Makes `frame` a frame of `samples` stereo samples for `codec` (planar or packed floats)
// from `interleaved`; a negative FFmpeg error when it cannot get the buffer.
inline int fill_sound_frame(const AVCodecContext* codec, AVFrame* frame, const float* interleaved,
                            int samples) {
    av_frame_unref(frame);
    frame->format = codec->sample_fmt;
    frame->sample_rate = codec->sample_rate;
    frame->nb_samples = samples;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    if (const int result = av_frame_get_buffer(frame, 0); result < 0) {
        return result;
    }
    if (codec->sample_fmt == AV_SAMPLE_FMT_FLTP) {
        auto* left = reinterpret_cast<float*>(frame->data[0]);
        auto* right = reinterpret_cast<float*>(frame->data[1]);
        for (int i = 0; i < samples; ++i) {
            left[i] = interleaved[2 * i];
            right[i] = interleaved[2 * i + 1];
        }
    } else {
        std::copy_n(interleaved, 2 * samples, reinterpret_cast<float*>(frame->data[0]));
    }
    return 0;
}

}  // namespace host
