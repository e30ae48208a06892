// Positional sound. A 3-D voice carries an emitter; once a frame SoundUpdate
// computes its output matrix, distance, Doppler factor and emitter angle
// against listener 0 and hands them to the cue (its matrix and the cue
// variables "Distance", "DopplerPitchScalar" and "OrientationAngle", the
// angle in degrees). The action stage moves listener 0 with the camera.
//
// Each voice's distance curve is (0, 1), (0.5, 1), (1, 0) over 3000 units:
// full volume up to 1500 units, silent from 3000 on.
//
// Vector arguments are optional: a null position or velocity is (0, 0, 0);
// a null front is (0, 0, 1) for a voice and (0, 0, 0) for the listener. A
// given front is normalised (a zero vector stays zero).
#pragma once

#include "platform/audio_position.h"
#include "sound/sound_callback.h"
#include "sound/sound_voice.h"
#include "system/vector.h"

struct SoundListener {
    plat::AudioListener listener;
};

struct X3DHandle {
    plat::AudioPositioner positioner;
    bool bReady;  // set once initialisation succeeded
};

constexpr f32 SOUND_CURVE_DISTANCE = 3000.0f;
constexpr f32 SOUND_RADIANS_TO_DEGREES = 57.295776f;

// From SoundStart when there are listeners: reads the engine's "SpeedOfSound"
// and the final mix's channel mask and prepares the positioner. False (and
// no voice is ever positioned) when the engine, the variable or the mix is missing.
bool SoundInit3D();
s32 SoundPlay3D(s32 iCueId, const Vector3* pPosition, const Vector3* pFront, const Vector3* pVelocity,
                KORVEX::ISoundPlaybackCallback* pCallback, f32 fVolume, s32 iFadeFrames);
// Moves a voice's emitter; the voice, or null without a voice pool (or a bad index).
SoundVoice* SoundSetVoicePosition(s32 iVoice, const Vector3* pPosition, const Vector3* pFront,
                                  const Vector3* pVelocity);
// Moves a listener; the listener, or null without a listener pool (or a bad index).
SoundListener* SoundSetListener(s32 iListener, const Vector3* pPosition, const Vector3* pFront,
                                const Vector3* pVelocity);
// The per-frame computation for one voice (a voice with a cue and the 3-D
// mark, while the positioner is ready). False when nothing was applied.
bool SoundApply3D(s32 iVoice);

const SoundListener* SoundGetListener(s32 iListener);
bool SoundIs3DReady();
