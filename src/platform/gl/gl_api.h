// The OpenGL entry points the drawing device uses (the system's libGL, a
// compatibility-profile context of version 3.3 or later).
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
