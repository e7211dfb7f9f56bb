#pragma once
// Point-to-point message queues between the device's processes, by name. On this platform a
// queue is a POSIX message queue named after the device folder and the queue's name, so that
// two device folders never share one. Which ends are open is kept beside it in the device folder
// ("msgqueues/"), as locks that die with their process: a write while no read end is open fails
// with ERROR_PIPE_NOT_CONNECTED and leaves nothing, and the last end to close removes the queue,
// so a later reader never finds an old message. A queue whose ends all died without closing is
// removed by the next CreateMsgQueue of the user. A queue that cannot be made (the user's limit
// of queued bytes, RLIMIT_MSGQUEUE, allows some twenty queues of 4 x 8192 bytes) fails with a
// line on the standard error output.

#include "windef.h"

typedef struct MSGQUEUEOPTIONS_OS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxMessages;
    DWORD cbMaxMessage;
    BOOL bReadAccess;
} MSGQUEUEOPTIONS, *LPMSGQUEUEOPTIONS, *PMSGQUEUEOPTIONS;

// Options: the reader keeps its end while no writer is open (taken, as the queue is kept per end
// anyway).
inline constexpr DWORD MSGQUEUE_NOPRECOMMIT = 0x00000001;
inline constexpr DWORD MSGQUEUE_ALLOW_BROKEN = 0x00000002;
// Flag of a written and read message: an alert, read before the plain messages.
inline constexpr DWORD MSGQUEUE_MSGALERT = 0x00000001;

// Opens one end of the named queue, making the queue when it does not exist; null with the last
// error on failure. dwMaxMessages 0 means no limit: here 4 messages (fewer where the system's
// most per queue is fewer), after which a writer waits for room as in a bounded queue.
// cbMaxMessage bounds every message of this end. A named queue's size is that of its first end.
// WaitForSingleObject takes the handle: a read end is signalled while a message waits, a write
// end while there is room.
HANDLE CreateMsgQueue(LPCWSTR lpszName, LPMSGQUEUEOPTIONS lpOptions);
// Reads the next message whole. ERROR_TIMEOUT when none came within dwTimeout (ms, INFINITE,
// 0: none waits), ERROR_INSUFFICIENT_BUFFER when it does not fit (it is dropped),
// ERROR_ACCESS_DENIED on a write end, ERROR_INVALID_HANDLE once the handle is closed.
BOOL ReadMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbBufferSize,
                  LPDWORD lpNumberOfBytesRead, DWORD dwTimeout, DWORD* pdwFlags);
// Writes one message. ERROR_PIPE_NOT_CONNECTED when no read end is open, ERROR_TIMEOUT when the
// queue stayed full for dwTimeout ms, ERROR_INSUFFICIENT_BUFFER for a message above the
// maximum size, ERROR_ACCESS_DENIED on a read end.
BOOL WriteMsgQueue(HANDLE hMsgQ, LPVOID lpBuffer, DWORD cbDataSize, DWORD dwTimeout,
                   DWORD dwFlags);
// Closes the end; a wait or read in progress on it ends at once.
BOOL CloseMsgQueue(HANDLE hMsgQ);
