// Helpers for tests that use files of the test unit: each test works in a folder of
// its own ("\tmp\<Suite>_<Test>"), since the test cases run side by side.
#pragma once
#include <gtest/gtest.h>
#include <wcesim/unit.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>

// The test unit's folder on the host, found without the platform (for tests that must
// not touch the unit before they change WCE_UNIT).
inline std::string HostTestUnit() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

inline void WriteHostFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder below the test unit, named after the running test, removed afterwards.
class UnitFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    m_ce = u"\\tmp\\" + wcesim::FromUtf8(name);
    m_host = wcesim::UnitRoot() + "/tmp/" + name;
    std::filesystem::remove_all(m_host);
    std::filesystem::create_directories(m_host);
  }
  void TearDown() override { std::filesystem::remove_all(m_host); }

  // The CE path of a name inside the folder ("" gives the folder itself).
  std::u16string Ce(const std::u16string& rel = u"") const { return rel.empty() ? m_ce : m_ce + u"\\" + rel; }
  std::string Host(const std::string& rel = "") const { return rel.empty() ? m_host : m_host + "/" + rel; }

  std::u16string m_ce;
  std::string m_host;
};
