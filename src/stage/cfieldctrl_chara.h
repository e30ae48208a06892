// The field's collision as a character's movement asks it
// (CCharaFieldProbe): the height queries and the mesh and placed-object
// sweeps of a CFieldCtrl, with the characters' query and hit records
// turned into the field's. The stage hands it out through its characters'
// link (CCharaStageLinks::GetFieldProbe).
//
// The sweeps take the field's own locks; the adapter holds no state but
// its field, so one object may serve both update threads.
#pragma once

#include "chara/chara_field.h"

class CFieldCtrl;

class CFieldCharaProbe final : public CCharaFieldProbe {
public:
    explicit CFieldCharaProbe(CFieldCtrl* pField = nullptr) : m_pField(pField) {}
    void SetField(CFieldCtrl* pField) { m_pField = pField; }
    CFieldCtrl* GetField() const { return m_pField; }

    bool HasHeightGrid() override;
    f32 GetGridHeight(const Vector4& point, u32* pAttribute, bool bLock) override;
    f32 GetGroundHeight(const Vector4& point, u32* pAttribute, const Vector4* pDirection, u8 uFlag,
                        u32* pFlags) override;
    // fParam is the wall mask handed through the characters' float
    // parameter: its bit pattern is the mask (0.0 is no mask).
    void TestMeshes(CharaFieldHit* pHit, const Vector4& start, const Vector4& end, const Vector4& reference,
                    s32 iKind, const CharaMoveQuery* pQuery, f32 fParam) override;
    void TestObjects(CharaFieldHit* pHit, const Vector4& start, const Vector4& end, const Vector4& reference,
                     s32 iKind, const CharaMoveQuery* pQuery, f32 fParam, const Vector4* pDirection,
                     u8 uFlag) override;

private:
    // The hit cleared, the sweep run with the query turned into the
    // field's, its answer copied out; nothing without a field.
    template <class Sweep>
    void RunSweep(CharaFieldHit* pHit, const CharaMoveQuery* pQuery, Sweep sweep);

    CFieldCtrl* m_pField;
};
