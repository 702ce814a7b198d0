/*
 * Makes the sample files in an order where later steps read earlier results back from disk. The
 * textures and scene files come first, the plug-ins export from those scenes, and the revision-1
 * copies are converted from the exported files. The viewer's loaders then take the copies and save
 * the last file. SetWriter carries the folder, the list of written paths and the error through
 * most steps, and the first failure ends the run.
 */
#include "tools/samples/sample_set.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "charfile/chs_file.h"
#include "charfile/file_io.h"
#include "charfile/revision_one.h"
#include "charfile/scene.h"
#include "charfile/tae_file.h"
#include "charfile/tce_file.h"
#include "exporters/host/export_plugin.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/scene_file.h"
#include "platform/ui/report.h"
#include "tools/samples/ase_writer.h"
#include "tools/samples/hero_character.h"
#include "tools/samples/hero_motions.h"
#include "tools/samples/hero_scene.h"
#include "tools/samples/texture_image.h"

namespace tervalo::samples {

namespace {

// Where an artist's maps live on the modelling machine; the exporters keep the file names.
constexpr char kTgaMap[] = "D:\\tervalo\\maps\\hero.tga";
constexpr char kBmpMap[] = "D:\\tervalo\\maps\\hero.bmp";

// Joins names to the folder, records finished files and words the errors. It holds the caller's
// written and error pointers without owning them; written may be null, error may not.
class SetWriter {
 public:
  SetWriter(std::string folder, std::vector<std::string>* written, std::string* error)
      : folder_(std::move(folder)), written_(written), error_(error) {}

  std::string Path(const std::string& name) const { return JoinPath(folder_, name); }

  // Returns false every time, so a caller can set the reason and leave in one statement.
  bool Fail(const std::string& path, const std::string& why) {
    *error_ = path + ": " + why;
    return false;
  }

  void Wrote(const std::string& path) {
    if (written_ != nullptr) written_->push_back(path);
  }

  bool Bytes(const std::string& name, const void* data, std::size_t size) {
    const std::string path = Path(name);
    std::string why;
    // A path is recorded only after its write succeeded, so the list never names a file that
    // failed here.
    if (!WriteFileAtomically(path, data, size, &why)) return Fail(path, "not written: " + why);
    Wrote(path);
    return true;
  }

  bool Text(const std::string& name, const std::string& text) {
    return Bytes(name, text.data(), text.size());
  }

  // Runs the plug-in over the scene file and records the file and its dump.
  bool Export(const exporters::ExportPlugin& plugin, const std::string& sceneName,
              const std::string& outName, const char* dumpSuffix) {
    const std::string scenePath = Path(sceneName);
    const std::string outPath = Path(outName);
    std::string why;
    std::unique_ptr<modelhost::MemoryScene> scene = modelhost::LoadSceneFile(scenePath, &why);
    if (!scene) return Fail(scenePath, why);
    modelhost::MemoryInterface host(*scene);
    // Only a result of 1 counts as success. The host's log lines are then added to the reason: a
    // reason "a" with log lines "b" and "c" reads "a; b; c".
    if (exporters::RunPluginExport(plugin, host, outPath, 0, &why) != 1) {
      for (const std::string& line : host.log) why += (why.empty() ? "" : "; ") + line;
      return Fail(outPath, "the export failed" + (why.empty() ? std::string() : ": " + why));
    }
    Wrote(outPath);
    // The dump's name is derived from the output's, and it is recorded right after it to keep the
    // order of SampleSetFiles.
    Wrote(DumpPath(outPath, dumpSuffix));
    return true;
  }

 private:
  std::string folder_;
  std::vector<std::string>* written_;
  std::string* error_;
};

// Passes on the loader's reason as it is, without putting the path in front as ReadDocument does.
bool LoadPlugin(exporters::ExportPlugin& plugin, const std::string& path, std::string* error) {
  std::string why;
  if (plugin.Load(path, &why)) return true;
  *error = why;
  return false;
}

bool ReadDocument(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  std::string why;
  if (ReadWholeFile(path, bytes, &why)) return true;
  *error = path + ": " + why;
  return false;
}

}  // namespace

// This list is kept by hand beside MakeSampleSet: a step added, dropped or moved there needs the
// same change here. The walk, run and idle entries also depend on the names and order that
// HeroMotions gives.
std::vector<std::string> SampleSetFiles() {
  return {"hero.tga",        "hero.bmp",     "hero.scene.json", "walk.scene.json", "run.scene.json",
          "idle.scene.json", "hero.tce",     "hero(TCE).txt",   "walk.tae",        "walk(TAE).txt",
          "run.tae",         "run(TAE).txt", "idle.tae",        "idle(TAE).txt",   "hero.ase",
          "hero_r1.tce",     "walk_r1.tae",  "hero.chs",        "hero.txt"};
}

bool MakeSampleSet(const std::string& folder, const std::string& pluginFolder,
                   std::vector<std::string>* written, std::string* error) {
  // With an error code the call does not throw, and a folder that already exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    *error = folder + ": the folder cannot be made: " + ec.message();
    return false;
  }
  exporters::ExportPlugin meshwright;
  exporters::ExportPlugin gaitwright;
  // Both plug-ins are loaded before the first file is written, so a missing one leaves no partial
  // set behind, only the folder.
  if (!LoadPlugin(meshwright, JoinPath(pluginFolder, "meshwright.dle"), error)) return false;
  if (!LoadPlugin(gaitwright, JoinPath(pluginFolder, "gaitwright.dle"), error)) return false;

  SetWriter out(folder, written, error);
  const HeroCharacter hero = MakeHeroCharacter();
  // Both files encode the same picture; the character's scene names the Targa and the motion
  // scenes name the bitmap.
  const std::vector<std::uint8_t> tga = EncodeTga(hero.texture);
  const std::vector<std::uint8_t> bmp = EncodeBmp(hero.texture);
  if (!out.Bytes("hero.tga", tga.data(), tga.size())) return false;
  if (!out.Bytes("hero.bmp", bmp.data(), bmp.size())) return false;

  // Every scene file must be on disk before the exports below, because Export loads its scene by
  // name from the folder.
  const std::vector<HeroMotion> motions = HeroMotions(hero.skeleton);
  if (!out.Text("hero.scene.json", HeroSceneText(hero, nullptr, kTgaMap))) return false;
  for (const HeroMotion& m : motions) {
    if (!out.Text(m.name + ".scene.json", HeroSceneText(hero, &m, kBmpMap))) return false;
  }

  if (!out.Export(meshwright, "hero.scene.json", "hero.tce", "(TCE).txt")) return false;
  for (const HeroMotion& m : motions) {
    if (!out.Export(gaitwright, m.name + ".scene.json", m.name + ".tae", "(TAE).txt")) {
      return false;
    }
  }

  {
    // The ASE text is made from the walk scene as loaded back from its file, the same input the
    // plug-in had.
    const std::string scenePath = out.Path("walk.scene.json");
    std::string why;
    std::unique_ptr<modelhost::MemoryScene> scene = modelhost::LoadSceneFile(scenePath, &why);
    if (!scene) return out.Fail(scenePath, why);
    if (!out.Text("hero.ase", AseSceneText(*scene, "walk.max"))) return false;
  }

  std::vector<std::uint8_t> bytes;
  std::string why;
  TceDocument tce;
  // The character is parsed from the exported file rather than taken from hero, so the copy holds
  // what the plug-in really wrote.
  if (!ReadDocument(out.Path("hero.tce"), &bytes, error)) return false;
  if (FAILED(ParseTce(bytes.data(), bytes.size(), &tce, &why))) {
    return out.Fail(out.Path("hero.tce"), why);
  }
  TceDocument tce1;
  // A failed conversion is reported against the source file, a failed write against the new one.
  if (!ConvertTceToRevision1(tce, &tce1, &why)) return out.Fail(out.Path("hero.tce"), why);
  if (!WriteTce(out.Path("hero_r1.tce"), tce1, &why)) return out.Fail(out.Path("hero_r1.tce"), why);
  out.Wrote(out.Path("hero_r1.tce"));

  TaeDocument tae;
  // The buffer from the character is used again; nothing below needs the earlier bytes.
  if (!ReadDocument(out.Path("walk.tae"), &bytes, error)) return false;
  if (FAILED(ParseTae(bytes.data(), bytes.size(), &tae, &why))) {
    return out.Fail(out.Path("walk.tae"), why);
  }
  TaeDocument tae1;
  if (!ConvertTaeToVersion1(tae, &tae1, &why)) return out.Fail(out.Path("walk.tae"), why);
  if (!WriteTae(out.Path("walk_r1.tae"), tae1, &why)) return out.Fail(out.Path("walk_r1.tae"), why);
  out.Wrote(out.Path("walk_r1.tae"));

  // The viewer's own file: the revision-1 character with the walk, as its Load commands leave
  // it, saved.
  Scene viewer;
  Reasons reasons;
  // The loaders' messages come first, as the viewer would show them.
  const bool loaded = SUCCEEDED(LoadTce(viewer, out.Path("hero_r1.tce"), &reasons));
  ShowReasons(reasons);
  // A load that reports success but leaves no header in the scene is refused too.
  if (!loaded || !viewer.header) {
    return out.Fail(out.Path("hero_r1.tce"), "the viewer's loader refused it");
  }
  // Cleared before each step so that ShowReasons does not repeat the messages of the step before.
  reasons = {};
  // The walk goes into the scene that already holds the character, so this load has to follow the
  // first.
  const HRESULT applied = LoadTae(viewer, out.Path("walk_r1.tae"), &reasons);
  ShowReasons(reasons);
  if (FAILED(applied)) return out.Fail(out.Path("walk_r1.tae"), "the viewer's loader refused it");
  reasons = {};
  const HRESULT saved = SaveChs(viewer, out.Path("hero.chs"), &reasons);
  ShowReasons(reasons);
  if (FAILED(saved)) return out.Fail(out.Path("hero.chs"), "cannot be saved");
  out.Wrote(out.Path("hero.chs"));
  out.Wrote(DumpPath(out.Path("hero.chs"), ".txt"));
  return true;
}

}  // namespace tervalo::samples
