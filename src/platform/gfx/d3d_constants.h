// Names and values of the device's states, primitive kinds, vertex formats, capabilities and
// result codes. Values not listed here are refused (states) or ignored (capability bits).
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "platform/hresult.h"

namespace tervalo {

// Transforms (SetTransform).
inline constexpr std::uint32_t D3DTRANSFORMSTATE_WORLD = 1;
inline constexpr std::uint32_t D3DTRANSFORMSTATE_VIEW = 2;
inline constexpr std::uint32_t D3DTRANSFORMSTATE_PROJECTION = 3;

// Primitive kinds (DrawPrimitive, DrawIndexedPrimitive).
inline constexpr std::uint32_t D3DPT_POINTLIST = 1;
inline constexpr std::uint32_t D3DPT_LINELIST = 2;
inline constexpr std::uint32_t D3DPT_LINESTRIP = 3;
inline constexpr std::uint32_t D3DPT_TRIANGLELIST = 4;
inline constexpr std::uint32_t D3DPT_TRIANGLESTRIP = 5;
inline constexpr std::uint32_t D3DPT_TRIANGLEFAN = 6;

// Render states (SetRenderState) and their defaults on a new device.
inline constexpr std::uint32_t D3DRENDERSTATE_ANTIALIAS = 2;       // accepted, ignored
inline constexpr std::uint32_t D3DRENDERSTATE_TEXTUREADDRESS = 3;  // sets ADDRESSU and V of stage 0
inline constexpr std::uint32_t D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;  // accepted; always correct
inline constexpr std::uint32_t D3DRENDERSTATE_ZENABLE = 7;             // D3DZB_*; default TRUE when
                                                            // the target had a depth buffer
inline constexpr std::uint32_t D3DRENDERSTATE_FILLMODE = 8;           // D3DFILL_*, default SOLID
inline constexpr std::uint32_t D3DRENDERSTATE_SHADEMODE = 9;          // D3DSHADE_*, default GOURAUD
inline constexpr std::uint32_t D3DRENDERSTATE_ZWRITEENABLE = 14;      // default TRUE
inline constexpr std::uint32_t D3DRENDERSTATE_ALPHATESTENABLE = 15;   // default FALSE
inline constexpr std::uint32_t D3DRENDERSTATE_LASTPIXEL = 16;         // default TRUE: a line's last
                                                                      // pixel is drawn
inline constexpr std::uint32_t D3DRENDERSTATE_SRCBLEND = 19;          // D3DBLEND_*, default ONE
inline constexpr std::uint32_t D3DRENDERSTATE_DESTBLEND = 20;         // D3DBLEND_*, default ZERO
inline constexpr std::uint32_t D3DRENDERSTATE_CULLMODE = 22;          // D3DCULL_*, default CCW
inline constexpr std::uint32_t D3DRENDERSTATE_ZFUNC = 23;             // D3DCMP_*, default LESSEQUAL
inline constexpr std::uint32_t D3DRENDERSTATE_ALPHAREF = 24;          // 0..255, default 0
inline constexpr std::uint32_t D3DRENDERSTATE_ALPHAFUNC = 25;         // D3DCMP_*, default ALWAYS
inline constexpr std::uint32_t D3DRENDERSTATE_DITHERENABLE = 26;      // accepted, ignored
inline constexpr std::uint32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;  // default FALSE
inline constexpr std::uint32_t D3DRENDERSTATE_FOGENABLE = 28;         // accepted, ignored
inline constexpr std::uint32_t D3DRENDERSTATE_SPECULARENABLE = 29;    // default FALSE
inline constexpr std::uint32_t D3DRENDERSTATE_STIPPLEDALPHA = 33;     // accepted, ignored
inline constexpr std::uint32_t D3DRENDERSTATE_EDGEANTIALIAS = 40;     // accepted, ignored
inline constexpr std::uint32_t D3DRENDERSTATE_COLORKEYENABLE = 41;    // accepted, ignored
inline constexpr std::uint32_t D3DRENDERSTATE_TEXTUREFACTOR = 60;     // ARGB, D3DTA_TFACTOR
inline constexpr std::uint32_t D3DRENDERSTATE_CLIPPING = 136;         // accepted; always clipped
inline constexpr std::uint32_t D3DRENDERSTATE_LIGHTING = 137;         // default TRUE
inline constexpr std::uint32_t D3DRENDERSTATE_AMBIENT = 139;          // ARGB, default 0
inline constexpr std::uint32_t D3DRENDERSTATE_COLORVERTEX = 141;      // default TRUE
inline constexpr std::uint32_t D3DRENDERSTATE_LOCALVIEWER = 142;      // default TRUE
inline constexpr std::uint32_t D3DRENDERSTATE_NORMALIZENORMALS = 143;        // default FALSE
inline constexpr std::uint32_t D3DRENDERSTATE_DIFFUSEMATERIALSOURCE = 145;   // D3DMCS_*, COLOR1
inline constexpr std::uint32_t D3DRENDERSTATE_SPECULARMATERIALSOURCE = 146;  // D3DMCS_*, COLOR2
inline constexpr std::uint32_t D3DRENDERSTATE_AMBIENTMATERIALSOURCE = 147;   // D3DMCS_*, MATERIAL
inline constexpr std::uint32_t D3DRENDERSTATE_EMISSIVEMATERIALSOURCE = 148;  // D3DMCS_*, MATERIAL

inline constexpr std::uint32_t D3DZB_FALSE = 0;
inline constexpr std::uint32_t D3DZB_TRUE = 1;
inline constexpr std::uint32_t D3DFILL_POINT = 1;
inline constexpr std::uint32_t D3DFILL_WIREFRAME = 2;
inline constexpr std::uint32_t D3DFILL_SOLID = 3;
inline constexpr std::uint32_t D3DSHADE_FLAT = 1;
inline constexpr std::uint32_t D3DSHADE_GOURAUD = 2;
inline constexpr std::uint32_t D3DCULL_NONE = 1;
inline constexpr std::uint32_t D3DCULL_CW = 2;
inline constexpr std::uint32_t D3DCULL_CCW = 3;
inline constexpr std::uint32_t D3DCMP_NEVER = 1;
inline constexpr std::uint32_t D3DCMP_LESS = 2;
inline constexpr std::uint32_t D3DCMP_EQUAL = 3;
inline constexpr std::uint32_t D3DCMP_LESSEQUAL = 4;
inline constexpr std::uint32_t D3DCMP_GREATER = 5;
inline constexpr std::uint32_t D3DCMP_NOTEQUAL = 6;
inline constexpr std::uint32_t D3DCMP_GREATEREQUAL = 7;
inline constexpr std::uint32_t D3DCMP_ALWAYS = 8;
inline constexpr std::uint32_t D3DBLEND_ZERO = 1;
inline constexpr std::uint32_t D3DBLEND_ONE = 2;
inline constexpr std::uint32_t D3DBLEND_SRCCOLOR = 3;
inline constexpr std::uint32_t D3DBLEND_INVSRCCOLOR = 4;
inline constexpr std::uint32_t D3DBLEND_SRCALPHA = 5;
inline constexpr std::uint32_t D3DBLEND_INVSRCALPHA = 6;
inline constexpr std::uint32_t D3DBLEND_DESTALPHA = 7;
inline constexpr std::uint32_t D3DBLEND_INVDESTALPHA = 8;
inline constexpr std::uint32_t D3DBLEND_DESTCOLOR = 9;
inline constexpr std::uint32_t D3DBLEND_INVDESTCOLOR = 10;
inline constexpr std::uint32_t D3DANTIALIAS_NONE = 0;
inline constexpr std::uint32_t D3DMCS_MATERIAL = 0;
inline constexpr std::uint32_t D3DMCS_COLOR1 = 1;
inline constexpr std::uint32_t D3DMCS_COLOR2 = 2;

// Texture stage states (SetTextureStageState) and their defaults. Stage 0 is drawn; stages 1..7
// keep their values and are otherwise ignored.
inline constexpr std::uint32_t D3DTSS_COLOROP = 1;         // D3DTOP_*, stage 0 default MODULATE
inline constexpr std::uint32_t D3DTSS_COLORARG1 = 2;       // D3DTA_*, default TEXTURE
inline constexpr std::uint32_t D3DTSS_COLORARG2 = 3;       // D3DTA_*, default CURRENT
inline constexpr std::uint32_t D3DTSS_ALPHAOP = 4;         // D3DTOP_*, stage 0 default SELECTARG1
inline constexpr std::uint32_t D3DTSS_ALPHAARG1 = 5;       // D3DTA_*, default TEXTURE
inline constexpr std::uint32_t D3DTSS_ALPHAARG2 = 6;       // D3DTA_*, default CURRENT
inline constexpr std::uint32_t D3DTSS_TEXCOORDINDEX = 11;  // coordinate set, default = stage
inline constexpr std::uint32_t D3DTSS_ADDRESS = 12;        // D3DTADDRESS_*, sets U and V
inline constexpr std::uint32_t D3DTSS_ADDRESSU = 13;       // default WRAP
inline constexpr std::uint32_t D3DTSS_ADDRESSV = 14;       // default WRAP
inline constexpr std::uint32_t D3DTSS_BORDERCOLOR = 15;    // ARGB, default 0
inline constexpr std::uint32_t D3DTSS_MAGFILTER = 16;      // D3DTFG_*, default POINT
inline constexpr std::uint32_t D3DTSS_MINFILTER = 17;      // D3DTFN_*, default POINT
inline constexpr std::uint32_t D3DTSS_MIPFILTER = 18;      // D3DTFP_*, default NONE (no mip levels)

inline constexpr std::uint32_t D3DTOP_DISABLE = 1;
inline constexpr std::uint32_t D3DTOP_SELECTARG1 = 2;
inline constexpr std::uint32_t D3DTOP_SELECTARG2 = 3;
inline constexpr std::uint32_t D3DTOP_MODULATE = 4;
inline constexpr std::uint32_t D3DTOP_MODULATE2X = 5;
inline constexpr std::uint32_t D3DTOP_MODULATE4X = 6;
inline constexpr std::uint32_t D3DTOP_ADD = 7;
inline constexpr std::uint32_t D3DTA_DIFFUSE = 0;
inline constexpr std::uint32_t D3DTA_CURRENT = 1;
inline constexpr std::uint32_t D3DTA_TEXTURE = 2;
inline constexpr std::uint32_t D3DTA_TFACTOR = 3;
inline constexpr std::uint32_t D3DTA_SPECULAR = 4;
inline constexpr std::uint32_t D3DTA_SELECTMASK = 0xF;
inline constexpr std::uint32_t D3DTA_COMPLEMENT = 0x10;
inline constexpr std::uint32_t D3DTA_ALPHAREPLICATE = 0x20;
inline constexpr std::uint32_t D3DTFG_POINT = 1;
inline constexpr std::uint32_t D3DTFG_LINEAR = 2;
inline constexpr std::uint32_t D3DTFN_POINT = 1;
inline constexpr std::uint32_t D3DTFN_LINEAR = 2;
inline constexpr std::uint32_t D3DTFP_NONE = 1;
inline constexpr std::uint32_t D3DTFP_POINT = 2;
inline constexpr std::uint32_t D3DTFP_LINEAR = 3;
inline constexpr std::uint32_t D3DTADDRESS_WRAP = 1;
inline constexpr std::uint32_t D3DTADDRESS_MIRROR = 2;
inline constexpr std::uint32_t D3DTADDRESS_CLAMP = 3;
inline constexpr std::uint32_t D3DTADDRESS_BORDER = 4;

// Lights.
inline constexpr std::uint32_t D3DLIGHT_POINT = 1;
inline constexpr std::uint32_t D3DLIGHT_SPOT = 2;
inline constexpr std::uint32_t D3DLIGHT_DIRECTIONAL = 3;
inline const float D3DLIGHT_RANGE_MAX = std::sqrt(FLT_MAX);

// Clear flags.
inline constexpr std::uint32_t D3DCLEAR_TARGET = 0x1;
inline constexpr std::uint32_t D3DCLEAR_ZBUFFER = 0x2;
inline constexpr std::uint32_t D3DCLEAR_STENCIL = 0x4;

// Vertex formats: a position (XYZ, or XYZRHW already in pixels), then the optional parts in this
// order: NORMAL (3 floats), DIFFUSE and SPECULAR (ARGB each), TEXn (n pairs of floats).
inline constexpr std::uint32_t D3DFVF_POSITION_MASK = 0x00E;
inline constexpr std::uint32_t D3DFVF_XYZ = 0x002;
inline constexpr std::uint32_t D3DFVF_XYZRHW = 0x004;
inline constexpr std::uint32_t D3DFVF_NORMAL = 0x010;
inline constexpr std::uint32_t D3DFVF_DIFFUSE = 0x040;
inline constexpr std::uint32_t D3DFVF_SPECULAR = 0x080;
inline constexpr std::uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
inline constexpr std::uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
inline constexpr std::uint32_t D3DFVF_TEX0 = 0x000;
inline constexpr std::uint32_t D3DFVF_TEX1 = 0x100;
inline constexpr std::uint32_t D3DFVF_TEX2 = 0x200;

// Device capabilities (D3DDEVICEDESC7::devCaps).
inline constexpr std::uint32_t D3DDEVCAPS_FLOATTLVERTEX = 0x1;
inline constexpr std::uint32_t D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
inline constexpr std::uint32_t D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100;
inline constexpr std::uint32_t D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200;
inline constexpr std::uint32_t D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
inline constexpr std::uint32_t D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x1000;
inline constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
inline constexpr std::uint32_t D3DDEVCAPS_HWRASTERIZATION = 0x80000;

// Texture capabilities (D3DPRIMCAPS::textureCaps).
inline constexpr std::uint32_t D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
inline constexpr std::uint32_t D3DPTEXTURECAPS_POW2 = 0x2;
inline constexpr std::uint32_t D3DPTEXTURECAPS_ALPHA = 0x4;
inline constexpr std::uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x20;
inline constexpr std::uint32_t D3DPTEXTURECAPS_ALPHAPALETTE = 0x80;

// Filter capabilities (D3DPRIMCAPS::textureFilterCaps).
inline constexpr std::uint32_t D3DPTFILTERCAPS_NEAREST = 0x1;
inline constexpr std::uint32_t D3DPTFILTERCAPS_LINEAR = 0x2;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MINFPOINT = 0x100;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MINFLINEAR = 0x200;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MAGFPOINT = 0x1000000;
inline constexpr std::uint32_t D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000;

// Addressing capabilities (D3DPRIMCAPS::textureAddressCaps).
inline constexpr std::uint32_t D3DPTADDRESSCAPS_WRAP = 0x1;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_MIRROR = 0x2;
inline constexpr std::uint32_t D3DPTADDRESSCAPS_CLAMP = 0x4;

// Result codes of the device.
inline constexpr HRESULT D3DERR_INVALID_DEVICE = static_cast<HRESULT>(0x88760301u);
inline constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = static_cast<HRESULT>(0x88760302u);
inline constexpr HRESULT D3DERR_INVALIDVERTEXTYPE = static_cast<HRESULT>(0x88760303u);
inline constexpr HRESULT D3DERR_INVALIDRENDERSTATE = static_cast<HRESULT>(0x88760304u);
inline constexpr HRESULT D3DERR_LIGHT_SET_FAILED = static_cast<HRESULT>(0x88760305u);
inline constexpr HRESULT D3DERR_LIGHTNOTSET = static_cast<HRESULT>(0x88760306u);
inline constexpr HRESULT D3DERR_VIEWPORTHASNODEVICE = static_cast<HRESULT>(0x88760307u);
inline constexpr HRESULT D3DERR_SCENE_IN_SCENE = static_cast<HRESULT>(0x88760308u);
inline constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = static_cast<HRESULT>(0x88760309u);
inline constexpr HRESULT D3DERR_SCENE_BEGIN_FAILED = static_cast<HRESULT>(0x8876030Au);
inline constexpr HRESULT D3DERR_ZBUFFER_NOTPRESENT = static_cast<HRESULT>(0x8876030Bu);

}  // namespace tervalo
