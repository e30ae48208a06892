// The builders through which packs make their motions (section 2, CKmo built
// in place from the pack's bytes) and camera motions (section 3, CKcm).
// Registered once at start-up, before the first pack is read; releasing a
// pack unloads its motions and hands its camera-motion images back in their
// stored form.
#pragma once

void RegisterMotionCatBuilders();
