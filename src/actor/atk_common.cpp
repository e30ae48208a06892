/*
 * Keeps one attack table and one combo table for the process and fills both from a single file
 * image. Callers hold pointers into this storage. A reload clears and refills the tables in place,
 * so those pointers stay valid while the rows behind them change.
 */
#include "actor/atk_common.h"

#include <cstring>
#include <memory>

namespace {

// Built on first use: the attack table is large.
struct CommonTables {
    CAtkData data;
    CAtkComboTable combo = {};
};

CommonTables& Tables()
{
    static std::unique_ptr<CommonTables> s_p(new CommonTables());
    return *s_p;
}

CAtkBootGroupLinks s_links;

constexpr s32 kCommonOwnerKey = 1;

}  // namespace

bool ReadCommonAttackData(const void* pData, s32 iSize)
{
    CommonTables& t = Tables();
    ClearCommonAttackData();
    const ByteView file(pData, iSize > 0 ? size_t(iSize) : 0);
    s32 nVersion = 0;
    if (!file.Read(0, &nVersion)) {
        return false;
    }
    const ByteView body = file.From(sizeof(s32));
    size_t uNext = 0;
    if (!ReadComboTable(nVersion, body, &t.combo, &uNext) ||
        !ReadAtkData(nVersion, body.From(uNext), &t.data, kCommonOwnerKey, nullptr)) {
        // The combo table may already be filled when the attack table is refused, so both are
        // emptied together.
        ClearCommonAttackData();
        return false;
    }
    return true;
}

CAtkData* GetCommonAtkData() { return &Tables().data; }

CAtkComboTable* GetCommonComboTable() { return &Tables().combo; }

void ClearCommonAttackData()
{
    CommonTables& t = Tables();
    t.data.Clear();
    std::memset(&t.combo, 0, sizeof(t.combo));
}

CAtkBootGroupLinks* GetAtkBootGroupLinks() { return &s_links; }
