// Message queues. The messages and the counts of a queue live under SyncMutex(), as
// the states of all waitable objects do, so that waits on queue ends go through the
// same wait functions (and the virtual clock) as events.
#include "kernel/msgqueue.h"

#include <wcesim/script.h>
#include <wcesim/unit.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <msgqueue.h>

#include "kernel/sync.h"

namespace wcesim {

class MsgQueueEnd;

// The state that all ends of one queue share. Each end holds it by shared_ptr, as do callers of
// MsgQueueOf, so it lasts until the last of them lets go, and unread messages go with it.
class MsgQueueCore {
 public:
  // All under SyncMutex().
  DWORD flags = 0;
  DWORD maxMessages = 0;  // 0: no limit
  DWORD maxSize = 0;
  DWORD mostHeld = 0;
  std::deque<std::vector<BYTE>> messages;
  // Not owning: an end adds itself when made and removes itself in its destructor, so a pointer
  // found here under the lock is still valid.
  std::vector<MsgQueueEnd*> ends;
  std::u16string name;

  bool HasRoomLocked() const { return maxMessages == 0 || messages.size() < maxMessages; }
  int CountLocked(bool readers) const;
  void WakeLocked();
};

class MsgQueueEnd : public Waitable {
 public:
  MsgQueueEnd(std::shared_ptr<MsgQueueCore> c, bool r) : core(std::move(c)), read(r) {
    std::lock_guard<std::mutex> g(SyncMutex());
    core->ends.push_back(this);
  }
  // Takes SyncMutex(), which is not recursive, so the last reference to an end must not be dropped
  // while that lock is held.
  ~MsgQueueEnd() override {
    std::lock_guard<std::mutex> g(SyncMutex());
    core->ends.erase(std::remove(core->ends.begin(), core->ends.end(), this), core->ends.end());
  }
  // Worked out from the queue at each call, not stored: a read end is signalled while a message
  // waits, a write end while there is room.
  bool SignalledLocked() const override { return read ? !core->messages.empty() : core->HasRoomLocked(); }
  const std::shared_ptr<MsgQueueCore> core;
  const bool read;
};

int MsgQueueCore::CountLocked(bool readers) const {
  return (int)std::count_if(ends.begin(), ends.end(), [&](const MsgQueueEnd* e) { return e->read == readers; });
}

// Goes through ends of both kinds, because a new message concerns waiting readers and a removed
// one waiting writers.
void MsgQueueCore::WakeLocked() {
  for (MsgQueueEnd* e : ends) ReleaseWaitersLocked(*e);
}

namespace {

// Weak entries, so a name alone does not keep its queue alive. CreateMsgQueue sweeps out the
// expired ones.
std::map<std::u16string, std::weak_ptr<MsgQueueCore>>& NamedLocked() {
  static auto* named = new std::map<std::u16string, std::weak_ptr<MsgQueueCore>>;
  return *named;
}

bool ValidOptions(const MSGQUEUEOPTIONS* o) {
  return o && o->dwSize >= sizeof(MSGQUEUEOPTIONS) && o->cbMaxMessage > 0;
}

// Call without SyncMutex(), which the end's constructor takes. If no handle can be made, the new
// end is destroyed and takes itself off the queue again.
HANDLE MakeEnd(std::shared_ptr<MsgQueueCore> core, bool read) {
  return HandleInsert(std::make_shared<MsgQueueEnd>(std::move(core), read != false));
}

// An end of the wrong direction gets the same error as a handle that is no queue. The returned
// pointer keeps end and queue alive if the handle is closed during a wait.
std::shared_ptr<MsgQueueEnd> EndOf(HANDLE h, bool read) {
  std::shared_ptr<MsgQueueEnd> e = HandleGet<MsgQueueEnd>(h);
  if (!e || e->read != read) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return e;
}

// Fixed once per call, so that repeated waits share one timeout: 500 ms asked at clock 2000 gives
// 2500, and a wait resumed at 2300 has 200 left.
uint64_t DeadlineOf(DWORD timeout) { return timeout == INFINITE ? UINT64_MAX : ClockElapsedMs() + timeout; }

// What is left of a wait until deadline, for the wait functions.
DWORD Remaining(uint64_t deadline) {
  if (deadline == UINT64_MAX) return INFINITE;
  uint64_t now = ClockElapsedMs();
  // The cap keeps a finite rest from reading as INFINITE; a deadline already passed gives 0.
  return deadline > now ? (DWORD)std::min<uint64_t>(deadline - now, INFINITE - 1) : 0;
}

// Waits for the end to be signalled until deadline; false with the error set.
bool WaitForEnd(HANDLE h, uint64_t deadline) {
  DWORD r = WaitForSingleObject(h, Remaining(deadline));
  if (r == WAIT_OBJECT_0) return true;
  if (r == WAIT_TIMEOUT) SetLastError(ERROR_TIMEOUT);
  return false;
}

}  // namespace

std::shared_ptr<MsgQueueCore> MsgQueueOf(HANDLE end) {
  std::shared_ptr<MsgQueueEnd> e = HandleGet<MsgQueueEnd>(end);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return e->core;
}

bool MsgQueuePost(MsgQueueCore& q, const void* data, DWORD size) {
  {
    std::lock_guard<std::mutex> g(SyncMutex());
    // Tested under the same lock as the insertion, so two writers cannot both take the last place.
    // No error code is set here; WriteMsgQueue chooses its own.
    if (size > q.maxSize || !q.HasRoomLocked()) return false;
    const BYTE* p = static_cast<const BYTE*>(data);
    q.messages.emplace_back(p, p + size);
    q.mostHeld = std::max<DWORD>(q.mostHeld, (DWORD)q.messages.size());
    q.WakeLocked();
  }
  SchedNotify();
  return true;
}

}  // namespace wcesim

using wcesim::MsgQueueCore;
using wcesim::MsgQueueEnd;

// For a name already in use, only bReadAccess of the options counts: the queue keeps its first
// flags and limits. A null or empty name makes a new, unnamed queue.
HANDLE CreateMsgQueue(LPCWSTR name, LPMSGQUEUEOPTIONS options) {
  if (!wcesim::ValidOptions(options) || (name && std::u16string(name).size() > MAX_PATH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  std::shared_ptr<MsgQueueCore> core;
  bool existed = false;
  {
    std::lock_guard<std::mutex> g(wcesim::SyncMutex());
    auto& named = wcesim::NamedLocked();
    // Swept before the look-up because emplace leaves an existing entry as it is, and a dead one
    // would block the name.
    for (auto it = named.begin(); it != named.end();) it = it->second.expired() ? named.erase(it) : std::next(it);
    if (name && *name) {
      auto it = named.find(name);
      if (it != named.end()) core = it->second.lock(), existed = true;
    }
    if (!core) {
      core = std::make_shared<MsgQueueCore>();
      core->flags = options->dwFlags;
      core->maxMessages = options->dwMaxMessages;
      core->maxSize = options->cbMaxMessage;
      if (name && *name) named.emplace(name, core);
    }
  }
  HANDLE h = wcesim::MakeEnd(core, options->bReadAccess != FALSE);
  if (!h) return NULL;
  // Both cases return a valid handle; only the last error tells the caller which it was.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// The source handle may be either end. The limits in options are not looked at, so a cbMaxMessage
// of 0 is accepted here, unlike in CreateMsgQueue.
HANDLE OpenMsgQueue(HANDLE, HANDLE queue, LPMSGQUEUEOPTIONS options) {
  if (!options || options->dwSize < sizeof(MSGQUEUEOPTIONS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  std::shared_ptr<MsgQueueCore> core = wcesim::MsgQueueOf(queue);
  if (!core) return NULL;
  return wcesim::MakeEnd(core, options->bReadAccess != FALSE);
}

BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, DWORD timeout, DWORD* flags) {
  std::shared_ptr<MsgQueueEnd> end = wcesim::EndOf(queue, true);
  if (!end) return FALSE;
  if (!bytesRead || (!buffer && bufferSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *bytesRead = 0;
  if (flags) *flags = 0;
  uint64_t deadline = wcesim::DeadlineOf(timeout);
  for (;;) {
    bool got = false;
    {
      std::lock_guard<std::mutex> g(wcesim::SyncMutex());
      MsgQueueCore& q = *end->core;
      if (!q.messages.empty()) {
        std::vector<BYTE>& m = q.messages.front();
        // The message stays at the front and bytesRead stays 0, so the caller can try again with a
        // larger buffer.
        if (m.size() > bufferSize) {
          SetLastError(ERROR_INSUFFICIENT_BUFFER);
          return FALSE;
        }
        std::copy(m.begin(), m.end(), static_cast<BYTE*>(buffer));
        *bytesRead = (DWORD)m.size();
        // Last, since m refers into the deque and is gone after this.
        q.messages.pop_front();
        q.WakeLocked();  // room for a waiting writer
        got = true;
      }
    }
    if (got) {
      wcesim::SchedNotify();
      return TRUE;
    }
    // Another reader may take the message that ended the wait: then wait again.
    if (!wcesim::WaitForEnd(queue, deadline)) return FALSE;
  }
}

BOOL WriteMsgQueue(HANDLE queue, LPVOID buffer, DWORD size, DWORD timeout, DWORD) {
  std::shared_ptr<MsgQueueEnd> end = wcesim::EndOf(queue, false);
  if (!end) return FALSE;
  if (!buffer && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t deadline = wcesim::DeadlineOf(timeout);
  for (;;) {
    {
      std::lock_guard<std::mutex> g(wcesim::SyncMutex());
      MsgQueueCore& q = *end->core;
      // MsgQueuePost does not say why it failed. With size ruled out here, and maxSize fixed since
      // creation, its false can only mean a full queue.
      if (size > q.maxSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
      }
      // Looked at again after each wait, as the readers may have closed meanwhile. With
      // MSGQUEUE_ALLOW_BROKEN, messages may gather with no reader.
      if (!(q.flags & MSGQUEUE_ALLOW_BROKEN) && q.CountLocked(true) == 0) {
        SetLastError(ERROR_PIPE_NOT_CONNECTED);
        return FALSE;
      }
    }
    if (wcesim::MsgQueuePost(*end->core, buffer, size)) return TRUE;
    if (timeout == 0) {
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    }
    // Another writer may fill the place first; the loop then waits for what is left of the
    // timeout.
    if (!wcesim::WaitForEnd(queue, deadline)) return FALSE;
  }
}

BOOL GetMsgQueueInfo(HANDLE queue, LPMSGQUEUEINFO info) {
  std::shared_ptr<MsgQueueCore> core = wcesim::MsgQueueOf(queue);
  if (!core) return FALSE;
  if (!info || info->dwSize < sizeof(MSGQUEUEINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One lock over all the fields, so the counts belong to the same moment.
  std::lock_guard<std::mutex> g(wcesim::SyncMutex());
  info->dwFlags = core->flags;
  info->dwMaxMessages = core->maxMessages;
  info->cbMaxMessage = core->maxSize;
  info->dwCurrentMessages = (DWORD)core->messages.size();
  info->dwMaxQueueMessages = core->mostHeld;
  info->wNumReaders = (WORD)core->CountLocked(true);
  info->wNumWriters = (WORD)core->CountLocked(false);
  return TRUE;
}

// A read or write still running on this handle holds the end, which stays counted among readers or
// writers until that call returns.
BOOL CloseMsgQueue(HANDLE queue) {
  if (!wcesim::HandleRemoveIf<MsgQueueEnd>(queue)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
