// Installs a RecordingUiServices for the lifetime of the object, so a test reads every message
// the code under test shows and answers its dialogs.
#pragma once

#include "platform/ui/ui_services.h"

namespace tervalo {

class ScopedRecordingUi {
 public:
  ScopedRecordingUi() { InstallUiServices(&ui); }
  ~ScopedRecordingUi() { InstallUiServices(nullptr); }
  ScopedRecordingUi(const ScopedRecordingUi&) = delete;
  ScopedRecordingUi& operator=(const ScopedRecordingUi&) = delete;
  RecordingUiServices ui;
};

}  // namespace tervalo
