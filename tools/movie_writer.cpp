// Movie files encoded with FFmpeg (see movie_writer.h).
#include "tools/movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/fname_list_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

namespace {

constexpr f64 kPi = 3.14159265358979323846;

struct Rgb {
    f64 r, g, b;
};

// Linear blend, a at t = 0 and b at t = 1. It does not clamp t, so callers keep it in that range.
Rgb Mix(const Rgb& a, const Rgb& b, f64 t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The demo scene at pixel (x, y) of a w x h picture, at frame i of n: the sky
// turns from the given colour to dusk, the sun rises behind hills that
// scroll to the left, and a red ball bounces along them.
Rgb SceneColour(int x, int y, int w, int h, s64 i, s64 n, f64 fFrameRate, const u8* pColour)
{
    // Progress reaches exactly 1 on the last frame (239 of 240); the test avoids dividing by zero
    // for a single frame.
    const f64 p = n > 1 ? static_cast<f64>(i) / static_cast<f64>(n - 1) : 0.0;
    const f64 t = static_cast<f64>(i) / fFrameRate;
    const f64 fx = x, fy = y, fw = w, fh = h;
    const Rgb base = {static_cast<f64>(pColour[0]), static_cast<f64>(pColour[1]), static_cast<f64>(pColour[2])};
    const Rgb top = Mix(base, {40, 20, 90}, p);
    const Rgb horizon = Mix(Mix(base, {255, 255, 255}, 0.4), {250, 150, 60}, p);
    // Two waves with amplitudes of 0.07 and 0.03 of the height keep the hill line between 0.62 and
    // 0.82 of it. The shorter wave scrolls 5 pixels a frame against 3 for the longer one, so the
    // outline changes as it moves.
    const f64 fGround = fh * 0.72 + fh * 0.07 * std::sin((fx + static_cast<f64>(i) * 3.0) / fw * 2.0 * kPi * 1.5) +
                        fh * 0.03 * std::sin((fx + static_cast<f64>(i) * 5.0) / fw * 2.0 * kPi * 4.0);
    const f64 fRadius = fh / 12.0;
    // The ball moves right 4 pixels a frame and wraps from one radius beyond the right edge to one
    // radius beyond the left, so it enters and leaves fully hidden. At 320 x 176 the radius is
    // about 14.7 and a crossing takes about 87 frames.
    const f64 fBallX = std::fmod(static_cast<f64>(i) * 4.0, fw + 2.0 * fRadius) - fRadius;
    // The absolute sine gives a bounce every 2/3 second, up to 0.35 of the height; y grows
    // downwards, hence the subtraction.
    const f64 fBallY = fh * 0.68 - fRadius - std::fabs(std::sin(t * kPi * 1.5)) * fh * 0.35;
    const f64 fBall = std::hypot(fx - fBallX, fy - fBallY);
    // The order of the returns is the depth order: ball, hills, sun, sky. Moving one of these
    // tests changes what covers what.
    if (fBall < fRadius) {
        // Lit from the upper left.
        const f64 fLight = std::hypot(fx - (fBallX - fRadius * 0.35), fy - (fBallY - fRadius * 0.35)) / fRadius;
        return Mix({255, 230, 230}, {200, 30, 40}, std::min(1.0, fLight * 1.4));
    }
    if (fy >= fGround) {
        const f64 fDepth = std::min(1.0, (fy - fGround) / (fh * 0.3));
        // Stripes 12 pixels wide, shifted at the same 3 pixels a frame as the longer wave so that
        // they stick to the ground.
        const bool bStripe = static_cast<int>((fx + static_cast<f64>(i) * 3.0) / 12.0) % 2 == 0;
        return Mix(bStripe ? Rgb{60, 170, 70} : Rgb{50, 150, 60}, {20, 70, 30}, fDepth);
    }
    // The centre climbs from 0.8 to 0.3 of the height over the movie, starting near the hill line.
    const f64 fSunX = fw * 0.7, fSunY = fh * (0.8 - 0.5 * p), fSunR = fh / 7.0;
    const f64 fSun = std::hypot(fx - fSunX, fy - fSunY);
    if (fSun < fSunR) {
        return {255, 225, 90};
    }
    // Pixels inside the disc have already returned, so the distance in the glow's exponent is not
    // negative and its weight stays at or below one half.
    const Rgb sky = Mix(top, horizon, std::clamp(fy / (fh * 0.75), 0.0, 1.0));
    // A soft glow around the sun.
    return Mix(sky, {255, 225, 90}, 0.5 * std::exp(-(fSun - fSunR) / (fh * 0.08)));
}

u8 Clamp8(f64 v)
{
    return static_cast<u8>(std::clamp<long>(std::lround(v), 0, 255));
}

// One stream being encoded.
struct Track {
    AVStream* pStream = nullptr;
    AVCodecContext* pCodec = nullptr;
    AVFrame* pFrame = nullptr;
    // For video this counts frames and for audio samples, because the codec time bases are one
    // frame and one sample long.
    s64 iNext = 0;  // pts of the next frame, in the codec's time base
    // Set when the encoder is flushed, or before the loop when the movie lacks this stream.
    bool bDone = false;
};

// Encodes one movie per object. Write fills the members step by step and simply returns false on
// failure; the destructor releases whatever had been set up by then.
class MovieEncoder {
public:
    ~MovieEncoder()
    {
        for (Track* pTrack : {&m_Video, &m_Audio}) {
            av_frame_free(&pTrack->pFrame);
            avcodec_free_context(&pTrack->pCodec);
        }
        if (m_pFormat) {
            // The output file is closed before its context goes, since freeing the context does
            // not close it and would lose the pointer. The streams belong to the context and are
            // freed with it.
            if (m_pFormat->pb) {
                avio_closep(&m_pFormat->pb);
            }
            avformat_free_context(m_pFormat);
        }
        av_packet_free(&m_pPacket);
    }

    // The order is fixed by the muxer: streams must exist with their codec parameters before the
    // header is written, frames follow, and the trailer comes after both encoders are drained.
    bool Write(const std::string& sPath, const MovieSpec& rSpec)
    {
        m_Spec = rSpec;
        if (avformat_alloc_output_context2(&m_pFormat, nullptr, "mpeg", sPath.c_str()) < 0 || !m_pFormat) {
            return false;
        }
        m_pPacket = av_packet_alloc();
        if (!m_pPacket) {
            return false;
        }
        const bool bVideo = rSpec.uFrames > 0;
        m_uAudioSamples = 0;
        // An explicit length wins; otherwise the sound lasts as long as the picture. 240 frames at
        // 30 a second with 44100 samples a second give 352800 samples. Multiplying in 64 bits
        // before dividing keeps the fraction of a second.
        if (rSpec.uAudioMs > 0) {
            m_uAudioSamples = static_cast<u64>(rSpec.uAudioMs) * rSpec.uSampleRate / 1000;
        } else if (bVideo && rSpec.uFrameRate > 0) {
            m_uAudioSamples = static_cast<u64>(rSpec.uFrames) * rSpec.uSampleRate / rSpec.uFrameRate;
        }
        if (bVideo && !OpenVideo()) {
            return false;
        }
        if (m_uAudioSamples > 0 && !OpenAudio()) {
            return false;
        }
        if (!bVideo && m_uAudioSamples == 0) {
            return false;
        }
        if (avio_open(&m_pFormat->pb, sPath.c_str(), AVIO_FLAG_WRITE) < 0) {
            return false;
        }
        if (avformat_write_header(m_pFormat, nullptr) < 0) {
            return false;
        }
        m_Video.bDone = !bVideo;
        m_Audio.bDone = m_uAudioSamples == 0;
        // Interleave by time: always the stream that is behind.
        while (!m_Video.bDone || !m_Audio.bDone) {
            // Ties go to the video. The bDone tests come first because an absent stream has a null
            // pCodec, which must not be read. After video frame 0 and one audio frame of 1152
            // samples at 44100, the audio stands at 26.1 ms and video frame 1 at 33.3 ms (30 a
            // second), so audio is taken again.
            const bool bTakeVideo =
                !m_Video.bDone && (m_Audio.bDone || av_compare_ts(m_Video.iNext, m_Video.pCodec->time_base,
                                                                  m_Audio.iNext, m_Audio.pCodec->time_base) <= 0);
            if (!(bTakeVideo ? EncodeVideoFrame() : EncodeAudioFrame())) {
                return false;
            }
        }
        return av_write_trailer(m_pFormat) >= 0;
    }

private:
    // Results go straight into the track, so that a partial failure is still cleaned up by the
    // destructor. The codec stays unopened here for the caller to set its parameters; FinishOpen
    // opens it.
    bool OpenCodec(Track& rTrack, AVCodecID eId)
    {
        const AVCodec* pCodec = avcodec_find_encoder(eId);
        if (!pCodec) {
            return false;
        }
        rTrack.pStream = avformat_new_stream(m_pFormat, nullptr);
        rTrack.pCodec = avcodec_alloc_context3(pCodec);
        rTrack.pFrame = av_frame_alloc();
        return rTrack.pStream && rTrack.pCodec && rTrack.pFrame;
    }

    bool FinishOpen(Track& rTrack)
    {
        // Has to be set before avcodec_open2, which decides where the codec headers go.
        if (m_pFormat->oformat->flags & AVFMT_GLOBALHEADER) {
            rTrack.pCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if (avcodec_open2(rTrack.pCodec, rTrack.pCodec->codec, nullptr) < 0) {
            return false;
        }
        // A request rather than a promise: writing the header may replace the stream's time base,
        // which is why Encode rescales the packets. The parameters are copied after opening, when
        // the encoder has filled them in.
        rTrack.pStream->time_base = rTrack.pCodec->time_base;
        return avcodec_parameters_from_context(rTrack.pStream->codecpar, rTrack.pCodec) >= 0;
    }

    bool OpenVideo()
    {
        if (!OpenCodec(m_Video, AV_CODEC_ID_MPEG1VIDEO)) {
            return false;
        }
        AVCodecContext* c = m_Video.pCodec;
        c->width = static_cast<int>(m_Spec.uWidth);
        c->height = static_cast<int>(m_Spec.uHeight);
        c->time_base = AVRational{1, static_cast<int>(m_Spec.uFrameRate)};
        c->framerate = AVRational{static_cast<int>(m_Spec.uFrameRate), 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->gop_size = 12;
        // Without B-frames packets come out in display order.
        c->max_b_frames = 0;
        c->bit_rate = 800000;
        if (!FinishOpen(m_Video)) {
            return false;
        }
        // av_frame_get_buffer sizes the planes from the format and dimensions, so these are set
        // first.
        AVFrame* f = m_Video.pFrame;
        f->format = c->pix_fmt;
        f->width = c->width;
        f->height = c->height;
        return av_frame_get_buffer(f, 0) >= 0;
    }

    bool OpenAudio()
    {
        if (!OpenCodec(m_Audio, AV_CODEC_ID_MP2)) {
            return false;
        }
        AVCodecContext* c = m_Audio.pCodec;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->sample_rate = static_cast<int>(m_Spec.uSampleRate);
        // One channel gives mono; any other count, zero included, gives stereo.
        av_channel_layout_default(&c->ch_layout, m_Spec.uChannels == 1 ? 1 : 2);
        c->bit_rate = 128000;
        c->time_base = AVRational{1, c->sample_rate};
        if (!FinishOpen(m_Audio)) {
            return false;
        }
        AVFrame* f = m_Audio.pFrame;
        f->format = c->sample_fmt;
        f->sample_rate = c->sample_rate;
        // Read after FinishOpen because the encoder sets frame_size on opening; 1152 is the number
        // of samples in an MP2 frame.
        f->nb_samples = c->frame_size > 0 ? c->frame_size : 1152;
        if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0) {
            return false;
        }
        return av_frame_get_buffer(f, 0) >= 0;
    }

    // Sends a frame (null flushes) and writes every packet that comes out.
    bool Encode(Track& rTrack, AVFrame* pFrame)
    {
        if (avcodec_send_frame(rTrack.pCodec, pFrame) < 0) {
            return false;
        }
        for (;;) {
            const int iResult = avcodec_receive_packet(rTrack.pCodec, m_pPacket);
            // Both results are normal ends: EAGAIN means the encoder wants another frame, EOF that
            // a flush is complete. Draining to this point lets the next send be accepted.
            if (iResult == AVERROR(EAGAIN) || iResult == AVERROR_EOF) {
                return true;
            }
            if (iResult < 0) {
                return false;
            }
            // Timestamps arrive in frames or samples and must be in stream units before muxing.
            // With a 90 kHz stream clock, video frame 1 at 30 a second becomes 3000.
            av_packet_rescale_ts(m_pPacket, rTrack.pCodec->time_base, rTrack.pStream->time_base);
            m_pPacket->stream_index = rTrack.pStream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so the single
            // m_pPacket can be reused.
            if (av_interleaved_write_frame(m_pFormat, m_pPacket) < 0) {
                return false;
            }
        }
    }

    bool EncodeVideoFrame()
    {
        if (m_Video.iNext >= static_cast<s64>(m_Spec.uFrames)) {
            m_Video.bDone = true;
            return Encode(m_Video, nullptr);
        }
        AVFrame* f = m_Video.pFrame;
        // The encoder may still hold a reference to the previous picture; this gives the frame its
        // own buffer in that case instead of painting over it.
        if (av_frame_make_writable(f) < 0) {
            return false;
        }
        // BT.601 studio range, as the decoder's conversion expects.
        const auto ToY = [](const Rgb& c) { return Clamp8(16.0 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0); };
        // The weights of both chroma formulas sum to zero, so greys give 128, while pure blue here
        // and pure red in V reach 240. White has a luma of 235 and black 16.
        const auto ToU = [](const Rgb& c) { return Clamp8(128.0 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0); };
        const auto ToV = [](const Rgb& c) { return Clamp8(128.0 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0); };
        if (m_Spec.bScene) {
            const s64 iFrame = m_Video.iNext;
            const s64 iCount = static_cast<s64>(m_Spec.uFrames);
            const f64 fRate = static_cast<f64>(m_Spec.uFrameRate);
            for (int y = 0; y < f->height; ++y) {
                // Rows are stepped by linesize, which can be larger than the width because of
                // alignment.
                u8* pRow = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
                u8* pU = f->data[1] + static_cast<ptrdiff_t>(y / 2) * f->linesize[1];
                u8* pV = f->data[2] + static_cast<ptrdiff_t>(y / 2) * f->linesize[2];
                for (int x = 0; x < f->width; ++x) {
                    const Rgb c = SceneColour(x, y, f->width, f->height, iFrame, iCount, fRate, m_Spec.aColour);
                    pRow[x] = ToY(c);
                    // True when x and y are both even: the top left pixel of a 2 x 2 block
                    // supplies its chroma, without averaging.
                    if ((x | y) % 2 == 0) {
                        pU[x / 2] = ToU(c);
                        pV[x / 2] = ToV(c);
                    }
                }
            }
            f->pts = m_Video.iNext++;
            return Encode(m_Video, f);
        }
        const Rgb plain = {static_cast<f64>(m_Spec.aColour[0]), static_cast<f64>(m_Spec.aColour[1]),
                           static_cast<f64>(m_Spec.aColour[2])};
        const u8 uY = ToY(plain);
        const u8 uU = ToU(plain);
        const u8 uV = ToV(plain);
        const int iBarWidth = 16;
        // The bar steps 4 pixels a frame and wraps before its right edge would leave the row: at
        // width 320 it is back at 0 on frame 76. The lower bound of 1 avoids a modulo by zero at
        // width 16. Widths are multiples of 16, so the position is even and halves exactly for the
        // chroma planes.
        const int iBarX = static_cast<int>((m_Video.iNext * 4) % std::max<int>(1, f->width - iBarWidth));
        for (int y = 0; y < f->height; ++y) {
            u8* pRow = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
            std::fill(pRow, pRow + f->width, uY);
            if (m_Spec.bMovingBar && y < f->height / 4) {
                std::fill(pRow + iBarX, pRow + iBarX + iBarWidth, static_cast<u8>(235));
            }
        }
        for (int y = 0; y < f->height / 2; ++y) {
            u8* pU = f->data[1] + static_cast<ptrdiff_t>(y) * f->linesize[1];
            u8* pV = f->data[2] + static_cast<ptrdiff_t>(y) * f->linesize[2];
            std::fill(pU, pU + f->width / 2, uU);
            std::fill(pV, pV + f->width / 2, uV);
            // An eighth of the height in half-height chroma rows covers the same quarter as the
            // luma: 22 rows against 44 at height 176. Neutral chroma makes the bar white.
            if (m_Spec.bMovingBar && y < f->height / 8) {
                std::fill(pU + iBarX / 2, pU + (iBarX + iBarWidth) / 2, static_cast<u8>(128));
                std::fill(pV + iBarX / 2, pV + (iBarX + iBarWidth) / 2, static_cast<u8>(128));
            }
        }
        f->pts = m_Video.iNext++;
        return Encode(m_Video, f);
    }

    bool EncodeAudioFrame()
    {
        if (static_cast<u64>(m_Audio.iNext) >= m_uAudioSamples) {
            m_Audio.bDone = true;
            return Encode(m_Audio, nullptr);
        }
        AVFrame* f = m_Audio.pFrame;
        if (av_frame_make_writable(f) < 0) {
            return false;
        }
        const int iChannels = f->ch_layout.nb_channels;
        s16* pOut = reinterpret_cast<s16*>(f->data[0]);
        for (int i = 0; i < f->nb_samples; ++i) {
            const u64 uSample = static_cast<u64>(m_Audio.iNext) + static_cast<u64>(i);
            s16 iValue = 0;
            // Samples past the end are silence, because the encoder is fed whole frames. With
            // 352800 samples and frames of 1152, frame 307 holds the last 288 samples and 864
            // zeros.
            if (uSample < m_uAudioSamples) {
                // A peak of 16000 is about half of the s16 range.
                iValue = static_cast<s16>(std::lround(SampleAt(uSample) * 16000.0));
            }
            for (int c = 0; c < iChannels; ++c) {
                pOut[i * iChannels + c] = iValue;
            }
        }
        f->pts = m_Audio.iNext;
        m_Audio.iNext += f->nb_samples;
        return Encode(m_Audio, f);
    }

    // The sound at a sample, -1..1: the steady tone, or the tune's notes
    // (a rising arpeggio of a quarter second each, plucked: a quick decay
    // with an octave above).
    f64 SampleAt(u64 uSample) const
    {
        const f64 fRate = static_cast<f64>(m_Spec.uSampleRate);
        const f64 t = static_cast<f64>(uSample) / fRate;
        if (!m_Spec.bTune) {
            return std::sin(2.0 * kPi * m_Spec.fToneHz * t);
        }
        // Semitones above the base tone; eight notes of a quarter second repeat after two seconds.
        // At t = 0.6 the note is number 2, step 7, so a base of 392 Hz sounds at about 587 Hz.
        static constexpr int kSteps[] = {0, 4, 7, 12, 7, 4, 9, 16};
        constexpr f64 kNote = 0.25;
        const u64 uNote = static_cast<u64>(t / kNote);
        const f64 fIn = t - static_cast<f64>(uNote) * kNote;
        const f64 fHz = m_Spec.fToneHz * std::pow(2.0, kSteps[uNote % std::size(kSteps)] / 12.0);
        // A 5 ms linear rise avoids a click at the start, and the decay leaves about 17 percent at
        // the note's end. The two partials are weighted to sum to 1, which keeps the result within
        // -1..1.
        const f64 fEnvelope = std::min(1.0, fIn * 200.0) * std::exp(-fIn * 7.0);
        return fEnvelope * (0.75 * std::sin(2.0 * kPi * fHz * fIn) + 0.25 * std::sin(4.0 * kPi * fHz * fIn));
    }

    MovieSpec m_Spec;
    AVFormatContext* m_pFormat = nullptr;
    AVPacket* m_pPacket = nullptr;
    Track m_Video;
    Track m_Audio;
    u64 m_uAudioSamples = 0;
};

}  // namespace

bool WriteMovieFile(const std::string& sPath, const MovieSpec& rSpec)
{
    // MPEG-1 codes pictures in 16 x 16 blocks, and the rates serve as divisors and time base
    // denominators. The size is checked even for a movie without video frames.
    if (rSpec.uWidth == 0 || rSpec.uHeight == 0 || rSpec.uWidth % 16 != 0 || rSpec.uHeight % 16 != 0 ||
        rSpec.uFrameRate == 0 || rSpec.uSampleRate == 0) {
        return false;
    }
    // The encoder's advice about stream compliance is not wanted here.
    av_log_set_level(AV_LOG_ERROR);
    bool bWritten = false;
    {
        // The inner scope destroys the encoder, and so closes the file, before a failed result is
        // removed below.
        MovieEncoder encoder;
        bWritten = encoder.Write(sPath, rSpec);
    }
    if (!bWritten) {
        std::remove(sPath.c_str());
    }
    return bWritten;
}

bool WriteDemoMovies(const std::string& sDataFolder)
{
    std::error_code ec;
    std::filesystem::create_directories(sDataFolder + "/movie", ec);
    std::filesystem::create_directories(sDataFolder + "/Fnames", ec);
    if (ec) {
        return false;
    }
    // Fields not set here, such as the frame rate, keep the defaults of MovieSpec.
    MovieSpec opening;
    opening.uWidth = 320;
    opening.uHeight = 176;
    opening.uFrames = 240;  // eight seconds
    opening.bScene = true;
    opening.bTune = true;
    opening.fToneHz = 392.0f;
    MovieSpec logo;
    logo.uWidth = 320;
    logo.uHeight = 176;
    logo.uFrames = 60;
    logo.aColour[0] = 120;
    logo.aColour[1] = 180;
    logo.aColour[2] = 240;
    logo.bScene = true;
    logo.bTune = true;
    logo.fToneHz = 523.25f;
    // The staff roll after the story's ending: the scene at dusk, a lower tune.
    MovieSpec staffRoll;
    staffRoll.uWidth = 320;
    staffRoll.uHeight = 176;
    staffRoll.uFrames = 180;  // six seconds
    staffRoll.aColour[0] = 60;
    staffRoll.aColour[1] = 40;
    staffRoll.aColour[2] = 90;
    staffRoll.bScene = true;
    staffRoll.bTune = true;
    staffRoll.fToneHz = 261.63f;
    // The first failure skips the remaining movies and the name list, but files already finished
    // stay on disk.
    if (!WriteMovieFile(sDataFolder + "/movie/opening.mpg", opening) ||
        !WriteMovieFile(sDataFolder + "/movie/logo.mpg", logo) ||
        !WriteMovieFile(sDataFolder + "/movie/staffroll.mpg", staffRoll)) {
        return false;
    }
    // Entries hold paths relative to the data folder, unlike the full paths given to the encoder
    // above.
    CFnameListWriter list;
    list.Group("OPENING").Entry({"MOVIE", "OPENING"}, "movie/opening.mpg");
    list.Group("ENDING").Entry({"MOVIE", "STAFFROLL"}, "movie/staffroll.mpg");
    list.Group("LOGO").Entry({"MOVIE", "DEMO_LOGO"}, "movie/logo.mpg");
    const std::vector<u8> bytes = list.Build();
    std::ofstream file(sDataFolder + "/Fnames/movie.fnm", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
