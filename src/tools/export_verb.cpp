// tervalo export: runs an export plug-in over a scene file, as the modelling host would.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "exporters/host/export_plugin.h"
#include "exporters/host/interrupt_cancel.h"
#include "exporters/host/terminal_progress.h"
#include "platform/modelhost/class_id.h"
#include "platform/modelhost/memory_interface.h"
#include "platform/modelhost/scene_file.h"
#include "tools/verb.h"

namespace tervalo::tool {
namespace {

// Exports a scene to a file through a plug-in library loaded at run time. RunExport parses the
// arguments, loads the scene, then the plug-in, and asks a short-lived exporter object which
// extensions it writes before the real run starts. During the run the host object links the scene,
// the progress display and the Ctrl-C query, and it gathers the log lines printed afterwards. The
// steps depend on this order, and each failure returns before the next step begins.
void PrintExportUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: tervalo export --plugin PATH.dle --scene SCENE.json -o OUT [--selected]\n"
               "\n"
               "Loads the export plug-in, opens the scene file (docs/scene-format.md) as the\n"
               "host's scene and exports it to OUT, whose extension must be the plug-in's. The\n"
               "plug-in writes its text dump beside OUT. Ctrl-C cancels: the plug-in stops and\n"
               "writes what it gathered.\n"
               "\n"
               "  --plugin PATH   the plug-in library (meshwright.dle, gaitwright.dle)\n"
               "  --scene PATH    the scene file\n"
               "  -o PATH         the file to write\n"
               "  --selected      export the selected nodes only\n");
}

// extension comes without its dot, and ASCII case is ignored. For "a.tae" and "tae" the dot is
// looked for at 5 - 3 - 1 = 1 and the letters are compared from 2. The length test must stay
// first: it keeps the unsigned subtractions below from wrapping when the path is the shorter one.
// An empty extension matches nothing.
bool EndsWithExtension(const std::string& path, const std::string& extension) {
  if (extension.empty() || path.size() < extension.size() + 1) return false;
  if (path[path.size() - extension.size() - 1] != '.') return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char a = path[path.size() - extension.size() + i];
    char b = extension[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

int RunExport(const std::vector<std::string>& args) {
  if (WantsHelp(args)) {
    PrintExportUsage(stdout);
    return kExitOk;
  }
  std::string pluginPath;
  std::string scenePath;
  std::string outputPath;
  bool selected = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that comes last has no value, matches none of the branches that need one, and is
    // reported as unexpected. When an option is repeated, the last value wins.
    const bool hasValue = i + 1 < args.size();
    if (a == "--plugin" && hasValue) {
      pluginPath = args[++i];
    } else if (a == "--scene" && hasValue) {
      scenePath = args[++i];
    } else if ((a == "-o" || a == "--output") && hasValue) {
      outputPath = args[++i];
    } else if (a == "--selected") {
      selected = true;
    } else {
      std::fprintf(stderr, "tervalo export: unexpected argument '%s'\n\n", a.c_str());
      PrintExportUsage(stderr);
      return kExitUsage;
    }
  }
  if (pluginPath.empty() || scenePath.empty() || outputPath.empty()) {
    std::fprintf(stderr, "tervalo export: --plugin, --scene and -o are required\n\n");
    PrintExportUsage(stderr);
    return kExitUsage;
  }
  // The dynamic loader searches its own folders for a bare name; the user means this folder.
  if (pluginPath.find('/') == std::string::npos) pluginPath = "./" + pluginPath;

  std::string error;
  std::unique_ptr<modelhost::MemoryScene> scene = modelhost::LoadSceneFile(scenePath, &error);
  if (!scene) {
    std::fprintf(stderr, "tervalo export: %s\n", error.c_str());
    return kExitFailed;
  }
  exporters::ExportPlugin plugin;
  if (!plugin.Load(pluginPath, &error)) {
    std::fprintf(stderr, "tervalo export: %s\n", error.c_str());
    return kExitFailed;
  }
  // Only the plug-in's first class is considered. The superclass test that follows is what
  // justifies the static_cast to SceneExport further down.
  modelhost::ClassDesc* desc = plugin.NumberOfClasses() > 0 ? plugin.ClassDescAt(0) : nullptr;
  if (desc == nullptr || desc->SuperClassID() != modelhost::kSceneExportSuperClassId) {
    std::fprintf(stderr, "tervalo export: %s offers no scene exporter\n", pluginPath.c_str());
    return kExitFailed;
  }
  {
    // This object serves only to list extensions and is destroyed at the end of the block, before
    // the export runs.
    std::unique_ptr<modelhost::SceneExport> probe(
        static_cast<modelhost::SceneExport*>(desc->Create(modelhost::FALSE)));
    bool known = false;
    std::string extensions;
    for (int i = 0; probe && i < probe->ExtCount(); ++i) {
      // A null extension becomes "", which EndsWithExtension never matches. The loop does not stop
      // at a match, so extensions lists them all, as in ".abc, .def", for the message.
      const std::string ext = probe->Ext(i) != nullptr ? probe->Ext(i) : "";
      known = known || EndsWithExtension(outputPath, ext);
      extensions += (extensions.empty() ? "." : ", .") + ext;
    }
    if (!known) {
      std::fprintf(stderr, "tervalo export: %s writes %s files; -o %s has another extension\n",
                   pluginPath.c_str(), extensions.c_str(), outputPath.c_str());
      return kExitUsage;
    }
  }

  modelhost::MemoryInterface host(*scene);
  exporters::TerminalProgress progress(stderr);
  host.SetProgressObserver(&progress);
  int result = 0;
  bool cancelled = false;
  {
    exporters::InterruptCancel interrupt;
    // The lambda captures nothing, so the query that host keeps does not refer to interrupt, which
    // is gone after this block.
    host.SetCancelQuery([] { return exporters::InterruptCancel::Requested(); });
    result = exporters::RunPluginExport(plugin, host, outputPath,
                                        selected ? modelhost::SCENE_EXPORT_SELECTED : 0, &error);
    // Read while interrupt still exists, and kept for the notice after the block.
    cancelled = exporters::InterruptCancel::Requested();
  }
  // Zero means failure here, unlike an exit status. The error text joins the log last, so it is
  // printed after the lines that led up to it.
  if (result == 0) {
    if (!error.empty()) host.log.push_back(error);
    std::fprintf(stderr, "tervalo export: the export to %s failed\n", outputPath.c_str());
    for (const std::string& line : host.log) std::fprintf(stderr, "  %s\n", line.c_str());
    return kExitFailed;
  }
  for (const std::string& line : host.log)
    std::fprintf(stderr, "tervalo export: %s\n", line.c_str());
  // A cancelled run with a non-zero result still counts as a success: the partial file is
  // announced and the exit status is kExitOk.
  if (cancelled) {
    std::fprintf(stderr, "tervalo export: cancelled; %s holds the nodes gathered until then\n",
                 outputPath.c_str());
  }
  // On a finished export only this path goes to stdout; notices go to stderr, so a script can
  // capture the name alone.
  std::printf("%s\n", outputPath.c_str());
  return kExitOk;
}

const Verb reg("export", "run an export plug-in over a scene file", RunExport);

}  // namespace
}  // namespace tervalo::tool
