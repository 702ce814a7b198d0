// The viewer's frame: white background, the message targets' draw pass, the character's meshes
// with their materials and textures, the overlay text lines, and the blit to the window.
#pragma once

#include <functional>
#include <vector>

#include "anim/viewer_animation.h"
#include "charfile/scene.h"
#include "platform/gfx/device.h"
#include "platform/hresult.h"
#include "render/directx.h"
#include "render/scene_setup.h"

namespace tervalo {

// The draw pass of the message targets, run between the clear and the character (the camera
// controller draws its axis lines there). The viewer shell passes [&] { DrawTargets(targets); };
// an empty function draws nothing.
using DrawTargetsPass = std::function<void()>;

// True when the viewer draws the deformed vertices: while playing or once the current frame is
// not 0. An object whose deformed array has not been filled to its vertex count yet (nothing
// posed it since it was loaded) is drawn from its bind-pose vertices all the same.
bool ViewerDrawsDeformed(const ViewerAnimationState& animation);

// Light 0 on, then for every object with vertices, in order: its material, Scene::SelectTexture
// with its texture name (an unknown name draws untextured), and one indexed triangle list of
// format 0x112. Nothing without a character. Must run inside BeginScene / EndScene.
void DrawViewerCharacter(IDirect3DDevice7& device, Scene& scene, bool deformed);

// One frame into the display's back buffer, then PresentFrame:
// BeginScene (a failure ends the frame there, returning its HRESULT: no overlay, no present),
// Clear of the viewport to white with depth 1, drawTargets, world = state.world, the character,
// EndScene, the overlay (ViewerOverlayLines with frameRate and the current frame, in the GDI
// handle's default opaque colours), PresentFrame. E_FAIL while the display is closed.
// overlayPass, when given, draws after the character and before EndScene (the skeleton).
HRESULT DrawViewerFrame(DisplayDevice& display, const ViewerSceneState& state, Scene& scene,
                        const ViewerAnimationState& animation, int frameRate,
                        const DrawTargetsPass& drawTargets,
                        const DrawTargetsPass& overlayPass = {});

// SetupScene of the viewer on the display's device; nothing while it is closed.
void SetupScene(DisplayDevice& display, ViewerSceneState& state);

}  // namespace tervalo
