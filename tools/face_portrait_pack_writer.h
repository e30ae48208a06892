// Writers of a story character's portrait: the texture block ("TEX" item)
// and the "ADV_MP" pack that carries a portrait's "MODEL" motion block,
// "TEX" texture block and "ANIM" motions as data files (section 9); and the
// demo data set's speaking portrait.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "portrait/face_host_loader.h"
#include "tools/fname_list_writer.h"
#include "tools/face_motion_writer.h"

// A texture block of the given image files: header, offset table, then the
// image area (16-byte aligned) with the images one after another.
// pHeader, when given, receives the header written.
std::vector<u8> WriteFaceTexBlock(const std::vector<std::vector<u8>>& images, FaceTexBlockHeader* pHeader = nullptr);

struct FacePortraitPackDesc {
    std::vector<u8> model;                  // "MODEL": the motion block
    std::vector<u8> tex;                    // "TEX": the texture block
    std::vector<std::vector<u8>> anims;     // "ANIM" items in order (one per pose motion)
};
std::vector<u8> WriteFacePortraitPack(const FacePortraitPackDesc& desc);

// The demo speaking portrait: 8 channels (lip-sync on 5, 6, 7), the face,
// brow and hair layers (the hair masked, the lashes over it), the feature
// curves, one talk expression, a 64 × 64 atlas with a part record for every
// piece of the flat model (without one a part has no texture and is not
// drawn) and two pose motions of 6 frames at 30 per second.
FaceMotionDesc DemoPortraitMotion();
FacePortraitPackDesc DemoPortraitPack();
// The demo character's pack name under the data folder ("adv/mp00_pose00.cat").
std::string DemoPortraitPackPath();
// Registry entry "ADV"/"MP%02d"/"POSE%02d" of a character's pack.
void AddAdvPortraitEntry(CFnameListWriter* pList, s32 nModel, s32 nPose, const std::string& sPath);
// Writes it under sFolder with its registry list Fnames/advchara.fnm (model
// 0, pose 0); false when either cannot be written.
bool WriteDemoPortraitPack(const std::string& sFolder);

// The story character's portraits in the demo data set (model 0): pose 0
// ("MP00"/"POSE00", little-endian, version 39), pose 1 ("POSE01", the
// same face stored big-endian at version 24) and pose 2 ("POSE02", version
// 6, without what that version cannot store); pose 3 ("POSE03", a
// close-up stored big-endian at version 34) has eyeballs (model type 1),
// its face grid, lips and brow lists stored, a jaw moved by the talk
// channel and a ribbon that channel 3 swings; pose 4 ("POSE04", far
// off, stored big-endian at version 12) has no layer records and its grid
// stored with its spare arrays. Each carries the demo face
// with 16 channels, the layers that the model's expressions show (ids 4 to
// 9, 19, 21, 23, 27, 28, 33) with their pictures in the atlas, brow variants
// 2, 7 and 8 (part types 8 and 9) and teeth and eye variants 1 that the
// motions select, a channel wave, a channel mask and a talk expression
// (pose 1 with its per-point tables baked); and its motions
// ("ANIM"): nods, leans and a surprise in every "BMAM" version, with keep
// weights, part variants, layer fades and settings blocks.
constexpr s32 DEMO_STORY_PORTRAIT_POSES = 5;
FaceMotionDesc DemoStoryPortraitMotion(s32 nPose);
FacePortraitPackDesc DemoStoryPortraitPack(s32 nPose);
// "adv/mp00_pose%02d.cat".
std::string DemoStoryPortraitPackPath(s32 nPose);
// The side folder beside a pose's pack: "adv/mp00_pose%02d".
std::string DemoStorySideFolder(s32 nPose);
// The side files of a pose under sFolder: its settings (the model's own
// depth), a layer list giving the blushes colour pictures and the tears a
// gray mask, a z-map and a torso map; false when a file cannot be written.
bool WriteDemoStorySideFiles(const std::string& sFolder, s32 nPose);
// Every pose under sFolder with its registry list Fnames/advchara.fnm, and
// the first pose's side files; false when a file cannot be written.
bool WriteDemoStoryPortraits(const std::string& sFolder);
