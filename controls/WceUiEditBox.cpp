/*
 * Turns typed characters, keys and taps into edits of m_strText and moves of a line/column caret,
 * and keeps the system caret in step with it. RecalcLines rebuilds the line table from scratch,
 * and the caret code reads that table, so a text change must be followed by RecalcLines before the
 * caret is placed. Positions pass through three forms: text index (CaretIndex), content pixels
 * (SetCaretFromPoint) and window pixels (GetCaretPoint, which takes off the scroll position).
 * CMeasure gives the widths for wrapping and caret placement, while CTextPainter prepares a
 * clipped text context on the draw bitmap.
 */
#include "WceUiEditBox.h"
#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>
#include <unordered_map>
#include "QZConvenientDC.h"
#include "QZDrawStamp.h"
#include "QZRes.h"
#include "QZWriteLogFile.h"
#include "WceUiFontCtrl.h"
#include "WceUiGenericBitmap.h"
#include "WceUiRealWnd.h"
#include "WceUiStyle.h"

namespace {

const WCHAR kLineFeed = 10;
const WCHAR kCarriageReturn = 13;
const WCHAR kBackspace = 8;

// Visible ASCII, punctuation included, belongs to a word, so "a,b" is kept together when a line
// wraps. Blanks and characters above 0x7F do not, so a line may break beside them.
BOOL IsWordChar(WCHAR c) { return c >= 0x21 && c <= 0x7F; }
bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c < 0xDC00; }
bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c < 0xE000; }

}  // namespace

// A memory context with the box's font selected, for the whole of one
// measuring task.
class CWceUiEditBox::CMeasure {
 public:
  explicit CMeasure(CWceUiEditBox* pBox) : m_pText(pBox->m_strText.c_str()), m_hOldFont(NULL) {
    HFONT hFont = NULL;
    if (CWceUiStyle* pStyle = pBox->GetStyle()) hFont = pStyle->GetFontCtrl()->GetFont();
    if (hFont == NULL) hFont = m_DefaultFont.emplace().GetFont();
    if (m_dc.GetHDC() != NULL && hFont != NULL) m_hOldFont = SelectObject(m_dc, hFont);
    std::fill(std::begin(m_nLatin), std::end(m_nLatin), -1);
  }
  // The old font goes back before the members are destroyed: GDI does not delete a font that is
  // still selected into a context.
  ~CMeasure() {
    if (m_hOldFont != NULL) SelectObject(m_dc, m_hOldFont);
  }
  // An empty run and a failed measurement both give 0.
  int Extent(int nStart, int nCount) {
    SIZE size = {0, 0};
    if (nCount <= 0 || !GetTextExtentPoint32W(m_dc, m_pText + nStart, nCount, &size)) return 0;
    return size.cx;
  }
  // The extent of the character at i alone, measured once for each character.
  int CharExtent(int i) {
    const WCHAR c = m_pText[i];
    if (c < kLatinChars) {
      if (m_nLatin[c] < 0) m_nLatin[c] = Extent(i, 1);
      return m_nLatin[c];
    }
    auto it = m_Other.find(c);
    if (it == m_Other.end()) it = m_Other.emplace(c, Extent(i, 1)).first;
    return it->second;
  }

 private:
  static const int kLatinChars = 0x250;  // the Latin letters and more, in a table
  // Borrowed from m_strText, so the text must not change while a CMeasure exists.
  LPCWSTR m_pText;
  QZConvenientDC m_dc;
  std::optional<CWceUiFont> m_DefaultFont;
  HGDIOBJ m_hOldFont;
  int m_nLatin[kLatinChars];  // -1: not measured yet
  std::unordered_map<WCHAR, int> m_Other;
};

CWceUiEditBox::CWceUiEditBox()
    : m_nCaretColumn(0),
      m_nCaretLine(0),
      m_nLineHeight(WCEUI_EDIT_DEFAULT_LINE_HEIGHT),
      m_nLineCount(0),
      m_Lines(),
      m_bFocus(FALSE),
      m_bCaretInView(TRUE),
      m_bCaretShown(FALSE) {}

CWceUiEditBox::~CWceUiEditBox() {
  // A message queue has one caret, shared by its windows. Destroying it without holding the focus
  // could take away someone else's.
  if (m_bFocus) DestroyCaret();
}

void CWceUiEditBox::SetProperties(CWceUiXmlElem* pCreateElem) { CWceUiLayer::SetProperties(pCreateElem); }

void CWceUiEditBox::OnInitLayer() {
  CWceUiLayer::OnInitLayer();
  RegisterMsg(WM_CHAR);
  RegisterMsg(WM_KEYDOWN);
}

LRESULT CWceUiEditBox::OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // The handlers get a repeat count of 1 whatever lParam says; the base class then sees the same
  // message and supplies the result.
  if (nMsg == WM_CHAR)
    OnChar((UINT)wParam, 1, (UINT)lParam);
  else if (nMsg == WM_KEYDOWN)
    OnKeyDown((UINT)wParam, 1, (UINT)lParam);
  return CWceUiScrollLayer::OnMsg(nMsg, wParam, lParam);
}

BOOL CWceUiEditBox::SetLineHeight(int nHeight) {
  // SetCaretFromPoint divides by the line height, so 0 must not get in.
  if (nHeight < 1) {
    QzWriteLogW(3, u"%s: a line height of %d is refused", GetClassName(), nHeight);
    return FALSE;
  }
  WceUiDrawStateChanged();  // the lines are spaced anew at the next drawing
  m_nLineHeight = nHeight;
  return TRUE;
}

// In "ab cdef" with an overflow at index 5, the scan back meets the blank at 2 and returns 3, so
// "cdef" moves down whole. A word that fills the line from its start has no such place and is cut
// at i.
int CWceUiEditBox::FindWordStart(int nLineStart, int i) const {
  if (i < 0 || i >= (int)m_strText.size() || !IsWordChar(m_strText[i])) return i;
  for (int j = i - 1; j >= nLineStart; --j)
    if (!IsWordChar(m_strText[j])) return j + 1;
  return i;
}

// "ab\ncd" gives the lines {0, 3} and {3, 2}; "ab\n" ends in the empty line {3, 0}, where the
// caret can stand after the line feed. An empty text has no lines at all, so callers must cope
// with a count of 0.
void CWceUiEditBox::RecalcLines() {
  m_nLineCount = 0;
  const int nText = (int)m_strText.size();
  if (nText == 0) return;
  RECT rcClient;
  GetClientRect(&rcClient);
  const int nLimit = IsVertical() ? rcClient.right - rcClient.left : INT_MAX;
  std::optional<CMeasure> measure;
  // The single-line kind has no width limit and needs no measuring: it breaks at line feeds alone.
  if (IsVertical()) measure.emplace(this);

  m_Lines[0].nStart = 0;
  m_nLineCount = 1;
  int nStart = 0;
  // Ends the current line before nNext and starts the next one there; FALSE
  // when the table is full, so the current line keeps the rest of the text.
  auto startLine = [&](int nNext) {
    if (m_nLineCount == WCEUI_EDIT_MAX_LINES) {
      QzWriteLogW(3, u"%s: the text needs more than %d lines; the last line holds the rest", GetClassName(),
                  WCEUI_EDIT_MAX_LINES);
      return FALSE;
    }
    // The old line's length needs the old nStart, so it is set before nStart moves on.
    m_Lines[m_nLineCount - 1].nLength = nNext - nStart;
    m_Lines[m_nLineCount].nStart = nStart = nNext;
    ++m_nLineCount;
    return TRUE;
  };
  // The extent of the line so far (m_strText[nStart, i)) grows by each character's
  // own: the text's extent is the sum of its characters' advances, a surrogate
  // pair measured as one.
  int nWidth = 0;
  auto through = [&](int i) {
    // The high half was already counted alone; its width is taken out again and the width of the
    // pair put in.
    if (i > nStart && IsLowSurrogate(m_strText[i]) && IsHighSurrogate(m_strText[i - 1]))
      return nWidth - measure->CharExtent(i - 1) + measure->Extent(i - 1, 2);
    return nWidth + measure->CharExtent(i);
  };
  for (int i = 0; i < nText; ++i) {
    if (m_strText[i] == kLineFeed) {
      if (!startLine(i + 1)) break;
      nWidth = 0;
    } else if (measure) {
      const int nThrough = through(i);
      if (i > nStart && nThrough > nLimit) {
        // A line keeps at least its first character, however wide: no empty lines.
        int b = FindWordStart(nStart, i);
        if (!startLine(b)) break;
        // Scanning goes on with the character after the new line's first one.
        i = b;
        // through() adds to nWidth, so it must start from 0 here.
        nWidth = 0;
        nWidth = through(b);
      } else {
        nWidth = nThrough;
      }
    }
  }
  // Closes the last line, also when a full table ended the loop early.
  m_Lines[m_nLineCount - 1].nLength = nText - nStart;
}

void CWceUiEditBox::UpdateScrollRange() {
  if (IsVertical()) {
    // The last line can be scrolled up to the top: 10 lines of 17 pixels give a range of 0 to 153.
    SetScrollRange(0, (m_nLineCount - 1) * m_nLineHeight, TRUE);
  } else {
    CMeasure measure(this);
    int nExtent = measure.Extent(0, (int)m_strText.size()) - 50;
    SetScrollRange(0, nExtent > 0 ? nExtent : 0, TRUE);
  }
}

int CWceUiEditBox::GetLineLength(int nLine) const {
  if (nLine < 0 || nLine >= m_nLineCount) return 0;
  const LineInfo& line = m_Lines[nLine];
  int n = line.nLength;
  if (n > 0 && m_strText[line.nStart + n - 1] == kLineFeed) --n;
  return n;
}

void CWceUiEditBox::SetCaretFromPoint(int x, int y) {
  int nLine = (y + m_nLineHeight / 3) / m_nLineHeight;
  if (nLine > m_nLineCount - 1) nLine = m_nLineCount - 1;
  if (nLine < 0) nLine = 0;
  m_nCaretLine = nLine;
  const int n = GetLineLength(nLine);
  if (n == 0) {
    m_nCaretColumn = 0;
    return;
  }
  CMeasure measure(this);
  const int nStart = m_Lines[nLine].nStart;
  int wPrev = 0;
  for (int k = 1; k <= n; ++k) {
    int w = measure.Extent(nStart, k);
    if (w > x) {
      // The nearer boundary wins, and a tie goes left: between boundaries at 10 and 20, x = 15
      // picks 10 and x = 16 picks 20.
      m_nCaretColumn = x - wPrev > w - x ? k : k - 1;
      return;
    }
    wPrev = w;
  }
  m_nCaretColumn = n;
}

POINT CWceUiEditBox::GetCaretPoint() {
  POINT pt = {0, m_nLineHeight * m_nCaretLine};
  if (m_nCaretLine < m_nLineCount && m_nCaretColumn > 0) {
    CMeasure measure(this);
    // Measures the same run from the line's start as SetCaretFromPoint does, so a tapped boundary
    // and the drawn caret agree.
    pt.x = measure.Extent(m_Lines[m_nCaretLine].nStart, m_nCaretColumn);
  }
  ClientToWindow(&pt);
  if (IsVertical())
    pt.y -= GetScrollPos();
  else
    pt.x -= GetScrollPos();
  return pt;
}

void CWceUiEditBox::ShowPlatformCaret(BOOL bShow) {
  // The system counts HideCaret calls, and each needs its own ShowCaret; calling on a change alone
  // keeps that count level.
  if (bShow == m_bCaretShown) return;
  CWceUiRealWnd* pWnd = GetWindow();
  HWND hWnd = pWnd != NULL ? pWnd->GetSafeHwnd() : NULL;
  if (bShow)
    ShowCaret(hWnd);
  else
    HideCaret(hWnd);
  m_bCaretShown = bShow;
}

void CWceUiEditBox::UpdateCaretPos() {
  POINT pt = GetCaretPoint();
  SetCaretPos(pt.x, pt.y);
  RECT rc;
  GetWindowRect(&rc);
  // PtInRect leaves out the right edge, yet a caret exactly there is not scrolled by
  // EnsureCaretVisible and must still show.
  rc.right += 1;
  m_bCaretInView = PtInRect(&rc, pt);
  ShowPlatformCaret(m_bFocus && m_bCaretInView);
}

void CWceUiEditBox::EnsureCaretVisible() {
  POINT pt = GetCaretPoint();
  RECT rc;
  GetWindowRect(&rc);
  int nDelta = 0;
  if (IsVertical()) {
    // The whole line must fit: with bottom 100 and height 17 the limit is 83, so a caret at 90
    // scrolls by 7.
    if (pt.y > rc.bottom - m_nLineHeight)
      nDelta = pt.y - (rc.bottom - m_nLineHeight);
    else if (pt.y < rc.top)
      nDelta = pt.y - rc.top;
  } else {
    if (pt.x > rc.right)
      nDelta = pt.x - rc.right;
    else if (pt.x < rc.left)
      nDelta = pt.x - rc.left;
  }
  ScrollBy(nDelta, TRUE);
  UpdateCaretPos();
}

void CWceUiEditBox::OnLButtonUp(UINT nFlags, POINT pt) {
  // Press and drag state are read before the base class handles the release.
  if (IsPressed() && !IsDragging()) {
    POINT ptClient = pt;
    WindowToClient(&ptClient);
    if (IsVertical())
      ptClient.y += GetScrollPos();
    else
      ptClient.x += GetScrollPos();
    SetCaretFromPoint(ptClient.x, ptClient.y);
    UpdateCaretPos();
    EnsureCaretVisible();
  }
  CWceUiScrollLayer::OnLButtonUp(nFlags, pt);
}

void CWceUiEditBox::OnScrollPosChanged() { UpdateCaretPos(); }

void CWceUiEditBox::SetFocus(BOOL bFocus) {
  // Made 0 or 1 so that the comparison with m_bFocus works for other nonzero values.
  bFocus = bFocus ? TRUE : FALSE;
  if (bFocus == m_bFocus) return;
  CWceUiRealWnd* pWnd = GetWindow();
  if (bFocus) {
    if (pWnd != NULL) CreateCaret(pWnd->GetSafeHwnd(), NULL, 2, m_nLineHeight);
    m_bCaretShown = FALSE;  // a new caret starts hidden
    // Set before UpdateCaretPos, which shows the caret only with the focus.
    m_bFocus = TRUE;
    UpdateCaretPos();
  } else {
    m_bFocus = FALSE;
    m_bCaretShown = FALSE;
    DestroyCaret();
  }
}

int CWceUiEditBox::CaretIndex() const {
  int nIndex = m_nCaretColumn;
  for (int i = 0; i < m_nCaretLine && i < m_nLineCount; ++i) nIndex += m_Lines[i].nLength;
  return nIndex;
}

void CWceUiEditBox::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt, (void)nFlags;
  if (!m_bFocus) return;
  WCHAR c = (WCHAR)nChar;
  // Enter arrives as a carriage return but is stored as the line feed RecalcLines breaks at.
  if (c == kCarriageReturn) {
    if (!IsVertical()) return;
    c = kLineFeed;
  }
  const int nIndex = CaretIndex();
  if (c == kBackspace) {
    if (nIndex == 0) return;
    // Taken before the erase: removing the line feed of "ab\ncd" joins the lines, and the caret
    // must land at the old end, column 2.
    int nPrevLength = m_nCaretLine > 0 ? GetLineLength(m_nCaretLine - 1) : 0;
    m_strText.erase(nIndex - 1, 1);
    if (--m_nCaretColumn < 0) {
      if (m_nCaretLine > 0) {
        --m_nCaretLine;
        m_nCaretColumn = nPrevLength;
      } else {
        m_nCaretColumn = 0;
      }
    }
  } else {
    m_strText.insert(m_strText.begin() + nIndex, c);
  }
  RecalcLines();
  InvalidateRect(NULL);
  UpdateScrollRange();
  if (c == kLineFeed) {
    ++m_nCaretLine;
    m_nCaretColumn = 0;
  } else if (c != kBackspace) {
    ++m_nCaretColumn;
    if (m_nCaretColumn > GetLineLength(m_nCaretLine) && m_nCaretLine + 1 < m_nLineCount) {
      // The character wrapped onto the next line.
      int nBefore = 0;
      for (int i = 0; i <= m_nCaretLine; ++i) nBefore += m_Lines[i].nLength;
      ++m_nCaretLine;
      m_nCaretColumn = nIndex + 1 - nBefore;
    }
  }
  // An edit can leave fewer lines than before, down to none.
  if (m_nCaretLine >= m_nLineCount) m_nCaretLine = m_nLineCount > 0 ? m_nLineCount - 1 : 0;
  UpdateCaretPos();
  EnsureCaretVisible();
}

void CWceUiEditBox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CWceUiScrollLayer::OnKeyDown(nChar, nRepCnt, nFlags);
  if (!m_bFocus) return;
  const int nLast = m_nLineCount > 0 ? m_nLineCount - 1 : 0;
  switch (nChar) {
    case VK_DELETE: {
      int nIndex = CaretIndex();
      if (nIndex < (int)m_strText.size()) {
        m_strText.erase(nIndex, 1);
        RecalcLines();
        InvalidateRect(NULL);
      }
      break;
    }
    case VK_LEFT:
      if (m_nCaretColumn > 0) {
        --m_nCaretColumn;
      } else if (m_nCaretLine > 0) {
        // The end of a wrapped line and the start of the next are the same text index, so this
        // step may move the caret without passing a character.
        --m_nCaretLine;
        m_nCaretColumn = GetLineLength(m_nCaretLine);
      }
      break;
    case VK_RIGHT:
      if (m_nCaretColumn < GetLineLength(m_nCaretLine)) {
        ++m_nCaretColumn;
      } else if (m_nCaretLine < nLast) {
        ++m_nCaretLine;
        m_nCaretColumn = 0;
      }
      break;
    case VK_UP:
    case VK_DOWN:
      m_nCaretLine += nChar == VK_UP ? -1 : 1;
      if (m_nCaretLine < 0) m_nCaretLine = 0;
      if (m_nCaretLine > nLast) m_nCaretLine = nLast;
      // The wider column is not remembered: after a 3-character line the caret stays at column 3
      // or less.
      if (m_nCaretColumn > GetLineLength(m_nCaretLine)) m_nCaretColumn = GetLineLength(m_nCaretLine);
      break;
    case VK_HOME:
      m_nCaretColumn = 0;
      break;
    case VK_END:
      m_nCaretColumn = GetLineLength(m_nCaretLine);
      break;
    default:
      break;
  }
  UpdateCaretPos();
  EnsureCaretVisible();
}

// ---------------------------------------------------------------------------

CWceUiEditBox::CTextPainter::CTextPainter(CWceUiEditBox* pBox, CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords)
    : m_pDrawBitmap(pDrawBitmap), m_rcText(), m_bReady(FALSE), m_hOldBitmap(NULL), m_hOldFont(NULL), m_hClip(NULL) {
  CWceUiStyle* pStyle = pBox->GetStyle();
  if (pDrawBitmap == NULL || pStyle == NULL || m_dc.GetHDC() == NULL) return;
  RECT rcStyle, rcClient;
  pStyle->GetDrawTextCtrl()->GetRect(&rcStyle);
  pBox->GetClientRect(&rcClient);
  // Both rectangles are in client coordinates here; the result is moved to window coordinates
  // afterwards.
  if (!IntersectRect(&m_rcText, &rcStyle, &rcClient)) return;
  if (!bLayerCoords) pBox->ClientToWindow(&m_rcText);
  // Paired with the Unlock in EndText. The returns up to here leave m_hOldBitmap NULL, so EndText
  // then does nothing.
  HBITMAP hBitmap = pDrawBitmap->GetHBitmap(NULL);
  if (hBitmap == NULL) return;
  m_hOldBitmap = SelectObject(m_dc, hBitmap);
  HFONT hFont = pStyle->GetFontCtrl()->GetFont();
  if (hFont == NULL) hFont = m_DefaultFont.emplace().GetFont();
  if (hFont != NULL) m_hOldFont = SelectObject(m_dc, hFont);
  SetBkMode(m_dc, TRANSPARENT);
  SetTextColor(m_dc, pStyle->GetTextColor());
  m_hClip = CreateRectRgnIndirect(&m_rcText);
  // The context takes a copy of the region; the handle stays with this object until EndText.
  SelectClipRgn(m_dc, m_hClip);
  m_bReady = TRUE;
}

CWceUiEditBox::CTextPainter::~CTextPainter() { EndText(); }

void CWceUiEditBox::CTextPainter::EndText() {
  // m_hOldBitmap also marks the text step as open, so an explicit EndText followed by the
  // destructor releases things once.
  if (m_hOldBitmap == NULL) return;
  SelectClipRgn(m_dc, NULL);
  if (m_hClip != NULL) DeleteObject(m_hClip);
  m_hClip = NULL;
  if (m_hOldFont != NULL) SelectObject(m_dc, m_hOldFont);
  m_hOldFont = NULL;
  SelectObject(m_dc, m_hOldBitmap);
  m_hOldBitmap = NULL;
  m_pDrawBitmap->Unlock();
}

void CWceUiEditBox::CTextPainter::BlendCut(CWceUiGenericBitmap* pBmp, int x, int y, int cx, int cy) {
  if (pBmp == NULL || cx <= 0 || cy <= 0 || m_pDrawBitmap == NULL) return;
  RECT rcPiece = {x, y, x + cx, y + cy}, rcCut;
  if (!IntersectRect(&rcCut, &rcPiece, &m_rcText)) return;
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 0, 1};
  // The source offset follows the cut: a picture at x = 10 with a text rectangle starting at 14 is
  // read from its column 4.
  m_pDrawBitmap->AlphaBlend(rcCut.left, rcCut.top, rcCut.right - rcCut.left, rcCut.bottom - rcCut.top, pBmp,
                            rcCut.left - x, rcCut.top - y, blend);
}
