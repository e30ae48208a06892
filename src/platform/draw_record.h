// What the headless device records of each frame: clears, copies and draws
// with the targets, shaders, buffers, textures, states and constants they
// were issued with. Objects are named by their serial (RefCounted::GetSerial;
// 0 = none), so a record never keeps an object alive or dangles.
//
// States and constants are shared between records that did not change them,
// so recording a draw costs a few reference counts, not a copy of all state.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"

namespace plat {

constexpr u32 SAMPLER_SLOTS = PIXEL_SAMPLER_COUNT + VERTEX_SAMPLER_COUNT;  // pixel samplers, then vertex ones

// Slot of a sampler number in the arrays below; -1 for a number the device does not have.
inline s32 SamplerSlot(u32 uSampler)
{
    if (uSampler < PIXEL_SAMPLER_COUNT) return static_cast<s32>(uSampler);
    if (uSampler >= VERTEX_SAMPLER0 && uSampler < VERTEX_SAMPLER0 + VERTEX_SAMPLER_COUNT) {
        return static_cast<s32>(PIXEL_SAMPLER_COUNT + (uSampler - VERTEX_SAMPLER0));
    }
    return -1;
}

// Fixed-size states, copied when one of them changes.
struct StateBlock {
    std::array<u32, RENDER_STATE_SLOTS> renderStates;
    std::array<std::array<u32, SAMPLER_STATE_SLOTS>, SAMPLER_SLOTS> samplerStates;
    std::array<std::array<u32, TEXTURE_STAGE_STATE_SLOTS>, TEXTURE_STAGE_COUNT> stageStates;
    Viewport viewport;
    Rect scissor;
    Matrix4 world, view, projection;
};

// Float constant registers in pages of 16; a page is copied only when written.
template <u32 N>
class ConstantPages {
public:
    static constexpr u32 PAGE = 16;
    using Page = std::array<std::array<f32, 4>, PAGE>;

    ConstantPages()
    {
        auto zero = std::make_shared<Page>();
        for (auto& row : *zero) row = {0.0f, 0.0f, 0.0f, 0.0f};
        for (auto& p : m_pages) p = zero;
    }
    const f32* Get(u32 uRegister) const { return (*m_pages[uRegister / PAGE])[uRegister % PAGE].data(); }
    void Set(u32 uRegister, const f32* pValue)
    {
        std::shared_ptr<const Page>& page = m_pages[uRegister / PAGE];
        if (page.use_count() > 1) {
            page = std::make_shared<Page>(*page);
        }
        auto& row = const_cast<Page&>(*page)[uRegister % PAGE];
        row = {pValue[0], pValue[1], pValue[2], pValue[3]};
    }

private:
    std::array<std::shared_ptr<const Page>, (N + PAGE - 1) / PAGE> m_pages;
};

struct ShaderConstants {
    ConstantPages<VS_FLOAT_CONSTANTS> vsFloat;
    ConstantPages<PS_FLOAT_CONSTANTS> psFloat;
    std::array<std::array<s32, 4>, INT_CONSTANTS> vsInt{}, psInt{};
    std::array<s32, BOOL_CONSTANTS> vsBool{}, psBool{};
};

enum DrawCall : u32 {
    DRAW_PRIMITIVE = 0,
    DRAW_INDEXED_PRIMITIVE = 1,
    DRAW_PRIMITIVE_UP = 2,
    DRAW_INDEXED_PRIMITIVE_UP = 3,
};

struct StreamRecord {
    u32 uBuffer;  // serial; 0 = none (or the caller's memory for the UP draws)
    u32 uOffset;
    u32 uStride;
};

struct DrawRecord {
    DrawCall eCall;
    PrimitiveType ePrimitive;
    u32 uPrimitiveCount;
    u32 uStartVertex;   // non-indexed draws
    s32 iBaseVertex;    // indexed draws
    u32 uMinIndex;
    u32 uNumVertices;   // vertices the draw may read
    u32 uStartIndex;
    u32 uIndexCount;    // indices read (indexed draws)
    Result eResult;     // RESULT_OK, or why the draw was refused
    const char* pszError;  // what was wrong, for messages (null when accepted)
    bool bDeviceLost;   // accepted but dropped: the device was lost

    u32 auRenderTargets[MAX_RENDER_TARGETS];
    u32 uDepthStencil;
    u32 uVertexShader;
    u32 uPixelShader;
    u32 uDeclaration;
    u32 uFvf;
    StreamRecord aStreams[MAX_STREAMS];
    u32 uIndexBuffer;
    Format eIndexFormat;
    u32 auTextures[SAMPLER_SLOTS];

    std::shared_ptr<const StateBlock> pStates;
    std::shared_ptr<const ShaderConstants> pConstants;

    bool Ok() const { return eResult == RESULT_OK; }
    u32 RenderState(RenderStateType eState) const { return pStates->renderStates[eState]; }
    u32 SamplerState(u32 uSampler, SamplerStateType eType) const;
    u32 TextureStageState(u32 uStage, TextureStageStateType eType) const { return pStates->stageStates[uStage][eType]; }
    u32 Texture(u32 uSampler) const;  // serial bound at a sampler number
    const f32* VsConstant(u32 uRegister) const { return pConstants->vsFloat.Get(uRegister); }
    const f32* PsConstant(u32 uRegister) const { return pConstants->psFloat.Get(uRegister); }
};

struct ClearRecord {
    u32 uFlags;
    u32 uColor;
    f32 fZ;
    u32 uStencil;
    u32 uRectCount;
    u32 auRenderTargets[MAX_RENDER_TARGETS];
    u32 uDepthStencil;
    Viewport viewport;
    Result eResult;
};

struct CopyRecord {
    u32 uSource;
    u32 uDest;
    u32 uFilter;  // TextureFilter; 0 for GetRenderTargetData and ColorFill
    Result eResult;
};

struct FrameRecord {
    u64 uFrame = 0;        // 0 for the first frame, counted by Present
    u32 uScenes = 0;       // BeginScene calls accepted
    std::vector<DrawRecord> draws;
    std::vector<ClearRecord> clears;
    std::vector<CopyRecord> copies;
    Result ePresentResult = RESULT_OK;  // for a presented frame
    u32 uPresentInterval = 0;

    // Draws accepted (bOkOnly) or all.
    u32 CountDraws(bool bOkOnly = true) const;
    u32 CountPrimitives() const;  // over the accepted draws
    // The accepted draws and the clears, one line each in the order issued
    // within their kind: call, primitive type and count, and the states that
    // decide what a draw shows (blend, alpha test, depth, stencil, textures
    // bound). No object serials, so two runs of the same frames compare equal.
    std::string Describe() const;
};

}  // namespace plat
