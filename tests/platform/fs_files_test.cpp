#include "unit_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

class FsFiles : public UnitFolderTest {
 protected:
  HANDLE Open(const std::u16string& rel, DWORD access, DWORD creation, DWORD share = 0) {
    return CreateFileW(Ce(rel).c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::string Content(const std::string& rel) { return ReadHostFile(Host(rel)); }
};

TEST_F(FsFiles, CreationDispositionsAndTheirErrors) {
  WriteHostFile(Host("Exists.txt"), "old");
  std::filesystem::create_directories(Host("Folder"));
  struct Case {
    const char16_t* rel;
    DWORD creation;
    bool opens;
    DWORD error;
    const char* content;  // of the file afterwards; "-": must not exist; nullptr: a folder
    DWORD access = GENERIC_READ | GENERIC_WRITE;
  } cases[] = {
      {u"EXISTS.TXT", CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {u"exists.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {u"exists.txt", OPEN_EXISTING, true, 0, ""},
      {u"exists.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {u"exists.txt", TRUNCATE_EXISTING, true, 0, ""},
      {u"new1.txt", CREATE_NEW, true, 0, ""},
      {u"new2.txt", CREATE_ALWAYS, true, 0, ""},
      {u"new3.txt", OPEN_ALWAYS, true, 0, ""},
      {u"new4.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
      {u"new5.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
      {u"NoFolder\\x.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, "-"},
      {u"NoFolder\\x.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, "-"},
      {u"exists.txt\\x.txt", OPEN_ALWAYS, false, ERROR_PATH_NOT_FOUND, "-"},
      {u"folder", OPEN_EXISTING, false, ERROR_ACCESS_DENIED, nullptr},
      {u"FOLDER", CREATE_ALWAYS, false, ERROR_ACCESS_DENIED, nullptr},
      {u"new6.txt", 0, false, ERROR_INVALID_PARAMETER, "-"},
      {u"new7.txt", 6, false, ERROR_INVALID_PARAMETER, "-"},
      // A folder is no file, whatever the disposition and access.
      {u"folder", CREATE_NEW, false, ERROR_ACCESS_DENIED, nullptr},
      {u"folder", OPEN_ALWAYS, false, ERROR_ACCESS_DENIED, nullptr},
      {u"folder", TRUNCATE_EXISTING, false, ERROR_ACCESS_DENIED, nullptr},
      {u"folder", OPEN_EXISTING, false, ERROR_ACCESS_DENIED, nullptr, GENERIC_READ},
      {u"folder", OPEN_ALWAYS, false, ERROR_ACCESS_DENIED, nullptr, GENERIC_READ},
      {u"exists.txt", OPEN_EXISTING, true, 0, "", GENERIC_READ},
      {u"NoFolder\\x.txt", CREATE_NEW, false, ERROR_PATH_NOT_FOUND, "-"},
      {u"NoFolder\\x.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, "-", GENERIC_READ},
      {u"exists.txt\\x.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, "-", GENERIC_READ},
      {u"new8.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "-", GENERIC_READ},
  };
  for (const Case& c : cases) {
    SetLastError(12345);
    HANDLE h = Open(c.rel, c.access, c.creation);
    std::string what = wcesim::ToUtf8(c.rel) + " disposition " + std::to_string(c.creation) + " access " +
                       std::to_string(c.access);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << what;
    EXPECT_EQ(GetLastError(), c.error) << what;
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    std::string host;
    ASSERT_TRUE(wcesim::HostPathFromCe(Ce(c.rel), host));
    if (!c.content) {
      EXPECT_TRUE(std::filesystem::is_directory(host)) << what;
    } else if (std::string(c.content) == "-") {
      EXPECT_FALSE(std::filesystem::exists(host)) << what;
    } else {
      EXPECT_EQ(ReadHostFile(host), c.content) << what;
    }
  }
  EXPECT_TRUE(std::filesystem::exists(Host("new1.txt")));  // a new file keeps the case it was given
}

TEST_F(FsFiles, TheRootAndDevicesAreNotFiles) {
  for (const char16_t* path : {u"\\", u"/"}) {
    EXPECT_EQ(CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  }
  // A device name that no driver of the unit has.
  EXPECT_EQ(CreateFileW(u"XYZ9:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CreateFileW(u"", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(FsFiles, ReadWriteSeekSizeAndTruncate) {
  HANDLE h = Open(u"Data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 99;
  EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u);
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  char buf[32] = {};
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(std::string(buf, n), "world");
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  EXPECT_EQ(Content("Data.bin"), "hello");  // other programs see writes at once
  // Beyond the end: the file grows when written there.
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_END), 7u);
  EXPECT_TRUE(WriteFile(h, "!", 1, &n, nullptr));
  EXPECT_EQ(Content("Data.bin"), std::string("hello\0\0!", 8));
  EXPECT_TRUE(WriteFile(h, nullptr, 0, &n, nullptr));
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FsFiles, FilePointerErrorsAndTheHighPart) {
  HANDLE h = Open(u"p.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, nullptr, nullptr));
  // Before the start: fails, the position stays.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // With the high part the distance is 64-bit.
  LONG high = -1;
  EXPECT_EQ(SetFilePointer(h, -3, &high, FILE_END), 7u);
  EXPECT_EQ(high, 0);
  high = 1;
  EXPECT_EQ(SetFilePointer(h, 4, &high, FILE_BEGIN), 4u);
  EXPECT_EQ(high, 1);
  high = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_BEGIN), 0u);
  DWORD sizeHigh = 77;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 10u);
  EXPECT_EQ(sizeHigh, 0u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(FsFiles, AccessRightsAndBadHandles) {
  WriteHostFile(Host("r.txt"), "abc");
  HANDLE r = Open(u"R.TXT", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  DWORD n = 5;
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(r));
  HANDLE w = Open(u"r.txt", GENERIC_WRITE, OPEN_EXISTING);
  char c;
  EXPECT_FALSE(ReadFile(w, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseHandle(w));
  EXPECT_EQ(Content("r.txt"), "abc");
  // A TRUNCATE_EXISTING without write access is refused before touching the file.
  EXPECT_EQ(Open(u"r.txt", GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Content("r.txt"), "abc");

  // Closed, never opened, and other kinds of handles.
  HANDLE closed = w;
  HANDLE find;
  WIN32_FIND_DATAW fd;
  find = FindFirstFileW(Ce(u"*").c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  for (HANDLE h : {closed, (HANDLE)NULL, INVALID_HANDLE_VALUE, find}) {
    SetLastError(0);
    EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WriteFile(h, &c, 1, &n, nullptr));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  }
  EXPECT_TRUE(CloseHandle(find));  // CloseHandle closes any kind of handle
}

TEST_F(FsFiles, TwoHandlesOnOneFileHaveTheirOwnPositions) {
  const DWORD both = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE a = Open(u"shared.txt", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, both);
  HANDLE b = Open(u"SHARED.txt", GENERIC_READ, OPEN_EXISTING, both);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(WriteFile(a, "abcdef", 6, nullptr, nullptr));
  char buf[4] = {};
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(b, buf, 3, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "abc");
  EXPECT_TRUE(CloseHandle(a));
  ASSERT_TRUE(ReadFile(b, buf, 3, &n, nullptr));  // the file stays open through b
  EXPECT_EQ(std::string(buf, n), "def");
  EXPECT_TRUE(CloseHandle(b));
}

// A handle open on a file (first) and a second handle asked for on it.
struct ShareCase {
  DWORD firstAccess, firstShare;
  DWORD access, share, creation;
  bool opens;
};
constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
const ShareCase kShareCases[] = {
    {W, SR, R, SR | SW, OPEN_EXISTING, true},      // a log open for writing, read by another
    {W, SR, R, SR, OPEN_EXISTING, false},          // ... but the reader must let the writer write
    {W, SR, W, SR | SW, OPEN_EXISTING, false},     // the first does not share writing
    {R, SR, R, SR, OPEN_EXISTING, true},           // two readers
    {R, 0, R, SR | SW, OPEN_EXISTING, false},      // the first shares nothing
    {0, 0, R | W, 0, OPEN_EXISTING, true},         // a handle without data access shares all
    {R, SR, W, SR, TRUNCATE_EXISTING, false},      // refused before it empties the file
    {R, SR, W, SR, CREATE_ALWAYS, false},          // the same
    {R, SR | SW, W, SR | SW, CREATE_ALWAYS, true},
};

// The share modes of the handles open on a file decide whether another handle may
// open it, and whether it may be deleted, moved or copied over (error 32, as on the
// device); a refused open leaves the file as it was, also when it would empty it.
TEST_F(FsFiles, ShareModesDecideBetweenHandles) {
  for (const ShareCase& c : kShareCases) {
    WriteHostFile(Host("f.txt"), "kept");
    HANDLE first = Open(u"f.txt", c.firstAccess, OPEN_EXISTING, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    SetLastError(0);
    HANDLE second = Open(u"F.TXT", c.access, c.creation, c.share);
    std::string what = std::to_string(&c - kShareCases);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens) << "case " << what;
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION) << "case " << what;
      EXPECT_EQ(Content("f.txt"), "kept") << "case " << what;
    } else {
      CloseHandle(second);
    }
    CloseHandle(first);
  }

  // While a handle is open the file stays where it is; once closed it can go.
  WriteHostFile(Host("f.txt"), "kept");
  WriteHostFile(Host("other.txt"), "other");
  HANDLE h = Open(u"f.txt", R, OPEN_EXISTING, SR | SW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileW(Ce(u"f.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFileW(Ce(u"f.txt").c_str(), Ce(u"g.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(CopyFileW(Ce(u"other.txt").c_str(), Ce(u"f.txt").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Content("f.txt"), "kept");
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(MoveFileW(Ce(u"f.txt").c_str(), Ce(u"g.txt").c_str()));
  EXPECT_TRUE(DeleteFileW(Ce(u"g.txt").c_str()));
}

// The first handle held by another program of the unit: its share mode decides as
// one of this program's does, and it keeps the file from being deleted or moved. A
// program killed with the file open leaves nothing behind: the file opens without
// sharing and goes.
TEST_F(FsFiles, ShareModesHoldBetweenProgramsAndEndWithAKilledOne) {
  for (const ShareCase& c : kShareCases) {
    std::string what = "case " + std::to_string(&c - kShareCases);
    WriteHostFile(Host("f.txt"), "kept");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t other = fork();
    if (other == 0) {
      char opened = Open(u"f.txt", c.firstAccess, OPEN_EXISTING, c.firstShare) != INVALID_HANDLE_VALUE;
      if (write(ready[1], &opened, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);  // so that a child that ends before it writes ends the read too
    char opened = 0;
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    close(ready[0]);
    EXPECT_TRUE(opened) << what;
    SetLastError(0);
    HANDLE second = Open(u"F.TXT", c.access, c.creation, c.share);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens) << what;
    if (second == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION) << what;
      EXPECT_EQ(Content("f.txt"), "kept") << what;
    } else {
      CloseHandle(second);
    }
    if (c.firstAccess) {
      EXPECT_FALSE(DeleteFileW(Ce(u"f.txt").c_str())) << what;
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION) << what;
      EXPECT_FALSE(MoveFileW(Ce(u"f.txt").c_str(), Ce(u"g.txt").c_str())) << what;
    }
    kill(other, SIGKILL);
    ASSERT_EQ(waitpid(other, nullptr, 0), other);
    HANDLE alone = Open(u"f.txt", R | W, OPEN_EXISTING, 0);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE) << what;
    CloseHandle(alone);
    EXPECT_TRUE(DeleteFileW(Ce(u"f.txt").c_str())) << what;
  }
}

// The table of open files damaged by hand (cut short, or garbage), also while a
// program has it in use: the share modes go on deciding, the damage counting for
// nothing, and the table is whole records again. In a unit of its own, since the
// damage would wipe the records of the other tests' programs.
class FsFilesTable : public ForkedUnitTest {};

TEST_F(FsFilesTable, ADamagedTableCountsForNothing) {
  MakeUnit("");
  const std::string table = m_unit + "/open_files.tab";
  std::string garbage(4099, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = (char)(i * 131 + 7);
  const std::string cases[] = {"", "abc", garbage, std::string(48 * 3 + 5, '\xff')};
  auto child = [&] {
    Enter();
    auto open = [](const char16_t* name, DWORD access, DWORD creation, DWORD share) {
      return CreateFileW(name, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    for (int c = 0; c < 4; ++c) {
      // The step that failed, as the exit code: 10 * case + step.
      auto fail = [c](int step) { exit(10 * c + step); };
      WriteHostFile(m_unit + "/f.txt", "kept");
      HANDLE held = open(u"\\f.txt", R, OPEN_EXISTING, SR);  // the table in use when it is damaged
      if (held == INVALID_HANDLE_VALUE) fail(1);
      WriteHostFile(table, cases[c]);
      HANDLE other = open(u"\\other.txt", R | W, CREATE_ALWAYS, 0);
      if (other == INVALID_HANDLE_VALUE) fail(2);
      CloseHandle(other);
      CloseHandle(held);
      HANDLE first = open(u"\\f.txt", R | W, OPEN_EXISTING, 0);
      if (first == INVALID_HANDLE_VALUE) fail(3);
      SetLastError(0);
      if (open(u"\\f.txt", R, OPEN_EXISTING, SR | SW) != INVALID_HANDLE_VALUE ||
          GetLastError() != ERROR_SHARING_VIOLATION)
        fail(4);
      if (DeleteFileW(u"\\f.txt")) fail(5);
      CloseHandle(first);
      if (!DeleteFileW(u"\\f.txt")) fail(6);
      if (std::filesystem::file_size(table) % 48 != 0) fail(7);
    }
    exit(0);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// A table whose every slot holds a handle of a program that has ended takes the next
// handle in one of those slots: it does not grow.
TEST_F(FsFilesTable, AFullTableReusesTheSlotsOfEndedPrograms) {
  MakeUnit("");
  const std::string table = m_unit + "/open_files.tab";
  if (!InRunAnew()) {
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    // 64 records of 48 bytes: device, inode, process id, access, share, unused, start, handle number.
    std::string records;
    for (uint64_t i = 0; i < 64; ++i) {
      const uint64_t dev = 1, ino = 1000 + i, start = 1, id = i + 1;
      const int32_t pid = ended;
      const uint32_t access = R, share = 0, unused = 0;
      for (const auto& field : {std::string((const char*)&dev, 8), std::string((const char*)&ino, 8),
                                std::string((const char*)&pid, 4), std::string((const char*)&access, 4),
                                std::string((const char*)&share, 4), std::string((const char*)&unused, 4),
                                std::string((const char*)&start, 8), std::string((const char*)&id, 8)})
        records += field;
    }
    WriteHostFile(table, records);
  }
  auto child = [&] {
    Enter();
    HANDLE h = CreateFileW(u"\\f.txt", R, SR, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) exit(1);
    exit(std::filesystem::file_size(table) == 64 * 48 ? 0 : 2);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
