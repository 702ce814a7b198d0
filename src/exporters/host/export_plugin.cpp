/*
 * Loads a plug-in library through the dynamic loader, resolves its entry functions and drives one
 * export through them. Load gathers everything in locals and fills the members only after the
 * version check, so the object is either fully loaded or empty. RunPluginExport goes from class
 * descriptor to export object to DoExport, and the library must stay loaded throughout.
 */
#include "exporters/host/export_plugin.h"

#include <dlfcn.h>

#include <memory>

#include "platform/modelhost/class_id.h"

namespace tervalo::exporters {
namespace {

// Fn is the function-pointer type the caller expects; the untyped address from dlsym is cast to
// it, and a null address counts as a missing function.
template <typename Fn>
bool FindEntry(void* handle, const char* name, Fn* out, std::string* error) {
  *out = reinterpret_cast<Fn>(dlsym(handle, name));
  if (*out == nullptr) *error = std::string("the plug-in has no entry function ") + name;
  return *out != nullptr;
}

}  // namespace

bool ExportPlugin::Load(const std::string& path, std::string* error) {
  // The old library goes first, so a failed load leaves the object empty rather than holding the
  // previous plug-in.
  Unload();
  // RTLD_NOW makes an unresolved function fail here instead of at a later call; RTLD_LOCAL keeps
  // this plug-in's symbols from serving libraries loaded after it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    *error = "cannot load the plug-in " + path + ": " + (reason != nullptr ? reason : "unknown");
    return false;
  }
  DescriptionFn description = nullptr;
  NumberOfClassesFn numberOfClasses = nullptr;
  ClassDescFn classDesc = nullptr;
  VersionFn version = nullptr;
  if (!FindEntry(handle, "LibDescription", &description, error) ||
      !FindEntry(handle, "LibNumberClasses", &numberOfClasses, error) ||
      !FindEntry(handle, "LibClassDesc", &classDesc, error) ||
      !FindEntry(handle, "LibVersion", &version, error)) {
    *error = path + ": " + *error;
    dlclose(handle);
    return false;
  }
  if (version() != modelhost::kPluginApiVersion) {
    *error = path + ": the plug-in was built for another host interface version";
    dlclose(handle);
    return false;
  }
  handle_ = handle;
  description_ = description;
  numberOfClasses_ = numberOfClasses;
  classDesc_ = classDesc;
  version_ = version;
  return true;
}

void ExportPlugin::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  description_ = nullptr;
  numberOfClasses_ = nullptr;
  classDesc_ = nullptr;
  version_ = nullptr;
}

int RunPluginExport(const ExportPlugin& plugin, modelhost::Interface& host,
                    const std::string& outputPath, modelhost::DWORD options, std::string* error) {
  if (!plugin.IsLoaded()) {
    *error = "no plug-in is loaded";
    return 0;
  }
  modelhost::ClassDesc* desc = plugin.NumberOfClasses() > 0 ? plugin.ClassDescAt(0) : nullptr;
  if (desc == nullptr || desc->SuperClassID() != modelhost::kSceneExportSuperClassId) {
    *error = "the plug-in offers no scene exporter";
    return 0;
  }
  // Owning the object here deletes it on return, while the library that holds its code is still
  // loaded.
  std::unique_ptr<modelhost::SceneExport> exporter(
      static_cast<modelhost::SceneExport*>(desc->Create(modelhost::FALSE)));
  if (!exporter) {
    *error = "the plug-in could not create its exporter";
    return 0;
  }
  modelhost::ExpInterface scene;
  return exporter->DoExport(outputPath.c_str(), &scene, &host, modelhost::TRUE, options);
}

}  // namespace tervalo::exporters
