// SPDX-License-Identifier: MIT
#include "platform/keyboard.h"

namespace cascadium {

bool TypeKey(KeyQueue& queue, KeyText key) {
  if (queue.count == KeyQueue::kCapacity) return false;
  // The free slot lies count places past head, wrapping at the end: head 13 with count 4 writes
  // slot 17 % 15 = 2.
  queue.keys[(queue.head + queue.count) % KeyQueue::kCapacity] = key;
  ++queue.count;
  return true;
}

KeyText TakeKey(KeyQueue& queue) {
  if (queue.count == 0) return KeyText{};
  KeyText key = queue.keys[queue.head];
  queue.head = (queue.head + 1) % KeyQueue::kCapacity;
  --queue.count;
  return key;
}

}  // namespace cascadium
