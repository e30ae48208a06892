/*
 * Tests the path from a shader container to bound shaders. A container is written from a
 * description and loaded, the bank creates its shaders and builds one record per technique
 * variant, FindTechnique picks a record by vertex elements, and SetTechnique sends it to the
 * device. The shaders carry number tags, so a test can tell which of them a record or the device
 * holds. The later tests load damaged images and a control with more variants than the bank has
 * room for.
 */
#include <cstring>

#include "graphics/graphics_fixture.h"

using namespace plat;

namespace {

// Tag carried by a shader made with MakeVertexShaderTokens / MakePixelShaderTokens; 0 for null.
template <class T>
u32 TagOf(T* pShader)
{
    // The tag is the third token of the shader. The buffer starts zeroed, so a GetFunction that
    // writes nothing also reads as 0.
    if (pShader == nullptr) return 0;
    u32 auTokens[4] = {};
    u32 uSize = sizeof(auTokens);
    pShader->GetFunction(auTokens, &uSize);
    return auTokens[2];
}

class ShaderBankTest : public GraphicsTest {};

TEST_F(ShaderBankTest, RecordsCarryKeysVariantsAndShaders)
{
    LoadGameContainer(StandardContainer());
    CDynamicShaderBankBase& bank = GetShaderBank();
    ASSERT_TRUE(bank.IsReady());
    EXPECT_EQ(bank.GetVertexShaderCount(), 6);
    EXPECT_EQ(bank.GetPixelShaderCount(), 3);

    // The key is technique * 128 + 1, so technique 3 gives 385. In the variant, bit 0 stands for
    // skinning and bit 1 for vertex colour. Records are ordered by technique, then by variant as
    // 0, 2, 1, 3, because colour changes faster than skinning. One-pass techniques have zeros for
    // the second pass and flags of -1.
    struct Expected {
        u16 uKey, uVariant;
        u32 uVs0, uPs0, uVs1, uPs1;
        s32 iFlags;
    } expected[] = {
        {1, 0, 100, 200, 0, 0, -1},       {1, 2, 101, 200, 0, 0, -1},
        {1, 1, 102, 200, 0, 0, -1},       {1, 3, 103, 200, 0, 0, -1},
        // technique 1 has no shaders; technique 2 only its colour variants (vertex shader -1 + 1)
        {257, 2, 100, 201, 0, 0, -1},     {257, 3, 100, 201, 0, 0, -1},
        {385, 0, 104, 201, 100, 202, 3},  {385, 2, 105, 201, 101, 202, 3},
        {385, 1, 104, 201, 102, 202, 3},  {385, 3, 105, 201, 103, 202, 3},
        // technique 4's indices lie outside the container: no record
    };
    // An ASSERT, because the loop runs to the bank's count and indexes expected with it.
    ASSERT_EQ(bank.GetRecordCount(), s32(std::size(expected)));
    for (s32 i = 0; i < bank.GetRecordCount(); ++i) {
        const TechniqueRecord& r = *bank.GetRecord(i);
        const Expected& e = expected[i];
        EXPECT_EQ(r.uKey, e.uKey) << i;
        EXPECT_EQ(r.uVariant, e.uVariant) << i;
        EXPECT_EQ(TagOf(r.pass[0].pVertexShader), e.uVs0) << i;
        EXPECT_EQ(TagOf(r.pass[0].pPixelShader), e.uPs0) << i;
        EXPECT_EQ(TagOf(r.pass[1].pVertexShader), e.uVs1) << i;
        EXPECT_EQ(TagOf(r.pass[1].pPixelShader), e.uPs1) << i;
        EXPECT_EQ(r.iFlagsValue, e.iFlags) << i;
        EXPECT_EQ(r.uAlphaTest, 0) << i;
    }
    // This lookup takes the key stored in the container, not the record key that includes the
    // factor of 128.
    EXPECT_EQ(FindTechniqueIndex(0x1003), 3);
    EXPECT_EQ(FindTechniqueIndex(0x2000), -1);
}

TEST_F(ShaderBankTest, FindTechniqueMatchesSkinningAndColour)
{
    LoadGameContainer(StandardContainer());
    const VertexElementDesc pos{0, 0, VERTEX_TYPE_FLOAT, 3, VERTEX_USAGE_POSITION, 0};
    const VertexElementDesc col{0, 12, VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_COLOR, 0};
    const VertexElementDesc bw{0, 16, VERTEX_TYPE_UBYTE_NORM, 4, VERTEX_USAGE_BLEND_WEIGHT, 0};
    const VertexElementDesc bi{0, 20, VERTEX_TYPE_UBYTE, 4, VERTEX_USAGE_BLEND_INDICES, 0};
    // Blend weights or blend indices alone are enough to ask for a skinned variant, and colour
    // adds 2, so both together give variant 3. An empty element list asks for the plain variant 0.
    struct Case {
        s32 iTechnique;
        std::vector<VertexElementDesc> elements;
        s32 iFlags;
        s32 iVariant;  // -1: no record
    } cases[] = {
        {0, {}, 1, 0},
        {0, {pos}, 1, 0},
        {0, {pos, bw}, 1, 1},
        {0, {pos, bi}, 1, 1},
        {0, {pos, col}, 1, 2},
        {0, {pos, bw, bi, col}, 1, 3},
        {0, {pos}, 0, -1},        // records always carry flags 1
        {1, {pos, col}, 1, -1},   // no shaders
        {2, {pos}, 1, -1},        // only colour variants exist
        {2, {pos, col}, 1, 2},
        {4, {pos}, 1, -1},
        {200, {pos}, 1, -1},
    };
    for (const Case& c : cases) {
        TechniqueRecord* p = FindTechnique(c.iTechnique, c.elements.data(), s32(c.elements.size()), c.iFlags);
        if (c.iVariant < 0) {
            EXPECT_EQ(p, nullptr) << "technique " << c.iTechnique;
            // Keeps the rows without a record away from the dereferences below.
            continue;
        }
        ASSERT_NE(p, nullptr) << "technique " << c.iTechnique;
        EXPECT_EQ(p->uKey, c.iTechnique * 128 + 1);
        EXPECT_EQ(p->uVariant, c.iVariant) << "technique " << c.iTechnique;
    }
}

TEST_F(ShaderBankTest, RenderModeChoosesTheBlendPreset)
{
    LoadGameContainer(StandardContainer());
    TechniqueRecord* pRecord = GetShaderBank().GetRecord(0);
    // The alternate set adds 5 to the mode: mode 1 gives preset 6 with it and preset 1 without.
    // Mode 7 falls back to preset 3, whichever set is chosen.
    struct Case {
        u32 uMode;
        u8 bAlt;
        s32 iPreset;
    } cases[] = {{0, 1, 5}, {1, 1, 6}, {2, 1, 7}, {4, 1, 9}, {1, 0, 1}, {3, 0, 3}, {7, 0, 3}, {7, 1, 3}};
    for (const Case& c : cases) {
        // Mode and set are stored before SetTechnique, since the preset is checked right after
        // that call.
        SetRenderMode(c.uMode);
        SetAlternateBlendSet(c.bAlt);
        EXPECT_TRUE(SetTechnique(pRecord, -1));
        EXPECT_EQ(GetRenderStateCache().iCurrentPreset, c.iPreset) << "mode " << c.uMode << " alt " << int(c.bAlt);
    }
    // Preset 6 (additive, alternate set) on the device.
    SetRenderMode(1);
    SetAlternateBlendSet(1);
    SetTechnique(pRecord, -1);
    EXPECT_EQ(DeviceState(RS_DEST_BLEND), u32(BLEND_ONE));
    EXPECT_EQ(DeviceState(RS_SRC_BLEND_ALPHA), u32(BLEND_SRC_ALPHA));
}

TEST_F(ShaderBankTest, SetTechniqueBindsDeclarationAlphaTestAndPassShaders)
{
    LoadGameContainer(StandardContainer());
    CDynamicShaderBankBase& bank = GetShaderBank();

    // A null record still switches the declaration.
    EXPECT_FALSE(SetTechnique(nullptr, 2));
    EXPECT_EQ(GetVertexDeclarationIndex(), 2);
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::DECLARATION), 1u);
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::VERTEX_SHADER), 0u);

    // Record 6 is the plain variant of technique 3, the first with two passes in the record table
    // above.
    TechniqueRecord* pTwoPass = bank.GetRecord(6);
    // A reference above zero turns the alpha test on, and SetTechnique then notes that in the
    // record's uAlphaTest, which is 0 after loading.
    SetAlphaRef(0.5f);
    EXPECT_TRUE(SetTechnique(pTwoPass, 2));
    // Still 1: declaration 2 was already current after the null record, so it is not sent again.
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::DECLARATION), 1u);
    EXPECT_EQ(pTwoPass->uAlphaTest, 1);
    EXPECT_EQ(DeviceState(RS_ALPHA_TEST_ENABLE), 1u);
    VertexShader* pVs = nullptr;
    m_pDevice->GetVertexShader(&pVs);
    EXPECT_EQ(TagOf(pVs), 104u);
    SafeRelease(pVs);

    // The chosen pass takes effect with the next SetTechnique. Pass 5 leaves pass 1 selected, so
    // the vertex shader goes from tag 104 to tag 100, the second pass of this record.
    SetTechniquePass(1);
    SetTechniquePass(5);  // ignored
    EXPECT_TRUE(SetTechnique(pTwoPass, -1));
    m_pDevice->GetVertexShader(&pVs);
    EXPECT_EQ(TagOf(pVs), 100u);
    SafeRelease(pVs);

    // Pass 1 of a one-pass technique: false, shaders unchanged.
    m_pRecorder->Clear();
    DisableAlphaTest();
    EXPECT_FALSE(SetTechnique(bank.GetRecord(0), -1));
    EXPECT_EQ(bank.GetRecord(0)->uAlphaTest, 0);
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::VERTEX_SHADER), 0u);
    // The selected pass outlives the SetTechnique calls, so it is put back to 0 before the test
    // ends.
    SetTechniquePass(0);
}

TEST_F(ShaderBankTest, FailedShaderLeavesItsPassesNull)
{
    ShaderContainerDesc d = StandardContainer();
    // Vertex shader 4 is the one with tag 104, used by the first pass of technique 3, so that
    // technique shows what the failure does.
    d.vertexShaders[4] = MakePixelShaderTokens(7);  // a pixel shader where a vertex shader belongs
    LoadGameContainer(d);
    CDynamicShaderBankBase& bank = GetShaderBank();
    EXPECT_EQ(bank.GetVertexShader(4), nullptr);
    TechniqueRecord* pRecord = FindTechnique(3, nullptr, 0, 1);
    // The record still exists when a shader could not be created; its pass is null instead.
    // SetTechnique then returns false and binds nothing, so a caller must look at its result and
    // not just at the record.
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->pass[0].pVertexShader, nullptr);
    EXPECT_FALSE(SetTechnique(pRecord, -1));
    EXPECT_EQ(m_pRecorder->Count(DeviceCall::VERTEX_SHADER), 0u);
}

TEST_F(ShaderBankTest, ReleaseEmptiesTheBank)
{
    // The count before loading is the base line, so the check covers the bank's nine shaders
    // without knowing how many declarations there are.
    const u32 uHeldBefore = Checked()->CountHeldObjects(POOL_MANAGED);  // the declarations
    LoadGameContainer(StandardContainer());
    ASSERT_NE(FindTechnique(0, nullptr, 0, 1), nullptr);
    EXPECT_EQ(Checked()->CountHeldObjects(POOL_MANAGED), uHeldBefore + 9);  // six vertex, three pixel shaders
    EXPECT_EQ(GetShaderBank().ReleaseShaders(), 0);
    EXPECT_FALSE(IsShaderBankReady());
    EXPECT_EQ(FindTechnique(0, nullptr, 0, 1), nullptr);
    EXPECT_EQ(GetShaderBank().GetVertexShader(0), nullptr);
    // The control answers 0 techniques once the bank is no longer ready, although its container
    // was not taken away.
    EXPECT_EQ(GetGameShaderControl().GetTechniqueCount(), 0);
    EXPECT_EQ(Checked()->CountHeldObjects(POOL_MANAGED), uHeldBefore);
}

// Bad containers give an empty (or smaller) bank, never a read outside the image.
TEST_F(ShaderBankTest, DamagedContainersLeaveTheBankEmpty)
{
    const std::vector<u8> good = WriteShaderContainer(StandardContainer());
    CatLayout layout;
    // The second write of the same description gives the offsets, which therefore hold for the
    // image in good.
    WriteShaderContainer(StandardContainer(), &layout);
    const u32 uSection = layout.SectionOffset(0);
    // Image offset of item i: the section's file-offset table starts 20 bytes into it.
    auto itemOffset = [&](u32 i) { return uSection + CatGetU32(good, uSection + 20 + 4 * i); };
    const u32 uVsPack = itemOffset(SHADER_ITEM_VERTEX_PACK);
    const u32 uTechniques = itemOffset(SHADER_ITEM_TECHNIQUES);
    // These checks pin the layout the edits below rely on. If the writer changed, the damage would
    // land on other bytes and the cases could pass without testing what they name.
    ASSERT_EQ(CatGetU32(good, uVsPack), 0u);  // the pack's own head: reserved word, then its count
    ASSERT_EQ(CatGetU32(good, uVsPack + 4), 1u);
    ASSERT_EQ(CatGetU32(good, uTechniques + 12), 0x1000u);  // technique 0's key

    struct Case {
        const char* pszName;
        std::vector<u8> image;
        s32 iRecords;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, 0});
    cases.push_back({"cut short", std::vector<u8>(good.begin(), good.begin() + good.size() / 2), 0});
    std::vector<u8> count = good;
    CatPutU32(count, uSection + 4, 0x10000000);  // section 0 claims far more items
    cases.push_back({"item count", count, 0});
    std::vector<u8> pack = good;
    CatPutU32(pack, uVsPack + 4, 0xFFFFFFFF);  // the vertex pack's head count
    cases.push_back({"vertex pack head", pack, 0});
    std::vector<u8> table = good;
    for (u32 k = 0; k < 5; ++k) {
        // every technique's shader indices point far outside the packs
        std::memset(&table[uTechniques + 20 * k], 0x7F, 12);
    }
    cases.push_back({"technique indices", table, 0});
    std::vector<u8> negative = good;
    for (u32 k = 0; k < 5; ++k) {
        std::memset(&negative[uTechniques + 20 * k], 0x80, 12);  // -32640 everywhere
    }
    cases.push_back({"negative indices", negative, 0});

    for (Case& c : cases) {
        LoadGameImage(c.image);
        EXPECT_EQ(GetShaderBank().GetRecordCount(), c.iRecords) << c.pszName;
        EXPECT_EQ(FindTechnique(0, nullptr, 0, 1), nullptr) << c.pszName;
        // The results are ignored on purpose. The calls walk all techniques over the damaged
        // tables, including pixel shader indices that may be out of range when they are passed on
        // to the flag lookup.
        for (s32 t = 0; t < GAME_TECHNIQUE_COUNT; ++t) {
            GetGameShaderControl().GetVertexShaderIndex(t, 0, 1, 1);
            GetGameShaderControl().GetPixelShaderFlags(GetGameShaderControl().GetPixelShaderIndex(t, 1, 0));
        }
        // Empties the bank, so the next image starts without records left from this one.
        GetShaderBank().ReleaseShaders();
    }

    // Missing items: no technique table gives no records; no flags give -1 flag values.
    ShaderContainerDesc d = StandardContainer();
    d.techniques.clear();
    LoadGameContainer(d);
    EXPECT_EQ(GetShaderBank().GetRecordCount(), 0);
    GetShaderBank().ReleaseShaders();
    d = StandardContainer();
    d.pixelShaderFlags.clear();
    LoadGameContainer(d);
    ASSERT_NE(FindTechnique(3, nullptr, 0, 1), nullptr);
    // With its flag table this technique has the value 3; the record itself must survive without
    // the table.
    EXPECT_EQ(FindTechnique(3, nullptr, 0, 1)->iFlagsValue, -1);
}

// A control of its own with more technique-variant combinations than the bank holds.
class ManyTechniques : public CShaderInCtrl {
public:
    // The code bytes are members because the getters return pointers into them, which have to stay
    // valid for as long as the control is in use.
    std::vector<u8> vs = MakeVertexShaderTokens(1);
    std::vector<u8> ps = MakePixelShaderTokens(2);
    // A shader for pass 0 and -1 for the others, with no regard to skinning or colour, so that all
    // four variants of a technique get a record.
    s32 GetVertexShaderIndex(s32, s32 iPass, s32, s32) override { return iPass == 0 ? 0 : -1; }
    const void* GetVertexShaderCode(s32, u32* puSize) override
    {
        *puSize = u32(vs.size());
        return vs.data();
    }
    s32 GetVertexShaderCount() override { return 1; }
    s32 GetPixelShaderIndex(s32, s32, s32) override { return 0; }
    const void* GetPixelShaderCode(s32, u32* puSize) override
    {
        *puSize = u32(ps.size());
        return ps.data();
    }
    s32 GetPixelShaderCount() override { return 1; }
    // 300 techniques with four variants each would make 1200 records, more than the 1024 that fit.
    s32 GetTechniqueCount() override { return 300; }
};

TEST_F(ShaderBankTest, RecordsStopAt1024)
{
    ManyTechniques control;
    SetShaderControl(&control);
    LoadShaderBank();
    EXPECT_EQ(GetShaderBank().GetRecordCount(), TECHNIQUE_RECORD_MAX);
    // Record 1023 is the fourth variant of technique 255, as 1023 / 4 is 255. The cut therefore
    // falls between techniques: 255 is complete and 256 has no record.
    EXPECT_EQ(GetShaderBank().GetRecord(1023)->uKey, 255 * 128 + 1);
    EXPECT_EQ(FindTechnique(256, nullptr, 0, 1), nullptr);
    EXPECT_NE(FindTechnique(255, nullptr, 0, 1), nullptr);
    GetShaderBank().ReleaseShaders();
    // The control is a local object, so it is detached before it goes out of scope; otherwise the
    // graphics code would keep a pointer to a dead object.
    SetShaderControl(nullptr);
}

}  // namespace
