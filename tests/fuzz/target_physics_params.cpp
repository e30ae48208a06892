// The secondary motion's three parameter files as a character sets it up:
// "physics_cos" in pack "COS" and "physics_here" and "physics_bust" in pack
// "MODEL" (section 8 of the character's resource set), read by
// CPlayPhysics::Setup for a character whose body and hair models carry the
// nodes the records name; then the node restore, the chain build, a texture
// change's refresh and rebuild, and a few frames of update, buffer flip and
// apply.
// Input: u32 length of "physics_cos", its bytes, u32 length of
// "physics_here", its bytes, then "physics_bust" (the rest).
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "actor/ccast.h"
#include "chara/cplayphysics.h"
#include "fuzz_cat.h"
#include "fuzz_model_bed.h"
#include "fuzz_target.h"
#include "graphics/kmd/ckmd_toon.h"
#include "system/ccatasset.h"
#include "system/matrix.h"
#include "system/name_hash.h"
#include "tools/ccatwriter.h"
#include "tools/model_writer.h"

namespace {

// Cuts one input into three blocks, wraps them as files of two in-memory packs, and drives
// CPlayPhysics over a two-row cast made from generated models. Both length checks come before any
// pool or device is set up, so a short input returns with nothing to undo. The node lists and the
// seed records are tied together: the cos records give nodes by index, the hair and bust data by
// name hash. Teardown runs from user to used: physics, cast, models, pack set, pool.
constexpr s32 kPhysSection = 8;

// A character cast with a body row (0) and a hair row (1).
class CFuzzPhysChara : public CCast {
public:
    // Must equal the row that RunPhysicsParams gives the hair model (setup.nRow = 1).
    s32 GetHairRow() const override { return 1; }
};

// iParent is an index into the same node list, with -1 for a root; left out, it hangs the node
// under the list's first entry.
KmdNodeDesc PhysNode(const char* pszName, f32 x, f32 y, f32 z, s32 iParent = 0)
{
    return KmdNodeDesc{CalcNameHash(pszName), {x, y, z}, iParent};
}

// A skinned quad with the given nodes.
KmdDesc PhysModel(const std::vector<KmdNodeDesc>& nodes)
{
    KmdDesc d;
    d.uFlags = KMD_FLAG_POSITION | KMD_FLAG_NORMAL | KMD_FLAG_PACKED_NORMAL | KMD_FLAG_UV0 | KMD_FLAG_INTERLEAVED |
               KMD_FLAG_SKIN;
    // The corners span x -1 to 1 and y 0 to 2; the group and model boxes below repeat these limits
    // and have to follow any change here.
    for (const auto& p : {std::array<f32, 3>{-1, 0, 0}, {1, 0, 0}, {-1, 2, 0}, {1, 2, 0}}) {
        KmdVertexDesc v;
        v.afPosition[0] = p[0];
        v.afPosition[1] = p[1];
        v.afPosition[2] = p[2];
        d.vertices.push_back(v);
    }
    d.indices = {0, 1, 2, 2, 1, 3};
    d.ranges = {{2, 0}};
    KmdMaterialDesc m("TOON", 0x51);
    m.iSlotCount = 1;
    m.aSlot[0].iTexture = 0;
    d.materials = {m};
    d.uPaletteSize = 4;
    d.nodes = nodes;
    KmdPaletteDesc palette;
    palette.iCount = 2;
    // Both palette entries point at node 0, which exists in the body's list and in the three-node
    // hair list alike, so one palette serves both models.
    palette.aiNode = {};
    palette.aiNode[1] = 0;
    d.palettes = {palette};
    KmdGroupDesc g({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 0), KmdCommand(KMD_CMD_PRIMITIVES, 0)});
    g.afBoxMin[0] = -1;
    g.afBoxMax[0] = 1;
    g.afBoxMax[1] = 2;
    d.groups = {g};
    d.afBoxMin[0] = d.afBoxMin[2] = -1.0f;
    d.afBoxMax[0] = d.afBoxMax[2] = 1.0f;
    d.afBoxMax[1] = 2.0f;
    return d;
}

// The order is part of the data. Parents are positions in this list (skirtA_01 names 2, which is
// skirtA_00; cloth11 names 13, which is cloth10), and the cos seed records use the same numbers,
// so a node inserted in the middle shifts them all.
std::vector<KmdNodeDesc> PhysBody()
{
    return {PhysNode("root", 0, 0, 0, -1), PhysNode("head", 0, 150, 0),
            PhysNode("skirtA_00", 10, 90, 0), PhysNode("skirtA_01", 0, -10, 0, 2), PhysNode("skirtA_02", 0, -10, 0, 3),
            PhysNode("skirtB_00", 20, 90, 0), PhysNode("skirtB_01", 0, -10, 0, 5),
            PhysNode("bust_0", 5, 120, 5), PhysNode("bust_1", -5, 120, 5),
            PhysNode("belt0", 0, 100, 10), PhysNode("belt1", 0, -5, 0, 9),
            PhysNode("cloth00", 0, 100, -10), PhysNode("cloth01", 0, -5, 0, 11),
            PhysNode("cloth10", 5, 100, -10), PhysNode("cloth11", 0, -5, 0, 13)};
}

// Two strands: h00 with h01 below it, and h10 as a second root. The hair seed records hash these
// same names.
std::vector<KmdNodeDesc> PhysHair()
{
    return {PhysNode("h00", 0, 0, 0, -1), PhysNode("h01", 0, -5, 0, 0), PhysNode("h10", 3, 0, 0, -1)};
}

// The pack of the given files in section 8, read into the set's pack.
bool LoadPhysPack(CCatAsset& set, const char* pszPack, GameMemPool* pPool,
                  const std::vector<std::pair<const char*, ByteView>>& files, std::vector<FuzzBytes>* pKeep)
{
    CCatWriter w;
    for (const auto& [pszName, bytes] : files) {
        w.File(kPhysSection, pszName, std::vector<u8>(bytes.Data(), bytes.Data() + bytes.Size()));
    }
    w.NameTable();
    // The caller's list keeps each built image alive until the end of the run, past the release of
    // the packs read from it.
    pKeep->push_back(w.Build());
    return FuzzReadCatIntoPack(set.GetAssetInfo(pszPack), pPool, pKeep->back()) &&
           CatCreateObjects(set.GetAssetInfo(pszPack));
}

bool RunPhysicsParams(const u8* pData, size_t uSize)
{
    const FuzzBytes input = FuzzCopy(pData, uSize);
    const ByteView all(input.data(), input.size());
    u32 uCos = 0, uHair = 0;
    // The read has already shown that four bytes exist, so the subtraction cannot wrap. With 10
    // input bytes a length of 6 passes here, but then nothing is left and the next length read
    // fails.
    if (!all.Read(0, &uCos) || uCos > all.Size() - 4) {
        return false;
    }
    // Widened before the addition, so that a length near the 32-bit limit does not wrap where
    // size_t is 64 bits.
    const ByteView rest = all.From(4 + size_t(uCos));
    if (!rest.Read(0, &uHair) || uHair > rest.Size() - 4) {
        return false;
    }
    // Each file in a block of its own size.
    const FuzzBytes cos(input.begin() + 4, input.begin() + 4 + uCos);
    const FuzzBytes hair(rest.Data() + 4, rest.Data() + 4 + uHair);
    // Empty when the hair length uses up the rest exactly, as in the second seed.
    const FuzzBytes bust(rest.Data() + 4 + uHair, rest.Data() + rest.Size());

    CFuzzModelBed bed;
    if (!bed.Ready()) {
        return false;
    }
    constexpr const char* kPool = "fuzz_phys";
    GetGameMem()->CreatePool(kPool);
    GetGameMem()->AllocDataArea(kPool, 0x40000, 16);
    GameMemPool* pPool = GetGameMem()->GetPool(kPool);
    auto pSet = std::make_unique<CCatAsset>();
    pSet->MakeBuff(4);
    std::vector<FuzzBytes> keep;
    // A failed "COS" pack skips "MODEL", yet the release of the set and the pool below still runs.
    const bool bLoaded =
        LoadPhysPack(*pSet, "COS", pPool, {{"physics_cos", ByteView(cos.data(), cos.size())}}, &keep) &&
        LoadPhysPack(*pSet, "MODEL", pPool,
                     {{"physics_here", ByteView(hair.data(), hair.size())},
                      {"physics_bust", ByteView(bust.data(), bust.size())}},
                     &keep);
    if (bLoaded) {
        // Declared ahead of the models, so the image bytes outlive the objects made from them.
        std::vector<u8> body = WriteKmdImage(PhysModel(PhysBody()));
        std::vector<u8> head = WriteKmdImage(PhysModel(PhysHair()));
        auto pBody = std::make_unique<CKmd_Toon>();
        auto pHead = std::make_unique<CKmd_Toon>();
        pBody->Reset(0);
        pHead->Reset(0);
        auto pCast = std::make_unique<CFuzzPhysChara>();
        auto pPhysics = std::make_unique<CPlayPhysics>();
        // Zero means success. If either model fails, the physics part is skipped, but the run
        // still returns true, because the result only reports that the packs loaded.
        if (pBody->MakeFromMemory(body.data(), s32(body.size()), 0, 1) == 0 &&
            pHead->MakeFromMemory(head.data(), s32(head.size()), 0, 1) == 0) {
            pCast->Reset();
            s32 counts[2] = {1, 1};
            pCast->CreateModelRows(2, nullptr, 0, counts);
            CModelSetup setup;
            // The cast gets plain pointers; the unique_ptrs keep ownership, so the models have to
            // stay until the cast is released.
            setup.nRow = 0;
            setup.pModel = pBody.get();
            pCast->SetModel(setup);
            setup.nRow = 1;
            setup.pModel = pHead.get();
            pCast->SetModel(setup);
            pCast->CalcNodes();
            pPhysics->Reset();
            pPhysics->SetOwner(pCast.get());
            pPhysics->SetCatAsset(pSet.get());
            pPhysics->Setup();
            pPhysics->RestoreNodes();
            pCast->CalcNodes();
            pPhysics->Build(0);
            pPhysics->Refresh();
            pPhysics->Build(1);
            Matrix44 world;
            world.InitIdentity();
            for (s32 iFrame = 0; iFrame < 4; ++iFrame) {
                // The third argument alternates 0, 1, 0, 1 over the four frames, in step with the
                // flip after each update.
                pPhysics->Update(0, iFrame, static_cast<u8>(iFrame & 1), world, Vector4());
                pPhysics->FlipBuffer();
                pPhysics->Apply(0);
            }
            pPhysics->Release();
        }
        // The cast goes before the two models its rows were given.
        pCast->Release();
        pCast.reset();
        pBody.reset();
        pHead.reset();
    }
    // The packs were read into the pool, so the set is released before the pool is freed.
    pSet->Release();
    GetGameMem()->FreePool(kPool);
    return bLoaded;
}

// Writes over existing bytes in place and grows the buffer only when the write passes its end,
// with zeros in any gap. The source must not lie inside the buffer, since growing can move it.
void PutBytes(FuzzBytes* p, size_t uAt, const void* pData, size_t n)
{
    if (p->size() < uAt + n) {
        p->resize(uAt + n);
    }
    std::memcpy(p->data() + uAt, pData, n);
}

std::vector<FuzzBytes> PhysicsParamSeeds()
{
    // The fourth number is the node's position in PhysBody: 9 and 10 are the belt nodes, 11 to 14
    // the cloth nodes, 2 is skirtA_00.
    const std::vector<PhysCosParam> cosRecords = {
        {3, 0, 0, 9, 0.1f, 0.7f, 0.5f, 1},  {3, 0, 1, 10, 0.1f, 0.7f, 0.5f, 0}, {7, 0, 0, 11, 0.2f, 0.6f, 0.0f, 0},
        {7, 0, 1, 12, 0.2f, 0.6f, 0.0f, 0}, {7, 1, 0, 13, 0.2f, 0.6f, 0.0f, 0}, {7, 1, 1, 14, 0.2f, 0.6f, 0.0f, 0},
        {0, 0, 0, 2, 0.9f, 0.9f, 0.0f, 0}};
    FuzzBytes cos(sizeof(PhysCosHeader), 0);
    PhysCosHeader head = {};
    // A size in bytes, not a record count: seven records give 7 * sizeof(PhysCosParam).
    head.uRecordBytes = static_cast<u32>(cosRecords.size() * sizeof(PhysCosParam));
    PutBytes(&cos, 0, &head, sizeof(head));
    PutBytes(&cos, sizeof(head), cosRecords.data(), cosRecords.size() * sizeof(PhysCosParam));

    const std::vector<PhysHairParam> hairRecords = {{0, 0, CalcNameHash("h00"), 1, 0.3f, 0.4f, 0, 0},
                                                    {0, 1, CalcNameHash("h01"), 1, 0.3f, 0.4f, 0, 0},
                                                    {1, 0, CalcNameHash("h10"), 2, 0.3f, 0.4f, 0, 0}};
    FuzzBytes hair(PHYS_HAIR_HEAD_BYTES, 0);
    const u32 uHairBytes = static_cast<u32>(hairRecords.size() * sizeof(PhysHairParam));
    PutBytes(&hair, 16, &uHairBytes, 4);
    PutBytes(&hair, PHYS_HAIR_HEAD_BYTES, hairRecords.data(), uHairBytes);

    // 16 head bytes, eight floats (32) and two name hashes (8) make 56, which puts the hashes at
    // 48 and 52.
    FuzzBytes bust(56, 0);
    const f32 params[8] = {0.5f, 0.25f, -1, -2, -3, 1, 2, 3};
    const u32 uBust0 = CalcNameHash("bust_0"), uBust1 = CalcNameHash("bust_1");
    PutBytes(&bust, 16, params, sizeof(params));
    PutBytes(&bust, 48, &uBust1, 4);
    PutBytes(&bust, 52, &uBust0, 4);

    // Builds the layout that RunPhysicsParams takes apart; the third block has no length because
    // it runs to the end.
    auto Join = [](const FuzzBytes& a, const FuzzBytes& b, const FuzzBytes& c) {
        FuzzBytes out;
        const u32 uA = static_cast<u32>(a.size()), uB = static_cast<u32>(b.size());
        PutBytes(&out, 0, &uA, 4);
        out.insert(out.end(), a.begin(), a.end());
        PutBytes(&out, out.size(), &uB, 4);
        out.insert(out.end(), b.begin(), b.end());
        out.insert(out.end(), c.begin(), c.end());
        return out;
    };
    // Same size as the first block: only the four bytes at offset 16 change, so the records stay
    // where they were.
    FuzzBytes skirtless = cos;
    const s32 nNoSkirt = PHYS_SKIRT_NONE;
    PutBytes(&skirtless, 16, &nNoSkirt, 4);
    return {Join(cos, hair, bust), Join(skirtless, hair, {})};
}

}  // namespace

ORV_FUZZ_TARGET(physics_params, RunPhysicsParams, PhysicsParamSeeds);
