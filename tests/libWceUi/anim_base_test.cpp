// Window animations: element attributes, the failure paths that end a
// transition, directions, frame pacing, the name list and the random choice.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <set>
#include <string>

#include "WceUiBarnAni.h"
#include "WceUiBlendAni.h"
#include "WceUiComeAni.h"
#include "WceUiGoAni.h"
#include "WceUiSliderAni.h"
#include "WceUiXml.h"
#include "anim_test_util.h"
#include "log_capture.h"

using namespace animtest;
using namespace wceui_test;

namespace {

// Size of the coded pictures here. Tests below read pixel (7, 9) and build a bitmap of kH - 1
// rows, so the width must stay above 7 and the height above 9.
const int kW = 40, kH = 30;

// Each UTF-16 unit is cut to one char, so only ASCII text comes through unchanged. It serves trace
// and failure messages, not comparisons.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// An animation made from an element the way the style file makes it: created
// by its "type", checked for its kind and initialised from the element.
struct FromElement {
  // The text must parse and its "type" must name an animation class, because the later steps use
  // the root element and the object. The checks are EXPECT because the ASSERT macros contain a
  // return statement that a constructor cannot use.
  explicit FromElement(const std::u16string& xml) {
    EXPECT_TRUE(doc.LoadXmlStr(xml.c_str(), FALSE)) << Narrow(xml);
    CWceUiXmlElem* pElem = doc.GetRootElem();
    CWceUiObject* pObject = WceUiCreateObject(pElem->GetAttribute(u"type"));
    // The kind is checked before the static_cast below, which itself checks nothing at run time.
    EXPECT_TRUE(pObject && pObject->IsKindOf(WCEUI_CLASS_NAME(CWceUiWndAnimate)));
    ani.reset(static_cast<CWceUiWndAnimate*>(pObject));
    // The result is kept and not checked here, since several tests pass elements that Init has to
    // refuse.
    bInit = ani->Init(pElem);
  }
  // Declared before ani, so it is destroyed after it: the animation goes before the document it
  // was initialised from.
  CWceUiXmlDoc doc;
  std::unique_ptr<CWceUiWndAnimate> ani;
  BOOL bInit = FALSE;
};

// Finds the concrete class with IsKindOf and casts to it to reach its own getter. Blend matches
// none of the tests and gives 0. The same number means different things by class: 1 is up for the
// slide but left for barn, come and go.
int DirectionOf(CWceUiWndAnimate* p) {
  if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiSliderAni))) return static_cast<CWceUiSliderAni*>(p)->GetDirection();
  if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiBarnAni))) return static_cast<CWceUiBarnAni*>(p)->GetDirection();
  if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiComeAni))) return static_cast<CWceUiComeAni*>(p)->GetDirection();
  if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiGoAni))) return static_cast<CWceUiGoAni*>(p)->GetDirection();
  return 0;
}

// Go is reached by elimination, without a check of its own. A further animation class needs its
// own test above the last return, or it would be cast to CWceUiGoAni.
int FrameLengthOf(CWceUiWndAnimate* p) {
  if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiSliderAni))) return static_cast<CWceUiSliderAni*>(p)->GetFrameLength();
  if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiBlendAni))) return static_cast<CWceUiBlendAni*>(p)->GetFrameLength();
  if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiBarnAni))) return static_cast<CWceUiBarnAni*>(p)->GetFrameLength();
  if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiComeAni))) return static_cast<CWceUiComeAni*>(p)->GetFrameLength();
  return static_cast<CWceUiGoAni*>(p)->GetFrameLength();
}

// Each row builds its own animation under its own log capture, so no row sees another's messages
// or settings.
TEST(AnimInit, ElementAttributes) {
  const struct {
    const char16_t* pXml;
    BOOL bOk;
    int nDirection;         // after a successful Init (0: no direction)
    int nFrameLength;       // after a successful Init
    // A row checks one line only. The come element with rect "1,2,3" is therefore listed twice,
    // once for the base class's line and once for the line of the class that called it.
    const char16_t* pLine;  // a line the log must show, or NULL
  } cases[] = {
      // Defaults: slide right (4), barn, come and go right (2).
      {u"<in type=\"CWceUiSliderAni\"/>", TRUE, 4, 33, NULL},
      {u"<in type=\"CWceUiBarnAni\"/>", TRUE, 2, 33, NULL},
      {u"<in type=\"CWceUiComeAni\"/>", TRUE, 2, 33, NULL},
      {u"<in type=\"CWceUiGoAni\"/>", TRUE, 2, 33, NULL},
      {u"<in type=\"CWceUiBlendAni\"/>", TRUE, 0, 33, NULL},
      // The slide's own numbering.
      {u"<in type=\"CWceUiSliderAni\" direction=\"up\"/>", TRUE, 1, 33, NULL},
      {u"<in type=\"CWceUiSliderAni\" direction=\"Down\"/>", TRUE, 2, 33, NULL},
      {u"<in type=\"CWceUiSliderAni\" direction=\"LEFT\"/>", TRUE, 3, 33, NULL},
      {u"<in type=\"CWceUiSliderAni\" direction=\"lr-mid\"/>", FALSE, 0, 0,
       u"CWceUiSliderAni::Init, the direction lr-mid is not valid\r\n"},
      // Barn, come and go share theirs; come draws no mid-out, go no edges-in.
      {u"<in type=\"CWceUiBarnAni\" direction=\"left\"/>", TRUE, 1, 33, NULL},
      {u"<in type=\"CWceUiBarnAni\" direction=\"UP\"/>", TRUE, 3, 33, NULL},
      {u"<in type=\"CWceUiBarnAni\" direction=\"mid-lr\"/>", TRUE, 6, 33, NULL},
      {u"<in type=\"CWceUiBarnAni\" direction=\"mid-ud\"/>", TRUE, 8, 33, NULL},
      {u"<in type=\"CWceUiGoAni\" direction=\"mid-lr\"/>", TRUE, 6, 33, NULL},
      {u"<in type=\"CWceUiGoAni\" direction=\"down\"/>", TRUE, 4, 33, NULL},
      {u"<in type=\"CWceUiComeAni\" direction=\"LR-MID\"/>", TRUE, 5, 33, NULL},
      {u"<in type=\"CWceUiComeAni\" direction=\"ud-mid\"/>", TRUE, 7, 33, NULL},
      {u"<in type=\"CWceUiComeAni\" direction=\"mid-lr\"/>", FALSE, 0, 0,
       u"CWceUiComeAni::Init, the direction mid-lr is not valid\r\n"},
      {u"<in type=\"CWceUiGoAni\" direction=\"ud-mid\"/>", FALSE, 0, 0,
       u"CWceUiGoAni::Init, the direction ud-mid is not valid\r\n"},
      {u"<in type=\"CWceUiBarnAni\" direction=\"diagonal\"/>", FALSE, 0, 0,
       u"CWceUiBarnAni::Init, the direction diagonal is not valid\r\n"},
      // Frame length.
      {u"<in type=\"CWceUiSliderAni\" frame-length=\"15\"/>", TRUE, 4, 15, NULL},
      {u"<in type=\"CWceUiBlendAni\" frame-length=\"1\"/>", TRUE, 0, 1, NULL},
      {u"<in type=\"CWceUiSliderAni\" frame-length=\"0\"/>", FALSE, 0, 0,
       u"CWceUiSliderAni::Init, the frame-length 0 is not valid\r\n"},
      {u"<in type=\"CWceUiBlendAni\" frame-length=\"fast\"/>", FALSE, 0, 0,
       u"CWceUiBlendAni::Init, the frame-length fast is not valid\r\n"},
      {u"<in type=\"CWceUiGoAni\" frame-length=\"-3\"/>", FALSE, 0, 0,
       u"CWceUiGoAni::Init, the frame-length -3 is not valid\r\n"},
      // A rectangle text with three numbers fails the base and the class.
      {u"<in type=\"CWceUiComeAni\" rect=\"1,2,3\"/>", FALSE, 0, 0,
       u"CWceUiWndAnimate::Init, Convert 1,2,3 to RECT failed\r\n"},
      {u"<in type=\"CWceUiComeAni\" rect=\"1,2,3\"/>", FALSE, 0, 0,
       u"In CWceUiComeAni::Init, CWceUiWndAnimate::Init return FALSE\r\n"},
      {u"<in type=\"CWceUiBlendAni\" rect=\"x\"/>", FALSE, 0, 0,
       u"In CWceUiBlendAni::Init, CWceUiWndAnimate::Init return FALSE\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.pXml));
    // Must exist before the FromElement, whose constructor already runs Init and so writes the
    // lines checked below.
    LogCapture log;
    FromElement e(c.pXml);
    ASSERT_TRUE(e.ani);
    EXPECT_EQ(e.bInit, c.bOk);
    if (c.pLine) {
      EXPECT_TRUE(log.Contains(c.pLine)) << Narrow(log.Text());
    }
    // Refused rows hold 0 as a filler for direction and frame length, so they stop here.
    if (!c.bOk) continue;
    EXPECT_EQ(DirectionOf(e.ani.get()), c.nDirection);
    EXPECT_EQ(FrameLengthOf(e.ani.get()), c.nFrameLength);
  }
}

TEST(AnimInit, NameFrameCountAndRect) {
  // The element's tag becomes the animation's name with its case kept, and "rect" accepts spaces
  // after the commas.
  FromElement e(u"<Page_In type=\"CWceUiBlendAni\" frame-count=\"7\" rect=\"10, 20, 30, 40\"/>");
  ASSERT_TRUE(e.bInit);
  EXPECT_EQ(std::u16string(e.ani->GetName()), u"Page_In");
  EXPECT_EQ(e.ani->GetFrameCount(), 7);
  RECT rc = {};
  e.ani->GetRect(&rc);
  EXPECT_EQ(rc.left, 10);
  EXPECT_EQ(rc.top, 20);
  // The attribute gives left, top, width and height, while the RECT holds edges: right is 10 + 30
  // = 40 and bottom is 20 + 40 = 60.
  EXPECT_EQ(rc.right, 40);
  EXPECT_EQ(rc.bottom, 60);

  // Nothing but the type: 12 frames over the whole window bitmap, enabled.
  FromElement plain(u"<out type=\"CWceUiGoAni\"/>");
  EXPECT_EQ(plain.ani->GetFrameCount(), 12);
  EXPECT_TRUE(plain.ani->IsEnabled());
  plain.ani->GetRect(&rc);
  // The default is far larger than the bitmaps used here. Frames are drawn only in the part of the
  // rectangle that lies inside the bitmap, so it works as "no limit".
  EXPECT_EQ(rc.left, -65535);
  EXPECT_EQ(rc.top, -65535);
  EXPECT_EQ(rc.right, 65535);
  EXPECT_EQ(rc.bottom, 65535);

  // "frame-count" "0" is taken by Init and refused when the transition starts.
  {
    LogCapture log;
    FromElement zero(u"<in type=\"CWceUiBlendAni\" frame-count=\"0\"/>");
    EXPECT_TRUE(zero.bInit);
    EXPECT_EQ(zero.ani->GetFrameCount(), 0);
    Pictures pics(16, kW, kH);
    // The bitmaps are valid and equal in size, so the frame count of 0 is the only reason left for
    // the refusal.
    EXPECT_FALSE(zero.ani->ReStart(pics.mixed.get(), pics.from.get(), pics.to.get()));
    EXPECT_TRUE(log.Contains(u"In CWceUiWndAnimate::CheckParameter, GetFrameCount() must equal or more than 1\r\n"));
  }

  // Names are cut to 63 characters.
  const std::u16string sLong(70, u'n');
  // The name has 70 characters, so the last 7 must be dropped. A test name of 63 or fewer would
  // not show the cut.
  plain.ani->SetName(sLong.c_str());
  EXPECT_EQ(std::u16string(plain.ani->GetName()), sLong.substr(0, 63));

  LogCapture log;
  plain.ani->SetName(NULL);
  plain.ani->SetRect(NULL);
  // The refused NULL leaves the earlier name in place.
  EXPECT_EQ(std::u16string(plain.ani->GetName()), sLong.substr(0, 63));
  EXPECT_TRUE(log.Contains(u"CWceUiWndAnimate::SetName,check(NULL != pName)fail\r\n"));
  EXPECT_TRUE(log.Contains(u"CWceUiWndAnimate::SetRect,check(NULL != lpRect)fail\r\n"));
  // The expected line names CWceUiGoAni and not the base, so the derived Init makes this check
  // itself.
  EXPECT_FALSE(plain.ani->Init(NULL));
  EXPECT_TRUE(log.Contains(u"CWceUiGoAni::Init,check(NULL != pElem)fail\r\n"));
}

// The bitmaps and parameters that ReStart refuses, so that the transition ends
// before its first frame; Play refuses them as well and draws nothing.
TEST(AnimFailure, RefusedBeforeTheFirstFrame) {
  // One fault per row; everything else stays valid, so the logged line can be tied to that fault.
  enum Fault { NO_MIXED, NO_FROM, NO_TO, EMPTY_TO, MIXED_SIZE, TO_SIZE, RECT_OUTSIDE, ZERO_FRAMES };
  const struct {
    Fault eFault;
    const char16_t* pLine;
  } cases[] = {
      {NO_MIXED, u"CWceUiWndAnimate::CheckParameter,check(NULL != pMixedBmp)fail\r\n"},
      {NO_FROM, u"CWceUiWndAnimate::CheckParameter,check(NULL != pFromBmp)fail\r\n"},
      {NO_TO, u"CWceUiWndAnimate::CheckParameter,check(NULL != pToBmp)fail\r\n"},
      {EMPTY_TO, u"CWceUiWndAnimate::CheckParameter,check(pToBmp->IsLoaded())fail\r\n"},
      {MIXED_SIZE, u"In CWceUiWndAnimate::CheckParameter, the size of pMixedBitmap is not equal pFromBitmap\r\n"},
      {TO_SIZE, u"In CWceUiWndAnimate::CheckParameter, the size of pFromBitmap is not equal pToBitmap\r\n"},
      {RECT_OUTSIDE,
       u"In CWceUiWndAnimate::CheckParameter, there is no IntersectRect in m_rcAnimate and rcWndBitmap\r\n"},
      {ZERO_FRAMES, u"In CWceUiWndAnimate::CheckParameter, GetFrameCount() must equal or more than 1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((int)c.eFault);
    Pictures pics(16, kW, kH);
    CWceUiComeAni ani;
    LogCapture log;
    CWceUiGenericBitmap* pMixed = pics.mixed.get();
    CWceUiGenericBitmap* pFrom = pics.from.get();
    CWceUiGenericBitmap* pTo = pics.to.get();
    // Never loaded, but its address is not NULL. It passes the pointer check and reaches the
    // IsLoaded() check.
    CWceUi565Bitmap empty;
    // 40 x 29, one row shorter than the other pictures, for the two size faults.
    auto small = MakeCoded(16, kW, kH - 1, PIC_TO);
    switch (c.eFault) {
      case NO_MIXED:
        pMixed = NULL;
        break;
      case NO_FROM:
        pFrom = NULL;
        break;
      case NO_TO:
        pTo = NULL;
        break;
      case EMPTY_TO:
        pTo = &empty;
        break;
      case MIXED_SIZE:
        // The from bitmap is replaced, not the mixed one. It then differs from both others, and
        // the expected line is the one for mixed against from.
        pFrom = small.get();
        break;
      case TO_SIZE:
        // Mixed and from stay equal here, so their comparison passes and the one between from and
        // to fails.
        pTo = small.get();
        break;
      case RECT_OUTSIDE: {
        // The right and bottom edges of a RECT are exclusive. The bitmap's last column is 39 and
        // this rectangle starts at 40, so the two have no pixel in common.
        const RECT rc = {kW, 0, kW + 10, kH};  // touches the bitmap's right edge only
        ani.SetRect(&rc);
        break;
      }
      case ZERO_FRAMES:
        ani.SetFrameCount(0);
        EXPECT_TRUE(log.Contains(u"CWceUiWndAnimate::SetFrameCount,check(nFrameCount > 0)fail\r\n"));
        // The setter logs the failed check but still stores the 0. That is how ReStart below comes
        // to see a count below 1.
        EXPECT_EQ(ani.GetFrameCount(), 0);
        break;
    }
    EXPECT_FALSE(ani.ReStart(pMixed, pFrom, pTo));
    EXPECT_TRUE(log.Contains(c.pLine)) << Narrow(log.Text());
    // ReStart adds its own line after the one from CheckParameter, so the log shows both the cause
    // and the call that failed.
    EXPECT_TRUE(log.Contains(u"In CWceUiWndAnimate::ReStart, CheckParameter failed\r\n"));

    // Play refuses the same and leaves the mixed bitmap and the frame time alone.
    DWORD dwTime = 77;
    EXPECT_FALSE(ani.Play(pMixed, pFrom, pTo, 0, &dwTime));
    EXPECT_EQ(dwTime, 77u);
    // With a count of 0 even frame 0 is out of range (0 < 0 is false), so the range check's line
    // is expected. The other faults keep the default 12 frames, pass that check and fail in
    // CheckParameter.
    if (c.eFault == ZERO_FRAMES)
      EXPECT_TRUE(log.Contains(u"CWceUiComeAni::Play,check((nCurFrame >= 0) && (nCurFrame < GetFrameCount()))fail"));
    else
      EXPECT_TRUE(log.Contains(u"CWceUiComeAni::Play failed, CheckParameter return FALSE\r\n"));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(*pics.mixed, x, y), Code(PIC_MIXED, x, y));

    // A transition with these bitmaps ends before its first frame.
    if (pMixed == pics.mixed.get() && pFrom == pics.from.get() && pTo == pics.to.get()) {
      // Starts as true so that the false expected below has to come from PlayTransition.
      bool bOk = true;
      int nFrames = 0;
      EXPECT_EQ(PlayTransition({&ani}, pics, &bOk, [&](int) { ++nFrames; }), 0);
      EXPECT_FALSE(bOk);
      EXPECT_EQ(nFrames, 0);
    }
  }
}

TEST(AnimFailure, PlayArguments) {
  Pictures pics(16, kW, kH);
  CWceUiBarnAni barn;
  LogCapture log;
  EXPECT_FALSE(barn.Play(pics.mixed.get(), pics.from.get(), pics.to.get(), 0, NULL));
  EXPECT_TRUE(log.Contains(u"CWceUiBarnAni::Play,check(NULL != lpPlayTime)fail\r\n"));
  DWORD dwTime = 5;
  // The default count is 12, so frames run from 0 to 11; 12 and -1 are the nearest values outside
  // on either side.
  EXPECT_FALSE(barn.Play(pics.mixed.get(), pics.from.get(), pics.to.get(), 12, &dwTime));
  EXPECT_FALSE(barn.Play(pics.mixed.get(), pics.from.get(), pics.to.get(), -1, &dwTime));
  EXPECT_TRUE(log.Contains(u"CWceUiBarnAni::Play,check((nCurFrame >= 0) && (nCurFrame < GetFrameCount()))fail\r\n"));
  EXPECT_EQ(dwTime, 5u);
  EXPECT_EQ(Pixel(*pics.mixed, 0, 0), Code(PIC_MIXED, 0, 0));
}

// A direction code that the class does not draw fails every frame (the last
// one too), so a transition ends at its first frame with the mixed bitmap as
// the player prepared it. Come and go fall back to right for the middle forms
// they do not draw.
TEST(AnimFailure, DirectionCodes) {
  {
    CWceUiSliderAni slide;
    // The slide numbers its directions 1 to 4 and barn 1 to 8, so 7 and 9 are unknown to them. The
    // setters store such codes unchanged, and the refusal comes in Play.
    slide.SetDirection(7);
    EXPECT_EQ(slide.GetDirection(), 7);
    CWceUiBarnAni barn;
    barn.SetDirection(9);
    EXPECT_EQ(barn.GetDirection(), 9);
    CWceUiGoAni go;
    // 0 is stored as it is, unlike 5 and 7, which this class replaces with 2 in the table further
    // down.
    go.SetDirection(0);
    const struct {
      CWceUiWndAnimate* pAni;
      const char16_t* pLine;
    } cases[] = {
        {&slide, u"CWceUiSliderAni::Play failed , direction 7 is not valid\r\n"},
        {&barn, u"CWceUiBarnAni::Play failed , direction 9 is not valid\r\n"},
        {&go, u"CWceUiGoAni::Play failed , direction 0 is not valid\r\n"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(Narrow(c.pLine));
      Pictures pics(16, kW, kH);
      LogCapture log;
      bool bOk = true;
      int nFrames = 0;
      EXPECT_EQ(PlayTransition({c.pAni}, pics, &bOk, [&](int) { ++nFrames; }), 0);
      EXPECT_FALSE(bOk);
      EXPECT_EQ(nFrames, 0);
      EXPECT_TRUE(log.Contains(c.pLine));
      DWORD dwTime = 9;
      // Frame 11 is the last of 12, where a valid animation leaves the complete to picture. The
      // direction must still be refused there, with pixels and frame time untouched.
      EXPECT_FALSE(c.pAni->Play(pics.mixed.get(), pics.from.get(), pics.to.get(), 11, &dwTime));
      EXPECT_EQ(dwTime, 9u);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(*pics.mixed, x, y), Code(PIC_MIXED, x, y));
    }
  }
  const struct {
    // Makes a new animation for each row. Lambdas without captures convert to this plain function
    // pointer, and the loop below owns what they return.
    CWceUiWndAnimate* (*pfnNew)();
    int nDirection;
    // Come draws the forms that close on the middle (5 and 7), go the ones that open from it (6
    // and 8). The other pair is stored as 2, right: come given 6 holds 2, while come given 7 keeps
    // 7.
    int nStored;
    const char16_t* pLine;  // NULL: nothing logged
  } sets[] = {
      {[]() -> CWceUiWndAnimate* { return new CWceUiComeAni; }, 6, 2,
       u"CWceUiComeAni::SetDirection, direction is ivalid, use default right\r\n"},
      {[]() -> CWceUiWndAnimate* { return new CWceUiComeAni; }, 8, 2,
       u"CWceUiComeAni::SetDirection, direction is ivalid, use default right\r\n"},
      {[]() -> CWceUiWndAnimate* { return new CWceUiComeAni; }, 7, 7, NULL},
      {[]() -> CWceUiWndAnimate* { return new CWceUiGoAni; }, 5, 2,
       u"CWceUiGoAni::SetDirection, direction is ivalid, use default right\r\n"},
      {[]() -> CWceUiWndAnimate* { return new CWceUiGoAni; }, 7, 2,
       u"CWceUiGoAni::SetDirection, direction is ivalid, use default right\r\n"},
      {[]() -> CWceUiWndAnimate* { return new CWceUiGoAni; }, 8, 8, NULL},
  };
  for (const auto& s : sets) {
    std::unique_ptr<CWceUiWndAnimate> p(s.pfnNew());
    SCOPED_TRACE(Narrow(p->GetClassName()) + " " + std::to_string(s.nDirection));
    LogCapture log;
    // The setter is called on the concrete class, hence the cast. The table holds only come and
    // go, so whatever is not come is go.
    if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiComeAni)))
      static_cast<CWceUiComeAni*>(p.get())->SetDirection(s.nDirection);
    else
      static_cast<CWceUiGoAni*>(p.get())->SetDirection(s.nDirection);
    EXPECT_EQ(DirectionOf(p.get()), s.nStored);
    if (s.pLine)
      EXPECT_TRUE(log.Contains(s.pLine));
    else
      EXPECT_FALSE(log.Contains(u"SetDirection"));
  }
}

// The setters differ from Init here: an element with frame-length "0" or "-3" is refused, while
// the same kind of value given in code is logged and kept.
TEST(AnimFailure, FrameLengthBelowOneIsStoredWithACheckLine) {
  LogCapture log;
  CWceUiSliderAni slide;
  slide.SetFrameLength(0);
  EXPECT_EQ(slide.GetFrameLength(), 0);
  EXPECT_TRUE(log.Contains(u"CWceUiSliderAni::SetFrameLength,check(nFrameLength > 0)fail\r\n"));
  CWceUiComeAni come;
  come.SetFrameLength(-4);
  EXPECT_EQ(come.GetFrameLength(), -4);
  EXPECT_TRUE(log.Contains(u"CWceUiComeAni::SetFrameLength,check(nFrameLength > 0)fail\r\n"));
}

// The frame time each animation reports paces the transition: 12 frames of
// 33 ms by default, the settings pages' 15 frames of 10 ms, a single frame that
// shows the to picture at once.
TEST(AnimPacing, FrameTimes) {
  const struct {
    const char16_t* pXml;
    int nFrames;
    DWORD dwTotal;
  } cases[] = {
      {u"<in type=\"CWceUiBarnAni\"/>", 12, 12 * 33},
      {u"<in type=\"CWceUiSliderAni\" frame-count=\"15\" frame-length=\"10\"/>", 15, 15 * 10},
      {u"<in type=\"CWceUiBlendAni\" frame-length=\"15\"/>", 12, 12 * 15},
      {u"<in type=\"CWceUiComeAni\" frame-count=\"1\"/>", 1, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.pXml));
    FromElement e(c.pXml);
    ASSERT_TRUE(e.bInit);
    Pictures pics(16, kW, kH);
    bool bOk = false;
    // Taken after the element and the pictures are made, so only the playing is measured. The
    // total is exact and includes the last frame's time: a single frame gives 33, and 15 frames of
    // 10 give 150. The unsigned subtraction stays correct if the tick count wraps.
    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(PlayTransition({e.ani.get()}, pics, &bOk, [](int) {}), c.nFrames);
    EXPECT_EQ(GetTickCount() - dwStart, c.dwTotal);
    EXPECT_TRUE(bOk);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ASSERT_EQ(Pixel(*pics.mixed, x, y), Code(PIC_TO, x, y));
  }
}

// More than 255 frames wrap the blend's constant alpha to 0: the frames show the
// from picture until the last one.
TEST(AnimPacing, BlendOfManyFramesShowsTheFromPicture) {
  Pictures pics(16, kW, kH);
  CWceUiBlendAni blend;
  blend.SetFrameCount(300);
  DWORD dwTime = 0;
  // Play works without a ReStart before it. Frame 150 is about halfway, yet must match the from
  // picture exactly. The alpha steps in the geometry tests, 21 for 12 frames and 51 for 5, equal
  // 255 / count in whole numbers; the same division gives 0 for 300.
  ASSERT_TRUE(blend.Play(pics.mixed.get(), pics.from.get(), pics.to.get(), 150, &dwTime));
  EXPECT_EQ(Pixel(*pics.mixed, 7, 9), Code(PIC_FROM, 7, 9));
  // The last frame, 299, shows the to picture exactly even though the alpha never rose, so the
  // transition still ends correctly.
  ASSERT_TRUE(blend.Play(pics.mixed.get(), pics.from.get(), pics.to.get(), 299, &dwTime));
  EXPECT_EQ(Pixel(*pics.mixed, 7, 9), Code(PIC_TO, 7, 9));
}

// The five classes are in the list once each, however many source files
// include their headers.
TEST(AnimRegistry, NameListHoldsTheFiveClassesOnce) {
  // A set drops duplicates, so the names alone would not reveal a class listed twice. The separate
  // count of 5 does.
  std::set<std::u16string> names;
  for (int i = 0; i < WceUiGetAnimateNameCount(); ++i) names.insert(WceUiGetAnimateName(i));
  EXPECT_EQ(WceUiGetAnimateNameCount(), 5);
  EXPECT_EQ(names, (std::set<std::u16string>{u"CWceUiSliderAni", u"CWceUiBlendAni", u"CWceUiBarnAni", u"CWceUiComeAni",
                                             u"CWceUiGoAni"}));
  // Valid indexes are 0 to 4; the first one past the end gives a null pointer.
  EXPECT_EQ(WceUiGetAnimateName(5), nullptr);
  // Constructing this object is what registers a name. One that is already listed must leave the
  // count at 5.
  CWceUiAnimateRegister again(u"CWceUiGoAni");
  EXPECT_EQ(WceUiGetAnimateNameCount(), 5);
}

// The random choice makes every class, and each class's random directions are
// exactly the ones it draws.
TEST(AnimRegistry, RandomAnimationsAndDirections) {
  std::set<std::u16string> classes;
  std::set<int> slide, barn, come, go;
  // With an even choice, 2000 draws give about 400 animations per class and 50 for each of barn's
  // eight directions, so a value missing from the sets is very unlikely to be chance.
  for (int i = 0; i < 2000; ++i) {
    // The caller owns the returned animation; the unique_ptr deletes it at the end of each round.
    std::unique_ptr<CWceUiWndAnimate> p(CWceUiWndAnimate::GetRandomAnimate());
    ASSERT_TRUE(p);
    classes.insert(p->GetClassName());
    // Blend yields 0 here, which goes into none of the four direction sets; only its class name is
    // recorded.
    const int n = DirectionOf(p.get());
    if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiSliderAni))) slide.insert(n);
    if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiBarnAni))) barn.insert(n);
    if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiComeAni))) come.insert(n);
    if (p->IsKindOf(WCEUI_CLASS_NAME(CWceUiGoAni))) go.insert(n);
  }
  EXPECT_EQ(classes.size(), 5u);
  EXPECT_EQ(slide, (std::set<int>{1, 2, 3, 4}));
  EXPECT_EQ(barn, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Come has no 6 or 8 and go no 5 or 7, the same codes their setters replace. The comparison is
  // exact in both directions, so an extra code fails the test as much as a missing one.
  EXPECT_EQ(come, (std::set<int>{1, 2, 3, 4, 5, 7}));
  EXPECT_EQ(go, (std::set<int>{1, 2, 3, 4, 6, 8}));

  LogCapture log;
  EXPECT_EQ(WceUiCreateObject(u"CWceUiWndAnimate"), nullptr);  // the base cannot be created by name
}

}  // namespace
