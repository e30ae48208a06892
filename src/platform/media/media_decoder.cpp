// The FFmpeg decoding of a media graph (see media_decoder.h).
#include "platform/media/media_decoder.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {

// Work done in one Advance call at most, so a stream that never yields a
// picture cannot hold the caller.
constexpr int kMaxStepsPerAdvance = 4096;
// Sound is handed out as stereo whatever the source has; the resampler mixes mono or surround to
// it.
constexpr int kOutputChannels = 2;
constexpr AVRational kMicroseconds = {1, 1000000};
// A time that leaps further than this from where its stream stands is taken
// as damage, and the picture or sound is placed where the stream continues
// (a damaged time must not hold a movie open for hours).
constexpr s64 kMaxLeapUs = 2000000;

}  // namespace

MediaDecoder::~MediaDecoder()
{
    Close();
}

// Frees everything and returns each stream and timing field to its unopened value. The FFmpeg free
// calls accept null, so Open can use this to back out of a half-finished opening.
void MediaDecoder::Close()
{
    for (AVPacket* pPacket : m_VideoPackets) {
        av_packet_free(&pPacket);
    }
    m_VideoPackets.clear();
    av_packet_free(&m_pPacket);
    av_frame_free(&m_pFrame);
    av_frame_free(&m_pPending);
    // Unlike the other free calls, this one takes the pointer by value, so m_pScaler has to be
    // cleared by hand.
    sws_freeContext(m_pScaler);
    m_pScaler = nullptr;
    swr_free(&m_pResampler);
    avcodec_free_context(&m_pVideo);
    avcodec_free_context(&m_pAudio);
    avformat_close_input(&m_pFormat);
    m_iVideoStream = -1;
    m_iAudioStream = -1;
    m_iResampleRate = 0;
    m_iResampleFormat = -1;
    m_iResampleChannels = 0;
    m_uWidth = 0;
    m_uHeight = 0;
    m_iStartUs = 0;
    // About 30 pictures a second, used when the stream states no usable rate.
    m_iFrameUs = 33333;
    m_iContainerLengthUs = 0;
    m_bPending = false;
    m_iPendingUs = 0;
    // -1 means no picture has been decoded yet; ReceiveVideo then expects the first one at time 0.
    m_iLastVideoUs = -1;
    m_iVideoEndUs = 0;
    m_iAudioEndUs = 0;
    m_uShown = 0;
    m_bDemuxDone = false;
    m_bVideoFlushed = false;
    m_bVideoDone = false;
    m_bAudioDone = false;
    m_bFailed = false;
    m_uDroppedPackets = 0;
}

// Lets FFmpeg pick the best stream of the type and a decoder for it. The outputs are written only
// on success, so after a failure the context stays null and the index -1, which the rest of the
// class reads as "no such stream".
bool MediaDecoder::OpenStream(int iType, AVCodecContext** ppContext, int* piStream)
{
    const AVCodec* pCodec = nullptr;
    const int iStream = av_find_best_stream(m_pFormat, static_cast<AVMediaType>(iType), -1, -1, &pCodec, 0);
    if (iStream < 0 || pCodec == nullptr) {
        return false;
    }
    AVCodecContext* pContext = avcodec_alloc_context3(pCodec);
    if (pContext == nullptr) {
        return false;
    }
    if (avcodec_parameters_to_context(pContext, m_pFormat->streams[iStream]->codecpar) < 0 ||
        avcodec_open2(pContext, pCodec, nullptr) < 0) {
        avcodec_free_context(&pContext);
        return false;
    }
    *ppContext = pContext;
    *piStream = iStream;
    return true;
}

// Either stream alone is enough: one that cannot be decoded is left out, and opening fails with
// MEDIA_INVALID_DATA only when neither is left. Any file open before is closed first, even if the
// new path turns out to be bad.
MediaResult MediaDecoder::Open(const char* pszPath)
{
    // The decoder's own messages about damaged files stay quiet; callers see results.
    static std::once_flag s_quiet;
    std::call_once(s_quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    Close();
    if (pszPath == nullptr || pszPath[0] == '\0') {
        return MEDIA_FILE_NOT_FOUND;
    }
    const int iOpen = avformat_open_input(&m_pFormat, pszPath, nullptr, nullptr);
    if (iOpen < 0) {
        m_pFormat = nullptr;
        return (iOpen == AVERROR(ENOENT) || iOpen == AVERROR(EACCES) || iOpen == AVERROR(EISDIR))
                   ? MEDIA_FILE_NOT_FOUND
                   : MEDIA_INVALID_DATA;
    }
    if (avformat_find_stream_info(m_pFormat, nullptr) < 0) {
        Close();
        return MEDIA_INVALID_DATA;
    }
    if (OpenStream(AVMEDIA_TYPE_VIDEO, &m_pVideo, &m_iVideoStream)) {
        // The side limit bounds the pixel buffer ShowPending allocates. A movie with an unusable
        // picture size can still play its sound.
        if (m_pVideo->width <= 0 || m_pVideo->height <= 0 || static_cast<u32>(m_pVideo->width) > kMaxPictureSide ||
            static_cast<u32>(m_pVideo->height) > kMaxPictureSide) {
            avcodec_free_context(&m_pVideo);
            m_iVideoStream = -1;
        } else {
            m_uWidth = static_cast<u32>(m_pVideo->width);
            m_uHeight = static_cast<u32>(m_pVideo->height);
            const AVStream* pStream = m_pFormat->streams[m_iVideoStream];
            AVRational rate = pStream->avg_frame_rate;
            if (rate.num <= 0 || rate.den <= 0) {
                rate = pStream->r_frame_rate;
            }
            if (rate.num > 0 && rate.den > 0) {
                // One picture's duration is the inverse of the rate: 25/1 gives 40000
                // microseconds. It is at least 1, so that the next slot is later than the last one
                // even at an absurd rate.
                m_iFrameUs = std::max<s64>(1, av_rescale_q(1, av_inv_q(rate), kMicroseconds));
            }
        }
    }
    if (OpenStream(AVMEDIA_TYPE_AUDIO, &m_pAudio, &m_iAudioStream)) {
        if (m_pAudio->sample_rate <= 0 || m_pAudio->ch_layout.nb_channels <= 0) {
            avcodec_free_context(&m_pAudio);
            m_iAudioStream = -1;
        }
    }
    if (m_pVideo == nullptr && m_pAudio == nullptr) {
        Close();
        return MEDIA_INVALID_DATA;
    }
    m_pFrame = av_frame_alloc();
    m_pPending = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    if (m_pFrame == nullptr || m_pPending == nullptr || m_pPacket == nullptr) {
        Close();
        return MEDIA_FAIL;
    }
    // Container times are in microseconds already (AV_TIME_BASE). ToMicroseconds takes this start
    // off, so a movie whose stamps begin at 500000 still starts at 0.
    m_iStartUs = (m_pFormat->start_time != AV_NOPTS_VALUE) ? m_pFormat->start_time : 0;
    m_iContainerLengthUs = (m_pFormat->duration > 0) ? m_pFormat->duration : 0;
    // A missing stream counts as done from the start; otherwise Advance and IsFinished would wait
    // for it.
    if (m_pVideo == nullptr) {
        m_bVideoDone = true;
    }
    if (m_pAudio == nullptr) {
        m_bAudioDone = true;
    }
    return MEDIA_OK;
}

// Until all is decoded, the container's stated length holds, stretched if a stream runs past it.
// Afterwards the measured end replaces it: with 10 s stated and streams ending at 9.5 s, the
// answer changes from 10 s to 9.5 s.
s64 MediaDecoder::GetLengthUs() const
{
    const bool bEnded = m_bDemuxDone && m_bVideoDone && m_bAudioDone && !m_bPending;
    if (bEnded) {
        return std::max(m_iVideoEndUs, m_iAudioEndUs);
    }
    return std::max({m_iContainerLengthUs, m_iVideoEndUs, m_iAudioEndUs});
}

// Stamp 90000 in a 1/90000 time base is 1000000 microseconds; with a start of 500000 the result is
// 500000. A stamp before the start gives a negative time, which callers must handle.
s64 MediaDecoder::ToMicroseconds(s64 iPts, int iStream) const
{
    return av_rescale_q(iPts, m_pFormat->streams[iStream]->time_base, kMicroseconds) - m_iStartUs;
}

// True means something changed (a picture is now pending, or the video is done); false means the
// demuxer must supply more packets. The decoder is asked for output first and fed from the queue
// only when it has none. Call it only with no picture pending, since a new one replaces
// m_pPending.
bool MediaDecoder::ReceiveVideo()
{
    for (;;) {
        const int iResult = avcodec_receive_frame(m_pVideo, m_pFrame);
        if (iResult == 0) {
            // The size can change in mid-stream, so the limits checked in Open are checked again
            // for each picture.
            if (m_pFrame->width <= 0 || m_pFrame->height <= 0 ||
                static_cast<u32>(m_pFrame->width) > kMaxPictureSide ||
                static_cast<u32>(m_pFrame->height) > kMaxPictureSide) {
                av_frame_unref(m_pFrame);
                continue;
            }
            const s64 iExpected = m_iLastVideoUs < 0 ? 0 : m_iLastVideoUs + m_iFrameUs;
            s64 iTime = iExpected;
            if (m_pFrame->best_effort_timestamp != AV_NOPTS_VALUE) {
                iTime = ToMicroseconds(m_pFrame->best_effort_timestamp, m_iVideoStream);
                // With the last picture at 1000000 and 40000 per picture, 1040000 is expected: a
                // stamp of 2500000 is kept as a real gap, while 5000000 lies beyond 3040000 and
                // becomes 1040000.
                if (iTime > iExpected + kMaxLeapUs) {
                    iTime = iExpected;
                }
            }
            // Pictures are shown in order: a time that goes back is taken as the next slot.
            if (m_iLastVideoUs >= 0 && iTime <= m_iLastVideoUs) {
                iTime = m_iLastVideoUs + m_iFrameUs;
            }
            iTime = std::max<s64>(iTime, 0);
            // av_frame_move_ref overwrites its target without releasing it, so the target must be
            // emptied first.
            av_frame_unref(m_pPending);
            av_frame_move_ref(m_pPending, m_pFrame);
            m_bPending = true;
            m_iPendingUs = iTime;
            m_iLastVideoUs = iTime;
            return true;
        }
        if (iResult == AVERROR(EAGAIN)) {
            if (!m_VideoPackets.empty()) {
                AVPacket* pPacket = m_VideoPackets.front();
                const int iSend = avcodec_send_packet(m_pVideo, pPacket);
                if (iSend == AVERROR(EAGAIN)) {
                    continue;  // the decoder wants its output read first; keep the packet
                }
                // The packet leaves the queue whether it was accepted or refused; a damaged one is
                // counted and decoding goes on with the next.
                m_VideoPackets.pop_front();
                av_packet_free(&pPacket);
                if (iSend < 0) {
                    ++m_uDroppedPackets;
                }
                continue;
            }
            if (m_bDemuxDone && !m_bVideoFlushed) {
                // A null packet makes the decoder give out the pictures it still holds back for
                // reordering. It may be sent only after the last queued packet, and the flag keeps
                // it to once.
                avcodec_send_packet(m_pVideo, nullptr);
                m_bVideoFlushed = true;
                continue;
            }
            return false;  // more packets needed
        }
        // The end of the flushed stream, or a decoder that cannot go on.
        m_bVideoDone = true;
        return true;
    }
}

// Converts the pending picture to B, G, R, A at its own size and hands it out. The pixels live in
// m_Pixels, which the next picture overwrites, so a receiver must copy what it wants to keep.
void MediaDecoder::ShowPending(MediaDecoderOutput& rOut)
{
    const AVFrame* pFrame = m_pPending;
    const u32 uWidth = static_cast<u32>(pFrame->width);
    const u32 uHeight = static_cast<u32>(pFrame->height);
    m_pScaler = sws_getCachedContext(m_pScaler, pFrame->width, pFrame->height,
                                     static_cast<AVPixelFormat>(pFrame->format), pFrame->width, pFrame->height,
                                     AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    // Counted before the conversion, so a picture that cannot be converted still takes up its
    // time. A picture at 960000 lasting 40000 moves the end to 1000000.
    m_iVideoEndUs = std::max(m_iVideoEndUs, m_iPendingUs + m_iFrameUs);
    if (m_pScaler != nullptr) {
        const u32 uPitch = uWidth * 4;
        m_Pixels.resize(static_cast<size_t>(uPitch) * uHeight);
        u8* apDest[4] = {m_Pixels.data(), nullptr, nullptr, nullptr};
        const int aiDestPitch[4] = {static_cast<int>(uPitch), 0, 0, 0};
        if (sws_scale(m_pScaler, pFrame->data, pFrame->linesize, 0, pFrame->height, apDest, aiDestPitch) > 0) {
            MediaVideoFrame frame;
            frame.pPixels = m_Pixels.data();
            frame.uWidth = uWidth;
            frame.uHeight = uHeight;
            frame.uPitch = uPitch;
            frame.iTimeUs = m_iPendingUs;
            // The index advances only for pictures handed out, so the numbers have no gaps.
            frame.uIndex = m_uShown++;
            rOut.OnDecodedVideo(frame);
        }
    }
    av_frame_unref(m_pPending);
    m_bPending = false;
}

// Turns one decoded frame into a block of interleaved 16-bit stereo. DrainAudio does not look at
// the result: a frame that cannot be converted is dropped and the sound goes on.
bool MediaDecoder::ConvertAudio(const AVFrame* pFrame, MediaDecoderOutput& rOut)
{
    if (pFrame->nb_samples <= 0 || pFrame->sample_rate <= 0 || pFrame->ch_layout.nb_channels <= 0) {
        return false;
    }
    // The resampler fits one input format only and is rebuilt when the rate, sample format or
    // channel count changes. Input and output rates are equal, so blocks keep the source's rate.
    if (m_pResampler == nullptr || m_iResampleRate != pFrame->sample_rate || m_iResampleFormat != pFrame->format ||
        m_iResampleChannels != pFrame->ch_layout.nb_channels) {
        swr_free(&m_pResampler);
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, kOutputChannels);
        // (this FFmpeg version takes the input layout without const)
        const int iSet = swr_alloc_set_opts2(&m_pResampler, &outLayout, AV_SAMPLE_FMT_S16, pFrame->sample_rate,
                                             const_cast<AVChannelLayout*>(&pFrame->ch_layout), static_cast<AVSampleFormat>(pFrame->format),
                                             pFrame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        if (iSet < 0 || m_pResampler == nullptr || swr_init(m_pResampler) < 0) {
            swr_free(&m_pResampler);
            return false;
        }
        m_iResampleRate = pFrame->sample_rate;
        m_iResampleFormat = pFrame->format;
        m_iResampleChannels = pFrame->ch_layout.nb_channels;
    }
    // This is an upper bound for the buffer; the count swr_convert returns is the true length of
    // the block.
    const int iCapacity = swr_get_out_samples(m_pResampler, pFrame->nb_samples);
    if (iCapacity <= 0) {
        return false;
    }
    m_Samples.resize(static_cast<size_t>(iCapacity) * kOutputChannels);
    u8* pOut = reinterpret_cast<u8*>(m_Samples.data());
    const int iFrames = swr_convert(m_pResampler, &pOut, iCapacity,
                                    const_cast<const u8**>(pFrame->extended_data), pFrame->nb_samples);
    if (iFrames <= 0) {
        // Zero frames is no error: the resampler has kept the samples for later, and there is no
        // block to send yet.
        return iFrames == 0;
    }
    s64 iTime = m_iAudioEndUs;
    if (pFrame->best_effort_timestamp != AV_NOPTS_VALUE) {
        const s64 iStamped = ToMicroseconds(pFrame->best_effort_timestamp, m_iAudioStream);
        // A stamp before the start, or more than two seconds from the sound's end in either
        // direction, is ignored and the block follows on from the previous one.
        if (iStamped >= 0 && iStamped - m_iAudioEndUs <= kMaxLeapUs && m_iAudioEndUs - iStamped <= kMaxLeapUs) {
            iTime = iStamped;
        }
    }
    MediaAudioBlock block;
    block.pSamples = m_Samples.data();
    block.uFrames = static_cast<u32>(iFrames);
    block.uChannels = kOutputChannels;
    block.uSampleRate = static_cast<u32>(m_iResampleRate);
    block.iTimeUs = iTime;
    // 1024 frames at 48000 Hz add 21333 microseconds. The maximum keeps the end from moving back
    // when a block is stamped earlier.
    m_iAudioEndUs = std::max(m_iAudioEndUs, iTime + av_rescale(iFrames, 1000000, m_iResampleRate));
    rOut.OnDecodedAudio(block);
    return true;
}

// Empties the audio decoder after each packet, so it has room for the next one. Sound goes out as
// soon as it is decoded, while pictures wait for their time.
void MediaDecoder::DrainAudio(MediaDecoderOutput& rOut)
{
    for (;;) {
        const int iResult = avcodec_receive_frame(m_pAudio, m_pFrame);
        if (iResult != 0) {
            // The end of the flushed stream, or a decoder that cannot go on.
            if (iResult != AVERROR(EAGAIN)) {
                m_bAudioDone = true;
            }
            return;
        }
        ConvertAudio(m_pFrame, rOut);
        av_frame_unref(m_pFrame);
    }
}

// Reads one packet: sound is decoded at once, video is queued until ReceiveVideo asks for it.
// False means the file could not be read on; a normal end returns true with m_bDemuxDone set.
bool MediaDecoder::ReadPacket(MediaDecoderOutput& rOut)
{
    const int iRead = av_read_frame(m_pFormat, m_pPacket);
    if (iRead == AVERROR(EAGAIN)) {
        return true;
    }
    if (iRead < 0) {
        // Another error code raised with the input at its end also counts as a normal end.
        const bool bEnd = iRead == AVERROR_EOF || (m_pFormat->pb != nullptr && avio_feof(m_pFormat->pb));
        m_bDemuxDone = true;
        // Gives out the sound still held in the decoder. Video is flushed later by ReceiveVideo,
        // once its queue is empty.
        if (m_pAudio != nullptr && !m_bAudioDone) {
            avcodec_send_packet(m_pAudio, nullptr);
            DrainAudio(rOut);
            m_bAudioDone = true;
        }
        if (!bEnd) {
            m_bFailed = true;
            return false;
        }
        return true;
    }
    if (m_pPacket->stream_index == m_iVideoStream && m_pVideo != nullptr) {
        AVPacket* pCopy = av_packet_alloc();
        if (pCopy != nullptr) {
            // The move leaves m_pPacket blank, so the unref below does nothing for it. For other
            // packets, including those of unused streams, that unref releases the data.
            av_packet_move_ref(pCopy, m_pPacket);
            m_VideoPackets.push_back(pCopy);
        }
    } else if (m_pPacket->stream_index == m_iAudioStream && m_pAudio != nullptr && !m_bAudioDone) {
        if (avcodec_send_packet(m_pAudio, m_pPacket) < 0) {
            ++m_uDroppedPackets;
        }
        DrainAudio(rOut);
    }
    av_packet_unref(m_pPacket);
    return true;
}

// Each pass takes the first step that applies: show a due picture, decode the next one, stop if
// enough is ready, else read a packet. False means nothing is open or reading has failed, now or
// in an earlier call.
bool MediaDecoder::Advance(s64 iPositionUs, MediaDecoderOutput& rOut)
{
    if (m_pFormat == nullptr || m_bFailed) {
        return false;
    }
    for (int i = 0; i < kMaxStepsPerAdvance; ++i) {
        // Due pictures are all handed out in order, not just the newest: a jump from before 0 to
        // 80000 at 40000 per picture shows those at 0, 40000 and 80000.
        if (m_bPending && m_iPendingUs <= iPositionUs) {
            ShowPending(rOut);
            continue;
        }
        if (!m_bPending && !m_bVideoDone && ReceiveVideo()) {
            continue;
        }
        // A pending picture here lies in the future, so video needs no more input. Reading goes on
        // until sound is also more than kAudioLeadUs ahead, which may queue further video packets.
        const bool bVideoWaits = m_bVideoDone || m_bPending;
        const bool bAudioWaits = m_bAudioDone || m_iAudioEndUs > iPositionUs + kAudioLeadUs;
        if ((bVideoWaits && bAudioWaits) || m_bDemuxDone) {
            return true;
        }
        if (!ReadPacket(rOut)) {
            return false;
        }
    }
    // The step limit was reached, which is no failure: the state is kept and the next call carries
    // on from here.
    return true;
}

// A failed movie is finished at any position, and one that is not open never is. Otherwise
// everything must be decoded and shown, and the position must reach the later end of the two
// streams, so the last picture stays for its full duration.
bool MediaDecoder::IsFinished(s64 iPositionUs) const
{
    if (m_pFormat == nullptr) {
        return false;
    }
    if (m_bFailed) {
        return true;
    }
    if (!m_bDemuxDone || !m_bVideoDone || !m_bAudioDone || m_bPending) {
        return false;
    }
    return iPositionUs >= std::max(m_iVideoEndUs, m_iAudioEndUs);
}

}  // namespace plat
