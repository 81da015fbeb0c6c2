// skingen as a person runs it: into a dataset's source folder it draws the pictures of
// both screen sizes; any other folder is refused before a picture is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "run_script.h"

namespace {

namespace fs = std::filesystem;

TEST(Skingen, DrawsIntoADatasetAndRefusesAnyOtherFolder) {
  const fs::path root = fs::path(::testing::TempDir()) / ("skingen_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "dataset/layout");
  fs::create_directories(root / "checkout");

  const struct {
    fs::path dir;
    int code;
    bool drawn;
  } cases[] = {
      {root / "dataset", 0, true},
      {root / "checkout", 2, false},  // the checkout instead of its dataset folder
      {root / "missing", 2, false},
  };
  for (const auto& c : cases) {
    Result r = RunScript(SKINGEN_EXE, {c.dir.string()});
    EXPECT_EQ(r.code, c.code) << c.dir << "\n" << r.out;
    for (const char* size : {"800X480", "480X272"})
      EXPECT_EQ(fs::exists(c.dir / "images" / size / "common/page_bg.png"), c.drawn) << c.dir << " " << size;
    if (!c.drawn) {
      EXPECT_NE(r.out.find(c.dir.string() + " is no dataset's source folder (it has no layout/)"), std::string::npos)
          << r.out;
      EXPECT_FALSE(fs::exists(c.dir / "images")) << c.dir;
    }
  }
  EXPECT_FALSE(fs::exists(root / "missing"));
  if (!::testing::Test::HasFailure()) fs::remove_all(root);
}

}  // namespace
