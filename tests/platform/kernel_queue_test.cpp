// Mutexes, thread priorities and message queues on the test unit's virtual clock.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <msgqueue.h>

#include "unit_fixture.h"

namespace {

HANDLE Start(LPTHREAD_START_ROUTINE fn, void* param) {
  HANDLE h = CreateThread(nullptr, 0, fn, param, 0, nullptr);
  EXPECT_NE(h, nullptr);
  return h;
}

DWORD ExitCode(HANDLE thread) {
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  return code;
}

MSGQUEUEOPTIONS Options(bool read, DWORD maxMessages = 2, DWORD maxSize = 8, DWORD flags = 0) {
  MSGQUEUEOPTIONS o = {sizeof(MSGQUEUEOPTIONS), flags, maxMessages, maxSize, read ? TRUE : FALSE};
  return o;
}

std::u16string UniqueName(const char16_t* base) {
  return base + std::u16string(u"-") + wcesim::FromUtf8(std::to_string(getpid()));
}

}  // namespace

// The owner takes its mutex again; another thread waits until the last release, and
// a release by a thread that does not own it fails.
TEST(KernelMutex, OwnerTakesAgainOthersWait) {
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), (DWORD)WAIT_OBJECT_0);  // depth 2
  struct Ctx {
    HANDLE m;
    DWORD tickTaken = 0;
  } ctx{m};
  HANDLE t = Start(
      [](LPVOID p) -> DWORD {
        Ctx* c = static_cast<Ctx*>(p);
        if (ReleaseMutex(c->m) || GetLastError() != ERROR_NOT_OWNER) return 1;
        if (WaitForSingleObject(c->m, INFINITE) != WAIT_OBJECT_0) return 2;
        c->tickTaken = GetTickCount();
        return ReleaseMutex(c->m) ? 0 : 3;
      },
      &ctx);
  DWORD start = GetTickCount();
  Sleep(100);
  EXPECT_TRUE(ReleaseMutex(m));
  Sleep(100);  // still held once
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(t, 5000), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(t), 0u);
  EXPECT_EQ(ctx.tickTaken - start, 200u);
  EXPECT_FALSE(ReleaseMutex(m));
  CloseHandle(t);
  CloseHandle(m);
}

// A name held open by another program of the unit exists for this one (183), and is
// free again once that program has ended; the second create does not own it.
TEST(KernelMutex, NamedMutexIsOneForTheUnit) {
  std::u16string name = UniqueName(u"KernelMutexTest");
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HANDLE m = CreateMutexW(nullptr, TRUE, name.c_str());
    char c = m && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
    (void)!write(fromChild[1], &c, 1);
    (void)!read(toChild[0], &c, 1);  // hold it until told
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(fromChild[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  HANDLE m = CreateMutexW(nullptr, TRUE, name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(ReleaseMutex(m));  // not owned: the create found it
  CloseHandle(m);
  (void)!write(toChild[1], &c, 1);
  int status = 0;
  waitpid(pid, &status, 0);
  m = CreateMutexW(nullptr, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(ReleaseMutex(m));
  // A second create in the same program finds it too.
  HANDLE again = CreateMutexW(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  CloseHandle(again);
  CloseHandle(m);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
}

TEST(KernelThreads, PrioritiesAreKeptPerThread) {
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE t = Start([](LPVOID g) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(g), INFINITE); }, gate);
  EXPECT_EQ(CeGetThreadPriority(t), 251);
  EXPECT_TRUE(CeSetThreadPriority(t, 200));
  EXPECT_EQ(CeGetThreadPriority(t), 200);
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(CeGetThreadPriority(t), 252);
  EXPECT_EQ(CeGetThreadPriority(GetCurrentThread()), 251);  // the caller's own is untouched
  EXPECT_FALSE(CeSetThreadPriority(t, 256));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(CeSetThreadPriority(gate, 100));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(CeGetThreadPriority(gate), THREAD_PRIORITY_ERROR_RETURN);
  SetEvent(gate);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  CloseHandle(gate);
}

// Messages come out whole and in order; the read end is signalled while messages
// wait; errors leave the queue as it was.
TEST(KernelMsgQueue, MessagesInOrderAndErrors) {
  MSGQUEUEOPTIONS ro = Options(true), wo = Options(false);
  HANDLE r = CreateMsgQueue(nullptr, &ro);
  ASSERT_NE(r, nullptr);
  HANDLE w = OpenMsgQueue(nullptr, r, &wo);
  ASSERT_NE(w, nullptr);
  BYTE buf[16];
  DWORD got = 99, flags = 99;
  struct Bad {
    const char* what;
    BOOL result;
    DWORD error;
  } bad[] = {
      {"read empty", ReadMsgQueue(r, buf, sizeof buf, &got, 0, &flags), ERROR_TIMEOUT},
      {"read a write end", ReadMsgQueue(w, buf, sizeof buf, &got, 0, &flags), ERROR_INVALID_HANDLE},
      {"write a read end", WriteMsgQueue(r, buf, 1, 0, 0), ERROR_INVALID_HANDLE},
      {"too large", WriteMsgQueue(w, buf, 9, 0, 0), ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(b.result) << b.what;
  }
  EXPECT_EQ(WaitForSingleObject(r, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(WriteMsgQueue(w, (LPVOID) "abc", 3, 0, 0));
  EXPECT_TRUE(WriteMsgQueue(w, (LPVOID) "defgh", 5, 0, 0));
  EXPECT_FALSE(WriteMsgQueue(w, (LPVOID) "x", 1, 0, 0));  // full: two messages
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(r, 0), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(r, 0), (DWORD)WAIT_OBJECT_0);  // a wait takes nothing
  EXPECT_FALSE(ReadMsgQueue(r, buf, 2, &got, 0, &flags));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(ReadMsgQueue(r, buf, sizeof buf, &got, 0, &flags));
  EXPECT_EQ(std::string((char*)buf, got), "abc");
  ASSERT_TRUE(ReadMsgQueue(r, buf, sizeof buf, &got, INFINITE, &flags));
  EXPECT_EQ(std::string((char*)buf, got), "defgh");
  MSGQUEUEINFO info = {};
  info.dwSize = sizeof info;
  ASSERT_TRUE(GetMsgQueueInfo(w, &info));
  EXPECT_EQ(info.dwCurrentMessages, 0u);
  EXPECT_EQ(info.dwMaxQueueMessages, 2u);
  EXPECT_EQ(info.wNumReaders, 1);
  EXPECT_EQ(info.wNumWriters, 1);
  // Without a read end a write fails, unless the queue allows it.
  EXPECT_TRUE(CloseMsgQueue(r));
  EXPECT_FALSE(WriteMsgQueue(w, (LPVOID) "abc", 3, 0, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PIPE_NOT_CONNECTED);
  EXPECT_TRUE(CloseMsgQueue(w));
  EXPECT_FALSE(CloseMsgQueue(w));
  MSGQUEUEOPTIONS broken = Options(false, 0, 8, MSGQUEUE_ALLOW_BROKEN);
  HANDLE lone = CreateMsgQueue(nullptr, &broken);
  EXPECT_TRUE(WriteMsgQueue(lone, (LPVOID) "abc", 3, 0, 0));
  CloseMsgQueue(lone);
  MSGQUEUEOPTIONS zero = Options(true, 2, 0);
  EXPECT_EQ(CreateMsgQueue(nullptr, &zero), nullptr);
}

// A reader that waits without end is woken by a writer that sleeps first; a timed
// read ends at its time; a writer waiting for room goes on when a message is read.
// None of it takes real time.
TEST(KernelMsgQueue, WaitsRunOnTheUnitClock) {
  std::u16string name = UniqueName(u"KernelMsgQueueTest");
  MSGQUEUEOPTIONS ro = Options(true, 1), wo = Options(false, 1);
  HANDLE r = CreateMsgQueue(name.c_str(), &ro);
  HANDLE w = CreateMsgQueue(name.c_str(), &wo);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(r && w);
  auto realStart = std::chrono::steady_clock::now();
  DWORD start = GetTickCount();
  HANDLE writer = Start(
      [](LPVOID p) -> DWORD {
        HANDLE w = static_cast<HANDLE>(p);
        // A timed wait, not a Sleep: a sleep moves the virtual clock at once.
        HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        WaitForSingleObject(never, 3000);
        CloseHandle(never);
        if (!WriteMsgQueue(w, (LPVOID) "1", 1, INFINITE, 0)) return 1;
        // The queue holds one message: this one waits until the reader takes the first.
        if (!WriteMsgQueue(w, (LPVOID) "2", 1, INFINITE, 0)) return 2;
        return GetTickCount();
      },
      w);
  BYTE buf[8];
  DWORD got = 0, flags = 0;
  EXPECT_FALSE(ReadMsgQueue(r, buf, sizeof buf, &got, 1000, &flags));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
  EXPECT_EQ(GetTickCount() - start, 1000u);
  // The writer puts "1" at 3000 and then waits for room for "2".
  HANDLE pause = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(pause, 2500);
  CloseHandle(pause);
  ASSERT_TRUE(ReadMsgQueue(r, buf, sizeof buf, &got, INFINITE, &flags));
  EXPECT_EQ(buf[0], '1');
  EXPECT_EQ(GetTickCount() - start, 3500u);
  HANDLE both[] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), r};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, INFINITE), (DWORD)WAIT_OBJECT_0 + 1);
  ASSERT_TRUE(ReadMsgQueue(r, buf, sizeof buf, &got, 0, &flags));
  EXPECT_EQ(buf[0], '2');
  EXPECT_EQ(WaitForSingleObject(writer, INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(writer) - start, 3500u);
  // (Less real time than unit time: waits that waited for real would take as long.)
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::milliseconds(3500));
  CloseHandle(both[0]);
  CloseHandle(writer);
  CloseMsgQueue(r);
  CloseMsgQueue(w);
}
