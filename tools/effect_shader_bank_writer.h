// Writer of the effect runtime's material shader bank (the block the game
// hands to the runtime at init), filling the records of
// src/effect/runtime/bm3_shader_bank.h:
//
//   std::vector<u8> bank = WriteEffectShaderBank();     // 110 + 436 + 0 shaders
//   Bm3BankSections s = MakeEffectShaderSections();     // or build one by hand
//   s[1].pop_back();                                    // and damage it
//   std::vector<u8> odd = WriteShaderBankSections(s);
//
// Each section is a 16-byte head, the entry table (12 bytes an entry,
// padded to 16) and the shader data (each shader at a 16-byte boundary).
// Shader i of a section carries, right after its version token, a comment
// {tag, section, position}, so a draw record names the pair it was drawn
// with; then the program of its family (the features the permutation rule
// gives its position: vertex format, fog, soft particles, lighting and
// falloff; layer-1 texture, screen-space layers, layer-2 modes, point
// sprites), assembled with the constant table of the bank's shared
// registers (BM3_BANK_CONSTANTS: viewMat, projMat, worldMat, ..., baseTex).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/types.h"

using Bm3BankSections = std::array<std::vector<std::vector<u8>>, 3>;

// The comment tag that opens every bank shader's comment.
constexpr u32 BM3_BANK_SHADER_TAG = 0x42334D53;  // "SM3B"

Bm3BankSections MakeEffectShaderSections();
std::vector<u8> WriteShaderBankSections(const Bm3BankSections& sections);
std::vector<u8> WriteEffectShaderBank();
// The token stream of shader i of a section (0 vertex, 1 pixel); empty past the section.
std::vector<u8> MakeEffectBankShader(u32 uSection, u32 uIndex);
// Its assembly text.
std::string EffectBankShaderSource(u32 uSection, u32 uIndex);

// Writes the bank into the demo data folder (the file the bank loads at start-up).
bool WriteDemoEffectShaderBank(const std::string& sFolder);
