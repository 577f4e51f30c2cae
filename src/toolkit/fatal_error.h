// The fatal error report: a library or toolkit routine handed an argument
// it cannot work with ends the program here, with a boxed report at the
// top of the screen and the error number as exit code.
#pragma once

#include <cstdint>

#include "text/short_string.h"

extern uint16_t ErrorNumber;
extern ShortString ErrorContext;

// The message for an error number; "Undefined error" when it has none.
ShortString ErrorMessage(uint16_t number);

// Returns only when the number is 0.
void ReportError(uint16_t number, const ShortString& context);
void FatalError();

// A failing file operation: the run-time error line "Runtime error 002 at
// 0000:xxxx." after the screen is finished, and the DOS error code as exit
// code. `place` tells which operation failed.
[[noreturn]] void RunTimeError(int error_code, uint16_t place);
// Ends the program through RunTimeError when `result` (a DOS error code
// from a file operation) is not 0.
void CheckIo(int result, uint16_t place);
