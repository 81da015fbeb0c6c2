/*
 * Checks the calls that query, create, remove, delete, move and copy files and folders by path.
 * Each test acts through the unit's paths, often in another case than the names on disk, and then
 * looks at the host's files to see what really happened. Failing calls are mostly kept in tables
 * of path and expected error, followed by a check that the files they named are unchanged. Steps
 * within a test build on each other, so their order matters.
 */
#include "unit_fixture.h"

namespace {

class FsFolders : public UnitFolderTest {
 protected:
  // Dir has something in it and Empty has not, which the removal tests rely on. The mixed case
  // lets paths such as DIR or dir show that names are found without regard to case.
  void SetUp() override {
    UnitFolderTest::SetUp();
    WriteHostFile(Host("Dir/File.txt"), "content");
    std::filesystem::create_directories(Host("Empty"));
  }
};

TEST_F(FsFolders, AttributesAndTheirErrors) {
  // A missing last name gives ERROR_FILE_NOT_FOUND; a missing folder before it, or a file used as
  // a folder, gives ERROR_PATH_NOT_FOUND.
  struct Case {
    std::u16string path;
    DWORD attributes;
    DWORD error;
  } cases[] = {
      {u"\\", FILE_ATTRIBUTE_DIRECTORY, 0},
      {Ce(u"DIR"), FILE_ATTRIBUTE_DIRECTORY, 0},
      {Ce(u"dir\\file.TXT"), FILE_ATTRIBUTE_NORMAL, 0},
      {Ce(u"dir\\file.txt\\"), FILE_ATTRIBUTE_NORMAL, 0},  // a '\\' at the end names the file, as on the device
      {Ce(u"dir\\"), FILE_ATTRIBUTE_DIRECTORY, 0},
      {Ce(u"dir\\none.txt"), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {Ce(u"nodir\\none.txt"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {Ce(u"dir\\file.txt\\x"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {u"", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {u"BKL1:", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Cleared so that the rows with error 0 also prove that a successful query leaves the last
    // error alone.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(c.path.c_str()), c.attributes) << wcesim::ToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << wcesim::ToUtf8(c.path);
  }
}

TEST_F(FsFolders, CreateAndRemoveFolders) {
  EXPECT_TRUE(CreateDirectoryW(Ce(u"New").c_str(), nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(Host("New")));
  struct Case {
    // Lambdas without captures convert to this pointer type, so two calls with different
    // parameters can share one table.
    BOOL (*call)(const std::u16string&);
    std::u16string path;
    DWORD error;
  } cases[] = {
      {[](const std::u16string& p) { return CreateDirectoryW(p.c_str(), nullptr); }, Ce(u"NEW"), ERROR_ALREADY_EXISTS},
      {[](const std::u16string& p) { return CreateDirectoryW(p.c_str(), nullptr); }, Ce(u"dir\\file.txt"),
       ERROR_ALREADY_EXISTS},
      {[](const std::u16string& p) { return CreateDirectoryW(p.c_str(), nullptr); }, u"\\", ERROR_ALREADY_EXISTS},
      {[](const std::u16string& p) { return CreateDirectoryW(p.c_str(), nullptr); }, Ce(u"a\\b"), ERROR_PATH_NOT_FOUND},
      {[](const std::u16string& p) { return RemoveDirectoryW(p.c_str()); }, Ce(u"Dir"), ERROR_DIR_NOT_EMPTY},
      {[](const std::u16string& p) { return RemoveDirectoryW(p.c_str()); }, Ce(u"Dir\\File.txt"), ERROR_DIRECTORY},
      {[](const std::u16string& p) { return RemoveDirectoryW(p.c_str()); }, Ce(u"gone"), ERROR_FILE_NOT_FOUND},
      {[](const std::u16string& p) { return RemoveDirectoryW(p.c_str()); }, Ce(u"gone\\x"), ERROR_PATH_NOT_FOUND},
      {[](const std::u16string& p) { return RemoveDirectoryW(p.c_str()); }, u"\\", ERROR_ACCESS_DENIED},
  };
  // The NEW row depends on the folder New made above. The a\b row shows that only the last folder
  // of a path is created: a does not exist, so the call fails.
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(c.call(c.path)) << wcesim::ToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << wcesim::ToUtf8(c.path);
  }
  EXPECT_TRUE(RemoveDirectoryW(Ce(u"EMPTY").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(Ce(u"new").c_str()));
  EXPECT_FALSE(std::filesystem::exists(Host("Empty")));
  // The refused removals of Dir and of the file in it took nothing away.
  EXPECT_TRUE(std::filesystem::exists(Host("Dir/File.txt")));
}

TEST_F(FsFolders, DeleteFiles) {
  // A folder is refused here even though the path exists; RemoveDirectoryW is the call for it.
  EXPECT_FALSE(DeleteFileW(Ce(u"Dir").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(Ce(u"dir\\other.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW(Ce(u"nodir\\other.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // Comes last because the file has to outlive the failing calls before it.
  EXPECT_TRUE(DeleteFileW(Ce(u"DIR\\FILE.TXT").c_str()));
  EXPECT_FALSE(std::filesystem::exists(Host("Dir/File.txt")));
}

TEST_F(FsFolders, MoveFiles) {
  WriteHostFile(Host("other.txt"), "other");
  struct Case {
    const char16_t* from;
    const char16_t* to;
    DWORD error;
  } failing[] = {
      {u"missing.txt", u"x.txt", ERROR_FILE_NOT_FOUND},
      {u"nodir\\missing.txt", u"x.txt", ERROR_PATH_NOT_FOUND},
      {u"dir\\file.txt", u"OTHER.txt", ERROR_ALREADY_EXISTS},  // never replaces
      {u"dir\\file.txt", u"nodir\\x.txt", ERROR_PATH_NOT_FOUND},
  };
  // None of these may move anything: dir\file.txt is the source of two rows and of the successful
  // move further down.
  for (const Case& c : failing) {
    SetLastError(0);
    EXPECT_FALSE(MoveFileW(Ce(c.from).c_str(), Ce(c.to).c_str())) << wcesim::ToUtf8(c.from);
    EXPECT_EQ(GetLastError(), c.error) << wcesim::ToUtf8(c.from);
  }
  EXPECT_EQ(ReadHostFile(Host("other.txt")), "other");

  // The file changes folder and name in one call, and the new name keeps the case given in the
  // destination.
  EXPECT_TRUE(MoveFileW(Ce(u"DIR\\file.txt").c_str(), Ce(u"empty\\Moved.txt").c_str()));
  EXPECT_EQ(ReadHostFile(Host("Empty/Moved.txt")), "content");
  // Only the case of the name changes.
  EXPECT_TRUE(MoveFileW(Ce(u"empty\\moved.txt").c_str(), Ce(u"EMPTY\\MOVED.TXT").c_str()));
  // Without regard to case the destination already exists, as the source itself, so the rule
  // against replacing has to let this one through. The old spelling must be gone from the host
  // too.
  EXPECT_EQ(ReadHostFile(Host("Empty/MOVED.TXT")), "content");
  EXPECT_FALSE(std::filesystem::exists(Host("Empty/Moved.txt")));
  // Folders move too.
  EXPECT_TRUE(MoveFileW(Ce(u"empty").c_str(), Ce(u"dir\\Inner").c_str()));
  // The folder took its file along, and Empty is now Dir/Inner.
  EXPECT_EQ(ReadHostFile(Host("Dir/Inner/MOVED.TXT")), "content");
}

TEST_F(FsFolders, CopyFiles) {
  WriteHostFile(Host("other.txt"), "other");
  // TRUE forbids replacing, which does not matter while Copy.txt does not exist; the first failing
  // row repeats the copy once it does.
  EXPECT_TRUE(CopyFileW(Ce(u"dir\\FILE.txt").c_str(), Ce(u"Copy.txt").c_str(), TRUE));
  EXPECT_EQ(ReadHostFile(Host("Copy.txt")), "content");
  EXPECT_TRUE(CopyFileW(Ce(u"dir\\file.txt").c_str(), Ce(u"OTHER.TXT").c_str(), FALSE));  // replaced
  // The replaced file keeps its old spelling, other.txt, though the call named OTHER.TXT.
  EXPECT_EQ(ReadHostFile(Host("other.txt")), "content");
  // An existing destination gives ERROR_FILE_EXISTS here, where MoveFileW gives
  // ERROR_ALREADY_EXISTS.
  struct Case {
    const char16_t* from;
    const char16_t* to;
    BOOL failIfExists;
    DWORD error;
  } failing[] = {
      {u"dir\\file.txt", u"copy.txt", TRUE, ERROR_FILE_EXISTS},
      {u"missing.txt", u"x.txt", FALSE, ERROR_FILE_NOT_FOUND},
      {u"nodir\\x.txt", u"x.txt", FALSE, ERROR_PATH_NOT_FOUND},
      {u"dir\\file.txt", u"nodir\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
      {u"dir", u"x.txt", FALSE, ERROR_ACCESS_DENIED},
      {u"dir\\file.txt", u"empty", FALSE, ERROR_ACCESS_DENIED},
      {u"dir\\file.txt", u"DIR\\FILE.TXT", FALSE, ERROR_SHARING_VIOLATION},  // onto itself: would empty it
  };
  for (const Case& c : failing) {
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(Ce(c.from).c_str(), Ce(c.to).c_str(), c.failIfExists)) << wcesim::ToUtf8(c.to);
    EXPECT_EQ(GetLastError(), c.error) << wcesim::ToUtf8(c.to);
  }
  EXPECT_EQ(ReadHostFile(Host("Dir/File.txt")), "content");
  // A copy whose source is missing or is a folder must not leave an empty destination behind.
  EXPECT_FALSE(std::filesystem::exists(Host("x.txt")));
}

TEST_F(FsFolders, CopyOfALargeFile) {
  std::string big(300000, '\0');
  // i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern, so a block copied twice or
  // out of place is likely to show. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 in a char.
  for (size_t i = 0; i < big.size(); ++i) big[i] = (char)(i * 7 + i / 251);
  WriteHostFile(Host("big.bin"), big);
  EXPECT_TRUE(CopyFileW(Ce(u"big.bin").c_str(), Ce(u"big2.bin").c_str(), TRUE));
  // Compares the length as well as the bytes, so a lost last piece is noticed. 300000 is no
  // multiple of 4096 or 65536, so a copy in pieces of such a size ends with a partial one.
  EXPECT_EQ(ReadHostFile(Host("big2.bin")), big);
}

}  // namespace
