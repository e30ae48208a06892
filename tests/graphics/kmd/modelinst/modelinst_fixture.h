// Model instances over the model tests' device and shader set-up, with the
// fixed arenas (instances allocate from arena 2), a fresh serial counter, and
// motions built from written images that the test keeps alive.
#pragma once

#include <memory>
#include <vector>

#include "graphics/kmd/ckmo.h"
#include "graphics/kmd/cmodelinst.h"
#include "graphics/kmd/model/model_fixture.h"
#include "system/fixed_arena.h"
#include "tools/motion_writer.h"

// Key list index within a joint: translation x..z, rotation x..z, scale x..z.
enum InstList : int { ITX = 0, ITY, ITZ, IRX, IRY, IRZ };

// A body of iFrames frames over the named joints, without keys.
inline MotionBodyDesc JointBody(s16 iFrames, std::initializer_list<const char*> names)
{
    MotionBodyDesc d;
    d.iFrameCount = iFrames;
    for (const char* psz : names) {
        MotionJointDesc j;
        j.uKey = CalcNameHash(psz);
        d.joints.push_back(j);
    }
    return d;
}

// Constant translation x of joint j.
inline void HoldX(MotionBodyDesc* pDesc, size_t j, f32 fX) { pDesc->joints[j].lists[ITX] = {{0, fX}}; }

class ModelInstTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        ASSERT_TRUE(SetupArenas());
        CModelInst::ResetSerialCounter();
        LoadTechniques();
    }
    void TearDown() override
    {
        for (auto& p : m_instances) p->Release();
        m_instances.clear();
        m_motions.clear();
        ReleaseArenas();
        ModelTest::TearDown();
    }

    CKmo* Motion(const MotionBodyDesc& desc)
    {
        m_images.push_back(std::make_unique<std::vector<u8>>(WriteKmoImage(desc)));
        auto p = std::make_unique<CKmo>();
        std::vector<u8>& image = *m_images.back();
        EXPECT_EQ(p->MakeFromMemory(image.data(), s32(image.size()), 0, -1), 0);
        m_motions.push_back(std::move(p));
        return m_motions.back().get();
    }
    // A fresh instance bound to the model with arrays from arena 2.
    CModelInst* Instance(CKmd* pModel, s32 iJoints = 0, bool bToon = false)
    {
        m_instances.push_back(std::make_unique<CModelInst>());
        CModelInst* p = m_instances.back().get();
        p->Init();
        EXPECT_EQ(p->SetModel(pModel, nullptr, iJoints, bToon, nullptr, nullptr, 0), 0);
        EXPECT_TRUE(p->IsBound());
        return p;
    }
    static f32 LocalX(const CModelInst* p, s32 iNode) { return p->GetLocalMatrix(iNode)->row[3].x; }

    std::vector<std::unique_ptr<CKmo>> m_motions;
    std::vector<std::unique_ptr<CModelInst>> m_instances;
};
