// A fresh unit as newunit makes it from the ready-made one: a few megabytes, its
// programs' debug information (and that of the programs tests put in) found beside
// the build through the unit's .debug link,
// and every file its own, so that damaging one reaches neither the template nor
// another unit.
#include <cstdio>
#include <sstream>
#include "program_unit.h"

namespace {

using namespace progtest;

// The unit's programs, and the one the tests of the UI library put into their units.
const char* const kPrograms[] = {"vantor", "linkprobe", "scopeview", "siphost", "dlgshow"};

// What a shell command prints on stdout.
std::string Output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class UnitCopy : public OwnScreenUnitTest {};

// Bytes of the regular files below a folder (a link is not followed).
uintmax_t Bytes(const fs::path& dir) {
  uintmax_t bytes = 0;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
    if (!it->is_symlink() && it->is_regular_file()) bytes += it->file_size();
  return bytes;
}

TEST_F(UnitCopy, AFreshUnitIsSmallAndItsProgramsStillHaveTheirSourceLines) {
  // The debug information, most of a program's size in an optimised build, stays in
  // the template; the unit holds the code only.
  const fs::path debug = fs::path(WCE_UNIT_TEMPLATE) / ".debug";
  EXPECT_GT(Bytes(debug), 0u);
  EXPECT_EQ(fs::canonical(m_unit / ".debug"), fs::canonical(debug));
  EXPECT_LT(Bytes(m_unit), Bytes(WCE_UNIT_TEMPLATE)) << m_unit;
  PutDlgShow(m_unit);

  for (const char* program : kPrograms) {
    const fs::path exe = m_unit / program;
    const std::string sections = Output("objdump -h " + exe.string());
    EXPECT_NE(sections.find(".gnu_debuglink"), std::string::npos) << program << "\n" << sections;
    EXPECT_EQ(sections.find(".debug_info"), std::string::npos) << program << "\n" << sections;
    // A function of the program's own and where the debugger finds it in the sources.
    std::istringstream symbols(Output("nm --defined-only " + exe.string()));
    std::string address, kind, name;
    while (symbols >> address >> kind >> name)
      if (kind == "T" && name.rfind("_Z", 0) == 0) break;
    ASSERT_EQ(kind, "T") << program;
    const std::string line = Output("addr2line -e " + exe.string() + " 0x" + address);
    EXPECT_NE(line.find(".cpp:"), std::string::npos) << program << " " << name << ": " << line;
    EXPECT_EQ(line.find("??"), std::string::npos) << program << " " << name << ": " << line;
  }
}

TEST_F(UnitCopy, ADamagedFileStaysInItsUnit) {
  const fs::path tmpl = WCE_UNIT_TEMPLATE;
  const std::string files[] = {"Windows/padkeys.dll", "vantor", "dataset_480X272.pack"};
  for (const std::string& f : files) {
    const std::string before = ReadFile(tmpl / f);
    ASSERT_FALSE(before.empty()) << f;
    // Written in place, as a program or a test overwrites a file.
    std::ofstream(m_unit / f, std::ios::binary | std::ios::in | std::ios::out) << "damaged";
    EXPECT_EQ(ReadFile(m_unit / f).substr(0, 7), "damaged") << f;
    EXPECT_EQ(ReadFile(tmpl / f), before) << f;
  }
}

}  // namespace
