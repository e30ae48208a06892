// The renderer's program hooks and its view of the program's device (see render_hooks.h).
#include "graphics/render_hooks.h"

#include "graphics/ccamera.h"
#include "graphics/cdynamicshaderbankbase.h"
#include "graphics/cgameshaderinctrl.h"
#include "graphics/crecoverresourcemanager.h"
#include "graphics/draw_host.h"
#include "graphics/font.h"
#include "graphics/prim_drawer.h"
#include "graphics/render_state.h"
#include "graphics/sprite_draw.h"
#include "graphics/std_shader_constants.h"
#include "system/csystem.h"
#include "system/shared_state.h"

namespace {

CGameRenderHooks g_Hooks;


}  // namespace

CGameRenderHooks& GetGameRenderHooks() { return g_Hooks; }

void CGameRenderHooks::InitGameShaderDefaults() { InitGameShader(); }

void CGameRenderHooks::InitRenderDefaults() { ::InitRenderDefaults(); }

void CGameRenderHooks::ClearRecoveryLists() { GetRecoverResourceManager().ClearLists(); }

void CGameRenderHooks::InitSpriteState()
{
    InitSpriteTechniques();
    InitFonts();
}

void CGameRenderHooks::ReleaseSpriteResources()
{
    ReleaseFonts();
    ReleaseSpriteTechniques();
}

void CGameRenderHooks::ResetAppRecovery() { GetAppRecoverResourceManager().Clear(); }

void CGameRenderHooks::ReleaseShaders()
{
    GetShaderBank().ReleaseShaders();
    // The primitive slots pointed into the bank: found again in the empty bank, they are null.
    InitPrimTechniques();
    // The declarations go with the device, which is released next.
    ReleaseRenderStates();
    // The container's block was given back with the start-up shader pack.
    SetShaderContainer(nullptr, 0);
}

void CGameRenderHooks::ReleaseRecoverableResources() { ::ReleaseRecoverableResources(); }

void CGameRenderHooks::RecreateRecoverableResources()
{
    ::RecreateRecoverableResources();
    GetRecoverResourceManager().NotifyObjectsReset();
}

void CGameRenderHooks::ResetRenderStates()
{
    // The device lost every state in its reset: nothing cached holds.
    ResetRenderStateCache();
    ::ResetRenderStates();
}

void CGameRenderHooks::ForgetRenderStateCache() { ResetRenderStateCache(); }

void CGameRenderHooks::BeginShaderBank() { GetShaderControl()->BeginDrawPass(); }

void CGameRenderHooks::EndShaderBank() { GetShaderControl()->EndDrawPass(); }

void CGameRenderHooks::SetShaderSource(const void* pData, s32 iSize)
{
    SetShaderContainer(iSize > 0 ? pData : nullptr, iSize > 0 ? u32(iSize) : 0u);
    LoadShaderBank();
}

bool CGameRenderHooks::DrawComposeQuad(plat::Texture* pPicture, const ComposeVertex* pQuad)
{
    const TextureEntry* pEntry = GetOffscreenColorEntry();
    if (pQuad == nullptr || pEntry == nullptr || pEntry->pTexture != pPicture) {
        return false;
    }
    Vertex2D aVertices[4];
    for (s32 i = 0; i < 4; ++i) {
        const ComposeVertex& v = pQuad[i];
        aVertices[i] = {v.fX, v.fY, v.fZ, v.fU, v.fV, v.fR, v.fG, v.fB, v.fA};
    }
    SetStageTexture(0, pEntry);
    const u8 bAltBlend = GetAlternateBlendSet();
    Set2DRenderState(0);
    SetRenderMode(RENDER_MODE_REPLACE2);
    SetAlternateBlendSet(0);
    DrawVertices2D(aVertices, 4, false);
    SetAlternateBlendSet(bAltBlend);
    SetRenderMode(RENDER_MODE_ALPHA);
    return true;
}


