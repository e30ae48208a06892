// What the checked device records of each frame: clears, copies and draws
// with the targets, shaders, buffers, textures, states and constants they
// were issued with. Objects are named by their serial (RefCounted::GetSerial;
// 0 = none), so a record never keeps an object alive or dangles.
//
// States are shared between records that did not change them, and the
// constants are one log a frame, so recording a draw costs a few reference
// counts, not a copy of all state.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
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

// The shader constant registers' values.
struct ShaderConstants {
    std::array<std::array<f32, 4>, VS_FLOAT_CONSTANTS> vsFloat{};
    std::array<std::array<f32, 4>, PS_FLOAT_CONSTANTS> psFloat{};
};

// One frame's shader constants: their values when the frame began and every
// write since, in order. A draw notes how many writes came before it, so
// recording a draw copies no registers; the registers as a draw saw them are
// worked out when someone asks.
class ConstantLog {
public:
    enum Bank : u8 { VS_FLOAT, PS_FLOAT, RESET_ALL };

    explicit ConstantLog(const ShaderConstants& start) : m_start(start) {}
    ConstantLog(const ConstantLog& other) : m_start(other.m_start), m_writes(other.m_writes) {}
    ConstantLog& operator=(const ConstantLog&) = delete;

    // One register's four floats.
    void Write(Bank eBank, u32 uRegister, const f32* pValue);
    void ResetAll() { m_writes.push_back({RESET_ALL, 0, {}}); }
    u32 Size() const { return static_cast<u32>(m_writes.size()); }
    void Reserve(u32 uWrites) { m_writes.reserve(uWrites); }
    // Every register after the first uWrites writes; kept while the log lives.
    const ShaderConstants& At(u32 uWrites) const;

private:
    struct Entry {
        Bank eBank;
        u16 uRegister;
        std::array<f32, 4> afValue;
    };
    ShaderConstants m_start;
    std::vector<Entry> m_writes;
    mutable std::mutex m_mutex;
    mutable std::map<u32, std::unique_ptr<const ShaderConstants>> m_at;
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
    std::shared_ptr<const ConstantLog> pConstants;  // the frame's constants
    u32 uConstantWrites;                            // their writes before this draw

    bool Ok() const { return eResult == RESULT_OK; }
    u32 RenderState(RenderStateType eState) const { return pStates->renderStates[eState]; }
    u32 SamplerState(u32 uSampler, SamplerStateType eType) const;
    u32 TextureStageState(u32 uStage, TextureStageStateType eType) const { return pStates->stageStates[uStage][eType]; }
    u32 Texture(u32 uSampler) const;  // serial bound at a sampler number
    // A float register and the ones after it, as the draw saw them.
    const f32* VsConstant(u32 uRegister) const { return pConstants->At(uConstantWrites).vsFloat[uRegister].data(); }
    const f32* PsConstant(u32 uRegister) const { return pConstants->At(uConstantWrites).psFloat[uRegister].data(); }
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
    u32 uFilter;  // TextureFilter; 0 for GetRenderTargetData and UpdateTexture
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
    // Copies of the frame's constant log handed out while it was drawn (the
    // device writes on in its own): they live as long as the frame's record.
    std::vector<std::shared_ptr<const ConstantLog>> heldLogs;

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
