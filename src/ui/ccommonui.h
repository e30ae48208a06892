// The common UI: the program-wide part of the interface. CCommonUi (one
// global object, GetCommonUi) is a pack set with the one pack "COMMON_UI"
// (the package "UI"/"COMMON", pool "COMMON_UI_MEM") and the orthographic
// camera with which every 2-D widget is drawn onto the 960 x 544 virtual
// screen (GetCommonUiCamera: -480..480 x 272..-272, from (0, 0, 200)).
//
// The system task calls Init at start, Load, Build once the load has
// finished, then every frame Update and Calc in the update passes, and
// Release at exit. Build makes the shared widgets in a fixed order: the
// message box, the heading "TITLE", the help bar "HELP_WIN", the loading
// screen, the tutorial list window, the save/load list "SAVELOAD" (arena
// 0), the save/load window and the notice window "COMMON_WIN_C" (arena 0).
#pragma once

#include "graphics/ccamera.h"
#include "system/ccatasset.h"

struct CatAssetInfo;

constexpr const char* COMMON_UI_PACK = "COMMON_UI";
constexpr const char* COMMON_UI_POOL = "COMMON_UI_MEM";

class CCommonUi {
public:
    // Resets the pack set with one pack record, the shared widgets and the
    // save flows, and sets up the camera.
    void Init();
    // Queues the package; false when the registry has no "UI"/"COMMON" entry.
    bool Load();
    // Makes the pack's objects and builds the shared widgets.
    void Build();
    void Update(f32 fStep);
    void Calc();
    // Releases the widgets, the pack set and the pool "COMMON_UI_MEM".
    void Release();

    void GetViewMatrix(Matrix44* pOut) const { m_camera.GetView(pOut); }
    void GetProjMatrix(Matrix44* pOut) const { m_camera.GetProjection(pOut); }
    CCamera* GetCamera() { return &m_camera; }
    // The pack record "COMMON_UI" (null before Init).
    CatAssetInfo* GetPack();
    CCatAsset& GetPackSet() { return m_packs; }

private:
    void SetupCamera();

    CCatAsset m_packs;
    CCamera m_camera;
};

CCommonUi& GetCommonUi();
CCamera* GetCommonUiCamera();
// The pack record "COMMON_UI" of the common UI.
CatAssetInfo* GetCommonUiPack();
// That pack once it has loaded; null before (widgets on its elements wait for it).
const CatAssetInfo* GetLoadedCommonUiPack();
// ProjectToScreen with the common camera.
void ProjectToUiScreen(Vector4* pOut, const Vector4& point);
