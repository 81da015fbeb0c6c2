// Change notifications on a folder: which changes signal a handle, and until when.
#include "unit_fixture.h"

#include <wcesim/script.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

class FsNotify : public UnitFolderTest {
 protected:
  void SetUp() override {
    UnitFolderTest::SetUp();
    WriteHostFile(Host("a.txt"), "1234");
    WriteHostFile(Host("sub/inner.txt"), "1234");
  }
  static bool Signalled(HANDLE h) { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
  // Writes text over the start of an existing file, as a program does.
  static void Overwrite(const std::u16string& path, const char* text) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, text, (DWORD)strlen(text), &written, NULL));
    EXPECT_TRUE(CloseHandle(h));
  }
};

TEST_F(FsNotify, TheChangesItsFilterNamesSignalTheHandle) {
  const DWORD kWrite = FILE_NOTIFY_CHANGE_LAST_WRITE;
  const DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME;
  const DWORD kFolders = FILE_NOTIFY_CHANGE_DIR_NAME;
  struct Case {
    const char* what;
    DWORD filter;
    std::function<void()> change;
    bool signalled;
  } cases[] = {
      {"nothing", kWrite | kNames | kFolders, [] {}, false},
      {"a read", kWrite | kNames | kFolders,
       [&] {
         HANDLE h = CreateFileW(Ce(u"a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
         char buf[4];
         DWORD read = 0;
         EXPECT_TRUE(ReadFile(h, buf, 4, &read, NULL));
         CloseHandle(h);
       },
       false},
      {"same size rewrite, write filter", kWrite, [&] { Overwrite(Ce(u"a.txt"), "5678"); }, true},
      {"same size rewrite, size filter", FILE_NOTIFY_CHANGE_SIZE, [&] { Overwrite(Ce(u"a.txt"), "5678"); }, true},
      {"same size rewrite, names filter", kNames | kFolders, [&] { Overwrite(Ce(u"a.txt"), "5678"); }, false},
      {"new file, names filter", kNames, [&] { WriteHostFile(Host("b.txt"), "x"); }, true},
      {"new file, folders filter", kFolders, [&] { WriteHostFile(Host("b.txt"), "x"); }, false},
      {"new folder, folders filter", kFolders, [&] { EXPECT_TRUE(CreateDirectoryW(Ce(u"new").c_str(), NULL)); },
       true},
      {"new folder, names filter", kNames, [&] { EXPECT_TRUE(CreateDirectoryW(Ce(u"new").c_str(), NULL)); }, false},
      {"deleted file", kNames, [&] { EXPECT_TRUE(DeleteFileW(Ce(u"a.txt").c_str())); }, true},
      {"renamed file", kNames, [&] { EXPECT_TRUE(MoveFileW(Ce(u"a.txt").c_str(), Ce(u"c.txt").c_str())); }, true},
      {"a write in a subfolder", kWrite | kNames | kFolders, [&] { Overwrite(Ce(u"sub\\inner.txt"), "5678"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    HANDLE h = FindFirstChangeNotificationW(Ce().c_str(), FALSE, c.filter);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Signalled(h));
    c.change();
    EXPECT_EQ(Signalled(h), c.signalled);
    EXPECT_TRUE(FindCloseChangeNotification(h));
  }
}

TEST_F(FsNotify, TheHandleStaysSignalledUntilFindNextAndALaterChangeSignalsAgain) {
  HANDLE h = FindFirstChangeNotificationW(Ce().c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Overwrite(Ce(u"a.txt"), "5678");
  Overwrite(Ce(u"a.txt"), "9abc");
  EXPECT_TRUE(Signalled(h));
  EXPECT_TRUE(Signalled(h));
  EXPECT_TRUE(FindNextChangeNotification(h));
  EXPECT_FALSE(Signalled(h));
  Overwrite(Ce(u"a.txt"), "def0");
  EXPECT_TRUE(Signalled(h));
  EXPECT_TRUE(FindCloseChangeNotification(h));
}

// Handles on one folder answer each to their own filter, also once another is closed.
TEST_F(FsNotify, HandlesOnOneFolderAnswerEachToTheirOwnFilter) {
  HANDLE writes = FindFirstChangeNotificationW(Ce().c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  HANDLE names = FindFirstChangeNotificationW(Ce().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(writes, INVALID_HANDLE_VALUE);
  ASSERT_NE(names, INVALID_HANDLE_VALUE);
  Overwrite(Ce(u"a.txt"), "5678");
  EXPECT_TRUE(Signalled(writes));
  EXPECT_FALSE(Signalled(names));
  EXPECT_TRUE(FindCloseChangeNotification(writes));
  WriteHostFile(Host("b.txt"), "x");
  EXPECT_TRUE(Signalled(names));
  EXPECT_TRUE(FindNextChangeNotification(names));
  Overwrite(Ce(u"a.txt"), "9abc");
  EXPECT_FALSE(Signalled(names));
  HANDLE again = FindFirstChangeNotificationW(Ce().c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Signalled(again));  // the changes before it are not its own
  Overwrite(Ce(u"a.txt"), "def0");
  EXPECT_TRUE(Signalled(again));
  EXPECT_TRUE(FindCloseChangeNotification(again));
  EXPECT_TRUE(FindCloseChangeNotification(names));
}

TEST_F(FsNotify, TheFolderItselfMovedOrDeletedSignals) {
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "deleted");
    HANDLE h = FindFirstChangeNotificationW(Ce(u"sub").c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    if (moved) {
      EXPECT_TRUE(MoveFileW(Ce(u"sub").c_str(), Ce(u"other").c_str()));
    } else {
      std::filesystem::remove_all(Host("sub"));
    }
    EXPECT_TRUE(Signalled(h));
    EXPECT_TRUE(FindCloseChangeNotification(h));
    std::filesystem::remove_all(Host("other"));
    WriteHostFile(Host("sub/inner.txt"), "1234");
  }
}

// A handle whose folder was deleted sees nothing of what happens at its path any more:
// it stays signalled, also after FindNextChangeNotification and once a folder of the
// same name holds new files, so that nobody takes its silence for no change.
TEST_F(FsNotify, AHandleWhoseFolderWasDeletedStaysSignalled) {
  HANDLE h = FindFirstChangeNotificationW(Ce(u"sub").c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::filesystem::remove_all(Host("sub"));
  EXPECT_TRUE(Signalled(h));
  EXPECT_TRUE(FindNextChangeNotification(h));
  EXPECT_TRUE(Signalled(h));
  WriteHostFile(Host("sub/inner.txt"), "5678");
  EXPECT_TRUE(FindNextChangeNotification(h));
  EXPECT_TRUE(Signalled(h));
  EXPECT_TRUE(FindCloseChangeNotification(h));
}

// A wait that blocks ends when another thread changes the folder (whichever of the
// two comes first). The writer counts with the virtual clock's scheduler until the
// wait has ended: were it unknown, a wait with every known thread waiting and no
// deadline would end the process as idle after a moment of real time, before a
// writer slow to start (a loaded machine) had written.
TEST_F(FsNotify, ABlockedWaitEndsAtAChange) {
  HANDLE h = FindFirstChangeNotificationW(Ce().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::mutex mu;
  std::condition_variable cv;
  bool ended = false;
  wcesim::SchedThreadAnnounce();
  std::thread writer([&] {
    wcesim::SchedThreadBegin();
    WriteHostFile(Host("b.txt"), "x");
    {
      // Should the wait never end, the process is ended as idle half a minute later.
      std::unique_lock<std::mutex> lk(mu);
      cv.wait_for(lk, std::chrono::seconds(30), [&] { return ended; });
    }
    wcesim::SchedThreadEnd();
  });
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), (DWORD)WAIT_OBJECT_0);
  {
    std::lock_guard<std::mutex> g(mu);
    ended = true;
  }
  cv.notify_one();
  writer.join();
  EXPECT_TRUE(FindCloseChangeNotification(h));
}

TEST_F(FsNotify, WhatCannotBeWatched) {
  struct Case {
    std::u16string path;
    BOOL subtree;
    DWORD filter;
    DWORD error;
  } cases[] = {
      {Ce(u"missing"), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_PATH_NOT_FOUND},
      {Ce(u"a.txt"), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_DIRECTORY},
      {Ce(), TRUE, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_NOT_SUPPORTED},
      {Ce(), FALSE, 0, ERROR_INVALID_PARAMETER},
      {Ce(), FALSE, 0x80000000u, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(wcesim::ToUtf8(c.path));
    EXPECT_EQ(FindFirstChangeNotificationW(c.path.c_str(), c.subtree, c.filter), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The two other calls take change notifications only.
  HANDLE event = CreateEventW(NULL, TRUE, FALSE, NULL);
  EXPECT_FALSE(FindNextChangeNotification(event));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindCloseChangeNotification(event));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(event));
}

}  // namespace
