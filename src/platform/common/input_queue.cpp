/*
 * Turns raw input bytes into PC events one at a time: NextQueuedEvent fetches into q.pending,
 * decodes from its front and erases what was used, while QueuedEventWaiting parks one event in
 * q.event, which ReadQueuedEvent hands out before it decodes further.
 */
#include "platform/common/input_queue.h"

#include "platform/common/key_decoder.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEscScan = 0x01;

bool IsEscape(const host::InputEvent& event) {
  return event.kind == host::InputKind::kKey && event.character == kEsc;
}

}  // namespace

bool NextQueuedEvent(InputQueue& q, const InputSource& source, uint16_t code_page, bool wait,
                     host::InputEvent& event) {
  for (;;) {
    if (q.pending.empty() && !source.fetch(wait ? -1 : 0)) return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(q.pending.data());
    DecodedInput d = DecodeInput(bytes, q.pending.size(), !source.sequences_whole && !q.ended, code_page);
    if (d.status == DecodeStatus::kIncomplete) {
      // New bytes mean decoding afresh, with the pointer taken again because growth can move the
      // buffer; otherwise the cut sequence is settled now.
      if (source.fetch(source.escape_wait_ms())) continue;
      d = DecodeInput(bytes, q.pending.size(), false, code_page);
    }
    q.pending.erase(0, d.length);
    if (d.status != DecodeStatus::kEvent) continue;
    // The bytes are already erased, so what is typed meanwhile is dropped, not replayed later.
    if (source.only_escape() && !IsEscape(d.event)) continue;
    event = d.event;
    q.shift_state = d.shift_state;
    return true;
  }
}

bool QueuedEventWaiting(InputQueue& q, const InputSource& source, uint16_t code_page) {
  if (!q.have_event) q.have_event = NextQueuedEvent(q, source, code_page, false, q.event);
  return q.have_event;
}

void ReadQueuedEvent(InputQueue& q, const InputSource& source, uint16_t code_page, host::InputEvent& event) {
  if (q.have_event) {
    // q.shift_state was set when this event was looked at ahead.
    event = q.event;
    q.have_event = false;
    return;
  }
  if (NextQueuedEvent(q, source, code_page, true, event)) return;
  event = host::InputEvent{};
  event.kind = host::InputKind::kKey;
  event.scan_code = kEscScan;
  event.character = kEsc;
  q.shift_state = 0;
}
