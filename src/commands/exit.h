// The one exit routine with its farewell, and the alert tone.
#pragma once

#include <cstdint>

#include "platform/codes.h"

// Shows the farewell when DisplayOn, restores the start-up colour and ends
// the process with `code` (the host keeps the low eight bits).
[[noreturn]] void QuitProgram(int32_t code);
// Three rising beeps, about 225 ms, whatever DisplayOn says. The lines
// written after it, up to the farewell, are a message (toolkit/message_copy.h).
void AlertTone();
