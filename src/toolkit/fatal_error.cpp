// Placeholder bodies until the fatal error report is built.
#include "toolkit/fatal_error.h"

#include "platform/process.h"

uint16_t ErrorNumber = 0;
ShortString ErrorContext;

ShortString ErrorMessage(uint16_t) { return "Undefined error"; }
void ReportError(uint16_t number, const ShortString& context) {
  ErrorNumber = number;
  ErrorContext = context;
  FatalError();
}
void FatalError() {
  if (ErrorNumber != 0) host::Exit(ErrorNumber);
}
void RunTimeError(int error_code, uint16_t) { host::ExitWithErrorLine(error_code, "Runtime error"); }
void CheckIo(int result, uint16_t place) {
  if (result != 0) RunTimeError(result, place);
}
