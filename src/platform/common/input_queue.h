// The keys a host reads, as one queue of PC events: the bytes its input
// gave (xterm's sequences, SGR mouse reports, UTF-8), decoded by the key
// decoder, with one event looked at ahead for "a key is waiting", and ESC
// for every read once the input has ended, so that nothing waits forever.
// The host says where more bytes come from and how long a cut sequence may
// wait for its rest.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input.h"

struct InputQueue {
  std::string pending;  // read, not yet decoded
  bool ended = true;    // no more bytes will come
  bool have_event = false;
  host::InputEvent event{};  // the event looked at ahead
  uint8_t shift_state = 0;   // of the last event read
};

struct InputSource {
  // Adds to the queue's pending bytes what comes within `timeout_ms` (-1:
  // wait for it, 0: only what is there now); false when nothing came.
  bool (*fetch)(int timeout_ms);
  // How long a sequence cut short waits for its rest (-1: until it comes).
  int (*escape_wait_ms)();
  // True while the screen is hidden from the person typing (a terminal too
  // small for it): only ESC, which leaves, counts then.
  bool (*only_escape)();
  // Each fetch brings whole sequences (a console's events): none is ever
  // waited for.
  bool sequences_whole;
};

// The next event; with `wait` false only from bytes that are there now.
bool NextQueuedEvent(InputQueue& queue, const InputSource& source, uint16_t code_page, bool wait,
                     host::InputEvent& event);
// Whether an event is there now, kept for the next read.
bool QueuedEventWaiting(InputQueue& queue, const InputSource& source, uint16_t code_page);
// The next event, waiting for it; ESC once the input has ended.
void ReadQueuedEvent(InputQueue& queue, const InputSource& source, uint16_t code_page, host::InputEvent& event);
