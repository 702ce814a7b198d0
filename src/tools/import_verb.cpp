// tervalo import IN... -o OUTDIR: characters and motions from glTF, FBX, Collada and BVH, mapped
// onto host scenes and exported through the real plug-ins as `tervalo export` runs them.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/tae_file.h"
#include "exporters/host/export_plugin.h"
#include "exporters/host/terminal_progress.h"
#include "interchange/import_model.h"
#include "interchange/import_scene.h"
#include "platform/gfx/image_decode.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/scene_file.h"
#include "tools/samples/texture_image.h"
#include "tools/verb.h"
#include "tools/verb_arguments.h"

namespace tervalo::tool {
namespace {

// Goes to stdout for a help request and to UsageError for a bad command line. ParseArguments
// doesn't read it, so an option added there has to be described here by hand.
constexpr char kUsage[] =
    "usage: tervalo import IN... -o OUTDIR [--scene-only] [--scale S | --height H] [--fps N]\n"
    "                      [--keep-weights] [--no-split] [--no-pad] [--plugins DIR]\n"
    "\n"
    "Reads a character with its motions from glTF 2.0 (.gltf, .glb), FBX, Collada (.dae) or\n"
    "BVH and writes into OUTDIR the host scene of the character (NAME.scene.json), one host\n"
    "scene per motion (CLIP.scene.json), the textures as TGA files, and then NAME.tce and one\n"
    "CLIP.tae per motion with their dumps, exported through meshwright.dle and gaitwright.dle.\n"
    "Each IN after the first adds its motions, bound to the first IN's skeleton by joint name.\n"
    "The mapping is written down in docs/import.md.\n"
    "\n"
    "  -o OUTDIR       the folder to write (made when missing; files of the same names in it\n"
    "                  are replaced, all together or not at all)\n"
    "  --scene-only    stop after the scene files and textures\n"
    "  --scale S       host units a metre (default 1)\n"
    "  --height H      fit the bind pose to H units tall instead\n"
    "  --fps N         sample the motions at N frames a second (default: the file's own, 30\n"
    "                  for glTF)\n"
    "  --keep-weights  keep skin weights that do not sum to 1 as they are\n"
    "  --no-split      refuse a clip too long for one motion instead of splitting it\n"
    "  --no-pad        no lead-in and lead-out frames around each clip\n"
    "  --plugins DIR   where meshwright.dle and gaitwright.dle are (default: beside tervalo)\n"
    "\n"
    "Exit status: 0 imported, 1 a file was refused (the reason names the file and the element;\n"
    "nothing is left in OUTDIR), 2 usage.\n";

// Images wider or taller than this are scaled down: the programs' textures stay within it.
constexpr int kTextureSideLimit = 4096;

// Filled by ParseArguments and then split up: read goes to ReadInterchangeFile with each input,
// scene goes to PlanScenes. An empty plugins means the folder of the running program, which
// RunImport fills in.
struct Options {
  std::vector<std::string> inputs;
  std::string outDir;
  std::string plugins;
  bool sceneOnly = false;
  interchange::SceneSettings scene;
  interchange::ReadOptions read;
};

int Usage(const std::string& problem) { return UsageError("import", problem, kUsage); }

// Returns kExitOk, or the status of the usage error already reported, in which case *o may be half
// filled. An option that takes a value matches only when another argument follows it. Checks that
// involve several options wait until after the loop, so the order of the arguments doesn't matter.
int ParseArguments(const std::vector<std::string>& args, Options* o) {
  bool haveScale = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    float number = 0.0f;
    std::int32_t whole = 0;
    if ((a == "-o" || a == "--output") && hasValue) {
      o->outDir = args[++i];
    } else if (a == "--plugins" && hasValue) {
      o->plugins = args[++i];
    } else if (a == "--scene-only") {
      o->sceneOnly = true;
    } else if (a == "--keep-weights") {
      o->scene.keepWeights = true;
    } else if (a == "--no-split") {
      o->scene.noSplit = true;
    } else if (a == "--no-pad") {
      o->scene.noPad = true;
    } else if (a == "--scale" && hasValue) {
      // The comparison is negated rather than written as number <= 0 so that a NaN is refused too.
      // The increment has already moved i, so args[i] in the message is the value and not the
      // option.
      if (!ParseFloat(args[++i], &number) || !(number > 0.0f)) {
        return Usage("--scale needs a number above 0, not '" + args[i] + "'");
      }
      o->scene.scale = number;
      haveScale = true;
    } else if (a == "--height" && hasValue) {
      if (!ParseFloat(args[++i], &number) || !(number > 0.0f)) {
        return Usage("--height needs a number above 0, not '" + args[i] + "'");
      }
      o->scene.height = number;
    } else if (a == "--fps" && hasValue) {
      if (!ParseInt(args[++i], &whole) || whole < 1 || whole > 1000) {
        return Usage("--fps needs a whole number from 1 to 1000, not '" + args[i] + "'");
      }
      o->read.fps = whole;
    } else if (!a.empty() && a[0] == '-') {
      // Also reached by an option whose value is missing: in "import a.glb -o" the last argument
      // has nothing after it, so it is reported as unexpected. A lone "-" ends here as well.
      return Usage("unexpected argument '" + a + "'");
    } else {
      o->inputs.push_back(a);
    }
  }
  if (o->inputs.empty()) return Usage("no input file");
  if (o->outDir.empty()) return Usage("-o OUTDIR is required");
  // A height that was given is above 0, so the number itself shows it. The scale needs its own
  // flag, because "--scale 1" asks for the same value as the default.
  if (haveScale && o->scene.height > 0.0) return Usage("--scale and --height exclude each other");
  return kExitOk;
}

// Gives "." when the link can't be read, so the plug-ins are then looked for in the current
// folder.
std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink doesn't terminate what it writes; one byte of the buffer is held back for the
  // terminator set below.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = '\0';
  return FolderOf(path);
}

// One bar for the whole import, shown once the import has run a second: the reading, the
// files and each plug-in run are steps, the plug-ins' own percentages move within theirs.
class ImportProgress final : public modelhost::ProgressObserver {
 public:
  // At least one step, because Show divides by the count. The second of silence is measured from
  // here, so the object is made before the first input is read.
  explicit ImportProgress(int steps)
      : bar_(stderr), steps_(steps > 0 ? steps : 1), start_(std::chrono::steady_clock::now()) {}
  // Covers the early returns of RunImport, which don't call Finish themselves.
  ~ImportProgress() override { Finish(); }

  // Once the plan is known: the steps still to come after those done.
  void SetRemainingSteps(int steps) { steps_ = done_ + (steps > 0 ? steps : 1); }

  // Counts a step as complete and drops the percentage within it back to 0, so the next plug-in
  // run starts from the new position.
  void Step() {
    ++done_;
    Show(0);
  }
  // Clearing shown_ makes a second call harmless: RunImport calls this before printing its report
  // and the destructor calls it again. A bar that was never shown is not ended either.
  void Finish() {
    if (shown_) bar_.OnProgressEnd();
    shown_ = false;
  }
  // The plug-in's own title is ignored, as the bar carries one title for the whole import.
  void OnProgressStart(const std::string&, bool) override { Show(0); }
  void OnProgressUpdate(int percent, bool) override { Show(percent); }
  // The end of one plug-in run is not the end of the import, so the bar stays open; RunImport
  // calls Step once the run has succeeded.
  void OnProgressEnd() override {}

 private:
  // Takes the percentage reached within the current step. With 2 of 5 steps done and a plug-in at
  // 50, the bar gets (2 * 100 + 50) / 5 = 50 percent.
  void Show(int within) {
    if (!shown_) {
      // There is no timer: the time is looked at when a call comes in, so a long step that reports
      // nothing shows nothing until it ends.
      if (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
      bar_.OnProgressStart("Importing...", true);
      shown_ = true;
    }
    bar_.OnProgressUpdate((done_ * 100 + within) / steps_, true);
  }

  exporters::TerminalProgress bar_;
  // The total, done steps included, and never below 1. With two inputs read and three motions
  // planned, the five steps still to come (files, character, three motions) make it 7.
  int steps_;
  int done_ = 0;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

bool WriteText(const std::string& path, const std::string& text) {
  return WriteFileAtomically(path, text.data(), text.size());
}

// Returns the exit status so that a caller can report and leave in one statement.
int Failed(const std::string& why) {
  std::fprintf(stderr, "tervalo import: %s\n", why.c_str());
  return kExitFailed;
}

// The staging folder beside OUTDIR; removed with everything in it unless released.
class Staging {
 public:
  // An empty path_ means no folder was made or Commit renamed it away. After a commit file by file
  // the path is still set, so the staging folder goes here with whatever was left in it. The
  // error_code overload keeps a failed removal from throwing out of a destructor.
  ~Staging() {
    if (!path_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
  }
  // The folder is made next to outDir so that Commit can normally move by rename, which doesn't
  // work across file systems. Trailing slashes go first: "out/" must give "out.import-XXXXXX" and
  // not a name inside out. The parent of outDir has to exist already.
  bool Make(const std::string& outDir, std::string* error) {
    std::string base = outDir;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string pattern = base + ".import-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
      *error = outDir + ": no folder can be made beside it";
      return false;
    }
    path_ = buffer.data();
    return true;
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return JoinPath(path_, name); }

  // Moves the staged files into outDir: the whole folder when outDir does not exist yet, else
  // file by file (replacing files of the same names).
  bool Commit(const std::string& outDir, const std::vector<std::string>& files,
              std::string* error) {
    struct stat st;
    if (stat(outDir.c_str(), &st) != 0) {
      if (std::rename(path_.c_str(), outDir.c_str()) != 0) {
        *error = outDir + ": the staged files cannot be moved there";
        return false;
      }
      path_.clear();
      // The staging folder was private; the result gets a new folder's usual permissions.
      const mode_t mask = umask(0);
      // The mask can only be read by setting it, so it is set to 0 and put back at once. It
      // belongs to the whole process.
      umask(mask);
      // mkdtemp made the folder with mode 0700; with a mask of 022 this turns it into 0755.
      chmod(outDir.c_str(), 0777 & ~mask);
      return true;
    }
    if (!S_ISDIR(st.st_mode)) {
      *error = outDir + ": is not a folder";
      return false;
    }
    // Moves just the names listed. A staged file that was not added to the list is lost with the
    // staging folder, and a listed file that doesn't exist fails the commit.
    for (const std::string& f : files) {
      if (std::rename(File(f).c_str(), JoinPath(outDir, f).c_str()) != 0) {
        *error = JoinPath(outDir, f) + ": cannot be written";
        return false;
      }
    }
    return true;
  }

 private:
  std::string path_;
};

// Runs one plug-in on a scene loaded afresh from its staged file, so the export sees what was
// written to disk. The host's log lines become notices when the run succeeds and part of the error
// when it fails.
bool RunExport(const exporters::ExportPlugin& plugin, const std::string& scenePath,
               const std::string& outPath, ImportProgress* progress,
               std::vector<std::string>* notices, std::string* error) {
  std::string why;
  std::unique_ptr<modelhost::MemoryScene> scene = modelhost::LoadSceneFile(scenePath, &why);
  if (!scene) {
    *error = why;
    return false;
  }
  modelhost::MemoryInterface host(*scene);
  host.SetProgressObserver(progress);
  // 1 is the result that counts as success. Otherwise the log lines are joined to the reason with
  // "; ", giving "OUT: the export failed: reason; line".
  if (exporters::RunPluginExport(plugin, host, outPath, 0, &why) != 1) {
    for (const std::string& line : host.log) why += (why.empty() ? "" : "; ") + line;
    *error = outPath + ": the export failed" + (why.empty() ? std::string() : ": " + why);
    return false;
  }
  for (const std::string& line : host.log) notices->push_back(BareFileName(outPath) + ": " + line);
  return true;
}

// Reads all inputs, plans the scenes, stages scenes and textures, runs the plug-ins on the staged
// scenes, and commits last. The report is printed after the commit, so a run that fails on the way
// leaves stdout empty.
int RunImport(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  Options o;
  if (const int status = ParseArguments(args, &o); status != kExitOk) return status;
  if (o.plugins.empty()) o.plugins = ProgramFolder();

  // The extra step stands for all that follows the reading, until the plan gives the real number.
  ImportProgress progress(static_cast<int>(o.inputs.size()) + 1);
  // Sized once and not grown afterwards, because motions holds pointers to its elements.
  std::vector<interchange::ImportSource> sources(o.inputs.size());
  std::string error;
  for (std::size_t i = 0; i < o.inputs.size(); ++i) {
    if (!interchange::ReadInterchangeFile(o.inputs[i], o.read, &sources[i], &error)) {
      return Failed(error);
    }
    progress.Step();
  }
  std::vector<const interchange::ImportSource*> motions;
  for (std::size_t i = 1; i < sources.size(); ++i) motions.push_back(&sources[i]);
  interchange::ScenePlan plan;
  if (!interchange::PlanScenes(sources[0], motions, o.scene, &plan, &error)) return Failed(error);
  for (std::size_t i = 1; i < sources.size(); ++i) {
    for (const std::string& n : sources[i].notices) plan.notices.push_back(o.inputs[i] + ": " + n);
  }

  // Writing the files, then one step a plug-in run.
  progress.SetRemainingSteps(1 + (o.sceneOnly ? 0 : 1 + static_cast<int>(plan.motions.size())));
  // From here on each early return removes what was staged, through the destructor.
  Staging staging;
  if (!staging.Make(o.outDir, &error)) return Failed(error);
  std::vector<std::string> files;
  // Messages name the place in OUTDIR, since the staging path means nothing to the user. A name
  // joins files only once its content is written.
  auto stage = [&](const std::string& name, const std::string& text) {
    if (!WriteText(staging.File(name), text)) {
      error = JoinPath(o.outDir, name) + ": cannot be written";
      return false;
    }
    files.push_back(name);
    return true;
  };
  if (!stage(plan.character.fileName, plan.character.text)) return Failed(error);
  for (const interchange::SceneText& s : plan.motions) {
    if (!stage(s.fileName, s.text)) return Failed(error);
  }
  for (const interchange::TextureOut& t : plan.textures) {
    ArgbImage image;
    if (!DecodeImage(t.image->data.data(), t.image->data.size(), &image)) {
      return Failed(o.inputs[0] + ": image \"" + t.image->name +
                    "\": cannot be decoded (PNG, JPEG, BMP and TGA are read)");
    }
    if (image.width > kTextureSideLimit || image.height > kTextureSideLimit) {
      const ArgbImage fitted = FitImage(image, kTextureSideLimit);
      plan.notices.push_back("image \"" + t.image->name + "\": " + std::to_string(image.width) +
                             " x " + std::to_string(image.height) + " pixels scaled down to " +
                             std::to_string(fitted.width) + " x " +
                             std::to_string(fitted.height));
      image = fitted;
    }
    samples::RgbaImage rgba;
    rgba.width = image.width;
    rgba.height = image.height;
    rgba.rgba.reserve(image.pixels.size() * 4);
    // A pixel holds alpha in its top byte, then red, green and blue: 0x80FF4020 becomes the bytes
    // FF 40 20 80. The casts keep the low eight bits.
    for (const std::uint32_t p : image.pixels) {
      rgba.rgba.push_back(static_cast<std::uint8_t>(p >> 16));
      rgba.rgba.push_back(static_cast<std::uint8_t>(p >> 8));
      rgba.rgba.push_back(static_cast<std::uint8_t>(p));
      rgba.rgba.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    const std::vector<std::uint8_t> tga = samples::EncodeTga(rgba);
    if (!WriteFileAtomically(staging.File(t.fileName), tga.data(), tga.size())) {
      return Failed(JoinPath(o.outDir, t.fileName) + ": cannot be written");
    }
    files.push_back(t.fileName);
  }
  progress.Step();

  // -1 means not counted, either because no export ran or because the motion could not be read
  // back; the report then leaves the keys out.
  std::vector<long> keys(plan.motions.size(), -1);
  if (!o.sceneOnly) {
    // Both are loaded before the first export, so a missing gaitwright.dle is found before
    // meshwright.dle has done its work.
    exporters::ExportPlugin meshwright, gaitwright;
    if (!meshwright.Load(JoinPath(o.plugins, "meshwright.dle"), &error) ||
        !gaitwright.Load(JoinPath(o.plugins, "gaitwright.dle"), &error)) {
      return Failed(error);
    }
    const std::string tce = plan.name + ".tce";
    if (!RunExport(meshwright, staging.File(plan.character.fileName), staging.File(tce),
                   &progress, &plan.notices, &error)) {
      return Failed(error);
    }
    files.push_back(tce);
    // The dump comes from the export, not from code here, but it has to be listed for Commit to
    // move it.
    files.push_back(BareFileName(DumpPath(tce, "(TCE).txt")));
    progress.Step();
    // motions and motionSummaries are read by the same index, so the plan must keep them in the
    // same order and of the same length.
    for (std::size_t m = 0; m < plan.motions.size(); ++m) {
      const std::string tae = plan.motionSummaries[m].name + ".tae";
      if (!RunExport(gaitwright, staging.File(plan.motions[m].fileName), staging.File(tae),
                     &progress, &plan.notices, &error)) {
        return Failed(error);
      }
      files.push_back(tae);
      files.push_back(BareFileName(DumpPath(tae, "(TAE).txt")));
      progress.Step();
      std::vector<std::uint8_t> bytes;
      TaeDocument doc;
      std::string why;
      // Read back just to count keys for the report; a failure here does not fail the import.
      if (ReadWholeFile(staging.File(tae), &bytes, &why) &&
          SUCCEEDED(ParseTae(bytes.data(), bytes.size(), &doc, &why))) {
        // Replaces the -1 before adding up, so a motion without keys is reported as 0 keys. Two
        // objects with 10 + 10 and 5 + 0 keys give 25.
        keys[m] = 0;
        for (const TaeObjectRecord& r : doc.objects) {
          keys[m] += static_cast<long>(r.positionKeys.size() + r.rotationKeys.size());
        }
      }
    }
  }
  if (!staging.Commit(o.outDir, files, &error)) return Failed(error);
  // The bar is closed before the report, so that the two don't mix on a terminal.
  progress.Finish();

  std::printf("%s: %d bones, %d mesh objects, %d vertices, at most %d weights a vertex, %s units tall\n",
              plan.name.c_str(), plan.bones, plan.meshObjects, plan.vertices,
              plan.maxWeightsPerVertex, FormatC("%.4g", plan.height).c_str());
  for (std::size_t m = 0; m < plan.motionSummaries.size(); ++m) {
    const interchange::MotionSummary& s = plan.motionSummaries[m];
    std::string line = "motion " + s.name + ": " + std::to_string(s.frames) + " frames (range 0 to " +
                       std::to_string(s.rangeEnd) + ")";
    if (keys[m] >= 0) line += ", " + std::to_string(keys[m]) + " keys";
    std::printf("%s\n", line.c_str());
  }
  for (const std::string& n : plan.notices) std::printf("notice: %s\n", n.c_str());
  std::printf("wrote %zu files into %s\n", files.size(), o.outDir.c_str());
  return kExitOk;
}

const Verb reg("import", "read glTF, FBX, Collada or BVH into a character and its motions",
               RunImport);

}  // namespace
}  // namespace tervalo::tool
