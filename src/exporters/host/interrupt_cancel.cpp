#include "exporters/host/interrupt_cancel.h"

namespace tervalo::exporters {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) { gInterrupted = 1; }

}  // namespace

InterruptCancel::InterruptCancel() {
  gInterrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // One-shot: the handler falls back to the default, so a second Ctrl-C ends the program.
  action.sa_flags = SA_RESETHAND;
  installed_ = sigaction(SIGINT, &action, &previous_) == 0;
}

InterruptCancel::~InterruptCancel() {
  if (installed_) sigaction(SIGINT, &previous_, nullptr);
}

bool InterruptCancel::Requested() { return gInterrupted != 0; }

}  // namespace tervalo::exporters
