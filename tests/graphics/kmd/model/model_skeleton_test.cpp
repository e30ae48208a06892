// Node world matrices, joint links, skin matrices and bone palettes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/kmd/ckmo.h"
#include "model_fixture.h"
#include "tools/motion_writer.h"

namespace {

// Nodes: 0 "n0" at (1, 0, 0), root; 1 "n1" (0, 2, 0) under 0; 2 "n2" (0, 0, 3)
// under 1; 3 "n3" (0, 1, 0) under 1; 4 "n4" (0, 0, 1) under 3. Inverse bind i
// is the translation (-i, 0, 0).
KmdDesc ChainModel()
{
    // The palette {0, 1} of the skinned quad is kept; it stays valid because the new table also
    // has nodes 0 and 1.
    KmdDesc d = SkinnedModel();
    const f32 afPos[5][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 1, 0}, {0, 0, 1}};
    const s32 aiParent[5] = {-1, 0, 1, 1, 3};
    d.nodes.clear();
    d.inverseBinds.clear();
    for (s32 i = 0; i < 5; ++i) {
        KmdNodeDesc n;
        n.uKey = CalcNameHash(("n" + std::to_string(i)).c_str());
        for (s32 k = 0; k < 3; ++k) n.afPosition[k] = afPos[i][k];
        n.iParent = aiParent[i];
        d.nodes.push_back(n);
        // The translation is in the last four values. A different x for each node makes a skin
        // matrix that used the wrong inverse bind show up.
        d.inverseBinds.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -f32(i), 0, 0, 1});
    }
    return d;
}

void ExpectTranslation(const Matrix44& m, f32 x, f32 y, f32 z, const char* pszWhat)
{
    EXPECT_NEAR(m.row[3].x, x, 1e-5f) << pszWhat;
    EXPECT_NEAR(m.row[3].y, y, 1e-5f) << pszWhat;
    EXPECT_NEAR(m.row[3].z, z, 1e-5f) << pszWhat;
}

class ModelSkeleton : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // (9, 9, 9) is a marker that no expected result equals, so an entry that was never written
        // fails its check.
        m_nodes.assign(5, Translation(9, 9, 9));
        m_skin.assign(5, Translation(9, 9, 9));
        // Joint 1 turns a quarter about z; joint 3 moves 5 along x; the others are identity.
        m_joints.assign(5, Translation(0, 0, 0));
        Mat44RotationZ(&m_joints[1], 1.5707964f);
        m_joints[3] = Translation(5, 0, 0);
        m_pModel = Build(ChainModel());
        // The model writes through these pointers on later calls, so the vectors must not be
        // resized while it uses them.
        m_pModel->SetNodeMatrixBuffer(m_nodes.data());
        m_pModel->SetSkinMatrixBuffer(m_skin.data());
    }

    std::vector<Matrix44> m_nodes, m_skin, m_joints;
    CKmd_Toon* m_pModel = nullptr;
};

TEST_F(ModelSkeleton, WithoutJointsNodesSumTheirBindPositionsDownTheChain)
{
    m_pModel->SetCapturedNode(1);
    m_pModel->CalcNodeMatrices(nullptr);
    ExpectTranslation(m_nodes[0], 1, 0, 0, "root");
    ExpectTranslation(m_nodes[2], 1, 2, 3, "node 2");
    // Down the chain 0, 1, 3, 4 the positions add up: (1, 0, 0) + (0, 2, 0) + (0, 1, 0) + (0, 0,
    // 1) = (1, 3, 1). Node 2 is not on this path.
    ExpectTranslation(m_nodes[4], 1, 3, 1, "node 4");
    EXPECT_EQ(m_nodes[4].row[0].x, 1.0f) << "a pure translation";
    Matrix44 captured;
    m_pModel->GetCapturedMatrix(&captured);
    ExpectTranslation(captured, 0, 0, 0, "captured: identity without joints");

    // Nothing happens without a node buffer.
    m_pModel->SetNodeMatrixBuffer(nullptr);
    m_nodes[0] = Translation(9, 9, 9);
    m_pModel->CalcNodeMatrices(nullptr);
    ExpectTranslation(m_nodes[0], 9, 9, 9, "untouched");
}

// compose(J, p) = J with p added to its translation; node = local x parent.
TEST_F(ModelSkeleton, JointMatricesComposeWithBindPositionsAndAMaskSkipsTheirJoint)
{
    m_pModel->SetJointMatrices(m_joints.data());
    m_pModel->CalcNodeMatrices(nullptr);
    // Node 1 turns what lies under it: (0, 1, 0) becomes (-1, 0, 0).
    ExpectTranslation(m_nodes[1], 1, 2, 0, "node 1");
    // The local translation (5, 1, 0) turned a quarter about z is (-1, 5, 0); adding node 1's
    // place (1, 2, 0) gives (0, 7, 0).
    ExpectTranslation(m_nodes[3], 0, 7, 0, "node 3: (5, 1, 0) turned, then node 1's place");
    ExpectTranslation(m_nodes[4], 0, 7, 1, "node 4");
    EXPECT_NEAR(m_nodes[4].row[0].y, 1.0f, 1e-6f) << "inherits the turn";

    const u8 auMask[5] = {1, 1, 1, 0, 1};
    m_pModel->CalcNodeMatrices(auMask);
    // A mask of 0 drops only the node's own joint, not its parent's: (0, 1, 0) is still turned to
    // (-1, 0, 0), and with (1, 2, 0) that makes (0, 2, 0).
    ExpectTranslation(m_nodes[3], 0, 2, 0, "node 3 masked: its bind translation under node 1");
    ExpectTranslation(m_nodes[4], 0, 2, 1, "its child follows");
    ExpectTranslation(m_nodes[2], 1, 2, 3, "others still use their joints");

    // A captured node keeps its composed joint aside and places itself by its bind position.
    m_pModel->SetCapturedNode(3);
    m_pModel->CalcNodeMatrices(nullptr);
    Matrix44 captured;
    m_pModel->GetCapturedMatrix(&captured);
    // The captured matrix is the local one, before the parent is applied, so node 1's turn does
    // not show in it.
    ExpectTranslation(captured, 5, 1, 0, "compose(J3, p3)");
    ExpectTranslation(m_nodes[3], 0, 2, 0, "node 3 without its joint");
}

TEST_F(ModelSkeleton, BindMotionLinksNodesToJointsByKey)
{
    // A motion whose joints are n3 and n1, in that order.
    MotionBodyDesc body;
    body.iFrameCount = 2;
    body.joints.resize(2);
    body.joints[0].uKey = CalcNameHash("n3");
    body.joints[1].uKey = CalcNameHash("n1");
    std::vector<u8> image = WriteKmoImage(body);
    CKmo motion;
    ASSERT_EQ(motion.MakeFromMemory(image.data(), s32(image.size()), 0, -1), 0);

    // The matrices follow the motion's joint order, not the node order: entry 0 drives node 3 and
    // entry 1 drives node 1.
    std::vector<Matrix44> joints = {Translation(5, 0, 0), m_joints[1]};
    m_pModel->BindMotion(&motion, joints.data());
    EXPECT_TRUE(m_pModel->AreLinksInUse());
    EXPECT_EQ(m_pModel->GetNodeLink(3), &joints[0]);
    EXPECT_EQ(m_pModel->GetNodeLink(1), &joints[1]);
    EXPECT_EQ(m_pModel->GetNodeLink(0), nullptr);

    m_pModel->SetJointMatrices(m_joints.data());  // present, but the links decide
    m_pModel->CalcNodeMatrices(nullptr);
    ExpectTranslation(m_nodes[3], 0, 7, 0, "as with joint arrays by node");
    ExpectTranslation(m_nodes[0], 1, 0, 0, "a node without a link: its bind translation");

    // A second bind keeps the links that its motion does not name.
    body.joints.resize(1);
    body.joints[0].uKey = CalcNameHash("n4");
    std::vector<u8> image2 = WriteKmoImage(body);
    CKmo other;
    ASSERT_EQ(other.MakeFromMemory(image2.data(), s32(image2.size()), 0, -1), 0);
    std::vector<Matrix44> joints2 = {Translation(0, 0, 0)};
    m_pModel->BindMotion(&other, joints2.data());
    // Links into two arrays now exist side by side, so both arrays must live as long as the links
    // that point into them.
    EXPECT_EQ(m_pModel->GetNodeLink(4), &joints2[0]);
    EXPECT_EQ(m_pModel->GetNodeLink(3), &joints[0]);

    m_pModel->BindMotion(&other, nullptr);
    EXPECT_EQ(m_pModel->GetNodeLink(3), nullptr) << "no joint matrices: every link cleared";
}

TEST_F(ModelSkeleton, LinksByIndexAndUnlinking)
{
    m_pModel->SetJointMatrices(m_joints.data());
    // Index 99 is outside the five nodes and must be passed over. A linked node takes the joint
    // matrix at its own index, here entries 1 and 3.
    const s32 aiNodes[] = {1, 3, 99};
    m_pModel->LinkNodes(aiNodes, 3);
    EXPECT_EQ(m_pModel->GetNodeLink(1), &m_joints[1]);
    EXPECT_EQ(m_pModel->GetNodeLink(2), nullptr);
    m_pModel->CalcNodeMatrices(nullptr);
    ExpectTranslation(m_nodes[3], 0, 7, 0, "linked");

    const s32 aiOne[] = {3};
    m_pModel->UnlinkNodes(aiOne, 1);
    EXPECT_EQ(m_pModel->GetNodeLink(3), nullptr);
    // Unlinking one node switches the use of links off for the whole model, although node 1 was
    // not in the list.
    EXPECT_FALSE(m_pModel->AreLinksInUse());
    m_pModel->LinkNodes(aiNodes, 2);
    // A null list names no nodes, yet it clears the link that node 1 was given just before.
    m_pModel->UnlinkNodes(nullptr, 0);
    EXPECT_EQ(m_pModel->GetNodeLink(1), nullptr);
}

TEST_F(ModelSkeleton, SkinMatricesAreInverseBindTimesNodeMatrix)
{
    m_pModel->CalcNodeMatrices(nullptr);
    // Update fills the skin buffer from the node matrices, so it has to follow CalcNodeMatrices.
    m_pModel->Update();
    for (s32 i = 0; i < 5; ++i) {
        Matrix44 node, skin;
        m_pModel->GetNodeMatrix(&node, i);
        m_pModel->GetSkinMatrix(&skin, i);
        // Without joints both factors are pure translations and simply add up: node 4 at (1, 3, 1)
        // with the inverse bind (-4, 0, 0) gives (-3, 3, 1).
        ExpectTranslation(skin, node.row[3].x - f32(i), node.row[3].y, node.row[3].z, "skin");
    }
    std::vector<Matrix44> out(5, Translation(9, 9, 9));
    m_pModel->CalcSkinMatrices(out.data());
    ExpectTranslation(out[4], 1 - 4, 3, 1, "into a caller's array");

    Matrix44 one = Translation(9, 9, 9);
    m_pModel->CalcSkinMatrix(&one, 2, Translation(0, 0, 10));
    // The inverse bind of node 2, (-2, 0, 0), is joined with the matrix passed in; the node's
    // stored place (1, 2, 3) plays no part.
    ExpectTranslation(one, -2, 0, 10, "for a given matrix");

    std::vector<Matrix44> lefts(5, Translation(0, 100, 0));
    const s32 aiNodes[] = {4};
    m_pModel->PreMultiplyNodeMatrices(lefts.data(), aiNodes, 1);
    ExpectTranslation(m_nodes[4], 1, 103, 1, "node 4 x (0, 100, 0) on the left");
    ExpectTranslation(m_nodes[3], 1, 3, 0, "unlisted");

    Matrix44 untouched = Translation(7, 7, 7);
    // Valid indices are 0 to 4. For another index the output is left as it was, so a caller must
    // not count on it being set.
    m_pModel->GetNodeMatrix(&untouched, 5);
    ExpectTranslation(untouched, 7, 7, 7, "no node 5");
}

// A node marked through SetNodeInfo has a parent index of 1000 and more: it
// becomes a root instead of reading a matrix that was never computed.
TEST_F(ModelSkeleton, ANodeWhoseParentIsNotAnEarlierNodeIsARoot)
{
    ASSERT_TRUE(m_pModel->SetNodeInfo(3, 1, nullptr));
    m_pModel->CalcNodeMatrices(nullptr);
    // Under node 1 it would be at (1, 3, 0); as a root it keeps only its own (0, 1, 0), and node 4
    // adds (0, 0, 1) to that.
    ExpectTranslation(m_nodes[3], 0, 1, 0, "its own bind translation");
    ExpectTranslation(m_nodes[4], 0, 1, 1, "its child follows it");
}

// Bone palettes fill the skinning constants from the skin matrices, for skinned techniques only.
TEST_F(ModelSkeleton, BonePalettesUploadSkinMatrices)
{
    // The techniques must be there before Build, since the model's entries already point to them
    // when it returns. The fixture's own model was built without them, so this test makes another.
    LoadTechniques();
    KmdDesc d = ChainModel();
    KmdPaletteDesc big;
    big.iCount = 33;
    KmdPaletteDesc odd;
    odd.iCount = 2;
    odd.aiNode = {};
    odd.aiNode[0] = 4;
    odd.aiNode[1] = 7;  // no such node
    d.palettes = {d.palettes[0], big, odd};
    // The two added groups have no primitives command: they only run their palettes and draw
    // nothing.
    d.groups.push_back(KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 1)}));
    d.groups.push_back(KmdGroupDesc({KmdCommand(KMD_CMD_MATERIAL, 0), KmdCommand(KMD_CMD_PALETTE, 2)}));
    CKmd_Toon* pModel = Build(d);
    // Palettes are loaded for skinned techniques only, so with the plain variant the checks below
    // would have nothing to look at.
    ASSERT_EQ(pModel->GetGroup(0)->pEntries[0].apTechnique[KMD_TECH_MAIN]->uVariant, TECHNIQUE_VARIANT_SKINNED);
    // Node i gets x = 10 + i, so a value found in a palette slot tells which node it came from.
    std::vector<Matrix44> skin = {Translation(10, 0, 0), Translation(11, 0, 0), Translation(12, 0, 0),
                                  Translation(13, 0, 0), Translation(14, 0, 0)};
    pModel->SetSkinMatrixBuffer(skin.data());
    StdShaderConstants& std = GetStdShaderConstants();

    ASSERT_EQ(pModel->DrawGroup(0), 1);
    EXPECT_EQ(std.iBoneCount, 2);
    ExpectTranslation(std.amBone[0], 10, 0, 0, "palette slot 0: node 0");
    ExpectTranslation(std.amBone[1], 11, 0, 0, "palette slot 1: node 1");
    const std::vector<plat::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_TRUE(draws[0].Ok()) << (draws[0].pszError ? draws[0].pszError : "");
    // A bone takes four registers: + 4 steps over slot 0 and + 3 goes to the translation row of
    // slot 1, whose x is node 1's 11.
    EXPECT_EQ(draws[0].VsConstant(16 + 4 + 3)[0], 11.0f) << "the palette reached the skinning registers";

    // A marker in slot 0: had the palette been loaded, it would have been overwritten. The count
    // of 2 is still the one from group 0.
    std.amBone[0] = Translation(1, 2, 3);
    pModel->DrawGroup(1);
    EXPECT_EQ(std.iBoneCount, 2) << "a palette of 33 uploads nothing";
    ExpectTranslation(std.amBone[0], 1, 2, 3, "untouched");

    pModel->DrawGroup(2);
    ExpectTranslation(std.amBone[0], 14, 0, 0, "node 4");
    ExpectTranslation(std.amBone[1], 0, 0, 0, "a node outside the table gives the identity");
    EXPECT_EQ(std.amBone[1].row[0].x, 1.0f);

    // Without a current technique no palette is loaded.
    KmdDesc plain = ChainModel();
    // None of the container's techniques has this code as its key, so the material finds no
    // technique.
    plain.materials[0].shader = "NONE";
    CKmd_Toon* pPlain = Build(plain);
    // 7 differs from the palette's own count of 2, so a palette loaded by mistake would change it.
    std.iBoneCount = 7;
    pPlain->DrawGroup(0);
    EXPECT_EQ(std.iBoneCount, 7);
}

}  // namespace
