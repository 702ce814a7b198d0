// ExportPlugin: an export plug-in library loaded the way the modelling host loads one, by its
// four entry functions, and the run of one export through it.
#pragma once

#include <string>

#include "platform/modelhost/interface.h"
#include "platform/modelhost/plugin_classes.h"

namespace tervalo::exporters {

class ExportPlugin {
 public:
  ExportPlugin() = default;
  ~ExportPlugin() { Unload(); }
  ExportPlugin(const ExportPlugin&) = delete;
  ExportPlugin& operator=(const ExportPlugin&) = delete;

  // Loads the library at path (a path with a '/', or a name the dynamic loader searches for)
  // and finds LibDescription, LibNumberClasses, LibClassDesc and LibVersion. False, with the
  // reason in *error and nothing loaded, when the library cannot be loaded, lacks one of them
  // or reports another interface version than kPluginApiVersion.
  bool Load(const std::string& path, std::string* error);
  // Unloads the library; every pointer it handed out becomes invalid.
  void Unload();
  bool IsLoaded() const { return handle_ != nullptr; }
  void* Handle() const { return handle_; }

  // The entry functions; the library must be loaded.
  const modelhost::TCHAR* Description() const { return description_(); }
  int NumberOfClasses() const { return numberOfClasses_(); }
  modelhost::ClassDesc* ClassDescAt(int i) const { return classDesc_(i); }
  modelhost::ULONG Version() const { return version_(); }

 private:
  using DescriptionFn = const modelhost::TCHAR* (*)();
  using NumberOfClassesFn = int (*)();
  using ClassDescFn = modelhost::ClassDesc* (*)(int);
  using VersionFn = modelhost::ULONG (*)();

  void* handle_ = nullptr;
  DescriptionFn description_ = nullptr;
  NumberOfClassesFn numberOfClasses_ = nullptr;
  ClassDescFn classDesc_ = nullptr;
  VersionFn version_ = nullptr;
};

// One export through a loaded plug-in: takes LibClassDesc(0), which must describe a scene
// exporter, creates the export object, calls DoExport(outputPath, ..., host, suppressPrompts
// TRUE, options) and deletes the object. Returns DoExport's result; 0 with the reason in *error
// when the plug-in offers no scene exporter (when DoExport itself returns 0 the plug-in's
// reasons are in the host's log).
int RunPluginExport(const ExportPlugin& plugin, modelhost::Interface& host,
                    const std::string& outputPath, modelhost::DWORD options, std::string* error);

}  // namespace tervalo::exporters
