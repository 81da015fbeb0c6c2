/*
 * Checks the kernel calls that concern the running module, interlocked counters, handles and local
 * memory. The module cases compare return value, buffer and last error together, since truncation
 * shows fully only in all three. The handle cases go past the public API and insert their own
 * objects into the table, then close them through CloseHandle, with a live count showing when the
 * objects are destroyed. Threads hammer the counters and the table, and the totals are checked
 * after they are joined.
 */
#include "unit_fixture.h"
// The kernel's own handle table, which the platform's areas share.
#include "../../platform/src/kernel/handles.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(KernelModule, FileNameIsTheExecutablesCePath) {
  WCHAR buf[MAX_PATH];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(NULL, buf, MAX_PATH), 18u);
  EXPECT_EQ(std::u16string(buf), u"\\bin\\test_platform");
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(NULL), buf, MAX_PATH), 18u);
  // The folders beside it are found from it, as the programs do.
  std::u16string folder(buf, std::u16string(buf).rfind(u'\\'));
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

TEST(KernelModule, FileNameTruncatesAsWindowsDoes) {
  // Sizes 19 and 18 both return 18, so only the last error tells a full fit from a cut one. With
  // 18, 17 characters and the terminator are stored.
  struct Case {
    DWORD size;
    DWORD result;
    const char16_t* text;
    DWORD error;
  } cases[] = {
      {19, 18, u"\\bin\\test_platform", 0},
      {18, 18, u"\\bin\\test_platfor", ERROR_INSUFFICIENT_BUFFER},
      {5, 5, u"\\bin", ERROR_INSUFFICIENT_BUFFER},
      {1, 1, u"", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    WCHAR buf[32];
    // The filler makes a write at buf[c.size] visible; buf must therefore stay longer than the
    // largest size tried.
    std::fill(std::begin(buf), std::end(buf), u'#');
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(NULL, buf, c.size), c.result) << c.size;
    EXPECT_EQ(std::u16string(buf), c.text) << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
    EXPECT_EQ(buf[c.size], u'#') << "wrote past the buffer, size " << c.size;
  }
  // With size 0 there is no room even for a terminator, so nothing may be written.
  WCHAR untouched = u'#';
  EXPECT_EQ(GetModuleFileNameW(NULL, &untouched, 0), 0u);
  EXPECT_EQ(untouched, u'#');
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST(KernelModule, ModuleHandles) {
  HMODULE self = GetModuleHandleW(NULL);
  EXPECT_NE(self, nullptr);
  // The name matches without regard to case, and with .exe although the file has no extension.
  EXPECT_EQ(GetModuleHandleW(u"TEST_PLATFORM.exe"), self);
  EXPECT_EQ(GetModuleHandleW(u"coredll.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}

TEST(KernelInterlocked, CountersAreAtomic) {
  LONG volatile n = 0;
  constexpr int kThreads = 8, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      // A round adds 2 and takes 1 away, so 8 threads of 20000 rounds must end at 160000; a lost
      // update would change the sum.
      for (int i = 0; i < kRounds; ++i) {
        InterlockedIncrement(&n);
        InterlockedIncrement(&n);
        InterlockedDecrement(&n);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(n, kThreads * kRounds);

  LONG volatile v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  // Increment and decrement return the new value, the exchanges the old one.
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 9);  // no match: unchanged
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  LONG volatile top = 0x7FFFFFFF;
  EXPECT_EQ(InterlockedIncrement(&top), (LONG)0x80000000);  // wraps as on the device
}

TEST(KernelHandles, ClosingBadHandlesFails) {
  for (HANDLE h : {(HANDLE)NULL, INVALID_HANDLE_VALUE, (HANDLE)(uintptr_t)0x12345}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  }
}

// Counts its living instances in a counter owned by the test, which must outlive the objects
// because only a reference is kept.
struct Counted : wcesim::KernelObject {
  explicit Counted(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
  ~Counted() override { --m_alive; }
  std::atomic<int>& m_alive;
};
struct OtherKind : wcesim::KernelObject {};

TEST(KernelHandles, ObjectsLiveUntilTheirLastHandleIsClosed) {
  std::atomic<int> alive{0};
  auto obj = std::make_shared<Counted>(alive);
  HANDLE a = wcesim::HandleInsert(obj);
  HANDLE b = wcesim::HandleInsert(obj);
  // From here the table alone keeps the object alive, so alive shows when the table lets go.
  obj.reset();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a, b);
  EXPECT_EQ(wcesim::HandleGet<Counted>(b).get(), wcesim::HandleGet<Counted>(a).get());
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_FALSE(CloseHandle(a));  // closed twice
  EXPECT_EQ(alive, 1);
  // A removal that asks for the wrong type must leave the handle open; the CloseHandle after it
  // proves that it did.
  EXPECT_FALSE(wcesim::HandleRemoveIf<OtherKind>(b));
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(wcesim::HandleLookup(b), nullptr);
}

TEST(KernelHandles, ValuesAreNotReusedSoonAndTheTableIsThreadSafe) {
  std::atomic<int> alive{0};
  constexpr int kThreads = 8, kRounds = 2000;
  // Sized before the threads start, and each thread appends to its own inner vector, so no lock is
  // needed.
  std::vector<std::vector<uintptr_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        HANDLE h = wcesim::HandleInsert(std::make_shared<Counted>(alive));
        seen[t].push_back((uintptr_t)h);
        ASSERT_TRUE(wcesim::HandleGet<Counted>(h));
        ASSERT_TRUE(CloseHandle(h));
      }
    });
  for (std::thread& t : threads) t.join();
  std::set<uintptr_t> all;
  for (auto& v : seen) all.insert(v.begin(), v.end());
  // Handles are closed before the thread's next insert, yet all 16000 values must differ, so that
  // a stale handle does not soon name a new object.
  EXPECT_EQ(all.size(), (size_t)(kThreads * kRounds));
  EXPECT_EQ(all.count(0), 0u);
  EXPECT_EQ(all.count((uintptr_t)INVALID_HANDLE_VALUE), 0u);
  EXPECT_EQ(alive, 0);
}

TEST(KernelMemory, LocalAllocZeroesOnRequest) {
  BYTE* p = static_cast<BYTE*>(LocalAlloc(LPTR, 64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(LocalFree(p), nullptr);
  // A request for zero bytes still yields a pointer that is not null and has to be freed.
  HLOCAL empty = LocalAlloc(LMEM_FIXED, 0);
  EXPECT_NE(empty, nullptr);
  LocalFree(empty);
}

}  // namespace
