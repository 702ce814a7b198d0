// tervalo render IN... [--tool [--motion M]] [--frame F | --sheet N] [--size WxH]
// [--camera front|top|left | --eye X,Y,Z --look X,Y,Z] [--wireframe | --flat] [--skeleton]
// -o OUT.png:
// draws a character as the viewer (or the motion tool) shows it, without a screen, into a PNG.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/motion_playback.h"
#include "charfile/file_io.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "platform/gfx/d3d_constants.h"
#include "platform/gfx/image_file.h"
#include "platform/gfx/png_encode.h"
#include "render/axis_lines.h"
#include "render/camera_device.h"
#include "render/headless_render.h"
#include "render/scene_setup.h"
#include "render/texture_list.h"
#include "render/textures.h"
#include "render/tool_camera.h"
#include "render/tool_frame.h"
#include "render/viewer_camera.h"
#include "render/viewer_frame.h"
#include "tools/character_inputs.h"
#include "tools/pose_options.h"
#include "tools/verb.h"
#include "tools/verb_arguments.h"

namespace tervalo::tool {
namespace {

constexpr char kUsage[] =
    "usage: tervalo render IN... [--tool [--motion M]] [--frame F | --sheet N] [--size WxH]\n"
    "                      [--camera front|top|left | --eye X,Y,Z --look X,Y,Z]\n"
    "                      [--wireframe | --flat] [--skeleton] [--dump-dir DIR]\n"
    "                      [--device software|reference|hardware] -o OUT.png\n"
    "\n"
    "Draws one frame as the programs show it, with their own drawing code on the software\n"
    "device (or the one --device names), and writes it as a PNG.\n"
    "\n"
    "Viewer mode (default): loads as `tervalo convert` does: the first IN is the character\n"
    "(.tce revision 1, .chs or .ase, by extension ignoring case), each following IN a\n"
    "version-1 .tae applied on top. The character is posed at F with the viewer's rules and\n"
    "drawn as the viewer's frame: white background, the camera's axis lines, the lit and\n"
    "textured meshes (bind pose at frame 0), the frame-rate, object-count and frame texts.\n"
    "\n"
    "Tool mode (--tool): loads as `tervalo motions` does: the first IN is a TCE 2.1 character,\n"
    "each following IN a TAE 2.1 motion. Motion M (default 0; with no motion loaded, the bind\n"
    "pose) is posed at F and drawn as the motion tool's frame: blue background, the character,\n"
    "the light-view preview at (200, 0)-(232, 32), the floor with its shadow, and the five\n"
    "status lines.\n"
    "\n"
    "  --frame F        the frame to draw, a number (default 0)\n"
    "  --sheet N        instead of one frame, N frames (1 to 100) spread evenly over the\n"
    "                   animation range (tool mode: motion M's start to end frame, or the\n"
    "                   character's range with no motion), each cell WxH with its frame\n"
    "                   number under it, in one contact-sheet PNG (at most 16384\n"
    "                   pixels a side and 256 MB)\n"
    "  --size WxH       the frame size in pixels, each side 1 to 4096 (default 640x480)\n"
    "  --camera VIEW    front, top or left: the program's camera preset of that name\n"
    "                   (default: the program's start camera)\n"
    "  --eye X,Y,Z      with --look: the camera position ...\n"
    "  --look X,Y,Z     ... and the point it looks at, world up +y\n"
    "  --wireframe      draw triangle edges only (the Options menu's WireFrame)\n"
    "  --flat           flat shading (the Options menu's Flat Shade)\n"
    "  --skeleton       draw the skeleton over the character: a line from each bone to its\n"
    "                   parent and a cross at each joint, not hidden by the meshes\n"
    "  --dump-dir DIR   tool mode: where the motion dumps \"<name>.txt\" are written\n"
    "                   (default: the current directory)\n"
    "  --device D       software (default), reference, or hardware: the OpenGL device,\n"
    "                   through EGL without a display (Mesa's llvmpipe where there is no GPU)\n"
    "  -o OUT           the PNG file to write\n"
    "\n"
    "Exit status: 0 written, 1 a file was refused or could not be loaded, the display could\n"
    "not be opened or the PNG not written (the reason is on stderr), 2 usage (also a motion\n"
    "index that names no loaded motion).\n";

// The limit for one frame's side, not for a contact sheet, which ParseArguments checks separately.
// The usage text and the --size message spell the number out, so a change here has to be made
// there too.
constexpr int kMaxSide = 4096;
// Also spelled out in the usage text and in the --sheet message.
constexpr int kMaxSheetCells = 100;

// kStart doubles as "no camera chosen yet": ParseArguments relies on it to notice a second camera
// option.
enum class CameraChoice { kStart, kFront, kTop, kLeft, kEyeLook };

// The base part is filled by TakePoseOption, the fields here by ParseArguments. The defaults are
// what a plain "render IN -o OUT" draws: one 640x480 frame from the start camera on the software
// device.
struct Options : PoseOptions {
  int sheet = 0;  // 0: one frame
  int width = 640;
  int height = 480;
  CameraChoice camera = CameraChoice::kStart;
  bool haveEye = false;
  bool haveLook = false;
  // eye and look count only when both haveEye and haveLook are set; ParseArguments refuses one
  // without the other.
  Vector3 eye;
  Vector3 look;
  bool wireframe = false;
  bool flat = false;
  bool haveDevice = false;
  DeviceChoice device = DeviceChoice::kSoftware;
  bool skeleton = false;
  std::string output;
};

int Usage(const std::string& problem) { return UsageError("render", problem, kUsage); }

// Reports a failure on stderr and returns the exit status, so that callers can write "return
// Failed(...)" in one step.
int Failed(const std::string& what, const char* why) {
  std::fprintf(stderr, "tervalo render: %s: %s\n", what.c_str(), why);
  return kExitFailed;
}

// Splits at the first 'x': "640x480" gives "640" and "480". For "640x" the second part is empty
// but still a valid substring, since it starts exactly at the end. *width may already be changed
// when false is returned.
bool ParseSize(const std::string& text, int* width, int* height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const std::string_view all(text);
  return ParseInt(all.substr(0, x), width) && ParseInt(all.substr(x + 1), height) && *width >= 1 &&
         *height >= 1 && *width <= kMaxSide && *height <= kMaxSide;
}

// Splits at the first two commas. In "1,2.5,-3" they stand at a = 1 and b = 5, so y is the b - a -
// 1 = 3 characters from index 2, "2.5", and z is the rest from index 6, "-3". The parts before a
// bad one are already stored when it fails.
bool ParseVector(const std::string& text, Vector3* out) {
  const std::size_t a = text.find(',');
  if (a == std::string::npos) return false;
  const std::size_t b = text.find(',', a + 1);
  if (b == std::string::npos) return false;
  const std::string_view all(text);
  return ParseFloat(all.substr(0, a), &out->x) &&
         ParseFloat(all.substr(a + 1, b - a - 1), &out->y) &&
         ParseFloat(all.substr(b + 1), &out->z);
}

// Returns 0 and fills options, or the exit status of a usage error.
int ParseArguments(const std::vector<std::string>& args, Options* o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Taken before i moves, so it tells whether a value follows the option itself. Each branch
    // that reads args[++i] tests it first.
    const bool hasValue = i + 1 < args.size();
    std::string problem;
    if (TakePoseOption(args, &i, o, &problem)) {
      if (!problem.empty()) return Usage(problem);
    } else if (a == "--sheet") {
      if (!hasValue) return Usage("--sheet needs a count");
      // A count is at least 1, so a sheet other than 0 means that the option was given before.
      if (o->sheet != 0) return Usage("give --sheet once");
      if (!ParseInt(args[++i], &o->sheet) || o->sheet < 1 || o->sheet > kMaxSheetCells) {
        return Usage("--sheet needs a count from 1 to 100: " + args[i]);
      }
    } else if (a == "--size") {
      if (!hasValue) return Usage("--size needs WxH");
      if (!ParseSize(args[++i], &o->width, &o->height)) {
        return Usage("--size needs WxH with sides from 1 to 4096: " + args[i]);
      }
    } else if (a == "--camera") {
      if (!hasValue) return Usage("--camera needs front, top or left");
      // No value of --camera leads back to kStart, so anything else here comes from an earlier
      // --camera.
      if (o->camera != CameraChoice::kStart) return Usage("give one camera");
      const std::string& v = args[++i];
      if (v == "front") {
        o->camera = CameraChoice::kFront;
      } else if (v == "top") {
        o->camera = CameraChoice::kTop;
      } else if (v == "left") {
        o->camera = CameraChoice::kLeft;
      } else {
        return Usage("--camera needs front, top or left: " + v);
      }
    } else if (a == "--eye" || a == "--look") {
      if (!hasValue) return Usage(a + " needs X,Y,Z");
      // A reference to the flag of whichever option this is, so that the test here and the setting
      // after the parse share one piece of code.
      bool& have = a == "--eye" ? o->haveEye : o->haveLook;
      if (have) return Usage("give " + a + " once");
      if (!ParseVector(args[++i], a == "--eye" ? &o->eye : &o->look)) {
        return Usage(a + " needs X,Y,Z: " + args[i]);
      }
      have = true;
    } else if (a == "--device") {
      if (!hasValue) return Usage("--device needs software, reference or hardware");
      if (o->haveDevice) return Usage("give --device once");
      if (!ParseDeviceChoice(args[++i], &o->device)) {
        return Usage("--device needs software, reference or hardware: " + args[i]);
      }
      o->haveDevice = true;
    } else if (a == "--wireframe") {
      o->wireframe = true;
    } else if (a == "--flat") {
      o->flat = true;
    } else if (a == "--skeleton") {
      o->skeleton = true;
    } else if (a == "-o" || a == "--output") {
      if (!hasValue) return Usage("-o needs a file name");
      // The empty string stands for "not given yet". That is why an empty file name is refused
      // just below: it would look like a missing option.
      if (!o->output.empty()) return Usage("give -o once");
      o->output = args[++i];
      if (o->output.empty()) return Usage("-o needs a file name");
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      o->inputs.push_back(a);
    }
  }
  if (o->inputs.empty()) return Usage("no character file");
  if (o->output.empty()) return Usage("no output file (-o OUT.png)");
  // Conflicts between options are tested after the loop, so that the order on the command line
  // makes no difference.
  if (o->haveFrame && o->sheet != 0) return Usage("give either --frame or --sheet");
  if (o->wireframe && o->flat) return Usage("give either --wireframe or --flat");
  // Unequal flags mean that exactly one of the two was given; after this, haveEye alone stands for
  // both.
  if (o->haveEye != o->haveLook) return Usage("--eye and --look go together");
  if (o->haveEye) {
    if (o->camera != CameraChoice::kStart) return Usage("give either --camera or --eye/--look");
    // Equal points would leave EyeLookAxes a zero vector to normalize, which has no direction.
    if (o->eye == o->look) return Usage("--eye and --look must be different points");
    // Set only now, after the loop, so that camera still shows whether --camera was given in the
    // test above.
    o->camera = CameraChoice::kEyeLook;
  }
  if (const std::string problem = CheckPoseOptions(*o); !problem.empty()) return Usage(problem);
  if (o->sheet != 0) {
    // Checked before any frame is drawn: the cells and the sheet are all held in memory.
    std::int64_t width = 0;
    std::int64_t height = 0;
    ContactSheetSize(o->sheet, o->width, o->height, &width, &height);
    // Four bytes a pixel, in 64-bit numbers. The byte limit matters beside the side limit: 16384
    // by 16384 pixels would pass the sides but take 1024 MB. With || the product is only formed
    // once both sides are within their limit. The shift by 20 in the message turns bytes into MB.
    if (width > kMaxSheetSide || height > kMaxSheetSide || width * height * 4 > kMaxSheetBytes) {
      return Usage(
          FormatC("--sheet %d of %dx%d makes a %lldx%lld picture; a contact sheet is at "
                  "most %lld pixels a side and %lld MB",
                  o->sheet, o->width, o->height, static_cast<long long>(width),
                  static_cast<long long>(height), static_cast<long long>(kMaxSheetSide),
                  static_cast<long long>(kMaxSheetBytes >> 20)));
    }
  }
  return 0;
}

// The programs' cameras reach the device through this: the view (also kept in the viewer's
// drawing state), the world, the ambient level, materials and the axis lines.
class RenderCameraDevice final : public CameraDevice, public ToolViewDevice {
 public:
  // Keeps a reference to the device and a bare pointer to the view, so both must outlive this
  // object. keptView may be null: the viewer passes its scene state's view, the tool passes
  // nothing.
  RenderCameraDevice(IDirect3DDevice7& device, Matrix4* keptView)
      : device_(device), keptView_(keptView) {}
  void SetViewTransform(const Matrix4& view) override {
    // The copy and the device's view are set together, so the drawing code that reads the state
    // sees the same view as the device.
    if (keptView_ != nullptr) *keptView_ = view;
    SetTransform(device_, D3DTRANSFORMSTATE_VIEW, view);
  }
  void SetWorldTransform(const Matrix4& world) override {
    SetTransform(device_, D3DTRANSFORMSTATE_WORLD, world);
  }
  void SetAmbient(std::uint32_t argb) override {
    device_.SetRenderState(D3DRENDERSTATE_AMBIENT, argb);
  }
  void SetMaterial(const D3DMATERIAL7& material) override { device_.SetMaterial(&material); }
  // The count is of vertices, not of lines: a line list uses them in pairs, so two lines need
  // four.
  void DrawLineList(const MeshVertex* vertices, int vertexCount) override {
    device_.DrawPrimitive(D3DPT_LINELIST, kFvfUnlitVertex, vertices,
                          static_cast<std::uint32_t>(vertexCount), 0);
  }

 private:
  IDirect3DDevice7& device_;
  Matrix4* keptView_;
};

// The unit look direction from eye to target and an up direction perpendicular to it, as near
// to +y as the look allows (+z when looking straight up or down).
void EyeLookAxes(const Vector3& eye, const Vector3& target, Vector3* look, Vector3* up) {
  *look = VectorNormalize(target - eye);
  // Taking away the part of worldUp that lies along the look leaves the perpendicular part. For
  // the look (0, -0.6, 0.8) the dot product is -0.6, which leaves (0, 0.64, 0.48), of length 0.8,
  // and so the up direction (0, 0.8, 0.6).
  Vector3 worldUp{0.0f, 1.0f, 0.0f};
  // Within about 2.6 degrees of the vertical almost nothing would be left of +y to normalize, so
  // +z takes its place. Looking straight down then gives the up direction (0, 0, 1).
  if (std::fabs(VectorDot(*look, worldUp)) > 0.999f) worldUp = {0.0f, 0.0f, 1.0f};
  *up = VectorNormalize(worldUp - VectorDot(worldUp, *look) * *look);
}

// Called after SetupScene in both modes. With neither option it changes nothing, and the render
// states stay as they were set up.
void ApplyRenderMode(IDirect3DDevice7& device, const Options& o) {
  if (o.wireframe) {
    SetFillMode(device, true);
  } else if (o.flat) {
    SetFillMode(device, false);
    SetShadeMode(device, D3DSHADE_FLAT);
  }
}

std::string FrameLabel(float frame) { return FormatC("%g", static_cast<double>(frame)); }

// One picture, or the contact sheet of the frames; then the PNG.
template <class DrawFrame>
int DrawAndSave(DisplayDevice& display, const Options& o, const std::vector<float>& frames,
                DrawFrame draw) {
  // The PNG is gathered here and reaches the disk only at the end, so a failure while drawing or
  // encoding leaves the output file untouched.
  std::vector<std::uint8_t> png;
  int width = 0;
  int height = 0;
  if (o.sheet == 0) {
    ArgbImage picture;
    // A single frame is asked for as an image, while the sheet passes null and reads the back
    // buffer instead. frames[0] relies on the caller having put one frame in the list.
    if (FAILED(draw(frames[0], &picture))) return Failed(o.output, "the frame could not be drawn");
    if (!gfx::EncodePng(picture, /*keepAlpha=*/false, &png)) {
      return Failed(o.output, "the PNG could not be encoded");
    }
    width = picture.width;
    height = picture.height;
  } else {
    // Each frame goes from the back buffer into the sheet before the next is drawn, and each
    // finished row of cells into the PNG: neither the cells nor the sheet are held whole.
    gfx::PngWriter writer;
    // Set by the row callback below. When the PNG writer refuses rows, the callback hands false to
    // the sheet, and this flag lets the error message name the encoder instead of the sheet.
    bool encoded = true;
    ContactSheet sheet;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // With a null image the frame is left in the back buffer, which AddCell reads below. It has
      // to be added before the next draw replaces it.
      if (FAILED(draw(frames[i], nullptr))) return Failed(o.output, "the frame could not be drawn");
      IDirectDrawSurface7* back = display.BackBuffer();
      if (back == nullptr) return Failed(o.output, "the frame could not be drawn");
      if (i == 0) {
        // Sized by the back buffer, whatever size the display gave it.
        DDSURFACEDESC2 desc;
        // The order matters: Start settles the sheet's width and height, which the PNG writer
        // needs for its own Start, and the writer must be ready before AddCell can pass it rows.
        // The callback holds writer, sheet and encoded by reference, which is why they are
        // declared outside the loop.
        if (FAILED(back->GetSurfaceDesc(&desc)) ||
            FAILED(sheet.Start(
                static_cast<int>(frames.size()), static_cast<int>(desc.width),
                static_cast<int>(desc.height), [&](const std::uint32_t* pixels, int rows) {
                  encoded = writer.AddRows(pixels, rows, static_cast<std::size_t>(sheet.width()));
                  return encoded;
                }))) {
          return Failed(o.output, "the contact sheet could not be made");
        }
        if (!writer.Start(sheet.width(), sheet.height(), /*keepAlpha=*/false, &png)) {
          return Failed(o.output, "the PNG could not be encoded");
        }
      }
      if (FAILED(sheet.AddCell(*back, FrameLabel(frames[i])))) {
        return Failed(o.output, encoded ? "the contact sheet could not be made"
                                        : "the PNG could not be encoded");
      }
    }
    width = sheet.width();
    height = sheet.height();
    // The sheet is finished before the writer, because the writer gets its rows through the
    // sheet's callback.
    if (FAILED(sheet.Finish())) return Failed(o.output, "the contact sheet could not be made");
    if (!writer.Finish()) return Failed(o.output, "the PNG could not be encoded");
  }
  std::string error;
  if (!WriteFileAtomically(o.output, png.data(), png.size(), &error)) {
    return Failed(o.output, ("not written: " + error).c_str());
  }
  std::printf("%s: %dx%d, %zu frame%s\n", o.output.c_str(), width, height, frames.size(),
              frames.size() == 1 ? "" : "s");
  return kExitOk;
}

// Opens the display, loads the character, sets up device state and camera, then hands DrawAndSave
// a function that draws one frame. The display comes first because the texture loader is built on
// it and has to be in the scene before the load.
int RenderAsViewer(const Options& o) {
  HeadlessDisplay headless(o.width, o.height, o.device);
  // Asked before Open so that a missing hardware device is reported with its reason; a failed Open
  // gives only a general message.
  if (o.device == DeviceChoice::kHardware) {
    std::string why;
    if (!headless.HardwareAvailable(&why)) return Failed("--device hardware", why.c_str());
  }
  if (FAILED(headless.Open())) return Failed("display", "could not be opened");
  DisplayDevice& display = headless.display();
  // Declared before the scene, which keeps a pointer to it, so that it is destroyed after the
  // scene.
  SceneTextureLoader loader(display);
  // The viewer clears its scene before a character load; a fresh scene is that state.
  Scene scene;
  scene.textureLoader = &loader;
  // Drawing writes nothing beside the inputs, so an ASE load leaves out its "ani.txt" dump.
  if (!LoadViewerInputs("render", o.inputs, scene, /*writeAseDump=*/false)) return kExitFailed;

  ViewerSceneState state;
  SetupScene(display, state);
  IDirect3DDevice7& device = *display.Device();
  // Each view the camera code sets from here on also lands in state.view, which DrawViewerPicture
  // receives with the state.
  RenderCameraDevice cameraDevice(device, &state.view);
  ViewerCamera camera;
  // Runs for each choice: the start camera needs nothing more, and the others change the camera
  // from this known state.
  ResetViewerCamera(camera, cameraDevice);
  switch (o.camera) {
    case CameraChoice::kStart:
      break;
    case CameraChoice::kFront:
      SetViewPreset(camera, ViewPreset::kFront, cameraDevice);
      break;
    case CameraChoice::kTop:
      SetViewPreset(camera, ViewPreset::kTop, cameraDevice);
      break;
    case CameraChoice::kLeft:
      SetViewPreset(camera, ViewPreset::kLeft, cameraDevice);
      break;
    case CameraChoice::kEyeLook:
      // There is no preset for a free camera, so its position and axes are filled in directly and
      // then sent to the device.
      camera.position = o.eye;
      EyeLookAxes(o.eye, o.look, &camera.look, &camera.up);
      ApplyViewerCamera(camera, cameraDevice);
      break;
  }
  // Copied after the switch so that the state holds the chosen camera. The drawing call gets the
  // state and not the camera, so a later change to camera alone would not reach it.
  state.cameraPosition = camera.position;
  state.cameraLook = camera.look;
  state.cameraUp = camera.up;
  ApplyRenderMode(device, o);

  // What the viewer draws before the character: its camera controller's axis lines.
  const DrawTargetsPass drawTargets = [&cameraDevice] { DrawAxisLines(cameraDevice); };
  // Without --sheet the list holds just the chosen frame. The range for a sheet comes from the
  // scene header, so this has to follow the load.
  const std::vector<float> frames =
      o.sheet == 0 ? std::vector<float>{o.frame}
                   : SheetFrames(scene.header->firstFrame, scene.header->lastFrame, o.sheet);
  // The function holds these locals by reference, which is fine because DrawAndSave calls it
  // before returning and does not keep it.
  return DrawAndSave(display, o, frames, [&](float frame, ArgbImage* image) {
    return DrawViewerPicture(display, state, scene, frame, drawTargets, image, o.skeleton);
  });
}

// Follows the same course as RenderAsViewer, with two differences: the motion index is checked
// once the files are loaded, and the view goes to the drawing call as an argument instead of
// through the scene state.
int RenderAsTool(const Options& o) {
  HeadlessDisplay headless(o.width, o.height, o.device);
  if (o.device == DeviceChoice::kHardware) {
    std::string why;
    if (!headless.HardwareAvailable(&why)) return Failed("--device hardware", why.c_str());
  }
  if (FAILED(headless.Open())) return Failed("display", "could not be opened");
  DisplayDevice& display = headless.display();
  // Declared before the character, which keeps a pointer to it, and so destroyed after it. The
  // pointer is set before the load, so that the loading code finds it in the character.
  TextureList textures(display);
  ToolCharacter character;
  character.textureList = &textures;
  if (!LoadToolInputs("render", o.inputs, character, o.dumpDir)) return kExitFailed;
  const MotionTable& table = character.motionTable;
  const MotionRecord* motion = table.GetMotion(o.motion);
  // Index 0 with an empty table is let through and means the bind pose. Index 1 with an empty
  // table, or index 2 with two motions loaded, is a usage error.
  if (motion == nullptr && !(o.motion == 0 && table.MotionCount() == 0)) {
    return Usage(NoSuchMotion(o.motion, table.MotionCount()));
  }

  ToolSceneState state;
  SetupScene(display, state);
  IDirect3DDevice7& device = *display.Device();
  RenderCameraDevice cameraDevice(device, nullptr);
  ToolCamera camera;
  ResetToolCamera(camera, cameraDevice);
  switch (o.camera) {
    // The front view needs no preset call here: it is drawn with the camera that ResetToolCamera
    // has just set.
    case CameraChoice::kStart:
    case CameraChoice::kFront:
      break;
    case CameraChoice::kTop:
      SetToolCameraPreset(camera, ToolCameraPreset::kTop, cameraDevice);
      break;
    case CameraChoice::kLeft:
      SetToolCameraPreset(camera, ToolCameraPreset::kLeft, cameraDevice);
      break;
    case CameraChoice::kEyeLook:
      camera.eye = o.eye;
      EyeLookAxes(o.eye, o.look, &camera.look, &camera.up);
      // The matrix is needed twice: the device gets it on the next line, and DrawToolPicture takes
      // camera.view for each frame.
      MatrixViewAlong(camera.view, camera.eye, camera.look, camera.up);
      cameraDevice.SetViewTransform(camera.view);
      break;
  }
  ApplyRenderMode(device, o);

  // The braces make a list of one element with this value, not a list of that length.
  std::vector<float> frames{o.frame};
  if (o.sheet != 0) {
    // A sheet spans the chosen motion's frames, or the character's own range when there is no
    // motion. The frame numbers are cast to float, the type SheetFrames gets from the viewer's
    // header as well.
    frames = motion != nullptr ? SheetFrames(static_cast<float>(motion->startFrame),
                                             static_cast<float>(motion->endFrame), o.sheet)
                               : SheetFrames(static_cast<float>(character.firstFrame),
                                             static_cast<float>(character.lastFrame), o.sheet);
  }
  return DrawAndSave(display, o, frames, [&](float frame, ArgbImage* image) {
    return DrawToolPicture(display, character, &textures, state, camera.view, o.motion, frame,
                           image, o.skeleton);
  });
}

int RunRender(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  Options options;
  // A status other than 0 means that the usage error is already printed, and nothing has been
  // opened or loaded yet.
  if (const int status = ParseArguments(args, &options); status != 0) return status;
  return options.tool ? RenderAsTool(options) : RenderAsViewer(options);
}

const Verb reg("render", "draw a character as the viewer or the motion tool shows it, to PNG",
               RunRender);

}  // namespace
}  // namespace tervalo::tool
