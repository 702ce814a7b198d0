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

using namespace tervalo;

namespace {

void CheckRoundTrip(const ChsDocument& doc) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!SerializeChs(doc, &bytes, &error)) {
    std::fprintf(stderr, "a parsed CHS document does not serialize: %s\n", error.c_str());
    std::abort();
  }
  ChsDocument again;
  if (FAILED(ParseChs(bytes.data(), bytes.size(), &again, &error))) {
    std::fprintf(stderr, "a written CHS document does not parse: %s\n", error.c_str());
    std::abort();
  }
  again.trailingBytes = doc.trailingBytes;
  if (!(again == doc)) {
    std::fprintf(stderr, "a CHS document changed through writing and reading\n");
    std::abort();
  }
  // The dump is written beside every save: it must format whatever a file holds.
  (void)ChsDumpText(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietMessages();
  ChsDocument doc;
  std::string error;
  if (SUCCEEDED(ParseChs(data, size, &doc, &error))) CheckRoundTrip(doc);

  const std::string path = fuzz::WriteScratchFile("input.chs", data, size);
  Scene scene;
  LoadChs(scene, path);
  fuzz::PlayAsViewer(scene);
  fuzz::SaveAsViewer(scene);
  return 0;
}
