// The platform layer: our own small interfaces in place of the operating
// system's windows, graphics, input, sound and movie services. Everything
// above src/platform reaches those services only through this folder.
// The headless backend (the default, used by every test) stores and records
// what it is given; the window backend (sdl/) is a real window with keyboard,
// mouse and game pads behind the same calls, chosen at start-up (gfx_backend.h).
// Graphics: device.h (interfaces), gfx_backend.h (creation), image_loader.h
// (textures from files); device_headless.h for tests. Movies: media.h
// (media_headless.h for tests). See README.md.
#pragma once
