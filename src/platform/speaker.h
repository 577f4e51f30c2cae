// The host's speaker and waiting.
#pragma once

#include <cstdint>

namespace host {

void StartTone(uint16_t hertz);
void StopTone();
// The bell character 07h written to the screen.
void Bell();
// Waits `milliseconds`; never depends on the clock moving.
void Pause(uint16_t milliseconds);

}  // namespace host
