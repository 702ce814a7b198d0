// What the graphics layer needs of a window: where its client area is, and a place to show the
// frames blitted to the primary surface through a clipper bound to it. The programs' window
// implements it; headless use and tests take a CapturedWindow.
#pragma once

#include "platform/gfx/argb_image.h"
#include "platform/gfx/gdi_types.h"

namespace tervalo {

class GfxWindow {
 public:
  virtual ~GfxWindow() = default;
  // The client area in screen coordinates (right and bottom exclusive); empty when minimised.
  virtual RECT ClientRectOnScreen() const = 0;
  // Shows pixels whose top-left corner lands at client position (x, y); the image is already
  // clipped to the client area. Called once per blit to the primary surface.
  virtual void ShowFrame(const ArgbImage& frame, int x, int y) = 0;
};

// A window that exists only in memory: it keeps the client area's pixels (start white).
class CapturedWindow final : public GfxWindow {
 public:
  // A client area of width × height pixels whose top-left corner is at (left, top) on screen.
  CapturedWindow(int width, int height, int left = 0, int top = 0);

  RECT ClientRectOnScreen() const override { return clientOnScreen_; }
  void ShowFrame(const ArgbImage& frame, int x, int y) override;

  // Moves the client area (a window move); MoveTo keeps the size, Resize keeps the corner and
  // resets the pixels to white.
  void MoveTo(int left, int top);
  void Resize(int width, int height);
  // The client area as last shown.
  const ArgbImage& pixels() const { return pixels_; }
  int framesShown() const { return framesShown_; }

 private:
  RECT clientOnScreen_;
  ArgbImage pixels_;
  int framesShown_ = 0;
};

}  // namespace tervalo
