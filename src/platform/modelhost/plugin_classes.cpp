/*
 * Records control set-up calls in process-wide variables that the getters read back.
 */
#include "platform/modelhost/plugin_classes.h"

namespace tervalo::modelhost {
namespace {

// Nothing resets these, so checking a single library load means comparing the counts before and
// after it.
int gCustomControlsInits = 0;
int gCommonControlsInits = 0;
HINSTANCE gLastCustomControlsModule = nullptr;

}  // namespace

void InitCustomControls(HINSTANCE module) {
  ++gCustomControlsInits;
  gLastCustomControlsModule = module;
}

void InitCommonControls() { ++gCommonControlsInits; }
int CustomControlsInitCount() { return gCustomControlsInits; }
int CommonControlsInitCount() { return gCommonControlsInits; }
HINSTANCE LastCustomControlsModule() { return gLastCustomControlsModule; }

}  // namespace tervalo::modelhost
