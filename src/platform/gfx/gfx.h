// Everything the display code uses of the graphics platform.
#pragma once

#include "platform/gfx/argb_image.h"
#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/d3d_types.h"
#include "platform/gfx/ddraw_types.h"
#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/draw_object.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_types.h"
#include "platform/gfx/gfx_platform.h"
#include "platform/gfx/gfx_window.h"
#include "platform/gfx/gl_platform.h"
#include "platform/gfx/guid.h"
#include "platform/gfx/ref.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/vertex_formats.h"
