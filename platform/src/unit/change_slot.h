// The changes of shared files this process is making, published for the handler of
// the signals that end the program (AbandonSharedFileChanges), which removes their
// temporary files and ends their generations.
//
// A writer takes a free slot (state 1), fills it in and publishes it (2) before its
// temporary file is made, and frees it (0) once the change has ended; a thread may
// take the slot again at once for its next change. The handler may run while other
// threads do all this, so it reads a slot as a seqlock's reader: the slot's sequence
// number is odd while a writer fills the slot in, and what the handler copied counts
// only when the number was even and the same before and after the copy (else it may
// hold a new name's start over an old name's end: the name of another file). Every
// field is a lock-free atomic, which a signal handler may read.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace wcesim {

struct ChangeSlot {
  std::atomic<int> state{0};             // 0 free, 1 taken, 2 published
  std::atomic<unsigned> sequence{0};     // odd while a writer fills the slot in
  std::atomic<pid_t> pid{0};             // the process that made it (a child made by fork has a copy)
  std::atomic<char> tmp[4096];           // the temporary file's host path, ended by a zero
  std::atomic<uint64_t*> word{nullptr};  // the file's generation word, if it has one
  std::atomic<uint64_t> changing{0};     // the generation during the change (odd)
};

// Takes a free slot of slots[0, count) and publishes the change in it: the slot, or
// null when none is free or the name does not fit (a signal then ends the program as
// it would a killed one: the next change tidies up).
ChangeSlot* PublishChange(ChangeSlot* slots, size_t count, const std::string& tmp, uint64_t* word, uint64_t changing);

// The change has ended (its file renamed or removed, its generation even): the slot is free.
void EndChange(ChangeSlot& slot);

// The handler's side, async-signal-safe, in a seqlock reader's steps:
//   unsigned sequence;
//   ChangeCopy copy;
//   if (BeginChangeCopy(slot, sequence) && CopyChange(slot, sequence, copy)) AbandonChange(copy);
struct ChangeCopy {
  pid_t pid;
  char tmp[sizeof ChangeSlot::tmp];
  uint64_t* word;
  uint64_t changing;
};

// False when slot holds no published change or a writer is filling it in; else
// sequence is the slot's number for CopyChange.
bool BeginChangeCopy(const ChangeSlot& slot, unsigned& sequence);

// Copies the change. When a writer has taken the slot again since BeginChangeCopy
// (then the copy may hold parts of two changes) and published its next change, that
// one is copied instead, and sequence is its number; false when the slot holds no
// published change by then, a writer is filling it in, or it changed at every copy.
bool CopyChange(const ChangeSlot& slot, unsigned& sequence, ChangeCopy& copy);

// Gives up a change that this process makes: removes its temporary file and ends its
// generation if the generation is still the change's. A change of another process
// (the parent of a child made by fork) is left alone.
void AbandonChange(const ChangeCopy& copy);

}  // namespace wcesim
