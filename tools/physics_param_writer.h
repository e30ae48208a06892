// Writes a character's secondary-motion parameter files (the layouts of
// chara/cplayphysics.h): "physics_cos" (costume pack: the 2132-byte head,
// then costume-form node records), "physics_here" (model pack: a 24-byte
// head, then hair-form records) and "physics_bust" (model pack: the bust
// tuning and the two bust node keys).
//
//   PhysCosHeader head = MakePhysCosHeader(PHYS_SKIRT_NONE);
//   std::vector<u8> cos = WritePhysCosFile(head, {MakePhysCosParam(1, 0, 0, 2)});
//
// The record size word is written as the records' bytes unless a stated
// size is given, so tests can state more than follows.
#pragma once

#include <vector>

#include "chara/cplayphysics.h"

// A costume head with the skirt type, body radii of 10 and every collision
// point empty.
PhysCosHeader MakePhysCosHeader(s32 nSkirtType);
PhysCosParam MakePhysCosParam(s32 nKind, s32 nStrand, s32 nPosition, s32 nNode, f32 fDamping = 0.9f,
                              f32 fStiffness = 0.5f);
PhysHairParam MakePhysHairParam(s32 nStrand, s32 nPosition, u32 uNameHash, s32 nSide = 1, f32 fDamping = 0.9f,
                                f32 fStiffness = 0.5f);

std::vector<u8> WritePhysCosFile(const PhysCosHeader& head, const std::vector<PhysCosParam>& records,
                                 s64 iStatedBytes = -1);
std::vector<u8> WritePhysHairFile(const std::vector<PhysHairParam>& records, s64 iStatedBytes = -1);
// Stiffness, damping, offset minimum and maximum, then the keys of bust
// nodes 1 and 0 (in the file's order).
std::vector<u8> WritePhysBustFile(f32 fStiffness, f32 fDamping, const f32 (&afMin)[3], const f32 (&afMax)[3],
                                  u32 uNode1Hash, u32 uNode0Hash);
