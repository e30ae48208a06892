// The headless movie player: graphs decode their files like every backend's
// and drop the pictures and the sound, so a movie lasts its real length.
// What the graphs saw is kept in one process-wide report (one movie plays at
// a time): the file, the video window, the volume, the pictures and sound
// handed out, the last picture's pixels and, for an owner window of the
// headless window system, its client area with the picture drawn in place. Tests set faults through
// HeadlessMediaConfig before the graph is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media.h"

namespace plat {

struct HeadlessMediaConfig {
    u32 uFailInits = 0;         // the next InitMediaSystem calls that fail
    u32 uFailGraphCreates = 0;  // the next CreateMediaGraph calls that fail with MEDIA_FAIL
    u32 uRefusedRoles = 0;      // MediaRole bits the next graphs refuse
};

HeadlessMediaConfig GetHeadlessMediaConfig();
void SetHeadlessMediaConfig(const HeadlessMediaConfig& config);
void ResetHeadlessMediaConfig();

struct HeadlessMediaReport {
    u32 uGraphsCreated = 0;
    u32 uGraphsClosed = 0;
    u32 uInits = 0;             // InitMediaSystem calls that succeeded
    std::string sPath;          // the last file rendered
    u32 uWidth = 0;             // its picture size
    u32 uHeight = 0;
    s64 iLengthUs = 0;          // its length: as known when rendered, exact once it ended
    s32 iEndCode = 0;           // the end event posted (0 while none)
    MediaState eState = MEDIA_STATE_STOPPED;
    MediaWindowState window;    // the last video window state
    u64 uFramesShown = 0;       // pictures handed out
    s64 iLastFrameUs = -1;      // time of the last one
    MediaWindowState frameWindow;  // the window state the last picture was shown in
    u32 uFrameWidth = 0;
    u32 uFrameHeight = 0;
    std::vector<u8> lastFrame;  // B, G, R, A rows of the last picture
    // The owner's client area as the last picture left it (black around the
    // picture), when the owner is a window of the headless window system.
    u32 uClientWidth = 0;
    u32 uClientHeight = 0;
    std::vector<u8> clientPicture;  // B, G, R, A rows
    u64 uAudioFrames = 0;       // sound frames handed out
    u32 uAudioRate = 0;
    f32 fGainLeft = 0.0f;       // gains of the last sound block
    f32 fGainRight = 0.0f;
    f64 fAudioPeak = 0.0;       // largest sample magnitude handed out (0..1)
    u32 uOwnerMessages = 0;
    u32 uLastOwnerMessage = 0;
};

HeadlessMediaReport GetHeadlessMediaReport();
void ResetHeadlessMediaReport();

// Where a backend with speakers sends a movie's sound (the window backend
// installs one; headless, the sound is only reported). Called with the
// graph's lock held, from the thread that steps the graph.
class MediaSoundOutput {
public:
    virtual ~MediaSoundOutput() = default;
    // Decoded sound at its position, with the gains of the volume and balance.
    virtual void Play(const MediaAudioBlock& rBlock) = 0;
    // Paused: held where it is; running: goes on; stopped: what is queued is dropped.
    virtual void SetState(MediaState eState) = 0;
};
// Null: no sound output. The object must outlive its installation.
void SetMediaSoundOutput(MediaSoundOutput* pOutput);

}  // namespace plat
