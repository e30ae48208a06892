// Where the running program stands, as a short label ("title/menu",
// "worldmap/quest_board", "stage/play", ...), and the state log that tells a
// person (and the road script) when it changes.
//
// The program installs a label source once (the composition root); the
// message pump calls StepStateLabel once a pass, before input is read. When
// the label differs from the last pass's, one line goes to the error stream:
//     state: pass 412 t=6871 ms screen title/menu
// Scenes log their start and end the same way, and the fights each hit
// that lands:
//     state: pass 118 t=1966 ms scene TITLE start
//     state: pass 5120 t=85377 ms hit cue 6
// Everything here runs on the main thread, except LogStateEvent.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// The label of the current pass; null or "" means "no label" (shown as "-").
using StateLabelSource = const char* (*)();
void SetStateLabelSource(StateLabelSource pfnSource);

// One pass: counts it, asks the source, logs a change.
void StepStateLabel();
// The label of the last step ("-" before the first, or without a source).
const std::string& GetStateLabel();
// Passes stepped so far.
std::uint32_t GetStatePass();
// Milliseconds since the first step (or since the reset).
std::uint64_t GetStateMilliseconds();

// A scene's start or end, logged at once ("start" / "end").
void LogSceneEvent(const char* pszScene, const char* pszWhat);
// Something that happened in this pass, logged at once after the pass and
// time (a landed hit: "hit cue 12"). Any thread may call it.
void LogStateEvent(const char* pszWhat);
// A voice line that started, from its bank and cue, logged at once:
//     state: pass 13210 t=9951 ms voice SYS_VOICEen 3
// and kept as "voice/SYS_VOICEen/3" for the road's seen lines (main thread).
void LogVoiceEvent(const char* pszBank, const char* pszCue);
// A stage event that began, by its name, logged at once:
//     state: pass 52310 t=31020 ms event Effect0
// and kept as "event/Effect0" for the road's seen lines, with the voices
// (any thread). A boss scene's boss coming on the field is logged the same
// way, as "boss_on", whatever the stage's label is then.
void LogStageEvent(const char* pszName);
// A fighter's skill that started, by its number and the SP it took:
//     state: pass 61230 t=40811 ms skill 1 sp 2000
// and kept as "skill/1" for the road's seen lines, with the voices.
void LogSkillEvent(int iSkill, int iCost);
// The voices and stage events logged since the last call, oldest first; the
// newest HEARD_VOICES_KEPT are kept while nobody takes them.
constexpr std::size_t HEARD_VOICES_KEPT = 32;
std::vector<std::string> TakeHeardVoices();

// The checksum of the game's state (installed by the program; 0 without).
// The log prints it, as 16 hex digits, where a run is compared with another:
//     state: pass 7129 t=118800 ms checksum stage_end 0123456789abcdef
// at each stage's end (the label leaving "stage/..."), each save of a game
// slot ("save") or of the system file ("system_save") and the road's end.
using StateChecksumSource = std::uint64_t (*)();
void SetStateChecksumSource(StateChecksumSource pfnSource);
std::uint64_t GetStateChecksum();
// One checksum line naming where it was taken; its value.
std::uint64_t LogStateChecksum(const char* pszWhere);

// Where the living foe nearest the leader stands, while a fight is in play
// (installed by the program; without a source, or off a fight's play, no
// foe). The road's aim and seek lines steer by it with the keys a player
// presses: the camera turned until the foe stands ahead in the view, the
// leader walked towards it (straight on while no foe has come yet).
struct FoeSight {
    bool bPlay = false;      // a fight in play
    bool bFoe = false;       // a foe alive in it
    bool bTurnable = false;  // the camera is the back camera, which its keys turn
    bool bAhead = false;     // the foe stands well inside the lock-on's view
    // The way from the leader to the foe against the camera's heading on
    // the ground, in radians: 0 straight ahead, positive to the left, up to
    // pi either way; and the distance between them.
    float fWalkAngle = 0.0f;
    float fDistance = 0.0f;
};
using StateSightSource = FoeSight (*)();
void SetStateSightSource(StateSightSource pfnSource);
FoeSight GetFoeSight();

// Back to no sources, pass 0, clock restarted (tests and a program start).
void ResetStateLabel();
// The state log's lines are written (the program turns this on at its
// start) or kept quiet (the default, for tests).
void SetStateLogEnabled(bool bEnabled);

}  // namespace plat
