// Shader token streams from shader assembly text (vs_2_0 .. ps_3_0),
// assembled with the system's shader assembler.
//
// Constant arrays that a program indexes with the address register need a
// constant table in the stream: name them in `arrays` (float registers).
// Programs whose constants and samplers are uploaded by name list them all.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

struct ShaderConstantArray {
    std::string sName;
    u32 uRegister;
    u32 uCount;
    bool bSampler = false;      // a 2-D sampler (uRegister: its sampler number) rather than float registers
};

// The token stream as bytes; empty with a message in *pError when the text does not assemble.
std::vector<u8> AssembleShader(const std::string& sSource, std::string* pError,
                               const std::vector<ShaderConstantArray>& arrays = {});
