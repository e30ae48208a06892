// The model instance's own mesh-group draw. In place of CKmd::DrawGroup an
// instance draws each group with DrawInstanceGroup: the group's own cull
// mode (the model's cull override does not apply), and per material entry
// the material's alpha as the model colour's alpha, its material parameter,
// the stage offsets (the texture slots' offset fields, x 1/32767) and the
// textures, each slot's override first. Material entries take their second
// technique while the model's alternate switch is on.
//
// Runs on the drawing thread between CKmd::BeginDraw and CKmd::EndDraw, with
// the model's matrices, camera and texture tables set by the instance.
#pragma once

#include "base/types.h"

class CKmd;
struct DrawEntry;

// 1 when drawn; -1 when the model is not loaded, the group does not exist,
// the model colour's alpha is 0 or less, or CKmd::IsGroupVisible is false.
s32 DrawInstanceGroup(CKmd* pModel, s32 iGroup);
// DrawInstanceGroup for every group in order; 1.
s32 DrawAllInstanceGroups(CKmd* pModel);
// Makes a material entry current; false when it has no technique or the
// material's alpha is 0 or less (its primitives then draw nothing).
bool ApplyInstanceMaterial(CKmd* pModel, DrawEntry* pEntry);
// Models of modes 3 to 5 set the model parameter vector to (0, 0, 1, 0).
void UpdateModelParamVector(const CKmd* pModel);

// Flags of a group record of a model image (KmdGroup, any address): the
// record's flag word AND uMask.
u32 TestKmdGroupFlags(const u8* pGroupRecord, u32 uMask);
bool HasKmdGroupFlag2(const u8* pGroupRecord);

// Scale of the 16-bit stage offsets into texture-coordinate units.
constexpr f32 KMD_STAGE_OFFSET_UNIT = 0.00003051f;
