// figmont [--fit] [--watch] [FILE...]: the character viewer. Files named on the command line are loaded as the
// Load command loads them, the character first, then TAE animations onto it.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/qt_viewer_window.h"

namespace {

constexpr char kUsage[] =
    "usage: figmont [--fit] [--watch] [FILE...]\n"
    "\n"
    "Shows a character: FILE may be an ASE scene, a TCE character (revision 1), a CHS file or a\n"
    "TAE animation (version 1). Characters are loaded first, then the animations onto the\n"
    "last one; files dropped on the window are loaded the same way.\n"
    "\n"
    "  --fit   frame the character after every load and scale the camera steps with its\n"
    "          size (View > Fit to Character, remembered when set from the menu)\n"
    "  --watch reload the loaded files when they change on disk (View > Reload on Change)\n"
    "\n"
    "Keys: SPACE play/pause, W/S forward/back, A/D left/right, Q/E turn, F frame the\n"
    "character, B skeleton, T timeline. Middle-drag orbits, Shift+middle-drag pans, the\n"
    "wheel moves nearer or farther.\n";

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt sets the C library's locale from the environment; numbers in files and dumps are
  // written and read in the C locale whatever the desktop's language.
  std::setlocale(LC_NUMERIC, "C");

  // QApplication has taken its own options out of argv; the rest are files, in the file
  // system's encoding.
  std::vector<std::string> files;
  bool fit = false;
  bool watch = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--fit") == 0) {
      fit = true;
      continue;
    }
    if (std::strcmp(argv[i], "--watch") == 0) {
      watch = true;
      continue;
    }
    files.push_back(argv[i]);
  }

  tervalo::QtViewerWindow viewer;
  const bool started = viewer.Start();
  if (started && fit) viewer.SetFitToCharacter(true);
  if (started && !files.empty()) viewer.shell().LoadFiles(files);
  if (started && watch) viewer.SetWatchFiles(true);
  return app.exec();
}
