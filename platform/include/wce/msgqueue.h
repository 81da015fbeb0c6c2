// Point-to-point message queues: a queue carries whole messages (up to cbMaxMessage
// bytes each) from its write ends to its read ends, in order. A read end is
// signalled (WaitForSingleObject, WaitForMultipleObjects) while messages wait in the
// queue, a write end while there is room. The queue lives while one of its ends is
// open (or the platform holds it to deliver notifications).
#pragma once
#include "types.h"

#define MSGQUEUE_NOPRECOMMIT 0x00000001
#define MSGQUEUE_ALLOW_BROKEN 0x00000002
#define MSGQUEUE_MSGALERT 0x00000001

#ifndef ERROR_PIPE_NOT_CONNECTED
#define ERROR_PIPE_NOT_CONNECTED 233L
#endif

typedef struct MSGQUEUEOPTIONS_OS {
  DWORD dwSize;         // sizeof(MSGQUEUEOPTIONS)
  DWORD dwFlags;        // MSGQUEUE_ALLOW_BROKEN: writes succeed without a reader
  DWORD dwMaxMessages;  // 0: no limit
  DWORD cbMaxMessage;   // the largest message, in bytes (at least 1)
  BOOL bReadAccess;     // the handle made is a read end (TRUE) or a write end
} MSGQUEUEOPTIONS, *LPMSGQUEUEOPTIONS, *PMSGQUEUEOPTIONS;

typedef struct MSGQUEUEINFO {
  DWORD dwSize;  // sizeof(MSGQUEUEINFO)
  DWORD dwFlags;
  DWORD dwMaxMessages;
  DWORD cbMaxMessage;
  DWORD dwCurrentMessages;
  DWORD dwMaxQueueMessages;  // the most messages the queue has held at once
  WORD wNumReaders;
  WORD wNumWriters;
} MSGQUEUEINFO, *LPMSGQUEUEINFO, *PMSGQUEUEINFO;

// Makes a queue (or, with the name of a queue the program already has, a new end of
// that one: ERROR_ALREADY_EXISTS) and gives one end, read or write as the options say.
HANDLE CreateMsgQueue(LPCWSTR name, LPMSGQUEUEOPTIONS options);
// Another end (read or write as the options say) of the queue behind queue.
HANDLE OpenMsgQueue(HANDLE sourceProcess, HANDLE queue, LPMSGQUEUEOPTIONS options);
// Takes the oldest message, waiting up to timeout ms (INFINITE, 0) for one: FALSE
// with ERROR_TIMEOUT; with ERROR_INSUFFICIENT_BUFFER when the message is larger than
// the buffer (it stays in the queue); ERROR_INVALID_HANDLE for a write end.
BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, DWORD timeout, DWORD* flags);
// Adds a message, waiting up to timeout ms for room: FALSE with ERROR_TIMEOUT,
// ERROR_INSUFFICIENT_BUFFER (larger than cbMaxMessage), ERROR_PIPE_NOT_CONNECTED (no
// read end, unless the queue allows it), ERROR_INVALID_HANDLE for a read end.
BOOL WriteMsgQueue(HANDLE queue, LPVOID buffer, DWORD size, DWORD timeout, DWORD flags);
BOOL GetMsgQueueInfo(HANDLE queue, LPMSGQUEUEINFO info);
BOOL CloseMsgQueue(HANDLE queue);
