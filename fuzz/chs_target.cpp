// CHS files through the parser, the writer and the viewer's loader, then played and saved again
// as the viewer would.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "charfile/chs_file.h"
#include "charfile/scene.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace tervalo::fuzz {

namespace {

// What the writer writes of a parsed document must read back to the same bytes (compared as
// bytes, since NaN values never compare equal).
void CheckRoundTrip(const ChsDocument& doc) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> again;
  std::string error;
  // The writer may refuse what it cannot write back faithfully (its reasons are documented).
  if (!SerializeChs(doc, &bytes, &error)) return;
  ChsDocument reread;
  if (FAILED(ParseChs(bytes.data(), bytes.size(), &reread, &error))) {
    std::fprintf(stderr, "a written document does not parse: %s\n", error.c_str());
    std::abort();
  }
  if (!SerializeChs(reread, &again, &error) || again != bytes) {
    std::fprintf(stderr, "a document changed through writing and reading\n");
    std::abort();
  }
  // The dump is written beside every save: it must format whatever a file holds.
  (void)ChsDumpText(doc);
}

}  // namespace

int FuzzChs(const std::uint8_t* data, std::size_t size) {
  QuietMessages();
  ChsDocument doc;
  std::string error;
  if (SUCCEEDED(ParseChs(data, size, &doc, &error))) CheckRoundTrip(doc);

  const std::string path = WriteScratchFile("input.chs", data, size);
  Scene scene;
  LoadChs(scene, path);
  PlayAsViewer(scene);
  SaveAsViewer(scene);
  return 0;
}

}  // namespace tervalo::fuzz
