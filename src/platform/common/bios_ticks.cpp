/*
 * Turns clock readings and elapsed seconds into BIOS tick counts, cutting fractions of a tick and
 * wrapping at a full day.
 */
#include "platform/common/bios_ticks.h"

namespace {

constexpr double kTicksPerSecond = 18.20648193;
constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace

uint32_t TicksAtTimeOfDay(int hours, int minutes, int seconds, int hundredths) {
  const double elapsed = ((hours * 60 + minutes) * 60 + seconds) + hundredths / 100.0;
  return static_cast<uint32_t>(elapsed * kTicksPerSecond) % kTicksPerDay;
}

uint32_t TicksAfter(uint32_t written, double elapsed_seconds) {
  if (elapsed_seconds < 0) elapsed_seconds = 0;  // the clock was set back
  const uint64_t passed = static_cast<uint64_t>(elapsed_seconds * kTicksPerSecond);
  // The modulo below would turn a written 1800B0h into 0 even with no tick passed.
  if (passed == 0) return written;  // reads back what was written
  return static_cast<uint32_t>((written + passed) % kTicksPerDay);
}
