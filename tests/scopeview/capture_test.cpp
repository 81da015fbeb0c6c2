// The viewer's capture control in-process: the requests it builds and the state
// filter in front of the driver. The capture driver of the test unit answers (it has
// no picture, so probes fail, which the filter does not look at).
#include <gtest/gtest.h>
#include <wcesim/unit.h>

#include <fstream>
#include <string>
#include <vector>

#include "capture.h"

namespace {

// The capture requests this program wrote to the journal after offset.
std::vector<std::string> RequestsSince(size_t offset) {
  std::ifstream in(wcesim::UnitRoot() + "/journal.log", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  size_t pos = offset;
  const std::string mark = wcesim::ProgramName() + " ioctl MDK1: 0x88000408 ";
  while ((pos = text.find(mark, pos)) != std::string::npos) {
    pos += mark.size();
    // "HEX -> ..." or "HEX and N zero bytes -> ...": the block with its zeros put back.
    std::string details = text.substr(pos, text.find(" -> ", pos) - pos);
    std::string hex = details.substr(0, details.find(' '));
    if (size_t and_ = details.find(" and "); and_ != std::string::npos)
      hex += std::string(2 * std::stoul(details.substr(and_ + 5)), '0');
    out.push_back(hex);
  }
  return out;
}

size_t JournalSize() {
  std::ifstream in(wcesim::UnitRoot() + "/journal.log", std::ios::binary | std::ios::ate);
  return in ? (size_t)in.tellg() : 0;
}

class Capture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitializeCriticalSection(&g_csCapture);
    OpenCamera();
  }
};

// Which codes reach the driver in which state, and the state after them.
TEST_F(Capture, RunStartFiltersByState) {
  struct Case {
    WORD state;
    int code;
    bool sent;
    WORD after;
  } cases[] = {
      {CAPTURE_IDLE, CAPTURE_PROBE, true, CAPTURE_PROBED},
      {CAPTURE_PROBED, CAPTURE_PROBE, false, CAPTURE_PROBED},  // a second probe is not sent
      {CAPTURE_RUNNING, CAPTURE_PROBE, true, CAPTURE_PROBED},
      {CAPTURE_SUSPENDED, CAPTURE_PROBE, true, CAPTURE_PROBED},
      {CAPTURE_PROBED, CAPTURE_RUN_PREPARE, true, CAPTURE_PREPARED},
      {CAPTURE_PREPARED, CAPTURE_RUN_PREPARE, false, CAPTURE_PREPARED},  // "return directly"
      {CAPTURE_PREPARED, CAPTURE_RUN, true, CAPTURE_RUNNING},
      {CAPTURE_RUNNING, CAPTURE_RUN, false, CAPTURE_RUNNING},  // "return directly"
      {CAPTURE_SUSPENDED, CAPTURE_RUN_PREPARE, true, CAPTURE_SUSPENDED},  // starts keep a suspend
      {CAPTURE_SUSPENDED, CAPTURE_RUN, true, CAPTURE_SUSPENDED},
      {CAPTURE_SUSPENDED, CAPTURE_STOP, true, CAPTURE_IDLE},  // only a stop (or a resume) leaves it
      {CAPTURE_RUNNING, CAPTURE_STOP, true, CAPTURE_IDLE},
      {CAPTURE_RUNNING, 8, false, CAPTURE_RUNNING},  // other codes: nothing
  };
  for (const Case& c : cases) {
    g_wCaptureState = c.state;
    size_t mark = JournalSize();
    BOOL result = CameraPinRunStart(c.code);
    std::vector<std::string> sent = RequestsSince(mark);
    EXPECT_EQ(sent.size(), c.sent ? 1u : 0u) << c.state << " " << c.code;
    EXPECT_EQ(g_wCaptureState, c.after) << c.state << " " << c.code;
    if (!c.sent) {
      EXPECT_TRUE(result) << c.state << " " << c.code;
    }
    if (c.sent) {
      // The request carries the code (the driver has no picture: a probe or a start fails).
      EXPECT_EQ(std::stoul(sent[0].substr(8, 2), nullptr, 16), (unsigned long)c.code);
    }
  }
}

// The header and the block as the driver reads them: little-endian fields at their
// offsets, the data right after the header, its address cut to 32 bits.
TEST_F(Capture, RequestBytes) {
  CAPTURE_BLOCK block = {};
  block.dwPrepared = 1;
  static const BYTE kPicture[4] = {0, 128, 128, 128};
  memcpy(block.picture, kPicture, 4);
  block.wWidth = 480;
  block.wHeight = 800;
  block.dwMode = 2;
  block.dwRotate = 3;
  block.dwMirror = 1;
  block.dwStopFlag = 1;
  block.dwRestart = 1;
  block.wStopReason = STOP_TAP;
  struct Case {
    DWORD kind, code;
    WORD length;
  } cases[] = {{0, CAPTURE_PROBE, 56}, {0, CAPTURE_RUN_PREPARE, 56}, {0, CAPTURE_RUN, 56}, {0, CAPTURE_STOP, 56},
               {1, CAPTURE_STOP, 52}};
  for (const Case& c : cases) {
    std::vector<BYTE> req(CAPTURE_REQUEST_SIZE, 0xAA);
    BuildCaptureRequest(req.data(), c.kind, c.code, &block);
    auto le32 = [&](size_t at) { return (DWORD)req[at] | (req[at + 1] << 8) | (req[at + 2] << 16) | ((DWORD)req[at + 3] << 24); };
    auto le16 = [&](size_t at) { return (WORD)(req[at] | (req[at + 1] << 8)); };
    EXPECT_EQ(le32(0), c.kind);
    EXPECT_EQ(le32(4), c.code);
    EXPECT_EQ(le16(8), c.length);
    EXPECT_EQ(le16(10), 0);
    EXPECT_EQ(le32(12), (DWORD)(uintptr_t)(req.data() + 16));
    if (c.kind == 1) {
      for (size_t i = 16; i < req.size(); ++i) ASSERT_EQ(req[i], 0) << i;  // the reset block is zero
      continue;
    }
    const size_t d = 16;
    EXPECT_EQ(le32(d + 0), 1u);
    EXPECT_EQ(std::vector<BYTE>(req.begin() + d + 4, req.begin() + d + 8), std::vector<BYTE>(kPicture, kPicture + 4));
    for (size_t i = 8; i < 26; ++i) EXPECT_EQ(req[d + i], 0) << i;
    EXPECT_EQ(le16(d + 26), 480);
    EXPECT_EQ(le16(d + 28), 800);
    EXPECT_EQ(le16(d + 30), 0);
    EXPECT_EQ(le32(d + 32), 2u);
    EXPECT_EQ(le32(d + 36), 3u);
    EXPECT_EQ(le32(d + 40), 1u);
    EXPECT_EQ(le32(d + 44), 1u);
    EXPECT_EQ(le32(d + 48), 1u);
    EXPECT_EQ(le16(d + 52), STOP_TAP);
    for (size_t i = d + 54; i < req.size(); ++i) ASSERT_EQ(req[i], 0) << i;
  }
}

TEST_F(Capture, PictureSizeFollowsTheRotation) {
  g_nScreenWidth = 800;
  g_nScreenHeight = 480;
  struct Case {
    int rotate;
    WORD w, h;
  } cases[] = {{0, 800, 480}, {1, 480, 800}, {2, 800, 480}, {3, 480, 800}};
  for (const Case& c : cases) {
    SetPictureSize(c.rotate);
    EXPECT_EQ(g_captureBlock.wWidth, c.w) << c.rotate;
    EXPECT_EQ(g_captureBlock.wHeight, c.h) << c.rotate;
  }
  SetPictureSize(7);  // other values leave the size
  EXPECT_EQ(g_captureBlock.wWidth, 480);
}

}  // namespace
