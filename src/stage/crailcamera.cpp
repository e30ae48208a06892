/*
 * Moves a camera along fixed rails so that it keeps up with a target cast. SetPaths copies the
 * rails and their spheres into one arena block; Start picks the line nearest the target and jumps
 * to its pose, and Update does the same on a change of line, then eases towards the goal from
 * CalcPose. m_iPath and m_iLine hold the current line between frames. Each projection rewrites the
 * path's entry in m_pStates, so even the queries change the object.
 */
#include "stage/crailcamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "actor/ccast.h"
#include "stage/camera_math.h"
#include "system/fixed_arena.h"

namespace {

constexpr f32 kReachSq = 1440000.0f;  // 1200 units
constexpr f32 kCrailcameraWideFov = 0.8975979f;

// Rounds up to a multiple of 16: 17 becomes 32, while 16 stays 16.
size_t Align16(size_t u)
{
    return (u + 15) & ~static_cast<size_t>(15);
}

}  // namespace

CRailCamera::CRailCamera() = default;

CRailCamera::~CRailCamera() = default;

// Only drops the pointers and counts and frees nothing; Release returns the block to the arena
// before calling this.
void CRailCamera::Forget()
{
    m_pPaths = nullptr;
    m_pStates = nullptr;
    m_ppSpheres = nullptr;
    m_nPaths = 0;
    m_pSphereCounts = nullptr;
    m_iPath = 0;
    m_iLine = 0;
    m_pBlock = nullptr;
}

void CRailCamera::Reset(s32 iViewMode, s32 iProjectionMode)
{
    CCamera::Reset(iViewMode, iProjectionMode);
    m_pTarget = nullptr;
    Forget();
    // Set after the base reset so that the base cannot replace it.
    SetFov(kCrailcameraWideFov);
}

void CRailCamera::Release()
{
    if (m_pBlock != nullptr) {
        // One call is enough because all five arrays lie in this block. The target is kept, so
        // SetPaths can swap the rails under the same cast.
        ArenaFree(ARENA_SCENE, m_pBlock);
    }
    Forget();
}

bool CRailCamera::SetPaths(const RailCameraPath* pPaths, s32 nPaths)
{
    // The old rails go before the new ones are checked, so a false result leaves the camera with
    // no paths. A count of 0 is valid and simply clears them.
    Release();
    if (nPaths < 0 || nPaths > MAX_PATHS || (nPaths > 0 && pPaths == nullptr)) {
        return false;
    }
    size_t uSpheres = 0;
    for (s32 i = 0; i < nPaths; ++i) {
        const s32 n = pPaths[i].nSpheres;
        if (n < 0 || n > MAX_SPHERES || (n > 0 && pPaths[i].pSpheres == nullptr)) {
            return false;
        }
        uSpheres += static_cast<size_t>(n);
    }
    if (nPaths == 0) {
        return true;
    }
    // Lays the arrays out one after another, each at a multiple of 16 from the 16-aligned block.
    // With 3 paths the counts take 12 bytes, so the spheres begin 16 bytes after them.
    const size_t n = static_cast<size_t>(nPaths);
    const size_t uPathsAt = 0;
    const size_t uStatesAt = Align16(uPathsAt + n * sizeof(RailPath));
    const size_t uListsAt = Align16(uStatesAt + n * sizeof(RailPosition));
    const size_t uCountsAt = Align16(uListsAt + n * sizeof(Sphere*));
    const size_t uSpheresAt = Align16(uCountsAt + n * sizeof(s32));
    const size_t uSize = uSpheresAt + uSpheres * sizeof(Sphere);
    u8* pBlock = static_cast<u8*>(ArenaAlloc(ARENA_SCENE, static_cast<s32>(uSize), 16, "RailCamera"));
    if (pBlock == nullptr) {
        return false;
    }
    m_pBlock = pBlock;
    m_pPaths = reinterpret_cast<RailPath*>(pBlock + uPathsAt);
    m_pStates = reinterpret_cast<RailPosition*>(pBlock + uStatesAt);
    m_ppSpheres = reinterpret_cast<Sphere**>(pBlock + uListsAt);
    m_pSphereCounts = reinterpret_cast<s32*>(pBlock + uCountsAt);
    Sphere* pSphere = reinterpret_cast<Sphere*>(pBlock + uSpheresAt);
    for (s32 i = 0; i < nPaths; ++i) {
        new (&m_pPaths[i]) RailPath(pPaths[i].path);
        new (&m_pStates[i]) RailPosition();
        // The spheres of all paths form one run: with counts 2 and 3, path 0 starts at sphere 0
        // and path 1 at sphere 2. A path without spheres points at the next list, but its count of
        // 0 keeps it from being read.
        m_ppSpheres[i] = pSphere;
        m_pSphereCounts[i] = pPaths[i].nSpheres;
        for (s32 j = 0; j < pPaths[i].nSpheres; ++j) {
            new (pSphere) Sphere(pPaths[i].pSpheres[j]);
            ++pSphere;
        }
    }
    m_nPaths = nPaths;
    return true;
}

// Finds the position for p on line j of path i, then turns it into a point. If the first step
// fails, pOut is not written, so callers must test the result.
bool CRailCamera::ProjectOnLine(s32 i, s32 j, const Vector4& p, Vector4* pOut)
{
    if (i < 0 || i >= m_nPaths) {
        return false;
    }
    return FindPathPosition(m_pPaths[i], &m_pStates[i], p, j) && GetPathPosition(m_pPaths[i], m_pStates[i], pOut);
}

// Sphere j of a path belongs to its line j. The sphere test comes first and saves the projection
// for distant lines; a point exactly on the surface counts as outside.
bool CRailCamera::IsOnPath(const Vector4& point)
{
    for (s32 i = 0; i < m_nPaths; ++i) {
        for (s32 j = 0; j < m_pSphereCounts[i]; ++j) {
            const Sphere& s = m_ppSpheres[i][j];
            if (Vec4DistanceSq3(point, s.vCentre) >= s.fRadius * s.fRadius) {
                continue;
            }
            Vector4 d;
            if (ProjectOnLine(i, j, point, &d) && Vec4DistanceSq3(point, d) < kReachSq) {
                return true;
            }
        }
    }
    return false;
}

void CRailCamera::FindNearestLine(const Vector4& p, s32* piPath, s32* piLine)
{
    s32 iBestPath = 0;
    s32 iBestLine = 0;
    for (s32 pass = 0; pass < 2; ++pass) {
        // Pass 0 takes only lines whose sphere holds p; pass 1, run when
        // none did, takes every line.
        f32 fBest = FLT_MAX;
        bool bFound = false;
        for (s32 i = 0; i < m_nPaths; ++i) {
            for (s32 j = 0; j < m_pSphereCounts[i]; ++j) {
                const Sphere& s = m_ppSpheres[i][j];
                const bool bInside = Vec4DistanceSq3(p, s.vCentre) < s.fRadius * s.fRadius;
                if (pass == 0 && !bInside) {
                    continue;
                }
                if (pass == 0) {
                    bFound = true;
                }
                Vector4 d;
                if (!ProjectOnLine(i, j, p, &d)) {
                    continue;
                }
                const f32 f = Vec4DistanceSq3(p, d);
                if (f < fBest) {
                    fBest = f;
                    iBestPath = i;
                    iBestLine = j;
                }
            }
        }
        if (pass == 0 && bFound) {
            break;
        }
    }
    *piPath = iBestPath;
    *piLine = iBestLine;
}

// With bActive false it returns the goal pose itself; with true, a pose part of the way from the
// current one to the goal.
bool CRailCamera::CalcPose(bool bActive, Vector4* pEye, Vector4* pTarget, Vector4* pUp)
{
    if (m_pTarget == nullptr) {
        return false;
    }
    const Vector4 p = *m_pTarget->GetPosition();
    const f32 fYaw = m_pTarget->GetRotation()->y;
    Vector4 d;
    if (!ProjectOnLine(m_iPath, m_iLine, p, &d)) {
        return false;
    }
    const f32 r = Vec4Distance3(d, p);
    // A point ahead of the target by a third of its distance from the rail: 200 units ahead at
    // distance 600. Its shift along the rail, u minus d, moves the look-at point the way the
    // target faces; on the rail itself the shift is 0.
    const Vector4 f(p.x + std::sin(fYaw) * r / 3.0f, p.y, p.z + std::cos(fYaw) * r / 3.0f, p.w);
    Vector4 u;
    if (!ProjectOnLine(m_iPath, m_iLine, f, &u)) {
        return false;
    }
    const Vector4 goalTarget(p.x + u.x - d.x, p.y + 100.0f, p.z + u.z - d.z, 0.0f);
    // The target's height is added to the rail's, limited to 200 either way: rail 300 and target
    // 450 give 750, cut to 500.
    const Vector4 goalEye(d.x, std::clamp(d.y + p.y, d.y - 200.0f, d.y + 200.0f), d.z, 0.0f);
    const Vector4 upright(0.0f, 1.0f, 0.0f, 0.0f);
    if (!bActive) {
        *pEye = goalEye;
        *pTarget = goalTarget;
        *pUp = upright;
        return true;
    }
    Vector4 eye, target, up;
    GetPosition(&eye);
    GetTarget(&target);
    GetUp(&up);
    // The further apart eye and look-at goals are, the slower the easing: 0.2 and 0.3 at distance
    // 0 fall to their floors of 0.1 and 0.2 at 600.
    const f32 h = Vec4Distance3(goalEye, goalTarget) / 600.0f * 0.1f;
    f32 a = std::max(0.2f - h, 0.1f);
    f32 b = std::max(0.3f - h, 0.2f);
    const Vector4 j = FlatDirection(eye, p);
    const Vector4 k = FlatDirection(eye, target);
    const f32 l = j.x * k.x + j.z * k.z;
    // Speeds up when the camera looks away from the target: l = 1 adds nothing, l = 0 adds 0.4 and
    // 0.05, and l = -1 adds 0.8 and 0.1.
    a += 0.8f - (l + 1.0f) * 0.4f;
    b += 0.1f - (l + 1.0f) * 0.05f;
    const f32 fStep = CameraScaledStep();
    a = StepRate(a, fStep);
    b = StepRate(b, fStep);
    const f32 c = StepRate(0.2f, fStep);
    *pTarget = LerpVec(target, goalTarget, a);
    *pEye = LerpVec(eye, goalEye, b);
    *pUp = LerpVec(up, upright, c);
    return true;
}

void CRailCamera::Start()
{
    if (m_pTarget == nullptr || m_nPaths == 0) {
        return;
    }
    FindNearestLine(*m_pTarget->GetPosition(), &m_iPath, &m_iLine);
    Vector4 eye, target, up;
    // If no pose can be worked out, the camera stays where it is.
    if (CalcPose(false, &eye, &target, &up)) {
        SetTarget(target);
        SetPosition(eye);
        SetUp(up);
    }
}

void CRailCamera::Update()
{
    if (m_nPaths > 0 && m_pTarget != nullptr) {
        s32 i = 0;
        s32 j = 0;
        FindNearestLine(*m_pTarget->GetPosition(), &i, &j);
        // A change of line cuts straight to the new pose instead of gliding between rails.
        if (i != m_iPath || j != m_iLine) {
            Start();
        }
        Vector4 eye, target, up;
        if (CalcPose(true, &eye, &target, &up)) {
            SetTarget(target);
            SetPosition(eye);
            SetUp(up);
        }
    }
    // Runs even without a target or paths, and after the new pose has been set.
    CCamera::Update();
}
