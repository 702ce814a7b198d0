// The two message helpers through which every user message of the system goes.
#pragma once

#include "platform/reasons.h"

namespace tervalo {

// Formats printf-style into a 256-character buffer (a longer text is cut) and shows it in a
// message box titled "에러 메시지". No result.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the title "확인 메시지".
void ReportNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows every message of reasons in order: an error through ReportError, a notice through
// ReportNotice, each text as it stands (cut at 255 bytes as theirs are).
void ShowReasons(const Reasons& reasons);

}  // namespace tervalo
