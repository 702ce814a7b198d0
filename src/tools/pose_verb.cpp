// tervalo pose [--tool] [--motion M] --frame F IN... [--json]: loads a character as the viewer
// (or the motion tool) does, poses and skins it once at frame F and prints the matrices and the
// deformed vertices.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "anim/character_pose.h"
#include "anim/posture.h"
#include "anim/motion_playback.h"
#include "charfile/file_io.h"
#include "charfile/scene.h"
#include "charfile/tool_character.h"
#include "text/json_writer.h"
#include "tools/character_inputs.h"
#include "tools/pose_options.h"
#include "tools/verb.h"
#include "tools/verb_arguments.h"

namespace tervalo::tool {
namespace {

using text::JsonLayout;
using text::JsonWriter;

constexpr char kUsage[] =
    "usage: tervalo pose [--tool] [--motion M] --frame F IN... [--json] [--dump-dir DIR]\n"
    "\n"
    "Poses a character once at frame F and prints every object's world matrix and deformed\n"
    "vertices.\n"
    "\n"
    "Viewer mode (default): loads as `tervalo convert` does: the first IN is the character\n"
    "(.tce revision 1, .chs or .ase, by extension ignoring case), each following IN a\n"
    "version-1 .tae applied on top. Every object is posed with the viewer's sampling rules,\n"
    "composed with its parent and skinned, in array order.\n"
    "\n"
    "Tool mode (--tool): loads as `tervalo motions` does: the first IN is a TCE 2.1 character,\n"
    "each following IN a TAE 2.1 motion (its dump \"<name>.txt\" goes into DIR, default the\n"
    "current directory). Motion M (default 0) is posed with the motion tool's rules (start\n"
    "frame and end frame of that motion), composed, skinned, and the seams are averaged. With\n"
    "no motion loaded, motion 0 is the bind pose.\n"
    "\n"
    "  --frame F     the frame, a number (fractions allowed)\n"
    "  --tool        pose as the motion tool\n"
    "  --motion M    tool mode: the index of the motion to pose\n"
    "  --json        print {\"frame\": F, \"objects\": [{\"id\", \"name\", \"currentWorld\" "
    "(m11..m44),\n"
    "                \"deformedVertices\" ([x, y, z, nx, ny, nz, tu, tv] per vertex; [] for\n"
    "                objects without vertices)}]}\n"
    "  --dump-dir DIR  tool mode: where the motion dumps are written\n"
    "\n"
    "Exit status: 0 posed, 1 a file was refused or could not be loaded (the reason is on\n"
    "stderr), 2 usage (also a motion index that names no loaded motion).\n";

// Derives from PoseOptions so that TakePoseOption and CheckPoseOptions can work on the shared part
// of the same object.
struct Options : PoseOptions {
  bool json = false;
};

int Usage(const std::string& problem) { return UsageError("pose", problem, kUsage); }

// Returns 0 and fills options, or the exit status of a usage error.
int ParseArguments(const std::vector<std::string>& args, Options* o) {
  // TakePoseOption may move i on to an option's value, so the loop's own ++i then leads to the
  // next unread argument. In "--frame 12 a.tce", i goes from 0 to 1 inside the call and to 2 by
  // the loop.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string problem;
    if (TakePoseOption(args, &i, o, &problem)) {
      // Stops at the first problem, since the options are only partly filled after one.
      if (!problem.empty()) return Usage(problem);
    } else if (a == "--json") {
      o->json = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      o->inputs.push_back(a);
    }
  }
  // These checks wait until all arguments are read, because the options and files may come in any
  // order. A frame is compulsory here; the default of 0 in PoseOptions does not stand in for it.
  if (!o->haveFrame) return Usage("no frame (--frame F)");
  if (o->inputs.empty()) return Usage("no character file");
  if (const std::string problem = CheckPoseOptions(*o); !problem.empty()) return Usage(problem);
  return 0;
}

// One object as printed: the matrix and the vertices the renderer would draw.
struct PosedObject {
  // The view and both pointers refer into the posed object and own nothing. They hold only while
  // the vector of objects lives and is not resized.
  std::string_view name;
  const Matrix4* world;
  const std::vector<MeshVertex>* vertices;
};

// Lets one pair of print functions serve both the viewer's and the tool's object types. Call it
// after posing, and keep the objects alive until printing is done.
template <PostureObject Object>
std::vector<PosedObject> Posed(const std::vector<Object>& objects) {
  std::vector<PosedObject> out;
  for (const Object& o : objects) {
    // strnlen stops at kNameSize, so a name that fills its whole array without a terminating zero
    // is still read within bounds.
    out.push_back({std::string_view(o.name, strnlen(o.name, kNameSize)), &o.currentWorld,
                   &o.deformedVertices});
  }
  return out;
}

// Prints the whole document in one go once it is built. The writer needs each Key followed by its
// value and each Begin by its End, in the nesting shown here.
void PrintJson(float frame, const std::vector<PosedObject>& objects) {
  JsonWriter json;
  json.BeginObject();
  json.Key("frame");
  json.Float(frame);
  json.Key("objects");
  json.BeginArray();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const PosedObject& o = objects[i];
    json.BeginObject();
    json.Key("id");
    // The id is the object's position in the array, the same number PrintText puts in its first
    // column.
    json.Int(static_cast<std::int64_t>(i));
    json.Key("name");
    json.String(o.name);
    json.Key("currentWorld");
    json.BeginArray(JsonLayout::kOneLine);
    // The matrix goes out as 16 numbers in storage order, which the usage text gives as m11 to
    // m44.
    for (int n = 0; n < 16; ++n) json.Float(o.world->Data()[n]);
    json.EndArray();
    json.Key("deformedVertices");
    json.BeginArray();
    for (const MeshVertex& v : *o.vertices) {
      json.BeginArray(JsonLayout::kOneLine);
      // This order is part of the output format described in the usage text: position, normal,
      // then texture coordinates, eight numbers a vertex.
      for (float f : {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                      v.tu, v.tv}) {
        json.Float(f);
      }
      json.EndArray();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  std::fputs(json.Text().c_str(), stdout);
}

// Gives one line per object under the heading. Of the matrix only m41, m42 and m43 are shown, the
// translation row, and of the vertices only their number.
void PrintText(const std::string& heading, const std::vector<PosedObject>& objects) {
  std::string out = heading + "\n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const PosedObject& o = objects[i];
    const Matrix4& m = *o.world;
    // The name is a view that need not end in a zero byte, so "%.*s" gets its length, cast to the
    // int that the format requires.
    AppendFormatC(out, "%zu\t%.*s\tposition %.4f %.4f %.4f\tvertices %zu\n", i,
                  static_cast<int>(o.name.size()), o.name.data(), m.m41, m.m42, m.m43,
                  o.vertices->size());
  }
  std::fputs(out.c_str(), stdout);
}

// Loads, poses in place, then collects and prints. Posed must come after PoseCharacter: it only
// points at the matrices and vertices that the posing writes.
int PoseAsViewer(const Options& o) {
  // The viewer clears its scene before a character load; a fresh scene is that state. Posing
  // writes nothing beside the inputs, so an ASE load leaves out its "ani.txt" dump.
  Scene scene;
  if (!LoadViewerInputs("pose", o.inputs, scene, /*writeAseDump=*/false)) return kExitFailed;
  PoseCharacter(scene.header->objects, o.frame, ViewerVariant());
  const std::vector<PosedObject> objects = Posed(scene.header->objects);
  if (o.json) {
    PrintJson(o.frame, objects);
  } else {
    PrintText(
        FormatC("frame %g (viewer), %d objects", static_cast<double>(o.frame), scene.ObjectCount()),
        objects);
  }
  return kExitOk;
}

// The same path as PoseAsViewer with the tool's loading and posing. The motion index can be judged
// only here, after the load, because the number of motions is not known while the arguments are
// read.
int PoseAsTool(const Options& o) {
  ToolCharacter character;
  if (!LoadToolInputs("pose", o.inputs, character, o.dumpDir)) return kExitFailed;
  if (!PoseMotionFrame(character, o.motion, o.frame)) {
    // A bad index counts as a usage error, status 2, although the files themselves loaded.
    return Usage(NoSuchMotion(o.motion, character.motionTable.MotionCount()));
  }
  const std::vector<PosedObject> objects = Posed(character.objects);
  if (o.json) {
    PrintJson(o.frame, objects);
  } else {
    // Null here is the case of a character without motions, posed as motion 0; other indexes
    // without a motion have already ended in the usage error above.
    const MotionRecord* m = character.motionTable.GetMotion(o.motion);
    PrintText(
        FormatC("frame %g (tool), motion %d %s, %d objects", static_cast<double>(o.frame), o.motion,
                m != nullptr ? m->name : "(none: bind pose)", character.ObjectCount()),
        objects);
  }
  return kExitOk;
}

int RunPose(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  Options options;
  // ParseArguments has already printed its message when the status is not 0, so the status is
  // simply passed on.
  if (const int status = ParseArguments(args, &options); status != 0) return status;
  return options.tool ? PoseAsTool(options) : PoseAsViewer(options);
}

const Verb reg("pose", "pose and skin a character once at a frame, print matrices and vertices",
               RunPose);

}  // namespace
}  // namespace tervalo::tool
