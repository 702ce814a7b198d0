#include "plugin_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "charfile/file_io.h"
#include "platform/modelhost/class_id.h"

namespace tervalo::exporters::testing {

namespace {

ExportPlugin& LoadedOnce(ExportPlugin& plugin, const std::string& path) {
  if (!plugin.IsLoaded()) {
    std::string error;
    EXPECT_TRUE(plugin.Load(path, &error)) << error;
  }
  return plugin;
}

}  // namespace

ExportPlugin& Meshwright() {
  static ExportPlugin plugin;
  return LoadedOnce(plugin, kMeshwrightPath);
}

ExportPlugin& Gaitwright() {
  static ExportPlugin plugin;
  return LoadedOnce(plugin, kGaitwrightPath);
}

std::unique_ptr<modelhost::MemoryScene> SceneFrom(const std::string& body) {
  std::string error;
  auto scene = modelhost::ParseSceneText(
      "{\"format\": \"tervalo-scene\", \"version\": 1" + (body.empty() ? "" : ", " + body) + "}",
      &error);
  EXPECT_TRUE(scene) << error;
  return scene;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> TemporaryFilesHere() {
  std::vector<std::string> found;
  if (DIR* dir = opendir(".")) {
    while (dirent* e = readdir(dir)) {
      if (std::strstr(e->d_name, ".tmp") != nullptr) found.emplace_back(e->d_name);
    }
    closedir(dir);
  }
  return found;
}

void RunThroughPlugin(ExportPlugin& plugin, modelhost::MemoryScene& scene,
                      const std::string& fileName, const std::string& dumpPath,
                      modelhost::DWORD options, std::function<bool()> cancel, PluginRun* out) {
  std::remove(fileName.c_str());
  std::remove(dumpPath.c_str());
  modelhost::MemoryInterface host(scene);
  if (cancel) host.SetCancelQuery(std::move(cancel));
  std::string error;
  out->result = RunPluginExport(plugin, host, fileName, options, &error);
  EXPECT_TRUE(error.empty()) << error;
  out->log = host.log;
  out->progress = host.progressPercents;
  out->progressTitle = host.progressTitle;
  EXPECT_EQ(host.progressStarts, host.progressEnds);
  EXPECT_EQ(scene.outstanding, 0) << "host resources not handed back";
  EXPECT_EQ(scene.foreignDeletes, 0) << "the plug-in deleted objects it does not own";
}

Exported ExportScene(modelhost::MemoryScene& scene, const std::string& fileName,
                     modelhost::DWORD options, std::function<bool()> cancel) {
  Exported out;
  const std::string dumpPath = DumpPath(fileName, "(TCE).txt");
  RunThroughPlugin(Meshwright(), scene, fileName, dumpPath, options, std::move(cancel), &out);
  if (out.result == 0) return out;
  std::string readError;
  EXPECT_TRUE(ReadWholeFile(fileName, &out.bytes, &readError)) << readError;
  std::vector<std::uint8_t> dump;
  EXPECT_TRUE(ReadWholeFile(dumpPath, &dump, &readError)) << readError;
  out.dump.assign(dump.begin(), dump.end());
  if (FAILED(ParseTce(out.bytes.data(), out.bytes.size(), &out.doc, &out.parseError))) {
    ADD_FAILURE() << "the export does not parse: " << out.parseError;
    return out;
  }
  EXPECT_EQ(out.doc.trailingBytes, 0u);
  // The plug-in writes the file itself; its bytes must be exactly the format's writer's.
  std::vector<std::uint8_t> again;
  std::string serializeError;
  EXPECT_TRUE(SerializeTce(out.doc, &again, &serializeError)) << serializeError;
  EXPECT_TRUE(again == out.bytes) << "the export differs from SerializeTce of its own document";
  return out;
}

void ExpectClassDescriptor(modelhost::ClassDesc& desc, const char* className,
                           modelhost::Class_ID classId, const char* category,
                           const char* internalName) {
  EXPECT_EQ(desc.IsPublic(), 1);
  EXPECT_STREQ(desc.ClassName(), className);
  EXPECT_EQ(desc.SuperClassID(), 0xA20u);
  EXPECT_EQ(desc.ClassID(), classId);
  EXPECT_STREQ(desc.Category(), category);
  EXPECT_STREQ(desc.InternalName(), internalName);
}

void ExpectSceneExportMethods(modelhost::SceneExport& exporter, const char* extension,
                              const char* longDesc, const char* shortDesc) {
  EXPECT_EQ(exporter.ExtCount(), 1);
  EXPECT_STREQ(exporter.Ext(0), extension);
  ASSERT_NE(exporter.Ext(1), nullptr);
  EXPECT_STREQ(exporter.Ext(1), "");
  EXPECT_STREQ(exporter.LongDesc(), longDesc);
  EXPECT_STREQ(exporter.ShortDesc(), shortDesc);
  ASSERT_NE(exporter.AuthorName(), nullptr);
  EXPECT_STRNE(exporter.AuthorName(), "");
  ASSERT_NE(exporter.CopyrightMessage(), nullptr);
  EXPECT_STRNE(exporter.CopyrightMessage(), "");
  EXPECT_STREQ(exporter.OtherMessage1(), "");
  EXPECT_STREQ(exporter.OtherMessage2(), "");
  EXPECT_EQ(exporter.Version(), 210u);
  exporter.ShowAbout(nullptr);
  for (const modelhost::DWORD options :
       {modelhost::DWORD{0}, modelhost::SCENE_EXPORT_SELECTED, modelhost::DWORD{0xFFFFFFFF}}) {
    EXPECT_EQ(exporter.SupportsOptions(0, options), modelhost::FALSE);
  }
}

}  // namespace tervalo::exporters::testing
