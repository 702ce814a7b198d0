// The plug-in's class descriptor: one static instance, built when the library loads and
// destroyed when it unloads. Its answers come from the plug-in's definition.
#pragma once

#include "platform/modelhost/plugin_classes.h"

namespace tervalo::exporters {

class ExporterClassDesc final : public modelhost::ClassDesc2 {
 public:
  int IsPublic() override { return 1; }
  // A new scene-export object, deleted by the host through its destructor.
  void* Create(modelhost::BOOL loading = modelhost::FALSE) override;
  const modelhost::TCHAR* ClassName() override;
  modelhost::SClass_ID SuperClassID() override { return modelhost::kSceneExportSuperClassId; }
  modelhost::Class_ID ClassID() override;
  const modelhost::TCHAR* Category() override;
  const modelhost::TCHAR* InternalName() override;
  modelhost::HINSTANCE HInstance() override;
};

// The library's one descriptor.
ExporterClassDesc& TheClassDesc();

}  // namespace tervalo::exporters
