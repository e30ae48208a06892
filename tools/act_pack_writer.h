// The demo's act pack "boot/act.cat" whole (group "BOOTSTRAP", tag "ACT"):
// "COMMON_ATK", the ground shadow "SHADOW" (a soft round blot) and the
// camera motions the stage asks of it: "START_CAM" (the stage's opening
// sweep around the leader) and "CLEAR_CAM_2P" / "CLEAR_CAM_2P_G" (the
// party's clear pose).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// Frames of the demo camera motions (played at half a frame per pass).
constexpr s32 DEMO_START_CAM_FRAMES = 90;
constexpr s32 DEMO_CLEAR_CAM_FRAMES = 120;

std::vector<u8> WriteDemoShadowTexture();
// In the leader's space (it faces +z): from high in front of it round to
// its back, ending where the back camera takes over.
std::vector<u8> WriteDemoStartCamera();
// A slow push toward the two characters' faces from the front; bWide pulls
// back further (the transformed partner stands taller).
std::vector<u8> WriteDemoClearCamera(bool bWide);
std::vector<u8> WriteDemoBootActPack();
bool WriteDemoBootActPackFile(const std::string& sFolder);
