// The message queues seen from the rest of the platform: the power manager and the
// drivers hold a program's queue and post their notifications into it.
#pragma once
#include <memory>

#include <windows.h>

namespace wcesim {

class MsgQueueCore;

// The queue behind either end of a program's queue; empty (with ERROR_INVALID_HANDLE)
// for a handle that names no queue. Holding it keeps the queue alive.
std::shared_ptr<MsgQueueCore> MsgQueueOf(HANDLE end);

// Adds one message without waiting; false when it is too large or the queue is full
// (the message is dropped, as a notification is that finds no room).
bool MsgQueuePost(MsgQueueCore& queue, const void* data, DWORD size);

}  // namespace wcesim
