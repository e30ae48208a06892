// The handles a pack holds its objects by. The object classes of the
// rendering subsystem (models, texture sets, motions, camera motions) derive
// from the handle of their kind, an empty base with no members, so a pack's
// record and its lookups name no class above the system layer. A handle is
// the object's own address: the builder of each kind checks it when it
// constructs an object in a pack's array. The typed lookups that turn a
// handle back into its object sit beside the object classes (CatGetTexture
// and AsTexture with the texture set; CatGetModel, CatGetMotion,
// CatGetCameraMotion and their As... with the model layer's classes).
#pragma once

#include "base/types.h"

struct CatAssetInfo;

class CCatModel { protected: CCatModel() = default; ~CCatModel() = default; };
class CCatTexture { protected: CCatTexture() = default; ~CCatTexture() = default; };
class CCatMotion { protected: CCatMotion() = default; ~CCatMotion() = default; };
class CCatCameraMotion { protected: CCatCameraMotion() = default; ~CCatCameraMotion() = default; };

// Object i of its section; null outside 0..count - 1 or without objects.
CCatModel* CatGetModelHandle(const CatAssetInfo* pPack, s32 i);
CCatTexture* CatGetTextureHandle(const CatAssetInfo* pPack, s32 i);
CCatMotion* CatGetMotionHandle(const CatAssetInfo* pPack, s32 i);
CCatCameraMotion* CatGetCameraMotionHandle(const CatAssetInfo* pPack, s32 i);
// The n-th object whose name key is the name's (the key itself for camera
// motions); null when there is none.
CCatModel* CatFindModelHandle(const CatAssetInfo* pPack, const char* pszName, s32 n);
CCatTexture* CatFindTextureHandle(const CatAssetInfo* pPack, const char* pszName, s32 n);
CCatMotion* CatFindMotionHandle(const CatAssetInfo* pPack, const char* pszName, s32 n);
CCatCameraMotion* CatFindCameraMotionHandle(const CatAssetInfo* pPack, u32 uKey, s32 n);
