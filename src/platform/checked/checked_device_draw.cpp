// Checked device: draw validation and recording (when asked for).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/checked/checked_device.h"
#include "platform/checked/checked_objects.h"

namespace plat {

// Turns each draw call into a checked DrawInput, runs it, and answers questions about the frames
// recorded. The four draw entries take the device lock, fill in the input and pass it to Draw,
// which validates, applies injected faults, executes unless the device is lost, and records when
// recording is on. ValidateDraw also writes the vertex range, index count and stream mask into the
// input, and ExecuteDraw relies on them, so it must run first. Records hold serial numbers, a
// shared state snapshot and a position in the frame's constant log, from which ConstantLog::At
// rebuilds the shader constants a draw saw.
#define DEVICE_LOCK std::lock_guard<std::recursive_mutex> deviceLock(m_mutex)


namespace {

// A range test, so it holds only while the primitive types are numbered without gaps from the
// point list to the triangle fan.
bool IsPrimitiveType(u32 e) { return e >= PRIM_POINT_LIST && e <= PRIM_TRIANGLE_FAN; }

// Any format other than FMT_INDEX32 is read as 16-bit, so callers settle the format first. Copying
// with memcpy lets the caller's index memory have any alignment, and widening i before multiplying
// keeps the byte offset from wrapping at 32 bits.
u32 ReadIndex(const u8* pIndices, Format eFormat, u32 i)
{
    if (eFormat == FMT_INDEX32) {
        u32 v;
        std::memcpy(&v, pIndices + static_cast<size_t>(i) * 4, 4);
        return v;
    }
    u16 v;
    std::memcpy(&v, pIndices + static_cast<size_t>(i) * 2, 2);
    return v;
}

// The smallest and largest of uCount indices (0 and 0 for none).
void IndexBounds(const u8* pIndices, Format eFormat, u32 uCount, u32* pLow, u32* pHigh)
{
    // The low bound starts at the largest value so that the first index replaces it: 7, 3, 9 gives
    // 3 and 9. With no indices it would stay there, hence the test on uCount when it is stored.
    u32 uLow = ~0u, uHigh = 0;
    for (u32 i = 0; i < uCount; ++i) {
        const u32 uIndex = ReadIndex(pIndices, eFormat, i);
        uLow = std::min(uLow, uIndex);
        uHigh = std::max(uHigh, uIndex);
    }
    *pLow = uCount > 0 ? uLow : 0;
    *pHigh = uHigh;
}

// The same for a range of an index buffer, kept with the buffer until a
// lock may write it.
void BufferIndexBounds(CheckedIndexBuffer* pBuffer, u32 uStart, u32 uCount, u32* pLow, u32* pHigh)
{
    // A remembered span counts only if it was taken at the present number of write locks. A new
    // write lock thus outdates the spans at once, without anything having to clear them.
    const u64 uWrites = pBuffer->store.uWriteLocks;
    for (const CheckedIndexBuffer::IndexSpan& span : pBuffer->aSpans) {
        if (span.uWriteLocks == uWrites && span.uStart == uStart && span.uCount == uCount) {
            *pLow = span.uMin;
            *pHigh = span.uMax;
            return;
        }
    }
    const u64 uSize = pBuffer->eFormat == FMT_INDEX32 ? 4 : 2;
    IndexBounds(pBuffer->store.bytes.data() + uStart * uSize, pBuffer->eFormat, uCount, pLow, pHigh);
    CheckedIndexBuffer::IndexSpan& slot = pBuffer->aSpans[pBuffer->uNextSpan];
    // Slots are reused in turn, so the oldest span is overwritten, whether or not it is still
    // valid.
    pBuffer->uNextSpan = (pBuffer->uNextSpan + 1) % CheckedIndexBuffer::INDEX_SPANS;
    slot = {uStart, uCount, uWrites, *pLow, *pHigh};
}

}  // namespace

// Reads the state snapshot the record shares with its neighbours, not the device's present state.
// A sampler number without a slot gives 0, which can't be told from a state whose value is 0.
u32 DrawRecord::SamplerState(u32 uSampler, SamplerStateType eType) const
{
    const s32 iSlot = SamplerSlot(uSampler);
    return iSlot < 0 ? 0 : pStates->samplerStates[iSlot][eType];
}

// Gives the texture's serial number; 0 stands both for nothing bound and for a sampler number
// without a slot.
u32 DrawRecord::Texture(u32 uSampler) const
{
    const s32 iSlot = SamplerSlot(uSampler);
    return iSlot < 0 ? 0 : auTextures[iSlot];
}

// Entries are only appended here, and a draw refers to them by how many there were when it was
// recorded. A whole register is copied from pValue whatever the bank, so the pointer must be
// readable for RESET_ALL too.
void ConstantLog::Write(Bank eBank, u32 uRegister, const f32* pValue)
{
    Entry e{eBank, static_cast<u16>(uRegister), {}};
    std::memcpy(e.afValue.data(), pValue, sizeof(e.afValue));
    m_writes.push_back(e);
}

// Rebuilds the constants as they stood after the first uWrites writes by replaying them over the
// starting values; a draw recorded at 5 sees entries 0 to 4. The result is kept per count, which
// stays right because later writes don't change an earlier prefix.
const ShaderConstants& ConstantLog::At(u32 uWrites) const
{
    // A count past the end means the whole log, which keeps the replay inside m_writes.
    uWrites = std::min(uWrites, Size());
    std::lock_guard<std::mutex> lock(m_mutex);
    std::unique_ptr<const ShaderConstants>& pAt = m_at[uWrites];
    if (!pAt) {
        auto pValues = std::make_unique<ShaderConstants>(m_start);
        for (u32 i = 0; i < uWrites; ++i) {
            const Entry& e = m_writes[i];
            const u32 r = e.uRegister;
            switch (e.eBank) {
                case VS_FLOAT: pValues->vsFloat[r] = e.afValue; break;
                case PS_FLOAT: pValues->psFloat[r] = e.afValue; break;
                // A reset goes back to default-constructed constants, not to m_start, and drops
                // every write replayed before it.
                case RESET_ALL: *pValues = ShaderConstants(); break;
            }
        }
        pAt = std::move(pValues);
    }
    return *pAt;
}

// With bOkOnly false, refused and fault-injected draws are counted as well.
u32 FrameRecord::CountDraws(bool bOkOnly) const
{
    u32 n = 0;
    for (const DrawRecord& d : draws) {
        if (!bOkOnly || d.Ok()) ++n;
    }
    return n;
}

u32 FrameRecord::CountPrimitives() const
{
    u32 n = 0;
    for (const DrawRecord& d : draws) {
        if (d.Ok()) n += d.uPrimitiveCount;
    }
    return n;
}

// Successful clears are listed first and then successful draws, so the text doesn't show how the
// two were interleaved. Shaders appear only as present or absent and textures as a mask of slots
// (slots 0 and 2 give 5), so no serial numbers get into the text.
std::string FrameRecord::Describe() const
{
    std::string sOut;
    char aLine[256];
    for (const ClearRecord& c : clears) {
        if (c.eResult != RESULT_OK) continue;
        std::snprintf(aLine, sizeof(aLine), "clear flags=%u color=%08x rects=%u\n", c.uFlags, c.uColor, c.uRectCount);
        sOut += aLine;
    }
    for (const DrawRecord& d : draws) {
        if (!d.Ok()) continue;
        u32 uTextures = 0;
        for (u32 uSlot = 0; uSlot < SAMPLER_SLOTS; ++uSlot) {
            if (d.auTextures[uSlot] != 0) uTextures |= 1u << uSlot;
        }
        std::snprintf(aLine, sizeof(aLine),
                      "draw call=%u prim=%u count=%u blend=%u:%u:%u atest=%u:%u:%u depth=%u:%u stencil=%u "
                      "shaders=%u%u textures=%x\n",
                      static_cast<u32>(d.eCall), static_cast<u32>(d.ePrimitive), d.uPrimitiveCount,
                      d.RenderState(RS_ALPHA_BLEND_ENABLE), d.RenderState(RS_SRC_BLEND), d.RenderState(RS_DEST_BLEND),
                      d.RenderState(RS_ALPHA_TEST_ENABLE), d.RenderState(RS_ALPHA_FUNC), d.RenderState(RS_ALPHA_REF),
                      d.RenderState(RS_DEPTH_ENABLE), d.RenderState(RS_DEPTH_WRITE_ENABLE),
                      d.RenderState(RS_STENCIL_ENABLE), d.uVertexShader != 0 ? 1u : 0u, d.uPixelShader != 0 ? 1u : 0u,
                      uTextures);
        sOut += aLine;
    }
    return sOut;
}

// ------------------------------------------------------------------ entries --
Result CheckedDevice::DrawPrimitive(PrimitiveType eType, u32 uStartVertex, u32 uPrimitiveCount)
{
    DEVICE_LOCK;
    // Fields not set here keep the defaults of DrawView; validation fills in the vertex range
    // later.
    DrawInput in{DRAW_PRIMITIVE, eType, uPrimitiveCount};
    in.uStartVertex = uStartVertex;
    return Draw(in);
}

Result CheckedDevice::DrawIndexedPrimitive(PrimitiveType eType, s32 iBaseVertex, u32 uMinIndex, u32 uNumVertices,
                                            u32 uStartIndex, u32 uPrimitiveCount)
{
    DEVICE_LOCK;
    DrawInput in{DRAW_INDEXED_PRIMITIVE, eType, uPrimitiveCount};
    in.iBaseVertex = iBaseVertex;
    in.uMinIndex = uMinIndex;
    in.uNumVertices = uNumVertices;
    in.uStartIndex = uStartIndex;
    return Draw(in);
}

Result CheckedDevice::DrawPrimitiveUP(PrimitiveType eType, u32 uPrimitiveCount, const void* pVertices, u32 uStride)
{
    DEVICE_LOCK;
    DrawInput in{DRAW_PRIMITIVE_UP, eType, uPrimitiveCount};
    in.pUserVertices = static_cast<const u8*>(pVertices);
    in.uUserStride = uStride;
    // The result is held back because the bindings are dropped after a failed draw too, and only
    // once Draw has recorded the others.
    const Result eResult = Draw(in);
    UnbindAfterUserDraw();
    return eResult;
}

Result CheckedDevice::DrawIndexedPrimitiveUP(PrimitiveType eType, u32 uMinIndex, u32 uNumVertices,
                                              u32 uPrimitiveCount, const void* pIndices, Format eIndexFormat,
                                              const void* pVertices, u32 uStride)
{
    DEVICE_LOCK;
    DrawInput in{DRAW_INDEXED_PRIMITIVE_UP, eType, uPrimitiveCount};
    in.uMinIndex = uMinIndex;
    in.uNumVertices = uNumVertices;
    in.pUserIndices = static_cast<const u8*>(pIndices);
    in.eUserIndexFormat = eIndexFormat;
    in.pUserVertices = static_cast<const u8*>(pVertices);
    in.uUserStride = uStride;
    const Result eResult = Draw(in);
    UnbindAfterUserDraw();
    return eResult;
}

// Drawing from the caller's memory leaves no stream 0 and no index buffer bound.
void CheckedDevice::UnbindAfterUserDraw()
{
    // The typed null is needed for Rebind to deduce its template type. After this an ordinary draw
    // reading stream 0 fails until a vertex buffer is set again.
    Rebind(m_aStreams[0].pBuffer, static_cast<CheckedVertexBuffer*>(nullptr));
    m_aStreams[0].uOffset = m_aStreams[0].uStride = 0;
    Rebind(m_pIndices, static_cast<CheckedIndexBuffer*>(nullptr));
}

Result CheckedDevice::Draw(DrawInput& in)
{
    const char* pszError = nullptr;
    Result eResult = ValidateDraw(in, &pszError);
    // Only a draw that passed validation uses up an injected fault; an invalid one reports its own
    // error and leaves the count alone.
    if (eResult == RESULT_OK && m_uDrawFaults > 0) {
        --m_uDrawFaults;
        eResult = m_eDrawFault;
        pszError = "injected fault";
    }
    // On a lost device a valid draw still returns RESULT_OK but draws nothing; the record shows it
    // through bDeviceLost.
    if (eResult == RESULT_OK && m_eStatus == DEVICE_STATUS_OK) {
        ExecuteDraw(in);
    }
    if (m_bRecording) RecordDraw(in, eResult, pszError);
    return eResult;
}

// --------------------------------------------------------------- validation --
Result CheckedDevice::ValidateDraw(DrawInput& in, const char** ppszError)
{
    // The message is kept as a bare pointer in the draw's record, so pass string literals, which
    // outlive every frame.
    auto fail = [&](const char* pszWhy) {
        *ppszError = pszWhy;
        return RESULT_INVALID_CALL;
    };
    if (!m_bInScene) return fail("draw outside BeginScene/EndScene");
    if (!IsPrimitiveType(in.eType)) return fail("unknown primitive type");
    if (in.uPrimitiveCount > m_caps.uMaxPrimitiveCount) return fail("too many primitives");
    if (m_pDecl == nullptr && m_uFvf == 0) return fail("no vertex declaration or vertex format");
    // A model-3 vertex shader without a pixel shader is refused, and the reverse; a lower-model
    // shader may stand alone.
    if ((m_pVertexShader != nullptr && m_pVertexShader->info.uMajor >= 3 && m_pPixelShader == nullptr) ||
        (m_pPixelShader != nullptr && m_pPixelShader->info.uMajor >= 3 && m_pVertexShader == nullptr)) {
        return fail("a model-3 shader needs a shader of the other kind");
    }
    const PixelLevel* pTarget0 = m_apTargets[0] != nullptr ? &m_apTargets[0]->Pixels() : nullptr;
    if (pTarget0 == nullptr) return fail("no render target");
    for (CheckedSurface* pTarget : m_apTargets) {
        if (pTarget != nullptr &&
            (pTarget->Pixels().uWidth != pTarget0->uWidth || pTarget->Pixels().uHeight != pTarget0->uHeight)) {
            return fail("render targets of different sizes");
        }
    }
    // The depth surface may be larger than the target, just not smaller either way: 1024x768
    // serves an 800x600 target, 1024x512 doesn't.
    if (m_pDepth != nullptr &&
        (m_pDepth->Pixels().uWidth < pTarget0->uWidth || m_pDepth->Pixels().uHeight < pTarget0->uHeight)) {
        return fail("depth surface smaller than the render target");
    }

    const bool bUser = in.eCall == DRAW_PRIMITIVE_UP || in.eCall == DRAW_INDEXED_PRIMITIVE_UP;
    const bool bIndexed = in.eCall == DRAW_INDEXED_PRIMITIVE || in.eCall == DRAW_INDEXED_PRIMITIVE_UP;
    const u32 uUsed = VerticesForPrimitives(in.eType, in.uPrimitiveCount);

    // Vertices read.
    if (!bIndexed) {
        in.iFirstVertex = in.uStartVertex;
        in.uVertexCount = uUsed;
    } else {
        in.uIndexCount = uUsed;
        // Widened before adding, since a negative base mixed with an unsigned index would wrap.
        // Base -100 with minimum index 120 starts at vertex 20; with minimum index 50 it gives -50
        // and is refused below.
        in.iFirstVertex = static_cast<s64>(in.iBaseVertex) + in.uMinIndex;
        in.uVertexCount = in.uNumVertices;
        if (in.iFirstVertex < 0) return fail("base vertex before the start of the buffer");
        if (in.uPrimitiveCount > 0 && in.uNumVertices == 0) return fail("indexed draw of no vertices");
        u32 uLow = 0, uHigh = 0;
        if (bUser) {
            if (in.pUserIndices == nullptr || (in.eUserIndexFormat != FMT_INDEX16 && in.eUserIndexFormat != FMT_INDEX32)) {
                return fail("no indices");
            }
            IndexBounds(in.pUserIndices, in.eUserIndexFormat, in.uIndexCount, &uLow, &uHigh);
        } else {
            if (m_pIndices == nullptr) return fail("no index buffer");
            if (m_pIndices->store.uLocks > 0) return fail("index buffer is locked");
            const u64 uSize = m_pIndices->eFormat == FMT_INDEX32 ? 4 : 2;
            const u64 uAvailable = m_pIndices->store.bytes.size() / uSize;
            // The first test keeps the subtraction from going below zero, and subtracting avoids a
            // sum that could overflow. With 300 indices available and a start of 290, a count of
            // 12 fails because only 10 remain.
            if (in.uStartIndex > uAvailable || in.uIndexCount > uAvailable - in.uStartIndex) {
                return fail("indices past the end of the index buffer");
            }
            BufferIndexBounds(m_pIndices, in.uStartIndex, in.uIndexCount, &uLow, &uHigh);
        }
        // Indices are compared before the base vertex is added: a minimum of 10 with 4 vertices
        // allows 10 to 13. The stream checks below test only this declared range, so an index
        // outside it would escape them. The sum is 64-bit so that a high minimum can't wrap.
        const u64 uEnd = static_cast<u64>(in.uMinIndex) + in.uNumVertices;
        if (in.uIndexCount > 0 && (uLow < in.uMinIndex || uHigh >= uEnd)) {
            return fail("index outside MinIndex .. MinIndex + NumVertices - 1");
        }
    }
    if (in.uVertexCount == 0) {
        return RESULT_OK;  // nothing is read
    }

    // Each stream the input reads must hold every vertex read.
    struct Reach {
        u32 uEnd = 0;  // bytes of one vertex the input reads
        bool bUsed = false;
    } reach[MAX_STREAMS];
    if (m_pDecl != nullptr) {
        for (const VertexElement& e : m_pDecl->elements) {
            Reach& r = reach[e.uStream];
            r.bUsed = true;
            // Elements may come in any order, so the furthest end wins: an 8-byte element at
            // offset 12 makes the reach at least 20.
            r.uEnd = std::max(r.uEnd, static_cast<u32>(e.uOffset) + DeclTypeSize(e.uType));
        }
    } else {
        // Without a declaration the vertex format describes stream 0 alone, and its whole stride
        // counts as read. When both are set, the declaration decides.
        reach[0] = {VertexFormatStride(m_uFvf), true};
    }
    for (u32 s = 0; s < MAX_STREAMS; ++s) {
        if (!reach[s].bUsed) continue;
        // Bits are only added, so the input must arrive with an empty mask. ExecuteDraw uses it to
        // choose which buffers to mark as read.
        in.uStreamMask |= 1u << s;
        if (bUser) {
            if (s != 0) return fail("a draw from memory feeds stream 0 only");
            if (in.pUserVertices == nullptr || in.uUserStride == 0) return fail("no vertices");
            if (reach[s].uEnd > in.uUserStride) return fail("vertex stride shorter than the vertex input");
            // Caller's memory comes without a length, so the stride is all that can be checked
            // here.
            continue;
        }
        const Stream& stream = m_aStreams[s];
        if (stream.pBuffer == nullptr) return fail("a stream the vertex input reads is not bound");
        if (stream.pBuffer->store.uLocks > 0) return fail("vertex buffer is locked");
        // Stride 0 is allowed and makes every vertex read the same bytes, so the comparison
        // doesn't apply to it.
        if (stream.uStride != 0 && reach[s].uEnd > stream.uStride) {
            return fail("vertex stride shorter than the vertex input");
        }
        const u64 uLast = static_cast<u64>(in.iFirstVertex) + in.uVertexCount - 1;
        // The last vertex needs only the bytes the input reads, not a full stride. With offset 0,
        // first vertex 10, count 4, stride 32 and reach 24, the end is 13 * 32 + 24 = 440, and a
        // 440-byte buffer passes.
        const u64 uEnd = stream.uOffset + uLast * stream.uStride + reach[s].uEnd;
        if (uEnd > stream.pBuffer->store.bytes.size()) return fail("vertices past the end of the vertex buffer");
    }
    return RESULT_OK;
}

// Every input of the draw is valid here. The checked device marks what the
// draw reads (for no-overwrite locks); rasterisation would be added here.
void CheckedDevice::ExecuteDraw(const DrawInput& in)
{
    // An indexed draw can name vertices and still have no primitives, so both counts are tested.
    // Otherwise the surfaces would be marked as newer in the renderer though nothing was drawn.
    if (m_pRenderer && in.uVertexCount > 0 && in.uPrimitiveCount > 0) {
        for (CheckedSurface* pTarget : m_apTargets) {
            if (pTarget != nullptr) pTarget->Pixels().bRendererNewer = true;
        }
        if (m_pDepth != nullptr) m_pDepth->Pixels().bRendererNewer = true;
        m_pRenderer->Draw(in);
    }
    // These draws read no vertex or index buffer of the device, so there is no range to mark.
    if (in.eCall == DRAW_PRIMITIVE_UP || in.eCall == DRAW_INDEXED_PRIMITIVE_UP || in.uVertexCount == 0) {
        return;
    }
    for (u32 s = 0; s < MAX_STREAMS; ++s) {
        const Stream& stream = m_aStreams[s];
        if (stream.pBuffer == nullptr || (in.uStreamMask & (1u << s)) == 0) continue;
        const u64 uBegin = stream.uOffset + static_cast<u64>(in.iFirstVertex) * stream.uStride;
        // Whole strides are counted here, which can pass the end of a buffer whose last vertex is
        // cut short: 14 strides of 32 make 448 where validation accepted 440 bytes, hence the
        // clamp. Taking at least 1 for the stride keeps the range from being empty when the stride
        // is 0.
        const u64 uEnd = std::min<u64>(uBegin + static_cast<u64>(in.uVertexCount) * std::max(stream.uStride, 1u),
                                       stream.pBuffer->store.bytes.size());
        stream.pBuffer->store.NoteRead(uBegin, uEnd);
    }
    if (in.eCall == DRAW_INDEXED_PRIMITIVE && m_pIndices != nullptr) {
        const u64 uSize = m_pIndices->eFormat == FMT_INDEX32 ? 4 : 2;
        // The range is in bytes: 12 16-bit indices from index 6 mark bytes 12 to 36.
        m_pIndices->store.NoteRead(in.uStartIndex * uSize, (static_cast<u64>(in.uStartIndex) + in.uIndexCount) * uSize);
    }
}

// Runs for failed draws as well, and only while recording, since it uses m_pConstLog, which is
// null otherwise. Objects are noted by serial number, with 0 for none, so a record doesn't keep
// them alive or point at them after they are gone.
void CheckedDevice::RecordDraw(const DrawInput& in, Result eResult, const char* pszError)
{
    DrawRecord r{};
    r.eCall = in.eCall;
    r.ePrimitive = in.eType;
    r.uPrimitiveCount = in.uPrimitiveCount;
    r.uStartVertex = in.uStartVertex;
    r.iBaseVertex = in.iBaseVertex;
    r.uMinIndex = in.uMinIndex;
    // A draw without indices states no vertex count, so it is worked out from the primitives: 4
    // triangles of a list give 12.
    r.uNumVertices = in.eCall == DRAW_INDEXED_PRIMITIVE || in.eCall == DRAW_INDEXED_PRIMITIVE_UP
                         ? in.uNumVertices
                         : VerticesForPrimitives(in.eType, in.uPrimitiveCount);
    r.uStartIndex = in.uStartIndex;
    r.uIndexCount = in.eCall == DRAW_INDEXED_PRIMITIVE || in.eCall == DRAW_INDEXED_PRIMITIVE_UP
                        ? VerticesForPrimitives(in.eType, in.uPrimitiveCount)
                        : 0;
    r.eResult = eResult;
    r.pszError = pszError;
    r.bDeviceLost = eResult == RESULT_OK && m_eStatus != DEVICE_STATUS_OK;
    FillTargets(r.auRenderTargets, &r.uDepthStencil);
    r.uVertexShader = m_pVertexShader != nullptr ? m_pVertexShader->GetSerial() : 0;
    r.uPixelShader = m_pPixelShader != nullptr ? m_pPixelShader->GetSerial() : 0;
    r.uDeclaration = m_pDecl != nullptr ? m_pDecl->GetSerial() : 0;
    r.uFvf = m_uFvf;
    for (u32 s = 0; s < MAX_STREAMS; ++s) {
        const Stream& stream = m_aStreams[s];
        r.aStreams[s] = {stream.pBuffer != nullptr ? stream.pBuffer->GetSerial() : 0, stream.uOffset, stream.uStride};
    }
    if (in.eCall == DRAW_PRIMITIVE_UP || in.eCall == DRAW_INDEXED_PRIMITIVE_UP) {
        // A buffer still bound to stream 0 was not read by this draw, so the record shows the
        // caller's stride with no buffer instead.
        r.aStreams[0] = {0, 0, in.uUserStride};
        r.uIndexBuffer = 0;
        r.eIndexFormat = in.eUserIndexFormat;
    } else {
        r.uIndexBuffer = m_pIndices != nullptr ? m_pIndices->GetSerial() : 0;
        r.eIndexFormat = m_pIndices != nullptr ? m_pIndices->eFormat : FMT_UNKNOWN;
    }
    for (u32 i = 0; i < SAMPLER_SLOTS; ++i) {
        r.auTextures[i] = m_apTextures[i] != nullptr ? m_apTextures[i]->GetSerial() : 0;
    }
    // One copy of the states serves all draws until StatesChanged drops it, so a run of draws with
    // the same states shares a single block. Code that changes m_states must call StatesChanged,
    // or later records would show the old values.
    if (!m_pStateSnap) m_pStateSnap = std::make_shared<const StateBlock>(m_states);
    r.pStates = m_pStateSnap;
    r.pConstants = m_pConstLog;
    // The log is shared by the frame's draws, so this count is what tells them apart; At takes it
    // to rebuild this draw's constants.
    r.uConstantWrites = m_pConstLog->Size();
    m_frame.draws.push_back(std::move(r));
}

}  // namespace plat
