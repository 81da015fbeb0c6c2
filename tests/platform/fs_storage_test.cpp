// The memory card and the volume sizes. The card is the test unit's own \SDMMC, so
// its cases share one test.
#include <wcesim/storage.h>

#include "unit_fixture.h"

namespace {

bool Listed(const std::u16string& pattern, const std::u16string& name) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do found = found || wcesim::EqualNoCase(data.cFileName, name);
  while (FindNextFileW(h, &data));
  FindClose(h);
  return found;
}

ULONGLONG Total(const std::u16string& path, ULONGLONG* freeBytes = nullptr) {
  ULARGE_INTEGER avail = {}, total = {}, totalFree = {};
  if (!GetDiskFreeSpaceExW(path.c_str(), &avail, &total, &totalFree)) return 0;
  EXPECT_EQ(avail.QuadPart, totalFree.QuadPart);
  if (freeBytes) *freeBytes = totalFree.QuadPart;
  return total.QuadPart;
}

}  // namespace

// Out, the card's folder is gone for every file function; back in, every file is
// there again. Taking it out twice or putting it back twice changes nothing.
TEST(FsCard, RemovedCardIsGoneAndComesBackWhole) {
  std::string card = wcesim::UnitRoot() + "/SDMMC";
  // The unit matches names without case: no card of any spelling may be left in it.
  for (const auto& e : std::filesystem::directory_iterator(wcesim::UnitRoot()))
    if (wcesim::EqualNoCase(wcesim::FromUtf8(e.path().filename().string()), u"SDMMC")) std::filesystem::remove_all(e.path());
  std::filesystem::remove_all(wcesim::UnitRoot() + "/" + wcesim::kCardOutFolder);
  std::string error;
  EXPECT_FALSE(wcesim::CardSetInserted(false, error));  // no card at all
  WriteHostFile(card + "/Navi/Navi.exe", "MZ");
  WriteHostFile(card + "/empty/.keep", "");

  ASSERT_TRUE(wcesim::CardSetInserted(false, error)) << error;
  EXPECT_TRUE(wcesim::CardSetInserted(false, error)) << error;
  EXPECT_FALSE(wcesim::CardInserted());
  EXPECT_EQ(GetFileAttributesW(u"\\SDMMC"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(u"\\SDMMC\\Navi\\Navi.exe"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  WIN32_FIND_DATAW data;
  EXPECT_EQ(FindFirstFileW(u"\\SDMMC\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Listed(u"\\*", u"SDMMC"));
  EXPECT_FALSE(Listed(u"\\*", wcesim::FromUtf8(wcesim::kCardOutFolder)));  // where it waits is never shown
  ULARGE_INTEGER total;
  EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\SDMMC", NULL, &total, NULL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);

  ASSERT_TRUE(wcesim::CardSetInserted(true, error)) << error;
  EXPECT_TRUE(wcesim::CardSetInserted(true, error)) << error;
  EXPECT_TRUE(wcesim::CardInserted());
  EXPECT_TRUE(Listed(u"\\*", u"SDMMC"));
  EXPECT_EQ(ReadHostFile(card + "/Navi/Navi.exe"), "MZ");
  EXPECT_EQ(GetFileAttributesW(u"\\sdmmc\\empty"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);

  // A new \SDMMC made while the card was out is not overwritten by the card.
  ASSERT_TRUE(wcesim::CardSetInserted(false, error)) << error;
  ASSERT_TRUE(CreateDirectoryW(u"\\SDMMC", NULL));
  EXPECT_FALSE(wcesim::CardSetInserted(true, error));
  EXPECT_TRUE(RemoveDirectoryW(u"\\SDMMC"));
  EXPECT_TRUE(wcesim::CardSetInserted(true, error)) << error;
  EXPECT_EQ(ReadHostFile(card + "/Navi/Navi.exe"), "MZ");
  std::filesystem::remove_all(card);
}

// Folders below the root that unit.ini names are volumes of their own; everything
// else lies on the root's store. A malformed size falls back to the root's.
TEST(FsStorage, VolumeSizesComeFromUnitIni) {
  WriteHostFile(wcesim::UnitRoot() + "/StoreA/x.txt", "1");
  WriteHostFile(wcesim::UnitRoot() + "/StoreB/x.txt", "1");
  wcesim::IniSet("storage", "root", "64M,40M");
  wcesim::IniSet("storage", "StoreA", "256M,300M");
  wcesim::IniSet("storage", "storeb", "2G, 1536K");
  ULONGLONG freeBytes = 0;
  EXPECT_EQ(Total(u"\\storea\\x.txt", &freeBytes), 256ULL << 20);
  EXPECT_EQ(freeBytes, 256ULL << 20);  // never more free than there is
  EXPECT_EQ(Total(u"StoreB", &freeBytes), 2ULL << 30);
  EXPECT_EQ(freeBytes, 1536ULL << 10);
  EXPECT_EQ(Total(u"\\Windows", &freeBytes), 64ULL << 20);
  EXPECT_EQ(freeBytes, 40ULL << 20);
  wcesim::IniSet("storage", "StoreA", "lots");
  EXPECT_EQ(Total(u"\\StoreA"), 64ULL << 20);
  EXPECT_EQ(Total(u"\\NoSuchFolder"), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_NE(GetDiskFreeSpaceExW(u"\\", NULL, NULL, NULL), FALSE);
  std::filesystem::remove_all(wcesim::UnitRoot() + "/StoreA");
  std::filesystem::remove_all(wcesim::UnitRoot() + "/StoreB");
  // The shared test unit keeps its default sizes for the tests after this one.
  for (const char* key : {"root", "StoreA", "storeb"}) wcesim::IniSet("storage", key, "");
}
