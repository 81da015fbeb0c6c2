#include "unit/change_slot.h"

#include <unistd.h>

namespace wcesim {
namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}  // namespace

ChangeSlot* PublishChange(ChangeSlot* slots, size_t count, const std::string& tmp, uint64_t* word, uint64_t changing) {
  if (tmp.size() >= sizeof slots[0].tmp) return nullptr;
  for (size_t n = 0; n < count; ++n) {
    ChangeSlot& slot = slots[n];
    int free = 0;
    if (!slot.state.compare_exchange_strong(free, 1)) continue;
    const unsigned sequence = slot.sequence.load(kRelaxed);
    slot.sequence.store(sequence + 1, kRelaxed);
    std::atomic_thread_fence(std::memory_order_release);  // the odd number before the fields
    slot.pid.store(getpid(), kRelaxed);
    for (size_t i = 0; i <= tmp.size(); ++i) slot.tmp[i].store(tmp[i], kRelaxed);
    slot.word.store(word, kRelaxed);
    slot.changing.store(changing, kRelaxed);
    slot.sequence.store(sequence + 2, std::memory_order_release);
    slot.state.store(2);
    return &slot;
  }
  return nullptr;
}

void EndChange(ChangeSlot& slot) { slot.state.store(0); }

bool BeginChangeCopy(const ChangeSlot& slot, unsigned& sequence) {
  sequence = slot.sequence.load(std::memory_order_acquire);
  return !(sequence & 1) && slot.state.load() == 2;
}

bool CopyChange(const ChangeSlot& slot, unsigned& sequence, ChangeCopy& copy) {
  // A few times at most: a thread that takes the slot again and again must not keep
  // the end of the program waiting.
  for (int copies = 0; copies < 4; ++copies) {
    copy.pid = slot.pid.load(kRelaxed);
    size_t i = 0;
    while (i + 1 < sizeof copy.tmp && (copy.tmp[i] = slot.tmp[i].load(kRelaxed)) != 0) ++i;
    copy.tmp[i] = 0;
    copy.word = slot.word.load(kRelaxed);
    copy.changing = slot.changing.load(kRelaxed);
    std::atomic_thread_fence(std::memory_order_acquire);  // the copy before the second look at the number
    if (slot.sequence.load(kRelaxed) == sequence) return true;
    // The writer took the slot again: its next change, once published, is copied.
    if (!BeginChangeCopy(slot, sequence)) return false;
  }
  return false;
}

void AbandonChange(const ChangeCopy& copy) {
  if (copy.pid != getpid()) return;
  unlink(copy.tmp);  // gone already when the rename was made
  // Only while the generation is still the change's: the writer may have ended the
  // change since the copy, and another program begun its own.
  uint64_t changing = copy.changing;
  if (copy.word)
    __atomic_compare_exchange_n(copy.word, &changing, changing + 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

}  // namespace wcesim
