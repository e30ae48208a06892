// The headless device keeps its per-frame records of clears, copies and
// draws (draw_record.h) only for those who read them. A fixture or test that
// reads them holds one of these while its devices are made and draw: devices
// made meanwhile record, and so does the one made last if it is alive; when
// it ends, devices made after record no more.
#pragma once

#include "platform/checked/checked_device.h"

class FrameRecordsOn {
public:
    FrameRecordsOn() { On(); }
    ~FrameRecordsOn() { plat::SetFrameRecordingDefault(false); }
    FrameRecordsOn(const FrameRecordsOn&) = delete;
    FrameRecordsOn& operator=(const FrameRecordsOn&) = delete;

    // For a suite's own set-up: on until Off.
    static void On()
    {
        plat::SetFrameRecordingDefault(true);
        if (plat::CheckedDevice* pDevice = plat::GetLastCheckedDevice()) {
            pDevice->SetFrameRecording(true);
        }
    }
    static void Off() { plat::SetFrameRecordingDefault(false); }
};
