// GLSL 3.30 core sources of the hardware device: per-vertex fixed-function transform and
// lighting, texture stage 0, specular add and the alpha test, as the software device computes
// them. Uniform and attribute names are the device's contract with these sources.
#pragma once

namespace tervalo::gfx {

// Must equal the literal 8 in the light arrays of the vertex shader, which cannot see this
// constant. The shader loops up to uLightCount without clamping it, so the device must keep that
// count within 0..8. For each light other than type 3, attenuation is 1 / (att0 + att1 * d + att2
// * d * d): with 1, 0, 0.25 and d = 2 that is 1 / 2. A type 2 light then fades between its two
// cosines: with 0.9 and 0.5, rho = 0.7 gives t = 0.5, raised to the falloff. Ambient is added
// before the facing test, so surfaces turned away still receive it.
inline constexpr int kGlMaxLights = 8;

// Attributes: 0 position (x, y, z or x, y, z, rhw), 1 normal, 2 diffuse (r, g, b, a in 0..1),
// 3 specular (same), 4 texture coordinates of stage 0.
inline constexpr const char* kGlVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aUv;

uniform int uPretransformed;
uniform vec2 uTargetSize;
uniform vec2 uViewportSize;
uniform mat4 uWorldViewProjection;
uniform mat4 uWorldView;
uniform int uLighting;
uniform int uNormalize;
uniform int uLocalViewer;
uniform int uSpecularEnable;
uniform vec3 uGlobalAmbient;
// Where the diffuse, ambient, specular and emissive colours come from: 0 the material,
// 1 the vertex's diffuse colour, 2 its specular colour.
uniform ivec4 uSource;
uniform vec4 uMaterial[4];
uniform float uPower;
uniform int uLightCount;
uniform int uLightType[8];
uniform vec3 uLightPosition[8];
uniform vec3 uLightToLight[8];
uniform vec3 uLightSpotDirection[8];
uniform vec3 uLightDiffuse[8];
uniform vec3 uLightSpecular[8];
uniform vec3 uLightAmbient[8];
uniform vec4 uLightAttenuation[8];  // range, att0, att1, att2
uniform vec3 uLightSpot[8];         // falloff, cos(theta / 2), cos(phi / 2)

out vec4 vDiffuse;
flat out vec4 vDiffuseFlat;
out vec3 vSpecular;
flat out vec3 vSpecularFlat;
out vec2 vUv;

vec3 SafeNormalize(vec3 v) {
  float len = length(v);
  return len > 0.0 ? v / len : v;
}

vec4 Source(int which, vec4 material) {
  if (which == 1) return aDiffuse;
  if (which == 2) return aSpecular;
  return material;
}

void main() {
  vec4 diffuse = aDiffuse;
  vec3 specular = aSpecular.rgb;
  if (uPretransformed != 0) {
    float rhw = aPos.w;
    if (!(rhw > 0.0) || isinf(rhw)) rhw = 1.0;
    float w = 1.0 / rhw;
    vec3 ndc = vec3((aPos.x + 0.5) / uTargetSize.x * 2.0 - 1.0,
                    (aPos.y + 0.5) / uTargetSize.y * 2.0 - 1.0, aPos.z * 2.0 - 1.0);
    gl_Position = vec4(ndc * w, w);
  } else {
    vec4 p = vec4(aPos.xyz, 1.0);
    vec4 c = uWorldViewProjection * p;
    // Pixel centres on integers and y down: the target's rows are the framebuffer's rows.
    gl_Position = vec4(c.x + c.w / uViewportSize.x, -c.y + c.w / uViewportSize.y,
                       2.0 * c.z - c.w, c.w);
    if (uLighting != 0) {
      vec3 position = (uWorldView * p).xyz;
      vec3 normal = mat3(uWorldView) * aNormal;
      if (uNormalize != 0) normal = SafeNormalize(normal);
      vec4 cd = Source(uSource.x, uMaterial[0]);
      vec4 ca = Source(uSource.y, uMaterial[1]);
      vec4 cs = Source(uSource.z, uMaterial[2]);
      vec4 ce = Source(uSource.w, uMaterial[3]);
      vec3 ambient = uGlobalAmbient;
      vec3 diffuseSum = vec3(0.0);
      vec3 specularSum = vec3(0.0);
      bool wantSpecular = uSpecularEnable != 0 && any(notEqual(cs.rgb, vec3(0.0)));
      for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight = uLightToLight[i];
        float atten = 1.0;
        if (uLightType[i] != 3) {
          vec3 d = uLightPosition[i] - position;
          float dist = length(d);
          if (dist > uLightAttenuation[i].x) continue;
          toLight = dist > 0.0 ? d / dist : vec3(0.0);
          float denom = uLightAttenuation[i].y + uLightAttenuation[i].z * dist +
                        uLightAttenuation[i].w * dist * dist;
          atten = denom > 0.0 ? 1.0 / denom : 1.0;
          if (uLightType[i] == 2) {
            float rho = -dot(toLight, uLightSpotDirection[i]);
            if (rho <= uLightSpot[i].z) {
              atten = 0.0;
            } else if (rho <= uLightSpot[i].y) {
              float range = uLightSpot[i].y - uLightSpot[i].z;
              float t = range > 0.0 ? (rho - uLightSpot[i].z) / range : 1.0;
              atten *= uLightSpot[i].x == 1.0 ? t : pow(t, uLightSpot[i].x);
            }
          }
        }
        ambient += atten * uLightAmbient[i];
        float nl = dot(normal, toLight);
        if (nl <= 0.0) continue;
        diffuseSum += uLightDiffuse[i] * nl * atten;
        if (wantSpecular && any(notEqual(uLightSpecular[i], vec3(0.0)))) {
          vec3 toEye = uLocalViewer != 0 ? SafeNormalize(-position) : vec3(0.0, 0.0, -1.0);
          vec3 h = SafeNormalize(toLight + toEye);
          float nh = max(dot(normal, h), 0.0);
          float f = (uPower == 0.0 ? 1.0 : pow(nh, uPower)) * atten;
          specularSum += uLightSpecular[i] * f;
        }
      }
      diffuse = vec4(clamp(ce.rgb + ca.rgb * ambient + cd.rgb * diffuseSum, 0.0, 1.0),
                     clamp(cd.a, 0.0, 1.0));
      specular = clamp(cs.rgb * specularSum, 0.0, 1.0);
    }
  }
  vDiffuse = diffuse;
  vDiffuseFlat = diffuse;
  vSpecular = specular;
  vSpecularFlat = specular;
  vUv = aUv;
}
)";

// Selectors and operations are plain integers that the device must pass in this numbering. The low
// four bits of a selector pick the source, then 16 inverts it, then 32 spreads its alpha; the
// order counts: selector 50 on a texel with alpha 0.25 gives 0.75 in all channels. Operation 1
// passes diffuse through, and an unlisted number multiplies. Without a texture the texel is white,
// so multiplying by it changes nothing. Specular is added to the colour only, leaving alpha alone.
// The alpha test compares on the 0..255 scale, so uAlphaRef must use it too: alpha 0.5 is tested
// as 128.
inline constexpr const char* kGlFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
flat in vec4 vDiffuseFlat;
in vec3 vSpecular;
flat in vec3 vSpecularFlat;
in vec2 vUv;

uniform int uGouraud;
uniform int uHasTexture;
uniform sampler2D uTexture;
uniform int uSpecularAdd;
uniform int uColorOp;
uniform int uColorArg1;
uniform int uColorArg2;
uniform int uAlphaOp;
uniform int uAlphaArg1;
uniform int uAlphaArg2;
uniform vec4 uFactor;
uniform int uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;

out vec4 fragColor;

vec4 Argument(int selector, vec4 texel, vec4 diffuse, vec3 specular) {
  vec4 v;
  int which = selector & 15;
  if (which == 2) {
    v = texel;
  } else if (which == 3) {
    v = uFactor;
  } else if (which == 4) {
    v = vec4(specular, 1.0);
  } else {
    v = diffuse;  // diffuse; current is the diffuse colour at stage 0
  }
  if ((selector & 16) != 0) v = vec4(1.0) - v;
  if ((selector & 32) != 0) v = vec4(v.a);
  return v;
}

float BlendAlpha(int op, vec4 texel, vec4 diffuse) {
  if (op == 13) return texel.a;
  if (op == 14) return uFactor.a;
  return diffuse.a;
}

vec4 Operation(int op, vec4 a, vec4 b, float blend) {
  if (op == 2) return a;
  if (op == 3) return b;
  if (op == 5) return min(a * b * 2.0, 1.0);
  if (op == 6) return min(a * b * 4.0, 1.0);
  if (op == 7) return min(a + b, 1.0);
  if (op == 8) return clamp(a + b - 128.0 / 255.0, 0.0, 1.0);
  if (op == 10) return max(a - b, 0.0);
  if (op == 12 || op == 13 || op == 14 || op == 16) return a * blend + b * (1.0 - blend);
  return a * b;
}

bool Compare(int func, float value, float reference) {
  if (func == 1) return false;
  if (func == 2) return value < reference;
  if (func == 3) return value == reference;
  if (func == 4) return value <= reference;
  if (func == 5) return value > reference;
  if (func == 6) return value != reference;
  if (func == 7) return value >= reference;
  return true;
}

void main() {
  vec4 diffuse = uGouraud != 0 ? vDiffuse : vDiffuseFlat;
  vec3 specular = uGouraud != 0 ? vSpecular : vSpecularFlat;
  // The software pipeline works on bytes; so do the arguments here.
  diffuse = floor(clamp(diffuse, 0.0, 1.0) * 255.0 + 0.5) / 255.0;
  specular = floor(clamp(specular, 0.0, 1.0) * 255.0 + 0.5) / 255.0;
  vec4 texel = vec4(1.0);
  if (uHasTexture != 0) {
    // Texel positions at 1/256 of a texel, the software device's own step: a pixel centre on a
    // texel edge (or on a corner's vertex) then falls on the side the exact value gives, not on
    // either side by interpolation noise.
    vec2 size = vec2(textureSize(uTexture, 0));
    texel = texture(uTexture, round(vUv * size * 256.0) / (size * 256.0));
  }
  vec3 rgb;
  if (uColorOp == 1) {
    rgb = diffuse.rgb;
  } else {
    vec4 a1 = Argument(uColorArg1, texel, diffuse, specular);
    vec4 a2 = Argument(uColorArg2, texel, diffuse, specular);
    rgb = Operation(uColorOp, a1, a2, BlendAlpha(uColorOp, texel, diffuse)).rgb;
  }
  float alpha;
  if (uAlphaOp == 1) {
    alpha = diffuse.a;
  } else {
    vec4 a1 = Argument(uAlphaArg1, texel, diffuse, specular);
    vec4 a2 = Argument(uAlphaArg2, texel, diffuse, specular);
    alpha = Operation(uAlphaOp, a1, a2, BlendAlpha(uAlphaOp, texel, diffuse)).a;
  }
  if (uSpecularAdd != 0) rgb = min(rgb + specular, 1.0);
  if (uAlphaTest != 0 && !Compare(uAlphaFunc, floor(alpha * 255.0 + 0.5), uAlphaRef)) discard;
  fragColor = vec4(rgb, alpha);
}
)";

}  // namespace tervalo::gfx
