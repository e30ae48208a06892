// The stage's placed objects (CFieldObjectCtrl), reached through these
// few calls so that the stage's other files need not see the object
// controller's record types.
#pragma once

#include "base/byte_view.h"
#include "base/types.h"
#include "system/vector.h"

class CCameraMgr;
class CEventCtrl;
class CFieldCtrl;
class CFieldObjectProbe;
class CItemCtrl;

void StageObjectsInit();
void StageObjectsLoad(ByteView placement, CCameraMgr* pCameraMgr, CItemCtrl* pItems, CFieldCtrl* pField);
void StageObjectsUpdate(f32 fStep);
void StageObjectsReset();
void StageObjectsRelease();
void StageObjectsCheckEnd(const Vector4& point, CEventCtrl* pEvents);
void StageObjectsCheckAppear(const Vector4& point, CEventCtrl* pEvents);
// The objects' probe for the field's queries.
CFieldObjectProbe* StageObjectsProbe();

class CStageObjectLinks;
// The running stage's answers to its placed objects and dropped items.
CStageObjectLinks* GetActStageObjectLinks();
