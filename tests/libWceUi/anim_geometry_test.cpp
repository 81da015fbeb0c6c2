// Window animations checked by pixels: every frame of every class and direction
// against a reference model of the effect, written pixel by pixel from what each
// effect shows, on coded pictures of both depths and over three rectangles.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "QZGlobal.h"
#include "WceUiBarnAni.h"
#include "WceUiBlendAni.h"
#include "WceUiComeAni.h"
#include "WceUiGoAni.h"
#include "WceUiSliderAni.h"
#include "anim_test_util.h"

using namespace animtest;

namespace {

const int kW = 64, kH = 48;

enum Kind { SLIDE, BLEND, BARN, COME, GO };

struct Effect {
  Kind kind;
  int nDirection;
  const char* pName;
};

// Every class with every direction it draws (the slide numbers its directions
// 1 up, 2 down, 3 left, 4 right; barn, come and go 1 left, 2 right, 3 up,
// 4 down, 5 lr-mid, 6 mid-lr, 7 ud-mid, 8 mid-ud).
const Effect kEffects[] = {
    {SLIDE, 1, "slide up"},   {SLIDE, 2, "slide down"}, {SLIDE, 3, "slide left"}, {SLIDE, 4, "slide right"},
    {BLEND, 0, "blend"},      {BARN, 1, "barn left"},   {BARN, 2, "barn right"},  {BARN, 3, "barn up"},
    {BARN, 4, "barn down"},   {BARN, 5, "barn lr-mid"}, {BARN, 6, "barn mid-lr"}, {BARN, 7, "barn ud-mid"},
    {BARN, 8, "barn mid-ud"}, {COME, 1, "come left"},   {COME, 2, "come right"},  {COME, 3, "come up"},
    {COME, 4, "come down"},   {COME, 5, "come lr-mid"}, {COME, 7, "come ud-mid"}, {GO, 1, "go left"},
    {GO, 2, "go right"},      {GO, 3, "go up"},         {GO, 4, "go down"},       {GO, 6, "go mid-lr"},
    {GO, 8, "go mid-ud"},
};

CWceUiWndAnimate* NewAnimate(const Effect& e) {
  switch (e.kind) {
    case SLIDE: {
      auto* p = new CWceUiSliderAni;
      p->SetDirection(e.nDirection);
      return p;
    }
    case BLEND:
      return new CWceUiBlendAni;
    case BARN: {
      auto* p = new CWceUiBarnAni;
      p->SetDirection(e.nDirection);
      return p;
    }
    case COME: {
      auto* p = new CWceUiComeAni;
      p->SetDirection(e.nDirection);
      return p;
    }
    default: {
      auto* p = new CWceUiGoAni;
      p->SetDirection(e.nDirection);
      return p;
    }
  }
}

// The distance an effect covers in a rectangle of W x H.
int Distance(const Effect& e, int W, int H) {
  if (e.kind == SLIDE) return e.nDirection <= 2 ? H : W;
  switch (e.nDirection) {
    case 1:
    case 2:
      return W;
    case 3:
    case 4:
      return H;
    case 5:
    case 6:
      return W / 2;
    default:
      return H / 2;
  }
}

// What pixel (x, y) of rectangle R shows in a frame with displacement d.
DWORD Model(const Effect& e, const RECT& R, int d, int x, int y) {
  const int L = R.left, T = R.top, Rr = R.right, B = R.bottom, W = Rr - L, H = B - T;
  auto from = [](int sx, int sy) { return Code(PIC_FROM, sx, sy); };
  auto to = [](int sx, int sy) { return Code(PIC_TO, sx, sy); };
  switch (e.kind) {
    case SLIDE:
      // One strip of both pictures, the to picture behind the from picture,
      // displaced by d the named way.
      switch (e.nDirection) {
        case 1:  // up: the to picture follows from below
          return y + d < B ? from(x, y + d) : to(x, y + d - H);
        case 2:  // down: the to picture comes in from above
          return y - d >= T ? from(x, y - d) : to(x, y - d + H);
        case 3:  // left: the to picture follows from the right
          return x + d < Rr ? from(x + d, y) : to(x + d - W, y);
        default:  // right: the to picture comes in from the left
          return x - d >= L ? from(x - d, y) : to(x - d + W, y);
      }
    case BARN: {
      // Both pictures still; the to picture shows where the boundary has passed.
      const int h = Distance(e, W, H);
      bool bTo;
      switch (e.nDirection) {
        case 1:
          bTo = x >= Rr - d;
          break;
        case 2:
          bTo = x < L + d;
          break;
        case 3:
          bTo = y >= B - d;
          break;
        case 4:
          bTo = y < T + d;
          break;
        case 5:
          bTo = x < L + d || x >= Rr - d;
          break;
        case 6:
          bTo = x >= L + h - d && x < L + h + d;
          break;
        case 7:
          bTo = y < T + d || y >= B - d;
          break;
        default:
          bTo = y >= T + h - d && y < T + h + d;
          break;
      }
      return bTo ? to(x, y) : from(x, y);
    }
    case COME: {
      // The from picture still; the to picture moves in over it.
      const int h = Distance(e, W, H);
      switch (e.nDirection) {
        case 1:  // enters at the right edge, its left part first
          return x >= Rr - d ? to(L + x - (Rr - d), y) : from(x, y);
        case 2:  // enters at the left edge, its right part first
          return x < L + d ? to(Rr - d + x - L, y) : from(x, y);
        case 3:  // enters at the bottom edge, its top part first
          return y >= B - d ? to(x, T + y - (B - d)) : from(x, y);
        case 4:  // enters at the top edge, its bottom part first
          return y < T + d ? to(x, B - d + y - T) : from(x, y);
        case 5:  // the left half from the left edge, the right half from the right
          if (x < L + d) return to(L + h - d + x - L, y);
          if (x >= Rr - d) return to(L + h + x - (Rr - d), y);
          return from(x, y);
        default:  // the top half from the top edge, the bottom half from the bottom
          if (y < T + d) return to(x, T + h - d + y - T);
          if (y >= B - d) return to(x, T + h + y - (B - d));
          return from(x, y);
      }
    }
    default: {
      // The to picture still; the from picture moves out and uncovers it.
      const int h = Distance(e, W, H);
      switch (e.nDirection) {
        case 1:
          return x < Rr - d ? from(x + d, y) : to(x, y);
        case 2:
          return x >= L + d ? from(x - d, y) : to(x, y);
        case 3:
          return y < B - d ? from(x, y + d) : to(x, y);
        case 4:
          return y >= T + d ? from(x, y - d) : to(x, y);
        case 6:  // split in the middle, the halves moving out to both sides
          if (x < L + h - d) return from(x + d, y);
          if (x >= L + h + d) return from(x - d, y);
          return to(x, y);
        default:
          if (y < T + h - d) return from(x, y + d);
          if (y >= T + h + d) return from(x, y - d);
          return to(x, y);
      }
    }
  }
}

struct Area {
  RECT rc;       // the animation rectangle
  RECT rcFrame;  // its part inside the 64 x 48 bitmap
  const char* pName;
};

const Area kAreas[] = {
    {{-65535, -65535, 65535, 65535}, {0, 0, kW, kH}, "unlimited"},
    {{5, 3, 46, 34}, {5, 3, 46, 34}, "odd 41 x 31 inside"},
    {{-7, 20, 33, 60}, {0, 20, 33, kH}, "partly outside"},
};

bool Inside(const RECT& rc, int x, int y) { return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom; }

// Compares every pixel of the mixed bitmap: inside the frame rectangle with
// expect(x, y), outside it with the mixed bitmap's own picture. Reports the first
// few differences.
template <class Expect>
void CheckFrame(const CWceUiGenericBitmap& mixed, const RECT& rcFrame, Expect expect) {
  int nBad = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const DWORD want = Inside(rcFrame, x, y) ? expect(x, y) : Code(PIC_MIXED, x, y);
      const DWORD got = Pixel(mixed, x, y);
      if (got != want && nBad++ < 4)
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << Describe(got) << ", expected " << Describe(want);
    }
}

class AnimGeometry : public testing::TestWithParam<int> {};

// Every frame of every effect, with 12 frames (and 5 for an odd count), ends on
// the to picture and never writes outside the rectangle.
TEST_P(AnimGeometry, EveryFrameMatchesTheModel) {
  const int nBits = GetParam();
  for (const Effect& e : kEffects)
    for (const Area& area : kAreas)
      for (int nFrames : {12, 5}) {
        SCOPED_TRACE(std::string(e.pName) + ", " + area.pName + ", " + std::to_string(nFrames) + " frames");
        Pictures pics(nBits, kW, kH);
        std::unique_ptr<CWceUiWndAnimate> ani(NewAnimate(e));
        ani->SetRect(&area.rc);
        ani->SetFrameCount(nFrames);
        const RECT& R = area.rcFrame;
        const int S = Distance(e, R.right - R.left, R.bottom - R.top);
        bool bOk = false;
        const int nPlayed = PlayTransition({ani.get()}, pics, &bOk, [&](int n) {
          SCOPED_TRACE("frame " + std::to_string(n));
          if (n + 1 == nFrames) {
            CheckFrame(*pics.mixed, R, [](int x, int y) { return Code(PIC_TO, x, y); });
          } else if (e.kind == BLEND) {
            // The from picture overlaid with the to picture at the alpha of the
            // frame: 21, 42, ... with 12 frames, 51, 102, ... with 5.
            auto ref = MakeCoded(nBits, kW, kH, PIC_FROM);
            BLENDFUNCTION bf = {0, 0, (BYTE)((n + 1) * (nFrames == 12 ? 21 : 51)), 0};
            ASSERT_TRUE(ref->AlphaBlend(0, 0, kW, kH, pics.to.get(), 0, 0, bf));
            CheckFrame(*pics.mixed, R, [&](int x, int y) { return Pixel(*ref, x, y); });
          } else {
            const int d = CalcAnidisplacement(n, nFrames, S);
            CheckFrame(*pics.mixed, R, [&](int x, int y) { return Model(e, R, d, x, y); });
          }
        });
        EXPECT_TRUE(bOk);
        EXPECT_EQ(nPlayed, nFrames);
        if (HasFailure()) return;
      }
}

// A frame is drawn straight between the bitmaps' rows when the mixed bitmap's
// pixels are its own, and through BitBlt and AlphaBlend when they are shared
// (here with a copy that lives during each frame, so that every frame is drawn
// that way). Both give the same bits on random pictures, in every effect, frame
// and rectangle, at both depths and at an odd width (rows with padding).
TEST_P(AnimGeometry, DirectFramesMatchTheBlitsAndBlends) {
  const int nBits = GetParam();
  auto random = [](DWORD dwSeed) {
    return [dwSeed](int x, int y) { return (DWORD)(((DWORD)(y * kW + x) + dwSeed) * 2654435761u) ^ dwSeed; };
  };
  for (int nWidth : {kW, kW - 1}) {
    auto from = MakeBitmap(nBits, nWidth, kH, random(0x1234567)), to = MakeBitmap(nBits, nWidth, kH, random(0x89ABCD));
    for (const Effect& e : kEffects)
      for (const Area& area : kAreas)
        for (int nFrames : {12, 7}) {
        SCOPED_TRACE(std::string(e.pName) + ", " + area.pName + ", width " + std::to_string(nWidth) + ", " +
                     std::to_string(nFrames) + " frames");
        auto direct = MakeBitmap(nBits, nWidth, kH, random(0x5555));
        auto plain = MakeBitmap(nBits, nWidth, kH, random(0x5555));
        std::unique_ptr<CWceUiWndAnimate> ani(NewAnimate(e));
        ani->SetRect(&area.rc);
        ani->SetFrameCount(nFrames);
        ASSERT_TRUE(ani->ReStart(direct.get(), from.get(), to.get()));
        for (int n = 0; n < ani->GetFrameCount(); ++n) {
          DWORD dwTime = 0;
          ASSERT_TRUE(ani->Play(direct.get(), from.get(), to.get(), n, &dwTime));
          CWceUiGenericBitmap* pSharer = NULL;
          ASSERT_TRUE(plain->MakeACopy(&pSharer));
          ASSERT_TRUE(ani->Play(plain.get(), from.get(), to.get(), n, &dwTime));
          delete pSharer;
          const size_t nBytes = (size_t)direct->GetTotalSize();
          ASSERT_EQ(0, memcmp(direct->GetData()->pBmpBits, plain->GetData()->pBmpBits, nBytes)) << "frame " << n;
        }
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, AnimGeometry, testing::Values(16, 32),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "bit"; });

// A frame in the middle of the slide to the right shows the from picture moved
// right by d and the rightmost d columns of the to picture at the left edge.
TEST(AnimGeometrySpot, SlideRightMiddleFrame) {
  Pictures pics(16, kW, kH);
  CWceUiSliderAni slide;
  DWORD dwTime = 0;
  ASSERT_TRUE(slide.Play(pics.mixed.get(), pics.from.get(), pics.to.get(), 5, &dwTime));
  const int d = CalcAnidisplacement(5, 12, kW);
  ASSERT_GT(d, 20);
  EXPECT_EQ(Pixel(*pics.mixed, d, 7), Code(PIC_FROM, 0, 7));
  EXPECT_EQ(Pixel(*pics.mixed, kW - 1, 7), Code(PIC_FROM, kW - 1 - d, 7));
  EXPECT_EQ(Pixel(*pics.mixed, 0, 7), Code(PIC_TO, kW - d, 7));
  EXPECT_EQ(Pixel(*pics.mixed, d - 1, 7), Code(PIC_TO, kW - 1, 7));
  EXPECT_EQ(dwTime, 33u);
}

// An odd width in barn "lr-mid" keeps the middle column on the from picture
// until the last frame.
TEST(AnimGeometrySpot, BarnLrMidKeepsTheOddMiddleColumn) {
  Pictures pics(16, kW, kH);
  CWceUiBarnAni barn;
  barn.SetDirection(5);
  const RECT rc = {0, 0, 63, kH};  // 63 columns: halves of 31 and 32
  barn.SetRect(&rc);
  for (int n = 0; n < 12; ++n) {
    DWORD dwTime = 0;
    ASSERT_TRUE(barn.Play(pics.mixed.get(), pics.from.get(), pics.to.get(), n, &dwTime));
    EXPECT_EQ(Pixel(*pics.mixed, 31, 10), Code(n == 11 ? PIC_TO : PIC_FROM, 31, 10)) << "frame " << n;
    EXPECT_EQ(Pixel(*pics.mixed, 63, 10), Code(PIC_MIXED, 63, 10));
  }
}

// Two animations with their own rectangles share one mixed bitmap: each draws
// only its own part, and the longer one goes on alone.
TEST(AnimGeometrySpot, TwoAnimationsShareTheMixedBitmap) {
  Pictures pics(16, kW, kH);
  CWceUiSliderAni left;
  CWceUiBarnAni right;
  const RECT rcLeft = {0, 0, 32, kH}, rcRight = {32, 0, kW, kH};
  left.SetRect(&rcLeft);
  right.SetRect(&rcRight);
  right.SetFrameCount(15);
  bool bOk = false;
  EXPECT_EQ(PlayTransition({&left, &right}, pics, &bOk,
                           [&](int n) {
                             if (n >= 11) {
                               EXPECT_EQ(Pixel(*pics.mixed, 5, 5), Code(PIC_TO, 5, 5)) << n;
                             }
                             if (n == 12) {
                               const int d = CalcAnidisplacement(12, 15, 32);
                               EXPECT_EQ(Pixel(*pics.mixed, 32 + d - 1, 5), Code(PIC_TO, 32 + d - 1, 5));
                               EXPECT_EQ(Pixel(*pics.mixed, 32 + d, 5), Code(PIC_FROM, 32 + d, 5));
                             }
                           }),
            15);
  EXPECT_TRUE(bOk);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(*pics.mixed, x, y), Code(PIC_TO, x, y));
}

}  // namespace
