// Running a core routine in-process that may end the program through the
// fatal error report: its exit code and the context line it reported.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/posix_host.h"
#include "support/short_text.h"
#include "platform/posix/test_controls.h"
#include "toolkit/fatal_error.h"

struct FatalReport {
  bool ended = false;   // the routine ended the program
  int code = -1;        // its exit code
  std::string context;  // the context text of the report
};

// The report empties ErrorContext while it writes it to the screen; the
// context is then the line after "Error # ..." in the screen's transcript.
template <typename Routine>
FatalReport RunReportingFatal(Routine&& routine) {
  ErrorNumber = 0;
  ErrorContext = ShortString();
  FatalReport report;
  try {
    routine();
  } catch (const ExitRequest& request) {
    report.ended = true;
    report.code = request.code;
    if (!ErrorContext.Empty()) {
      report.context = StdText(ErrorContext);
    } else {
      const std::vector<std::string> lines = TestTranscript();
      for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("Error # ", 0) == 0) report.context = lines[i + 1];
      }
    }
  }
  ErrorNumber = 0;
  ErrorContext = ShortString();
  return report;
}
