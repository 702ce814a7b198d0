/*
 * Checks the host side of exporting: loading a plug-in library, drawing progress on a terminal,
 * turning Ctrl-C into a cancel flag, and the export verb of the tervalo program. The first three
 * run inside the test process. The verb tests start the built program through a shell and judge it
 * by exit status, combined output and the files it leaves in the working directory.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "charfile/file_io.h"
#include "charfile/tce_file.h"
#include "exporters/host/export_plugin.h"
#include "exporters/host/interrupt_cancel.h"
#include "exporters/host/terminal_progress.h"
#include "plugin_fixture.h"

namespace tervalo::exporters {
namespace {

TEST(ExportPluginLoad, RefusesLibrariesThatAreNoPlugins) {
  ExportPlugin plugin;
  std::string error;
  EXPECT_FALSE(plugin.Load("./no_such_plugin.dle", &error));
  // rfind with position 0 is a prefix test; the text after the prefix is left open because the
  // system's loader words it.
  EXPECT_EQ(error.rfind("cannot load the plug-in ./no_such_plugin.dle: ", 0), 0u) << error;
  // The host stand-in is a shared library but has no entry functions.
  EXPECT_FALSE(plugin.Load(std::string(TERVALO_BIN_DIR) + "/libtervalo_modelhost.so", &error));
  EXPECT_NE(error.find("the plug-in has no entry function LibDescription"), std::string::npos)
      << error;
  EXPECT_FALSE(plugin.IsLoaded());
}

TEST(TerminalProgress, DrawsOneLineInPlace) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TerminalProgress progress(out, true);
  progress.OnProgressStart("Data Exporting...", true);
  progress.OnProgressUpdate(50, true);
  progress.OnProgressUpdate(50, true);  // no change, no redraw
  // A value above 100 is clamped, so the bar is drawn full with 100% and not 140%.
  progress.OnProgressUpdate(140, true);
  progress.OnProgressEnd();
  // The stream was last written to, and C requires a repositioning call before the same stream is
  // read.
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  const std::string bar0 = "\rData Exporting... [" + std::string(30, ' ') + "]   0%";
  const std::string bar50 =
      "\rData Exporting... [" + std::string(15, '#') + std::string(15, ' ') + "]  50%";
  const std::string bar100 = "\rData Exporting... [" + std::string(30, '#') + "] 100%";
  EXPECT_EQ(text, bar0 + bar50 + bar100 + "\n");
}

TEST(InterruptCancel, CtrlCSetsTheFlagWhileInstalled) {
  {
    InterruptCancel cancel;
    EXPECT_FALSE(InterruptCancel::Requested());
    // This must stay inside the object's scope: with no handler installed, SIGINT would by default
    // end the test process. raise returns after the handler has run, so the flag can be checked at
    // once.
    std::raise(SIGINT);
    EXPECT_TRUE(InterruptCancel::Requested());
  }
  // A new instance starts with the flag cleared, so an interrupt from an earlier export does not
  // cancel the next one.
  InterruptCancel again;
  EXPECT_FALSE(InterruptCancel::Requested());
}

struct RunResult {
  int exit = -1;
  std::string output;  // stdout and stderr
};

// Runs the program through the shell, which merges stderr into the pipe. The pipe is read to its
// end before pclose, so a child with much output cannot block on a full pipe while the parent
// waits for it. exit stays -1 if popen fails or the program is ended by a signal.
RunResult RunTervalo(const std::string& args) {
  RunResult r;
  const std::string command = std::string(TERVALO_BIN_DIR) + "/tervalo " + args + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    r.output.append(buffer, n);
  const int status = pclose(pipe);
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class ExportVerb : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so a build without the program reports
    // skipped tests, not failed ones.
    if (!testing::FileExists(std::string(TERVALO_BIN_DIR) + "/tervalo")) {
      GTEST_SKIP() << "the tervalo program is not built";
    }
  }
  static void WriteScene(const std::string& path, const std::string& text) {
    ASSERT_TRUE(WriteFileAtomically(path, text.data(), text.size()));
  }
  const std::string plugin_ = "--plugin " + testing::kMeshwrightPath;
};

TEST_F(ExportVerb, ExportsASceneFile) {
  WriteScene("verb.json", R"({"format": "tervalo-scene", "version": 1, "nodes": [
    {"name": "Bip01", "object": "biped", "selected": true},
    {"name": "Tri", "object": {"type": "mesh", "vertices": [[0,0,0],[1,0,0],[0,1,0]],
                               "faces": [[0,1,2]]}}]})");
  std::remove("verb.tce");
  RunResult r = RunTervalo("export " + plugin_ + " --scene verb.json -o verb.tce");
  EXPECT_EQ(r.exit, 0) << r.output;
  EXPECT_EQ(r.output, "verb.tce\n");
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadWholeFile("verb.tce", &bytes, &error)) << error;
  TceDocument doc;
  ASSERT_EQ(ParseTce(bytes.data(), bytes.size(), &doc, &error), S_OK) << error;
  EXPECT_EQ(doc.objects.size(), 2u);
  EXPECT_TRUE(testing::FileExists("verb(TCE).txt"));

  // The same target is written again, now with only the selected node: Tri carries no selected
  // flag, so one object remains of the two.
  r = RunTervalo("export " + plugin_ + " --scene verb.json -o verb.tce --selected");
  EXPECT_EQ(r.exit, 0) << r.output;
  ASSERT_TRUE(ReadWholeFile("verb.tce", &bytes, &error)) << error;
  ASSERT_EQ(ParseTce(bytes.data(), bytes.size(), &doc, &error), S_OK) << error;
  ASSERT_EQ(doc.objects.size(), 1u);
  EXPECT_EQ(doc.objects[0].name, "Bip01");
}

TEST_F(ExportVerb, ReportsFailuresAndUsage) {
  std::string materials;
  std::string nodes;
  // 25 materials, each used by a node of its own, are one more than a character holds.
  for (int i = 0; i < 25; ++i) {
    materials += (i ? "," : "") + (R"({"name": "m)" + std::to_string(i) + R"("})");
    nodes +=
        (i ? "," : "") + (R"({"name": "n)" + std::to_string(i) +
                          R"(", "object": "solid", "material": "m)" + std::to_string(i) + R"("})");
  }
  WriteScene("verb_refused.json", R"({"format": "tervalo-scene", "version": 1, "materials": [)" +
                                      materials + R"(], "nodes": [)" + nodes + "]}");
  WriteScene("verb_bad.json", R"({"format": "tervalo-scene", "version": 7})");
  struct Case {
    std::string args;
    // The expected status is 1 when the export itself fails, 2 when the command line is wrong and
    // 0 for help.
    int exit;
    std::string output;  // a line the output holds
  };
  const Case cases[] = {
      {plugin_ + " --scene verb_refused.json -o verb_refused.tce", 1,
       "  the scene uses 25 materials; a character holds at most 24\n"},
      {plugin_ + " --scene verb_bad.json -o x.tce", 1, "verb_bad.json: \"version\" must be 1\n"},
      {"--plugin ./missing.dle --scene verb_refused.json -o x.tce", 1,
       "cannot load the plug-in ./missing.dle"},
      {plugin_ + " --scene verb_refused.json -o x.txt", 2, "writes .tce files"},
      {plugin_ + " --scene verb_refused.json", 2, "--plugin, --scene and -o are required"},
      {plugin_ + " --frobnicate", 2, "unexpected argument '--frobnicate'"},
      {"--help", 0,
       "usage: tervalo export --plugin PATH.dle --scene SCENE.json -o OUT [--selected]"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunTervalo("export " + c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << c.args << "\n" << r.output;
  }
  EXPECT_FALSE(testing::FileExists("verb_refused.tce"));
}

}  // namespace
}  // namespace tervalo::exporters
