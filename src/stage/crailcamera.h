// CRailCamera: a camera that rides on rails. A set of paths, each made of
// lines of key points, each line switched on by an area sphere (sphere j of
// a path belongs to its line j). While the player stands inside a sphere
// and within 1200 units of its line, the camera manager hands it the view:
// the eye sits on the line at the point nearest the player (its height
// following the player's, within 200 of the rail's) and looks at a point
// that leads the player along the line. Moving to another line cuts.
//
// Paths are given with SetPaths; the arrays are copied into one block of
// fixed arena 2 (the path data blocks themselves are not copied and must
// outlive the camera's use of them). With no paths the camera only
// rebuilds its matrices and IsOnPath is false.
#pragma once

#include "graphics/ccamera.h"
#include "system/geometry.h"
#include "system/rail_path.h"

class CCast;

// One path as given to SetPaths: its placement and data, and the spheres
// of its lines.
struct RailCameraPath {
    RailPath path;
    const Sphere* pSpheres = nullptr;
    s32 nSpheres = 0;
};

class CRailCamera : public CCamera {
public:
    using CCamera::SetTarget;

    static constexpr s32 MAX_PATHS = 64;
    static constexpr s32 MAX_SPHERES = 256;  // per path

    CRailCamera();
    ~CRailCamera() override;

    // CCamera reset, no paths (the arrays are forgotten, not freed),
    // field of view 2pi/7.
    void Reset(s32 iViewMode, s32 iProjectionMode) override;
    // Frees the arrays; no paths.
    void Release();
    void Update() override;
    // The player.
    virtual void SetTarget(CCast* pCast) { m_pTarget = pCast; }

    // Replaces the paths (the old arrays are freed). False, and no paths,
    // when a count is outside 0..MAX_PATHS or 0..MAX_SPHERES, a path with
    // spheres has none given, or the arena has no room.
    bool SetPaths(const RailCameraPath* pPaths, s32 nPaths);
    // Inside a sphere and within 1200 units of its line.
    bool IsOnPath(const Vector4& point);
    // Picks the player's line and takes its pose at once.
    void Start();

    s32 GetPathCount() const { return m_nPaths; }
    s32 GetCurrentPath() const { return m_iPath; }
    s32 GetCurrentLine() const { return m_iLine; }
    // The point of line j of path i nearest to p; false when there is none.
    bool ProjectOnLine(s32 i, s32 j, const Vector4& p, Vector4* pOut);
    // Among the lines whose sphere holds p the nearest (ties keep the
    // earlier); without such a sphere among all lines; (0, 0) without paths.
    void FindNearestLine(const Vector4& p, s32* piPath, s32* piLine);

private:
    // The pose for the current line; false when the line has no points or
    // there is no player.
    bool CalcPose(bool bActive, Vector4* pEye, Vector4* pTarget, Vector4* pUp);
    void Forget();

    CCast* m_pTarget = nullptr;
    RailPath* m_pPaths = nullptr;
    RailPosition* m_pStates = nullptr;
    Sphere** m_ppSpheres = nullptr;
    s32 m_nPaths = 0;
    s32* m_pSphereCounts = nullptr;
    s32 m_iPath = 0;
    s32 m_iLine = 0;
    void* m_pBlock = nullptr;  // every array, arena 2
};
