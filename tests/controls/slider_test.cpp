// The slider's pen sequences and geometry: positions from the pen, what is
// posted on press, move and release, a lost capture, read-only and the range.
#include <climits>
#include "WceUiBgColorCtrl.h"
#include "WceUiSlider.h"
#include "WceUiStyle.h"
#include "host_fixture.h"

using namespace ctltest;

namespace {

class SliderTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // A track of 128 pixels from x 100 (no thumb picture: thumb width 0).
    LoadStyles(u"<s><position rect=\"100 200 128 20\"/></s><z><position rect=\"100 200 0 20\"/></z>");
  }
  CWceUiSlider* Make(const std::u16string& attrs = u"style=\"s\"") {
    CWceUiLayer* p = AddXml(u"<x><s type=\"CWceUiSlider\" name=\"sl\" " + attrs + u"/></x>");
    EXPECT_TRUE(p && p->IsKindOf(u"CWceUiSlider"));
    return static_cast<CWceUiSlider*>(p);
  }
  // (lParam, position) of the slider messages that arrived.
  std::vector<std::pair<LPARAM, int>> Posted() {
    Pump();
    std::vector<std::pair<LPARAM, int>> v;
    for (const Note& n : m_pDlg->m_Msgs)
      if (n.nMsg == WCEUI_WM_SLIDER_CHANGE) v.push_back({n.lParam, n.nPos});
    return v;
  }
  using Posts = std::vector<std::pair<LPARAM, int>>;
};

TEST_F(SliderTest, PointsMapOntoTheRange) {
  CWceUiSlider* p = Make();
  p->SetRange(0, 64, FALSE);
  struct {
    int x, pos;
  } cases[] = {{100, 0}, {228, 64}, {50, 0}, {700, 64}, {164, 32}, {101, 0}, {102, 1}};
  for (auto c : cases) EXPECT_EQ(p->OffsetToPos(p->PointToOffset(c.x)), c.pos) << c.x;
  p->SetRange(10, 20, FALSE);
  EXPECT_EQ(p->OffsetToPos(p->PointToOffset(100)), 10);
  EXPECT_EQ(p->OffsetToPos(p->PointToOffset(228)), 20);
  EXPECT_EQ(p->PosToOffset(15), 64);
}

TEST_F(SliderTest, DragPostsEachChangeOnce) {
  CWceUiSlider* p = Make();
  p->SetRange(0, 64, FALSE);
  // The receiver reads the position when the message arrives: as in a
  // message loop, what was posted is dispatched before the next pen input.
  for (auto ev : {std::make_pair(WM_LBUTTONDOWN, 164), {WM_MOUSEMOVE, 165} /* the same value: nothing */,
                  {WM_MOUSEMOVE, 196}, {WM_MOUSEMOVE, 900} /* outside: the capture still brings it */,
                  {WM_LBUTTONUP, 900} /* posted already */}) {
    Pen(ev.first, ev.second, 210);
    Pump();
  }
  EXPECT_EQ(Posted(), (Posts{{0, 32}, {1, 48}, {1, 64}}));
  EXPECT_FALSE(p->IsDragging());
  EXPECT_EQ(m_wnd.GetCaptureLayer(), nullptr);
  Pen(WM_MOUSEMOVE, 100, 210);  // no drag: ignored
  EXPECT_EQ(p->GetPos(), 64);
}

TEST_F(SliderTest, PressOnTheCurrentValueStillDrags) {
  CWceUiSlider* p = Make();
  p->SetRange(0, 64, FALSE);
  p->SetPos(32);
  Pen(WM_LBUTTONDOWN, 164, 210);
  EXPECT_TRUE(p->IsDragging());
  Pen(WM_LBUTTONUP, 100, 210);
  EXPECT_EQ(Posted(), (Posts{{2, 0}}));
}

TEST_F(SliderTest, LostCaptureKeepsTheCurrentValue) {
  CWceUiSlider* p = Make();
  p->SetRange(0, 64, FALSE);
  Pen(WM_LBUTTONDOWN, 196, 210);
  // The window cancels the capture mid-drag.
  m_wnd.IgnoreMsgBeforeTime(0);
  Pump();
  EXPECT_FALSE(p->IsDragging());
  EXPECT_EQ(p->GetPos(), 48);
  EXPECT_EQ(Posted(), (Posts{{0, 48}}));
  // Another layer takes the capture mid-drag.
  Pen(WM_LBUTTONDOWN, 132, 210);
  AddXml(u"<x><o type=\"CWceUiLayer\" name=\"other\"/></x>")->SetCapture();
  EXPECT_EQ(p->GetPos(), 16);
  EXPECT_EQ(Posted(), (Posts{{0, 48}, {0, 16}}));
}

TEST_F(SliderTest, ReadOnlyIgnoresThePen) {
  CWceUiSlider* p = Make(u"style=\"s\" readonly=\"true\"");
  EXPECT_TRUE(p->IsReadOnly());
  Pen(WM_LBUTTONDOWN, 200, 210);
  EXPECT_EQ(m_wnd.GetCaptureLayer(), nullptr);
  Pen(WM_LBUTTONUP, 200, 210);
  EXPECT_EQ(p->GetPos(), 0);
  EXPECT_TRUE(Posted().empty());
  EXPECT_FALSE(Make(u"style=\"s\" readonly=\"True\"")->IsReadOnly());  // compared with case
}

// Made read-only during a drag, the slider follows the pen no further, and the
// release or the loss of the capture still ends the drag and gives the capture
// back, so the window takes the pen elsewhere again.
TEST_F(SliderTest, ReadOnlyDuringADragStillEndsIt) {
  const struct {
    const char* name;
    bool bRelease;  // else another layer takes the capture
  } endings[] = {{"release", true}, {"capture taken", false}};
  CWceUiSlider* p = Make();
  p->SetRange(0, 64, FALSE);
  for (const auto& e : endings) {
    SCOPED_TRACE(e.name);
    p->SetReadOnly(FALSE);
    p->SetPos(0);
    Pump();
    m_pDlg->m_Msgs.clear();
    Pen(WM_LBUTTONDOWN, 164, 210);
    ASSERT_TRUE(p->IsDragging());
    p->SetReadOnly(TRUE);
    Pen(WM_MOUSEMOVE, 196, 210);
    if (e.bRelease)
      Pen(WM_LBUTTONUP, 228, 210);
    else
      AddXml(u"<x><o type=\"CWceUiLayer\"/></x>")->SetCapture();
    EXPECT_FALSE(p->IsDragging());
    EXPECT_NE(m_wnd.GetCaptureLayer(), p);
    EXPECT_EQ(p->GetPos(), 32);
    EXPECT_EQ(Posted(), (Posts{{0, 32}}));
    if (e.bRelease) {
      EXPECT_EQ(nullptr, m_wnd.GetCaptureLayer());
      EXPECT_EQ(nullptr, ::GetCapture());
    }
  }
}

TEST_F(SliderTest, RangeAndPositionRefuseWhatDoesNotFit) {
  CWceUiSlider* p = Make();
  p->SetRange(5, 3, TRUE);
  int nMin = -1, nMax = -1;
  p->GetRange(&nMin, &nMax);
  EXPECT_EQ(nMin, 0);
  EXPECT_EQ(nMax, 100);
  p->SetPos(150);
  EXPECT_EQ(p->GetPos(), 0);
  p->SetPos(100);
  EXPECT_EQ(p->GetPos(), 100);
  p->SetRange(0, 10, FALSE);  // the position is left as it is
  EXPECT_EQ(p->GetPos(), 100);
  EXPECT_TRUE(Posted().empty());  // the program's own changes post nothing

  // A range of one value is a range: the thumb stays at the start.
  p->SetRange(7, 7, FALSE);
  p->GetRange(&nMin, &nMax);
  EXPECT_EQ(nMin, 7);
  EXPECT_EQ(nMax, 7);
  p->SetPos(7);
  EXPECT_EQ(p->GetPos(), 7);
  EXPECT_EQ(p->PosToOffset(7), 0);

  // A range as wide as int itself.
  p->SetRange(INT_MIN, INT_MAX, FALSE);
  EXPECT_EQ(p->OffsetToPos(128), INT_MAX);
  EXPECT_EQ(p->OffsetToPos(0), INT_MIN);
  EXPECT_EQ(p->OffsetToPos(64), -1);
  EXPECT_EQ(p->PosToOffset(INT_MAX), 128);
  EXPECT_EQ(p->PosToOffset(INT_MIN), 0);
}

TEST_F(SliderTest, TrackOfNoLengthGivesTheMinimum) {
  CWceUiSlider* p = Make(u"style=\"z\"");
  p->SetRange(7, 9, FALSE);
  EXPECT_EQ(p->OffsetToPos(0), 7);
  EXPECT_EQ(p->OffsetToPos(-5), 7);
  EXPECT_EQ(p->PosToOffset(9), 0);
  // No pen reaches a layer of no width; the handlers are called directly.
  p->OnLButtonDown(0, POINT{100, 210});
  p->OnLButtonUp(0, POINT{150, 210});
  EXPECT_EQ(p->GetPos(), 7);
}

// The filled track from the track's start to the thumb's centre, the track
// from there on, both top-aligned, and the thumb centred on the layer's height:
// a track of 40 x 4 and a thumb of 10 x 6 on a layer 8 high at (10, 10), which
// the pictures make 50 wide.
TEST_F(SliderTest, TrackFillAndThumbLieWhereThePositionPutsThem) {
  WritePicture(u"trk", 40, 4, TRUE, [](int, int) { return 0xFF0000FFu; });
  WritePicture(u"sel", 40, 4, TRUE, [](int, int) { return 0xFF00FF00u; });
  WritePicture(u"thm", 10, 6, TRUE, [](int, int) { return 0xFFFF0000u; });
  LoadStyles(u"<t><position rect=\"10 10 60 8\"/></t>");
  CWceUiSlider* p = Make(u"style=\"t\" bg_bmp=\"trk.conf\" bg_sel_bmp=\"sel.conf\" thumb_bmp=\"thm.conf\"");
  CoverWindow();
  m_pDlg->GetStyle()->GetBgColorCtrl()->SetColor(RGB(0, 0, 0));
  p->OnInitLayer();
  RECT rc;
  p->GetWindowRect(&rc);
  EXPECT_EQ(rc.right - rc.left, 50);
  p->SetRange(0, 40, FALSE);
  // x 5..59 of rows 10 (track only), 12 (track and thumb) and 15 (thumb only).
  struct {
    int nPos;
    const char *pTrack, *pBoth, *pThumb;
  } cases[] = {
      {0, "..........BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.....",
       ".....RRRRRRRRRRBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB.....",
       ".....RRRRRRRRRR........................................"},
      {20, "..........GGGGGGGGGGGGGGGGGGGGBBBBBBBBBBBBBBBBBBBB.....",
       "..........GGGGGGGGGGGGGGGRRRRRRRRRRBBBBBBBBBBBBBBB.....",
       ".........................RRRRRRRRRR...................."},
      {40, "..........GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG.....",
       "..........GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGRRRRRRRRRR",
       ".............................................RRRRRRRRRR"},
  };
  for (auto c : cases) {
    p->SetPos(c.nPos);
    UpdateWindow(m_hWnd);
    EXPECT_EQ(ScreenLetters(10, 5, 60), c.pTrack) << c.nPos;
    EXPECT_EQ(ScreenLetters(12, 5, 60), c.pBoth) << c.nPos;
    EXPECT_EQ(ScreenLetters(15, 5, 60), c.pThumb) << c.nPos;
    EXPECT_EQ(ScreenLetters(17, 5, 60), std::string(55, '.')) << c.nPos;
  }
}

// The host window keeps its picture while nothing changes: a new range set
// without a redraw moves the thumb at the next paint of the whole window.
TEST_F(SliderTest, ARangeSetWithoutARedrawShowsAtTheNextWholePaint) {
  WritePicture(u"knob", 8, 20, TRUE, [](int x, int y) { return 0xFF000000u | (DWORD)(x * 30) << 16 | (DWORD)(y * 12); });
  CWceUiSlider* p = Make(u"style=\"s\" thumb_bmp=\"knob.conf\"");
  CoverWindow();
  p->SetRange(0, 64, FALSE);
  p->SetPos(16);
  PaintWhole();
  PaintWhole();  // the picture is kept from here
  p->SetRange(0, 32, FALSE);
  PaintWhole();
  ExpectFreshPicture("a new range");
}

}  // namespace
