// The compiled-shader container: read in place, then every shader's token
// stream checked as the device does before it makes a program, and every
// technique and flag word looked up.
#include "fuzz_target.h"
#include "graphics/shader_container.h"
#include "platform/shader_tokens.h"
#include "tools/shader_container_writer.h"

namespace {

bool RunShaderContainer(const u8* pData, size_t uSize)
{
    const FuzzBytes image = FuzzCopy(pData, uSize);
    ShaderContainer container;
    if (!ReadShaderContainer(ByteView(image.data(), image.size()), &container)) {
        return false;
    }
    u32 uTokens = 0;
    for (s32 i = 0; i < container.iVertexShaders; ++i) {
        const ByteView code = container.VertexShaderCode(i);
        plat::ShaderInfo info{};
        if (plat::ValidateShaderTokens(code.Data(), code.Size(), plat::SHADER_VERTEX, &info) == plat::RESULT_OK) {
            uTokens += info.uTokenCount;
        }
    }
    for (s32 i = 0; i < container.iPixelShaders; ++i) {
        const ByteView code = container.PixelShaderCode(i);
        plat::ShaderInfo info{};
        if (plat::ValidateShaderTokens(code.Data(), code.Size(), plat::SHADER_PIXEL, &info) == plat::RESULT_OK) {
            uTokens += info.uTokenCount;
        }
        uTokens += container.PixelShaderFlags(i);
    }
    for (s32 i = -1; i <= container.iTechniques; ++i) {
        if (const TechniqueDef* pDef = container.Technique(i)) {
            uTokens += static_cast<u32>(pDef->iPass0Vs + pDef->iPass1Ps + pDef->iKey);
        }
    }
    (void)uTokens;
    return true;
}

std::vector<FuzzBytes> ShaderContainerSeeds()
{
    ShaderContainerDesc d;
    d.vertexShaders = {MakeVertexShaderTokens(1), MakeVertexShaderTokens(2)};
    d.pixelShaders = {MakePixelShaderTokens(1)};
    d.techniques = {MakeTechniqueDef(0, -1, 0), MakeTechniqueDef(1, 0, 0)};
    d.pixelShaderFlags = {0x6};
    ShaderContainerDesc bare;
    bare.vertexShaders = {MakeVertexShaderTokens(7)};
    return {WriteShaderContainer(d), WriteShaderContainer(bare)};
}

}  // namespace

ORV_FUZZ_TARGET(shader_container, RunShaderContainer, ShaderContainerSeeds);
