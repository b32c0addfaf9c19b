// The one include of the GL API: OpenGL ES 3.0 on the desktop (Mesa) and WebGL2 under Emscripten
// both come as <GLES3/gl3.h>. Only the gl module's own files include this.
#pragma once

#include <GLES3/gl3.h>
