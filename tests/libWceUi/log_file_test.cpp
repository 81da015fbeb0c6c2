// The library's log file, checked byte for byte on the unit's virtual clock.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "QZCheck.h"
#include "QZWriteLogFile.h"
#include "WceUiCommon.h"
#include "log_capture.h"

using namespace wceui_test;

namespace {
// The UTF-16 little-endian byte-order mark. Bytes() puts the low byte of each unit first to match
// it.
const std::string kMark("\xFF\xFE", 2);

// Builds one expected record. The word brings its own colon and space, and an empty word leaves
// none. The stamp is taken when this runs, not when the log wrote, so the two agree only while the
// clock stands still.
std::u16string Line(const std::u16string& word, const std::u16string& message) {
  return Stamp() + word + message + u"\r\n";
}
}  // namespace

TEST(LogFile, NewFileGetsMarkOnceThenAppends) {
  LogCapture log;
  QzWriteLogW(3, u"first %d %s", 1, u"x");
  EXPECT_EQ(log.FileBytes(), kMark + Bytes(Line(u"error: ", u"first 1 x")));

  // Opening the existing file again appends without a second mark.
  ASSERT_TRUE(WceUiSetLogFile(log.Dir().c_str(), 512000));
  QzWriteLogW(2, u"second");
  EXPECT_EQ(log.FileBytes(), kMark + Bytes(Line(u"error: ", u"first 1 x") + Line(u"warning: ", u"second")));
}

TEST(LogFile, LevelWords) {
  LogCapture log;
  const struct {
    int nLevel;
    const char16_t* pWord;
  } cases[] = {{1, u"info: "}, {2, u"warning: "}, {3, u"error: "}, {0, u""}, {4, u""}};
  std::u16string expected;
  for (const auto& c : cases) {
    QzWriteLogW(c.nLevel, u"level %d", c.nLevel);
    QzWriteLogA(c.nLevel, "narrow %d", c.nLevel);
    expected += Line(c.pWord, u"level " + Widen(std::to_string(c.nLevel).c_str()));
    expected += Line(c.pWord, u"narrow " + Widen(std::to_string(c.nLevel).c_str()));
  }
  EXPECT_EQ(log.Text(), expected);
}

TEST(LogFile, MessageOf192UnitsIsWrittenLongerAndEmptyAreNot) {
  LogCapture log;
  std::u16string s192(192, u'w'), s193(193, u'x');
  std::string n192(192, 'n'), n193(193, 'm');
  // The limit counts the formatted message alone, not the stamp, the level word or the line end.
  // The refused messages go first, so a cut or partial record from one of them would show up
  // before the two accepted lines.
  QzWriteLogW(3, u"%s", s193.c_str());
  QzWriteLogW(3, u"");
  QzWriteLogW(3, u"%s", u"");
  QzWriteLogA(3, "%s", n193.c_str());
  QzWriteLogA(3, "");
  QzWriteLogW(3, u"%s", s192.c_str());
  QzWriteLogA(3, "%s", n192.c_str());
  EXPECT_EQ(log.Text(), Line(u"error: ", s192) + Line(u"error: ", Widen(n192.c_str())));
}

// A NUL formatted into a message ends the message, never the record: its CR LF
// stays and the next record starts on a line of its own.
TEST(LogFile, NulInsideAMessageKeepsTheRecordsLineEnd) {
  LogCapture log;
  QzWriteLogW(3, u"wide \\%c tail", 0);
  QzWriteLogA(3, "narrow \\%c tail", 0);
  QzWriteLogA(3, "%c only", 0);  // nothing before the NUL: an empty message, dropped
  QzWriteLogW(1, u"next");
  EXPECT_EQ(log.Text(), Line(u"error: ", u"wide \\") + Line(u"error: ", u"narrow \\") + Line(u"info: ", u"next"));
}

TEST(LogFile, NarrowBytesAboveSevenBitsWidenWithoutSignExtension) {
  LogCapture log;
  // One byte above 0x7F stands in the format text and one in the argument, so both ways into the
  // message are covered. Sign extension would turn 0x80 into 0xFF80. The bars also end the hex
  // escapes.
  QzWriteLogA(1, "\x80|\xE9|%s", "\xFF");
  std::u16string expected = Line(u"info: ", std::u16string({0x0080, u'|', 0x00E9, u'|', 0x00FF}));
  EXPECT_EQ(log.Text(), expected);
  // The direct 8-bit write widens the same way.
  ASSERT_TRUE(LogFile()->WriteLog("\xA0\r\n"));
  // A direct write adds no stamp, word or line end, so the caller passes the CR LF itself.
  EXPECT_EQ(log.Text(), expected + std::u16string({0x00A0, u'\r', u'\n'}));
}

TEST(LogFile, CutsToNewestThreeQuartersAtTheMaximum) {
  LogCapture log(100);  // held to the smallest maximum, 4096 bytes
  ASSERT_EQ(LogFile()->GetMaxLogFileSize(), 4096u);
  bool bCut = false;
  // A record here is 54 units, or 108 bytes. With the 2-byte mark, the 38th record (i = 37) brings
  // the file to 4106 bytes and sets off the cut, well inside the 200 rounds.
  for (int i = 0; i < 200 && !bCut; ++i) {
    std::string before = log.FileBytes();
    QzWriteLogW(3, u"line %03d of the cut test", i);
    // Adding 1000 and dropping the first digit gives the zero padding of %03d: 7 becomes 1007,
    // then "007".
    std::string line = Bytes(Line(u"error: ", u"line " + Widen(std::to_string(1000 + i).substr(1).c_str()) +
                                                  u" of the cut test"));
    std::string whole = before + line;
    std::string after = log.FileBytes();
    // Reaching the maximum exactly already counts as full, so only a strictly smaller file is left
    // whole.
    if (whole.size() < 4096) {
      ASSERT_EQ(after, whole) << "line " << i;
      continue;
    }
    // The quarter to drop is rounded down and the rest made even, so no 16-bit unit is split. For
    // 4106 bytes, 1026 go and 3080 stay. The kept part may begin in the middle of a record, and a
    // new mark goes in front of it.
    size_t nKeep = (whole.size() - whole.size() / 4) & ~size_t(1);
    EXPECT_EQ(after, kMark + whole.substr(whole.size() - nKeep)) << "line " << i;
    bCut = true;
  }
  ASSERT_TRUE(bCut);
  // The log goes on after the cut.
  std::string before = log.FileBytes();
  QzWriteLogW(2, u"after the cut");
  EXPECT_EQ(log.FileBytes(), before + Bytes(Line(u"warning: ", u"after the cut")));
}

TEST(LogFile, SetLogFileClampsTheMaximumAndRefusesMissingArguments) {
  LogCapture log;
  const struct {
    DWORD nRequested, nStored;
  } cases[] = {{100, 4096}, {4096, 4096}, {4097, 4097}, {10240000, 10240000}, {20000000, 10240000}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WceUiSetLogFile(log.Dir().c_str(), c.nRequested));
    EXPECT_EQ(LogFile()->GetMaxLogFileSize(), c.nStored) << c.nRequested;
  }
  // Zero is refused rather than raised to 4096 like other small values.
  EXPECT_FALSE(WceUiSetLogFile(log.Dir().c_str(), 0));
  EXPECT_FALSE(WceUiSetLogFile(NULL, 4096));
  // Neither refusal touched the open log.
  EXPECT_EQ(LogFile()->GetMaxLogFileSize(), 10240000u);
  EXPECT_TRUE(LogFile()->IsOpen());
}

TEST(LogFile, SeparatorIsInsertedOnlyWhenTheFolderLacksOne) {
  LogCapture log;
  std::u16string base = TestFolder("logtest");
  const struct {
    std::u16string dir, path;
  } cases[] = {
      {base + u"\\plain", base + u"\\plain\\" + ExeName() + u".wceuilog"},
      {base + u"\\back\\", base + u"\\back\\" + ExeName() + u".wceuilog"},
      {base + u"/fore/", base + u"/fore/" + ExeName() + u".wceuilog"},
  };
  for (const auto& c : cases) {
    // A file left by an earlier run would be appended to without a new mark, and the exact
    // comparison below would fail.
    DeleteFileW(c.path.c_str());
    ASSERT_TRUE(WceUiSetLogFile(c.dir.c_str(), 4096));
    EXPECT_EQ(std::u16string(LogFile()->GetLogPath()), c.path);
    QzWriteLogW(1, u"here");
    std::string bytes;
    EXPECT_TRUE(ReadBytes(c.path, bytes));
    EXPECT_EQ(bytes, kMark + Bytes(Line(u"info: ", u"here")));
  }
}

TEST(LogFile, FailedWriteReopensTheFileInItsFolderOnce) {
  LogCapture log;
  QzWriteLogW(3, u"before");
  // The file goes away under the log: its handle is gone and the file deleted.
  CloseHandle(LogFile()->GetHandle());
  ASSERT_TRUE(DeleteFileW(log.Path().c_str()));
  // This write fails on the dead handle, and the log then creates the file again and writes the
  // same record to it. "before" went with the deleted file, so the new one holds a fresh mark and
  // "after" alone.
  QzWriteLogW(3, u"after");
  EXPECT_EQ(log.FileBytes(), kMark + Bytes(Line(u"error: ", u"after")));
  EXPECT_TRUE(LogFile()->IsOpen());
}

TEST(LogFile, ClosedLogDropsLinesUntilOpenedAgain) {
  LogCapture log;
  QzCloseLogFile();
  QzWriteLogW(3, u"dropped");
  EXPECT_FALSE(QzWriteLogLine(u"dropped too\r\n"));
  ASSERT_TRUE(QzSetLogFile(log.Dir().c_str(), 4096));
  QzWriteLogW(3, u"kept");
  // Lines sent while the log was closed are not held back for the next opening.
  EXPECT_EQ(log.Text(), Line(u"error: ", u"kept"));
}

TEST(LogFile, FolderTooLongForThePathIsRefusedAndTheLogStays) {
  LogCapture log;
  // The folder takes 251 units, and a separator and ".wceuilog" bring it to 261. That is past
  // MAX_PATH (260) before the executable's name is even added.
  std::u16string tooLong = u"\\" + std::u16string(250, u'd');
  EXPECT_FALSE(WceUiSetLogFile(tooLong.c_str(), 4096));
  EXPECT_TRUE(LogFile()->IsOpen());
  EXPECT_EQ(std::u16string(LogFile()->GetLogPath()), log.Path());
  // The refusal is reported in the log that was already open, so the path has to be checked before
  // that log is closed.
  EXPECT_TRUE(log.Contains(u"error: CQzWriteLogFile::OpenLogFile,check(nPathLen < MAX_PATH)fail\r\n"));
  EXPECT_FALSE(WceUiSetLogFile(u"", 4096));
  EXPECT_TRUE(log.Contains(u"CQzWriteLogFile::OpenLogFile,check(*pLogDir)fail"));
}

TEST(LogFile, CheckLineNamesTheFunctionAndCondition) {
  LogCapture log;
  const WCHAR* pNothing = NULL;
  EXPECT_FALSE(QZ_CHECK_NAMED(u"CQzGlobalData::SetWndDir", NULL != pNothing));
  // The condition appears as it is spelled in the source, variable name included, so renaming
  // pNothing changes the expected text.
  EXPECT_EQ(log.Text(), Line(u"error: ", u"CQzGlobalData::SetWndDir,check(NULL != pNothing)fail"));
}
