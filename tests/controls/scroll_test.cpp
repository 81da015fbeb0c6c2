// The scroll layer's gestures on the unit's virtual clock: taps, slow drags,
// the three fling classes, overscroll and the glide back, a lost capture,
// and the range, thumb and animation bookkeeping.
#include "WceUiScrollLayer.h"
#include "host_fixture.h"

using namespace ctltest;

namespace ctltest {

// A scroll layer that counts its hooks.
class CHookScroll : public CWceUiScrollLayer {
  WCEUI_DYNCREATE_BEGIN(CHookScroll, CWceUiScrollLayer)
 public:
  int m_nClicks = 0, m_nDragEnds = 0, m_nStops = 0, m_nChanges = 0;
  BOOL m_bNoFling = FALSE;
  void OnClick() override { ++m_nClicks; }
  void OnDragEnd() override { ++m_nDragEnds; }
  void OnScrollStop() override { ++m_nStops; }
  void OnScrollPosChanged() override { ++m_nChanges; }
  int CalcFlingDistance(DWORD dwTime, int x, int y) override {
    return m_bNoFling ? 0 : CWceUiScrollLayer::CalcFlingDistance(dwTime, x, y);
  }
};
WCEUI_DYNCREATE_END(CHookScroll)

}  // namespace ctltest

namespace {

class ScrollTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // A vertical view 100 high and a horizontal one 400 wide.
    LoadStyles(u"<v><position rect=\"100 100 200 100\"/></v><h><position rect=\"0 200 400 100\"/></h>");
  }
  CHookScroll* Make(bool bVertical, int nMin, int nMax, int nExtra = 0) {
    CWceUiLayer* p = AddXml(std::u16string(u"<x><s type=\"CHookScroll\" name=\"s\" style=\"") +
                            (bVertical ? u"v" : u"h") + u"\"/></x>");
    EXPECT_TRUE(p && p->IsKindOf(u"CWceUiScrollLayer"));
    CHookScroll* s = static_cast<CHookScroll*>(p);
    s->SetVertical(bVertical);
    s->SetExtraScroll(nExtra);
    s->SetScrollRange(nMin, nMax, FALSE);
    return s;
  }
  // Lets the animation run to its end on the virtual clock.
  void Settle(CWceUiScrollLayer* s) {
    for (int i = 0; i < 2000 && s->IsAnimating(); ++i) {
      Sleep(1);
      Pump();
    }
    EXPECT_FALSE(s->IsAnimating());
  }
};

TEST_F(ScrollTest, TapClicksAndNeverScrolls) {
  CHookScroll* s = Make(true, 0, 500);
  Pen(WM_LBUTTONDOWN, 150, 150);
  Pen(WM_MOUSEMOVE, 150, 131);  // 19 pixels: still a press
  Pen(WM_LBUTTONUP, 150, 131);
  Settle(s);
  EXPECT_EQ(s->m_nClicks, 1);
  EXPECT_EQ(s->m_nDragEnds, 0);
  EXPECT_EQ(s->GetScrollPos(), 0);
  EXPECT_EQ(s->m_nChanges, 0);
  EXPECT_EQ(m_wnd.GetCaptureLayer(), nullptr);
}

TEST_F(ScrollTest, SlowDragStopsWhereReleased) {
  CHookScroll* s = Make(true, 0, 500);
  Pen(WM_LBUTTONDOWN, 150, 190);
  Pen(WM_MOUSEMOVE, 150, 170);  // the drag begins at 20 pixels, and the content follows
  EXPECT_EQ(s->GetScrollPos(), 20);
  Pen(WM_MOUSEMOVE, 150, 110);
  Sleep(400);  // the slow limit
  Pen(WM_LBUTTONUP, 150, 110);
  Settle(s);
  EXPECT_EQ(s->GetScrollPos(), 80);
  EXPECT_EQ(s->m_nDragEnds, 1);
  EXPECT_EQ(s->m_nClicks, 0);
  EXPECT_EQ(s->m_nStops, 2);  // one from the range set at the start, one at rest
  EXPECT_EQ(s->m_nChanges, 2);
}

// A horizontal view 400 wide flings 400, 200 or 100 pixels by the gesture's
// time, never beyond the overscroll limit.
TEST_F(ScrollTest, FlingDistanceFollowsTheGestureTime) {
  struct {
    DWORD ms;
    int nMax, nExtra, nEnd;
  } cases[] = {{50, 3000, 0, 1450}, {150, 3000, 0, 1250}, {300, 3000, 0, 1150}, {450, 3000, 0, 1050},
               {50, 1200, 100, 1200} /* bounded at max + extra, then back into range */};
  for (auto c : cases) {
    CHookScroll* s = Make(false, 0, c.nMax, c.nExtra);
    s->SetScrollPos(1000, FALSE);
    Pen(WM_LBUTTONDOWN, 300, 250);
    Pen(WM_MOUSEMOVE, 250, 250);  // towards smaller x: the position grows
    Sleep(c.ms);
    Pen(WM_LBUTTONUP, 250, 250);
    Settle(s);
    EXPECT_EQ(s->GetScrollPos(), c.nEnd) << c.ms << " ms";
    EXPECT_EQ(s->GetFlingDirection(), 0);
    Ctrl()->DeleteLayer(s);
  }
}

TEST_F(ScrollTest, OverscrollGlidesBackAndNeverFlings) {
  CHookScroll* s = Make(true, 0, 100, 50);
  Pen(WM_LBUTTONDOWN, 150, 110);
  Pen(WM_MOUSEMOVE, 150, 190);  // 80 pixels down from 0: held at the extra scroll
  EXPECT_EQ(s->GetScrollPos(), -50);
  Pen(WM_LBUTTONUP, 150, 190);  // quick, but outside the range
  EXPECT_TRUE(s->IsAnimating());
  int nStops = s->m_nStops;
  Settle(s);
  EXPECT_EQ(s->GetScrollPos(), 0);
  EXPECT_EQ(s->m_nStops, nStops + 1);
}

// A fling of no distance comes to rest as an animation would: the rest is
// signalled once.
TEST_F(ScrollTest, ZeroFlingSignalsTheRest) {
  CHookScroll* s = Make(true, 0, 500);
  s->m_bNoFling = TRUE;
  s->SetScrollPos(200, FALSE);
  int nStops = s->m_nStops;
  Pen(WM_LBUTTONDOWN, 150, 180);
  Pen(WM_MOUSEMOVE, 150, 140);
  Pen(WM_LBUTTONUP, 150, 140);
  Settle(s);
  EXPECT_EQ(s->GetScrollPos(), 240);
  EXPECT_EQ(s->m_nStops, nStops + 1);
}

// The first step of a gesture sets its direction and keeps the press's time;
// a later step of 20 pixels against it restarts the time.
TEST_F(ScrollTest, DirectionChangesRestartTheGestureTime) {
  CHookScroll* s = Make(false, 0, 3000);
  s->SetScrollPos(1000, FALSE);
  // An earlier gesture left direction 0 behind.
  Pen(WM_LBUTTONDOWN, 300, 250);
  Pen(WM_MOUSEMOVE, 270, 250);
  Sleep(500);
  Pen(WM_LBUTTONUP, 270, 250);
  Settle(s);
  ASSERT_EQ(s->GetScrollPos(), 1030);
  // Now the other way: 150 ms from the press, a normal fling of 200.
  Pen(WM_LBUTTONDOWN, 100, 250);
  Sleep(150);
  Pen(WM_MOUSEMOVE, 130, 250);
  Pen(WM_LBUTTONUP, 130, 250);
  Settle(s);
  EXPECT_EQ(s->GetFlingDirection(), 1);
  EXPECT_EQ(s->GetScrollPos(), 1000 - 200);
  // Back and forth: the turn restarts the time, so the fling is a fast one.
  Pen(WM_LBUTTONDOWN, 100, 250);
  Pen(WM_MOUSEMOVE, 130, 250);
  Sleep(300);
  Pen(WM_MOUSEMOVE, 100, 250);
  Sleep(50);
  Pen(WM_LBUTTONUP, 100, 250);
  Settle(s);
  EXPECT_EQ(s->GetFlingDirection(), 0);
  EXPECT_EQ(s->GetScrollPos(), 800 + 400);
}

TEST_F(ScrollTest, LostCaptureEndsThePressWithoutHooks) {
  CHookScroll* s = Make(true, 0, 100, 50);
  Pen(WM_LBUTTONDOWN, 150, 110);
  Pen(WM_MOUSEMOVE, 150, 150);
  ASSERT_EQ(s->GetScrollPos(), -40);
  m_wnd.IgnoreMsgBeforeTime(0);  // the window cancels the capture
  Pump();
  EXPECT_FALSE(s->IsPressed());
  Settle(s);
  EXPECT_EQ(s->GetScrollPos(), 0);
  EXPECT_EQ(s->m_nClicks + s->m_nDragEnds, 0);
  Pen(WM_LBUTTONUP, 150, 150);  // the late release changes nothing
  EXPECT_EQ(s->m_nClicks + s->m_nDragEnds, 0);
}

TEST_F(ScrollTest, ThumbFollowsRangeAndPosition) {
  struct {
    int nMin, nMax, nThumb;
  } cases[] = {{0, 0, 0}, {0, -5, 0}, {10, 5, 0}, {0, 900, 20}, {0, 100, 50}, {0, 300, 25}};
  CHookScroll* s = Make(true, 0, 0);
  for (auto c : cases) {
    s->SetScrollRange(c.nMin, c.nMax, FALSE);
    EXPECT_EQ(s->GetThumbSize(), c.nThumb) << c.nMin << ".." << c.nMax;
  }
  s->SetScrollRange(0, 100, FALSE);
  s->SetScrollPos(50, FALSE);
  EXPECT_EQ(s->GetThumbPos(), 25);  // (100 - 50) * 50 / 100
  // A wider range moves the thumb though the position stays.
  s->SetScrollRange(0, 200, FALSE);
  EXPECT_EQ(s->GetScrollPos(), 50);
  EXPECT_EQ(s->GetThumbSize(), 33);
  EXPECT_EQ(s->GetThumbPos(), (100 - 33) * 50 / 200);
  // A narrower one brings the position into it.
  s->SetScrollRange(0, 20, FALSE);
  EXPECT_EQ(s->GetScrollPos(), 20);
}

TEST_F(ScrollTest, SetScrollPosAndAnimationStops) {
  CHookScroll* s = Make(true, 0, 1000);
  s->SetScrollPos(300, FALSE);
  EXPECT_EQ(s->GetScrollPos(), 300);
  EXPECT_EQ(s->m_nChanges, 0);
  s->AnimateScrollBy(500);
  Sleep(1);
  Pump();
  ASSERT_TRUE(s->IsAnimating());
  Sleep(3);
  Pump();
  // A position outside the range moves nothing but still stops the animation
  // where it stands.
  const int nHeld = s->GetScrollPos();
  s->SetScrollPos(5000, FALSE);
  EXPECT_FALSE(s->IsAnimating());
  Settle(s);
  EXPECT_EQ(s->GetScrollPos(), nHeld);
  EXPECT_GT(nHeld, 300);
  EXPECT_LT(nHeld, 800);
  // So does a press.
  s->AnimateScrollBy(-200);
  Sleep(1);
  Pump();
  ASSERT_TRUE(s->IsAnimating());
  Pen(WM_LBUTTONDOWN, 150, 150);
  const int nPressed = s->GetScrollPos();
  EXPECT_FALSE(s->IsAnimating());
  EXPECT_LT(nPressed, nHeld);
  Pen(WM_LBUTTONUP, 150, 150);
  Settle(s);
  EXPECT_EQ(s->GetScrollPos(), nPressed);
}

// A frame count lowered to 0 while an animation runs ends it at its next
// tick at the whole distance.
TEST_F(ScrollTest, LoweredFrameCountEndsTheAnimation) {
  CHookScroll* s = Make(true, 0, 1000);
  s->AnimateScrollBy(400);
  Sleep(1);
  Pump();
  ASSERT_TRUE(s->IsAnimating());
  int nStops = s->m_nStops;
  s->SetFrameCount(0);
  Settle(s);
  EXPECT_EQ(s->GetScrollPos(), 400);
  EXPECT_EQ(s->m_nStops, nStops + 1);
}

}  // namespace
