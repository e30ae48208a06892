// A recoverable object that counts the reset calls it receives.
#pragma once

#include "graphics/crecoverresourcemanager.h"

class NoticeCounter : public CRecoverableObject {
public:
    s32 ReleaseDeviceObjects() override { return ++iReleases, 0; }
    s32 CreateDeviceObjects() override { return ++iCreates, 0; }
    s32 OnDeviceReset() override { return ++iNotices, 0; }
    s32 iReleases = 0, iCreates = 0, iNotices = 0;
};
