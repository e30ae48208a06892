// Layout players: play layout models of a UI package without being a widget.
// A player GeneralUI<A,B> owns A model instances and B clips (a motion and
// a material animation each), binds them from a package by one element name
// (instance i and clip j take occurrence i and j unless their source says
// otherwise), plays a clip on an instance with an optional follow-up clip,
// draws its instances with the common UI camera, and lets its owner read and
// move nodes, redirect texture entries and hang one instance under a node of
// another.
//
// Calling order: SetMemArea / SetInstanceSource / SetClipSource (INT_MAX for
// parts the owner binds by hand) / SetNextClip; then Bind (or BindInstance,
// SetClip, ShareFrom for hand-bound parts) and the attachments; per frame
// Play, Update (or Advance + ApplyMatrices, or UpdateInstance) and, on the
// draw thread, Draw or DrawInstance; Unbind before the package's pool goes.
// The destructor does not unbind.
//
// Follow-up words belong to clips: 0x7FFFFFFF none, otherwise bits 0..30
// the clip to play when this one ends and bit 31 whether it loops.
//
// Bad arguments: instance or clip indexes out of range are ignored (getters
// answer null, 0, false or the zero vector); a follow-up naming a clip >= B
// is never taken; node getters answer null or the zero vector for a node the
// instance lacks. Node buffers are sized for the larger of the model's node
// count and the clips' joint count, so a model with more nodes than its
// clips' joints binds within its buffer.
//
// No lock: the owner updates in the update pass and draws on the draw
// thread, never both at once.
#pragma once

#include <array>
#include <climits>

#include "base/types.h"
#include "graphics/kmd/cmodelinst.h"
#include "system/matrix.h"

struct CatAssetInfo;
class CKmd;
class CKmo;
class CTexture;
struct MatAnimRecord;
struct TextureEntry;

constexpr s32 UI_BY_HAND = INT_MAX;       // source: the owner binds the part itself
constexpr u32 UI_NO_FOLLOW = 0x7FFFFFFFu; // follow-up word: none
constexpr u32 UI_FOLLOW_LOOP = 0x80000000u;

class GeneralUIBase {
public:
    virtual ~GeneralUIBase() = default;
    virtual s32 GetInstanceNum() const = 0;
    virtual s32 GetClipNum() const = 0;
    virtual void SetMemArea(s32 iArena) = 0;
    virtual void Update(f32 fDt) = 0;
    virtual void Draw() = 0;
    virtual void Advance(f32 fDt) = 0;
    virtual void ApplyMatrices() = 0;
    virtual void UpdateInstance(s32 i, f32 fDt) = 0;
    virtual void DrawInstance(s32 i) = 0;
    virtual void Bind(const CatAssetInfo* pPack, const char* pszName, bool bVisible) = 0;
    virtual void BindInstance(s32 i, CKmd* pModel, CTexture* pTextureSet, s32 iNodes, bool bVisible) = 0;
    virtual void SetClip(s32 j, CKmo* pMotion, const MatAnimRecord* pLabel) = 0;
    virtual void ShareFrom(s32 iOwnInstance, s32 iOwnClip, GeneralUIBase* pSource, s32 iSourceInstance,
                           s32 iSourceClip, s32 nInstances, s32 nClips, bool bVisible) = 0;
    virtual void SetInstanceSource(s32 i, s32 iOccurrence) = 0;
    virtual void SetClipSource(s32 j, s32 iOccurrence) = 0;
    virtual void SetNextClip(s32 j, s32 iNext, bool bLoop) = 0;
    virtual CModelInst* GetInstance(s32 i) = 0;
    virtual CKmo* GetClipMotion(s32 j) const = 0;
    virtual const MatAnimRecord* GetClipLabel(s32 j) const = 0;
    virtual void Unbind() = 0;
    virtual void Play(s32 i, s32 j, bool bLoop, bool bRestart) = 0;
    virtual bool IsClipEnd(s32 i) const = 0;
    virtual s32 GetCurClip(s32 i) const = 0;
    virtual s32 MoveNode(s32 i, const char* pszNode, f32 fDx, f32 fDy, f32 fDz) = 0;
    virtual void MoveAttachment(s32 i, f32 fDx, f32 fDy, f32 fDz) = 0;
    virtual void SetNodeScale(s32 i, const char* pszNode, f32 fSx, f32 fSy, f32 fSz) = 0;
    virtual void SetNodeSkinScale(s32 i, const char* pszNode, f32 fSx, f32 fSy, f32 fSz) = 0;
    virtual Vector4 GetNodePosition(s32 i, const char* pszNode, bool bWithAttachments) = 0;
    virtual Vector4 GetNodeSkinPosition(s32 i, const char* pszNode) = 0;
    virtual Vector4 GetNodeScale(s32 i, const char* pszNode) = 0;
    virtual void SwapTextures(s32 i, s32 iEntryA, s32 iEntryB) = 0;
    virtual TextureEntry* ReplaceTextureEntry(s32 i, s32 iEntry, TextureEntry* pEntry) = 0;
    virtual TextureEntry* CopyTextureEntry(s32 i, s32 iEntry, const CTexture* pSet, s32 iSourceEntry) = 0;
    virtual void SetVisible(s32 i, bool bVisible) = 0;
    virtual bool IsVisible(s32 i) const = 0;
    virtual void AttachToNodeOf(GeneralUIBase* pSource, s32 k, const char* pszNode, s32 i) = 0;
    virtual void AttachToNode(s32 k, const char* pszNode, s32 i) = 0;
    virtual void AttachToNodeIndex(s32 k, s32 iNode, s32 i) = 0;
    virtual void Detach(s32 i) = 0;
    virtual void SetAttachMatrix(s32 i, Matrix44* pMatrix) = 0;
    virtual Matrix44* GetNodeWorldMatrix(s32 i, const char* pszNode) = 0;
    virtual Matrix44* GetNodeSkinMatrix(s32 i, const char* pszNode) = 0;
    virtual Matrix44* GetAttachMatrix(s32 i) = 0;
};

template <s32 A, s32 B>
class GeneralUI : public GeneralUIBase {
    static_assert(A >= 1 && B >= 1);

public:
    GeneralUI();
    ~GeneralUI() override = default;
    GeneralUI(const GeneralUI&) = delete;
    GeneralUI& operator=(const GeneralUI&) = delete;

    s32 GetInstanceNum() const override { return A; }
    s32 GetClipNum() const override { return B; }
    void SetMemArea(s32 iArena) override;
    void Update(f32 fDt) override;
    void Draw() override;
    void Advance(f32 fDt) override;
    void ApplyMatrices() override;
    void UpdateInstance(s32 i, f32 fDt) override;
    void DrawInstance(s32 i) override;
    void Bind(const CatAssetInfo* pPack, const char* pszName, bool bVisible) override;
    void BindInstance(s32 i, CKmd* pModel, CTexture* pTextureSet, s32 iNodes, bool bVisible) override;
    void SetClip(s32 j, CKmo* pMotion, const MatAnimRecord* pLabel) override;
    void ShareFrom(s32 iOwnInstance, s32 iOwnClip, GeneralUIBase* pSource, s32 iSourceInstance, s32 iSourceClip,
                   s32 nInstances, s32 nClips, bool bVisible) override;
    void SetInstanceSource(s32 i, s32 iOccurrence) override;
    void SetClipSource(s32 j, s32 iOccurrence) override;
    void SetNextClip(s32 j, s32 iNext, bool bLoop) override;
    CModelInst* GetInstance(s32 i) override { return ValidI(i) ? &m_aInst[i] : nullptr; }
    CKmo* GetClipMotion(s32 j) const override { return ValidJ(j) ? m_apMotion[j] : nullptr; }
    const MatAnimRecord* GetClipLabel(s32 j) const override { return ValidJ(j) ? m_apLabel[j] : nullptr; }
    void Unbind() override;
    void Play(s32 i, s32 j, bool bLoop, bool bRestart) override;
    bool IsClipEnd(s32 i) const override;
    s32 GetCurClip(s32 i) const override { return ValidI(i) ? m_aiCurClip[i] : -1; }
    s32 MoveNode(s32 i, const char* pszNode, f32 fDx, f32 fDy, f32 fDz) override;
    void MoveAttachment(s32 i, f32 fDx, f32 fDy, f32 fDz) override;
    void SetNodeScale(s32 i, const char* pszNode, f32 fSx, f32 fSy, f32 fSz) override;
    void SetNodeSkinScale(s32 i, const char* pszNode, f32 fSx, f32 fSy, f32 fSz) override;
    Vector4 GetNodePosition(s32 i, const char* pszNode, bool bWithAttachments) override;
    Vector4 GetNodeSkinPosition(s32 i, const char* pszNode) override;
    Vector4 GetNodeScale(s32 i, const char* pszNode) override;
    void SwapTextures(s32 i, s32 iEntryA, s32 iEntryB) override;
    TextureEntry* ReplaceTextureEntry(s32 i, s32 iEntry, TextureEntry* pEntry) override;
    TextureEntry* CopyTextureEntry(s32 i, s32 iEntry, const CTexture* pSet, s32 iSourceEntry) override;
    void SetVisible(s32 i, bool bVisible) override;
    bool IsVisible(s32 i) const override { return ValidI(i) && m_aInst[i].IsVisible(); }
    void AttachToNodeOf(GeneralUIBase* pSource, s32 k, const char* pszNode, s32 i) override;
    void AttachToNode(s32 k, const char* pszNode, s32 i) override;
    void AttachToNodeIndex(s32 k, s32 iNode, s32 i) override;
    void Detach(s32 i) override;
    void SetAttachMatrix(s32 i, Matrix44* pMatrix) override;
    Matrix44* GetNodeWorldMatrix(s32 i, const char* pszNode) override;
    Matrix44* GetNodeSkinMatrix(s32 i, const char* pszNode) override;
    Matrix44* GetAttachMatrix(s32 i) override { return ValidI(i) ? m_apFirst[i] : nullptr; }

    // Read-only views for owners and tests.
    bool IsBound() const { return m_bBound != 0; }
    s32 GetMemArea() const { return m_iMemArea; }
    void* GetNodeBuffer(s32 i) const { return ValidI(i) ? m_apNodeBuffer[i] : nullptr; }
    s32 GetNodeBufferSize(s32 i) const { return ValidI(i) ? m_aiNodeBufferSize[i] : 0; }
    u32 GetFollowWord(s32 j) const { return ValidJ(j) ? m_auNext[j] : UI_NO_FOLLOW; }
    s32 GetInstanceSource(s32 i) const { return ValidI(i) ? m_aiInstSource[i] : -1; }
    s32 GetClipSource(s32 j) const { return ValidJ(j) ? m_aiClipSource[j] : -1; }
    Matrix44* GetSecondAttachment(s32 i) const { return ValidI(i) ? m_apSecond[i] : nullptr; }

private:
    static bool ValidI(s32 i) { return i >= 0 && i < A; }
    static bool ValidJ(s32 j) { return j >= 0 && j < B; }
    // Binds instance i to a model with arrays sized for iNodes joints.
    void BindOne(s32 i, CKmd* pModel, CTexture* pTextureSet, s32 iNodes, bool bVisible);
    void ReleaseOne(s32 i);
    // Plays the follow-up of instance i's clip when its motion has ended.
    void TakeFollowUp(s32 i, bool bRestart);
    void StepMotion(s32 i, f32 fDt);
    void StepMatrices(s32 i);
    void DrawOne(s32 i, bool bBothAttachments);
    // Node index in instance i, -1 when absent.
    s32 NodeOf(s32 i, const char* pszNode) const;
    Matrix44* SkinMatrixOf(s32 i, s32 iNode) const;

    std::array<CModelInst, A> m_aInst;
    std::array<void*, A> m_apNodeBuffer{};
    std::array<Matrix44*, A> m_apFirst{};
    std::array<Matrix44*, A> m_apSecond{};
    std::array<CKmo*, B> m_apMotion{};
    std::array<const MatAnimRecord*, B> m_apLabel{};
    s32 m_iMemArea = 0;
    std::array<s32, A> m_aiInstSource;
    std::array<s32, B> m_aiClipSource;
    std::array<s32, A> m_aiCurClip;
    std::array<u32, B> m_auNext;
    u8 m_bBound = 0;
    std::array<s32, A> m_aiNodeBufferSize{};
};

// The players the game uses; each is instantiated once in generalui.cpp.
extern template class GeneralUI<1, 3>;
extern template class GeneralUI<1, 4>;
extern template class GeneralUI<1, 5>;
extern template class GeneralUI<2, 10>;
extern template class GeneralUI<3, 8>;
extern template class GeneralUI<1, 10>;
extern template class GeneralUI<3, 14>;
extern template class GeneralUI<4, 4>;
extern template class GeneralUI<9, 6>;
extern template class GeneralUI<1, 6>;
extern template class GeneralUI<12, 20>;
extern template class GeneralUI<1, 8>;
extern template class GeneralUI<1, 7>;
extern template class GeneralUI<1, 9>;
