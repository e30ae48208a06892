/*
 * Turns flag definitions into one flat byte image: a count, then a fixed 40-byte record for each
 * in the order given, so two definitions make 84 bytes.
 */
#include "tools/flag_table_writer.h"

#include "tools/table_bytes.h"

std::vector<u8> WriteFlagTable(const std::vector<FlagDefDesc>& defs)
{
    CTableBytes out;
    out.U32(static_cast<u32>(defs.size()));
    for (const FlagDefDesc& def : defs) {
        out.S16(def.iKind);       // +0
        out.S16(def.iScope);      // +2
        out.Field(def.name, 20);  // +4
        out.U32(0);               // +24 key
        out.S16(0);               // +28 slot
        out.S16(def.iKeepOnReset);
        out.S32(def.iDefault);    // +32
        out.U32(0);               // +36
    }
    return std::move(out.Bytes());
}
