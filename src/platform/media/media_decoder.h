// The decoding half of a media graph, on FFmpeg: one file's best video and
// audio streams, decoded in file order up to a play position. Pictures come
// out as 32-bit B, G, R, A at the stream's own size when they fall due; sound
// as 16-bit stereo at the stream's own rate, a little ahead of the position.
//
// Error contract: Open refuses a file it cannot open (MEDIA_FILE_NOT_FOUND)
// or in which no stream can be decoded (MEDIA_INVALID_DATA). A damaged packet
// is dropped and playing goes on; a time stamp that leaps more than two
// seconds from where its stream stands is taken as damage, and the picture
// or sound is placed where the stream continues; a file cut short ends where
// it stops; a read error that is not the end of the file makes Advance
// answer false and the decoder is finished from then on. Pictures larger
// than 8192 pixels a side are not shown.
#pragma once

#include <deque>
#include <vector>

#include "platform/media.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace plat {

class MediaDecoderOutput {
public:
    virtual ~MediaDecoderOutput() = default;
    virtual void OnDecodedVideo(const MediaVideoFrame& rFrame) = 0;
    virtual void OnDecodedAudio(const MediaAudioBlock& rBlock) = 0;
};

class MediaDecoder {
public:
    static constexpr s64 kAudioLeadUs = 250000;  // sound decoded ahead of the position
    static constexpr u32 kMaxPictureSide = 8192;

    MediaDecoder() = default;
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    MediaResult Open(const char* pszPath);
    void Close();
    bool IsOpen() const { return m_pFormat != nullptr; }

    u32 GetWidth() const { return m_uWidth; }
    u32 GetHeight() const { return m_uHeight; }
    bool HasVideo() const { return m_pVideo != nullptr; }
    bool HasAudio() const { return m_pAudio != nullptr; }
    // The container's length until the end is reached, then the end of the
    // last picture or sound, whichever is later.
    s64 GetLengthUs() const;

    // Decodes and hands out what is due at iPositionUs (microseconds from
    // the start of the movie). False once reading the file failed.
    bool Advance(s64 iPositionUs, MediaDecoderOutput& rOut);
    // Everything decoded and handed out, and the position past the end.
    bool IsFinished(s64 iPositionUs) const;
    bool HasFailed() const { return m_bFailed; }
    // Packets that could not be decoded and were dropped.
    u32 GetDroppedPackets() const { return m_uDroppedPackets; }

private:
    bool OpenStream(int iType, AVCodecContext** ppContext, int* piStream);
    bool ReadPacket(MediaDecoderOutput& rOut);
    bool ReceiveVideo();
    void DrainAudio(MediaDecoderOutput& rOut);
    void ShowPending(MediaDecoderOutput& rOut);
    bool ConvertAudio(const AVFrame* pFrame, MediaDecoderOutput& rOut);
    s64 ToMicroseconds(s64 iPts, int iStream) const;

    AVFormatContext* m_pFormat = nullptr;
    AVCodecContext* m_pVideo = nullptr;
    AVCodecContext* m_pAudio = nullptr;
    int m_iVideoStream = -1;
    int m_iAudioStream = -1;
    AVFrame* m_pFrame = nullptr;    // decoding scratch
    AVFrame* m_pPending = nullptr;  // the next picture, waiting for its time
    AVPacket* m_pPacket = nullptr;
    std::deque<AVPacket*> m_VideoPackets;  // read, not yet taken by the video decoder
    SwsContext* m_pScaler = nullptr;
    SwrContext* m_pResampler = nullptr;
    int m_iResampleRate = 0;
    int m_iResampleFormat = -1;
    int m_iResampleChannels = 0;
    std::vector<u8> m_Pixels;
    std::vector<s16> m_Samples;

    u32 m_uWidth = 0;
    u32 m_uHeight = 0;
    s64 m_iStartUs = 0;         // the container's start time
    s64 m_iFrameUs = 33333;     // one picture's duration
    s64 m_iContainerLengthUs = 0;
    bool m_bPending = false;
    s64 m_iPendingUs = 0;
    s64 m_iLastVideoUs = -1;
    s64 m_iVideoEndUs = 0;
    s64 m_iAudioEndUs = 0;
    u64 m_uShown = 0;
    bool m_bDemuxDone = false;
    bool m_bVideoFlushed = false;
    bool m_bVideoDone = false;
    bool m_bAudioDone = false;
    bool m_bFailed = false;
    u32 m_uDroppedPackets = 0;
};

}  // namespace plat
