/*
 * Finishes an instance in a fixed order: automatic defaults are set before the block's own
 * settings, which they would otherwise overwrite.
 */
#include "portrait/face_setup.h"

#include "portrait/face_commands.h"
#include "portrait/face_settings.h"

s32 FaceSetup(FaceInstance* p)
{
    if (FaceBuildDrawData(p, p->nModelType) != 1) {
        return 0;
    }
    if (FaceInitAutoState(p) != 1) {
        return 0;
    }
    FaceSetLipSyncChannels(p, 5, 6, 7);
    FaceApplyAutoSettings(p, &p->sAutoSettings);
    FaceLoadChannelWaves(p, &p->sChannelWaves, 0);
    if (p->bHasRange) {
        const f32* r = p->afRange;
        // Three limits become plus and minus pairs, 10 giving 10 and -10.
        const f32 afRanges[7] = {r[0], -r[0], r[1], -r[1], r[2], -r[2], r[3]};
        FaceSetRanges(p, afRanges);
    }
    return 1;
}
