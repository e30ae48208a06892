#include "stage/actstage_objects.h"

#include "stage/fieldobjctrl.h"

namespace {

CFieldObjectCtrl& Objects()
{
    // One controller for the program's run, emptied per stage.
    static CFieldObjectCtrl s_objects;
    return s_objects;
}

}  // namespace

void StageObjectsInit() { Objects().Init(); }

void StageObjectsLoad(ByteView placement, CCameraMgr* pCameraMgr, CItemCtrl* pItems, CFieldCtrl* pField)
{
    FieldObjectLinks links;
    links.placement = placement;
    links.pCameraMgr = pCameraMgr;
    links.pItemCtrl = pItems;
    links.pField = pField;
    Objects().Load(links);
}

void StageObjectsUpdate(f32 fStep) { Objects().UpdateAll(fStep); }
void StageObjectsReset() { Objects().ResetAll(); }
void StageObjectsRelease() { Objects().Release(); }
void StageObjectsCheckEnd(const Vector4& point, CEventCtrl* pEvents) { Objects().CheckEnd(point, pEvents); }
void StageObjectsCheckAppear(const Vector4& point, CEventCtrl* pEvents) { Objects().CheckAppear(point, pEvents); }
CFieldObjectProbe* StageObjectsProbe() { return &Objects(); }
