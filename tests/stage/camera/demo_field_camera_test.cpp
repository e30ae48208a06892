// The back and lock-on cameras on the demo field's collision: wherever the
// leader walks along the field's two free-standing walls, into their corner
// or (thrown) behind them, no wall hides the leader from the eye.
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "stage/cbackcamera.h"
#include "stage/cfieldctrl.h"
#include "stage/clockoncamera.h"
#include "stage/stage_fixture.h"
#include "tools/field_archive_writer.h"

namespace {

// The two walls as they are drawn: x = 300 over z in -100..300 and z = 300
// over x in -400..300, both from the floor to 200, seen from either side.
bool CrossesDrawnWall(const Vector4& a, const Vector4& b)
{
    const auto crosses = [&](f32 fA, f32 fB, f32 fPlane, f32 fOtherA, f32 fOtherB, f32 fLow, f32 fHigh) {
        if ((fA - fPlane) * (fB - fPlane) > 0.0f || fA == fB) {
            return false;
        }
        const f32 t = (fPlane - fA) / (fB - fA);
        const f32 fOther = fOtherA + (fOtherB - fOtherA) * t;
        const f32 fY = a.y + (b.y - a.y) * t;
        return fOther >= fLow && fOther <= fHigh && fY >= 0.0f && fY <= 200.0f;
    };
    return crosses(a.x, b.x, 300.0f, a.z, b.z, -100.0f, 300.0f) ||
           crosses(a.z, b.z, 300.0f, a.x, b.x, -400.0f, 300.0f);
}

class DemoFieldCameraTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ASSERT_TRUE(GetTouchPolyMgr()->Init(CTouchPolyMgr::STAGE_SLOTS));
        m_field.Init();
        // The field's own wall, ceiling and ground meshes, as the stage
        // builds them from the field pack.
        const FieldArchiveDesc desc = DemoFieldDesc();
        FieldCollisionFiles files;
        const std::pair<const char*, s32> kMeshes[] = {
            {"demo_W", FIELD_MESH_WALL}, {"demo_R", FIELD_MESH_CEILING}, {"demo_G", FIELD_MESH_GROUND}};
        for (const auto& [name, bytes] : desc.files) {
            for (const auto& [pszName, iKind] : kMeshes) {
                if (name == pszName) {
                    m_blocks.emplace_back(bytes);
                    files.aMesh[iKind] = FieldFile{m_blocks.back().Data(), m_blocks.back().uSize};
                }
            }
        }
        m_field.AttachCollision(files);
        ASSERT_GE(m_field.GetCollisionId(FIELD_MESH_WALL), 0);
    }
    void TearDown() override
    {
        m_field.Release();
        GetTouchPolyMgr()->Term();
        CameraTest::TearDown();
    }
    // Starts the camera at the rotation and lets it settle on the leader.
    static Vector4 Settle(CGameCamera* pCam, f32 fPitch, f32 fYaw)
    {
        pCam->SetRotation(Vector4(fPitch, fYaw, 0.0f, 1.0f));
        pCam->Start();
        for (s32 i = 0; i < 60; ++i) {
            pCam->Update();
        }
        Vector4 eye;
        pCam->GetPosition(&eye);
        return eye;
    }

    CFieldCtrl m_field;
    std::deque<AlignedBlock> m_blocks;
    CCast m_player;
    CCast m_enemy;
};

// Where the leader stands: along both walls a body's breadth in front of
// them, in their corner, and behind them in the passage a blow can throw
// it into.
std::vector<Vector4> LeaderPlaces()
{
    std::vector<Vector4> places;
    for (f32 z = -80.0f; z <= 280.0f; z += 40.0f) {
        places.emplace_back(270.0f, 0.0f, z, 0.0f);
    }
    for (f32 x = -360.0f; x < 270.0f; x += 70.0f) {
        places.emplace_back(x, 0.0f, 270.0f, 0.0f);
    }
    places.emplace_back(280.0f, 0.0f, 280.0f, 0.0f);  // the corner
    for (f32 z = -60.0f; z <= 360.0f; z += 70.0f) {
        places.emplace_back(350.0f, 0.0f, z, 0.0f);  // behind the x wall
    }
    for (f32 x = -360.0f; x <= 300.0f; x += 110.0f) {
        places.emplace_back(x, 0.0f, 350.0f, 0.0f);  // behind the z wall
    }
    return places;
}

std::string Where(const Vector4& p, f32 fPitch, f32 fYaw, const Vector4& eye)
{
    char sz[160];
    std::snprintf(sz, sizeof sz, "leader (%.0f, %.0f) pitch %.2f yaw %.2f -> eye (%.0f, %.0f, %.0f)",
                  static_cast<double>(p.x), static_cast<double>(p.z), static_cast<double>(fPitch),
                  static_cast<double>(fYaw), static_cast<double>(eye.x), static_cast<double>(eye.y),
                  static_cast<double>(eye.z));
    return sz;
}

TEST_F(DemoFieldCameraTest, NoFreeWallHidesTheLeaderFromTheBackCamera)
{
    s32 nHidden = 0;
    for (const Vector4& p : LeaderPlaces()) {
        PlaceCast(&m_player, p.x, p.y, p.z);
        Chara(&m_player);
        const Vector4 centre(p.x, 80.0f, p.z, 0.0f);
        // Level and at the back camera's steepest pitch (its eye then rises
        // above the walls' drawn top).
        for (const f32 fPitch : {0.0f, 0.48f}) {
            for (s32 i = 0; i < 8; ++i) {
                const f32 fYaw = static_cast<f32>(i) * CAMERA_TWO_PI / 8.0f;
                CBackCamera cam;
                cam.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
                cam.SetTarget(&m_player);
                cam.SetFieldCtrl(&m_field);
                const Vector4 eye = Settle(&cam, fPitch, fYaw);
                if (CrossesDrawnWall(centre, eye)) {
                    ADD_FAILURE() << Where(p, fPitch, fYaw, eye);
                    if (++nHidden >= 10) {
                        return;
                    }
                }
            }
        }
    }
}

TEST_F(DemoFieldCameraTest, NoFreeWallHidesTheLeaderFromTheLockOnCamera)
{
    s32 nHidden = 0;
    for (const Vector4& p : LeaderPlaces()) {
        PlaceCast(&m_player, p.x, p.y, p.z);
        Chara(&m_player);
        const Vector4 centre(p.x, 80.0f, p.z, 0.0f);
        for (s32 i = 0; i < 8; ++i) {
            const f32 fYaw = static_cast<f32>(i) * CAMERA_TWO_PI / 8.0f;
            // The locked enemy 300 ahead of the camera's heading.
            PlaceCast(&m_enemy, p.x + 300.0f * std::sin(fYaw), 0.0f, p.z + 300.0f * std::cos(fYaw), 0.0f,
                      CAST_KIND_ENEMY);
            Chara(&m_enemy);
            CLockOnCamera cam;
            cam.Reset(CCamera::VIEW_LOOKAT, CCamera::PROJ_PERSPECTIVE);
            cam.SetTarget(&m_player);
            cam.SetLockTarget(&m_enemy);
            cam.SetFieldCtrl(&m_field);
            const Vector4 eye = Settle(&cam, 0.0f, fYaw);
            if (CrossesDrawnWall(centre, eye)) {
                ADD_FAILURE() << Where(p, 0.0f, fYaw, eye);
                if (++nHidden >= 10) {
                    return;
                }
            }
        }
    }
}

}  // namespace
