// InterruptCancel: turns Ctrl-C (SIGINT) into the host's cancel query while it lives. The first
// Ctrl-C only sets the flag (the plug-in stops at its next check and still writes what it
// gathered); a second one ends the program as usual.
#pragma once

#include <csignal>

namespace tervalo::exporters {

class InterruptCancel {
 public:
  InterruptCancel();   // installs the handler
  ~InterruptCancel();  // restores the previous handler
  InterruptCancel(const InterruptCancel&) = delete;
  InterruptCancel& operator=(const InterruptCancel&) = delete;

  // True once Ctrl-C was pressed while this object lived.
  static bool Requested();

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

}  // namespace tervalo::exporters
