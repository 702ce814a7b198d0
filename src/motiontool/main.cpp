// parvo: the motion tool. parvo [--play] [--fit] [--watch] [CHARACTER.tce] [MOTION.tae...]
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>

#include "motiontool/qt_parvo_window.h"
#include "platform/clock/clock.h"
#include "platform/gfx/gfx_platform.h"
#include "platform/ui/qt_ui_services.h"

namespace {

constexpr const char* kUsage =
    "usage: parvo [--play] [--fit] [--watch] [CHARACTER.tce] [MOTION.tae...]\n"
    "Shows a character and plays its motions. Files given here (or dropped on the window) load\n"
    "as the File menu's loads would: the .tce character first, then each .tae as a motion.\n"
    "  --play   start playing the first motion at once (otherwise Space starts and stops)\n"
    "  --fit    frame the character after every load and scale the drag steps with its size\n"
    "           (View > Fit to Character, remembered when set from the menu)\n"
    "  --watch  reload the loaded files when they change on disk (View > Reload on Change)\n"
    "Keys: Space play/stop, Insert/Delete next/previous motion, comma/period one frame back/on,\n"
    "arrows, Home and End move the light. Drag with the left button to move or turn the camera.\n"
    "F frames the character, B shows the skeleton, T the timeline; middle-drag orbits,\n"
    "Shift+middle-drag pans, the wheel moves nearer or farther.\n";

}  // namespace

int main(int argc, char** argv) {
  // Made before the arguments are read: Qt takes the options it knows out of argc and argv, and
  // the loop below sees what is left.
  QApplication app(argc, argv);
  // Qt takes the C library's locale from the environment; numbers in files and texts must not.
  std::setlocale(LC_NUMERIC, "C");

  bool play = false;
  bool fit = false;
  bool watch = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(arg, "--play") == 0) {
      play = true;
    } else if (std::strcmp(arg, "--fit") == 0) {
      fit = true;
    } else if (std::strcmp(arg, "--watch") == 0) {
      watch = true;
    } else if (std::strcmp(arg, "--") == 0) {
      // After "--" the rest are files, so a path that starts with a dash can be given. The inner
      // loop moves the outer i to argc, which ends both loops.
      for (++i; i < argc; ++i) files.emplace_back(argv[i]);
    } else if (arg[0] == '-' && arg[1] != '\0') {
      // A lone "-" does not come here: it is taken as a file name and later reported as skipped,
      // since it has no known extension.
      std::fprintf(stderr, "parvo: unknown option %s\n%s", arg, kUsage);
      return 2;
    } else {
      files.emplace_back(arg);
    }
  }

  // The hardware device first where the window system gives OpenGL 3.3, else software;
  // TERVALO_DEVICE narrows the choice.
  tervalo::SystemGfxPlatform platform(tervalo::gfx::GlContextSource::kWindowSystem,
                                      tervalo::DeviceChoiceFromEnvironment());
  tervalo::QtUiServices ui;
  // Installed before the window is made and withdrawn after the block below has destroyed it, so
  // the installed pointer does not outlive ui.
  tervalo::InstallUiServices(&ui);
  int code = 0;
  {
    tervalo::ParvoWindow parvo(platform, ui, tervalo::ProgramClock());
    ui.SetOwner(&parvo.window());
    const bool created = parvo.Create();
    // Set before the files load, so that the load itself ends by framing the character.
    if (created && fit) parvo.SetFitToCharacter(true);
    if (created && !files.empty()) {
      std::vector<std::string> skipped;
      std::vector<std::string> failed;
      parvo.LoadFiles(files, &skipped, &failed);
      for (const std::string& path : skipped) {
        std::fprintf(stderr, "parvo: %s: not a .tce or .tae file, skipped\n", path.c_str());
      }
      for (const std::string& path : failed) {
        std::fprintf(stderr, "parvo: %s: not loaded\n", path.c_str());
      }
      tervalo::ToolCharacter& character = parvo.shell().character();
      // Playing starts after the loads because an accepted character resets the playback state,
      // which would clear the flag again.
      if (play && character.motionTable.MotionCount() > 0) character.playback.playing = 1;
    }
    if (created && watch) parvo.SetWatchFiles(true);
    // The loop runs even when Create failed: the window's close is queued and needs the loop to be
    // delivered.
    code = app.exec();
    // The owner is cleared while the window still exists; parvo is destroyed at the end of this
    // block.
    ui.SetOwner(nullptr);
  }
  tervalo::InstallUiServices(nullptr);
  return code;
}
