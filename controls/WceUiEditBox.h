// CWceUiEditBox: the text layer behind the single-line and multi-line edit
// boxes. It holds a text, breaks it into lines (at line feeds, and in the
// vertical kind also where a line would overflow the layer's width), keeps a
// caret as line and column, sets the scroll range from the text's extent and
// moves the caret to a tapped character boundary. It draws no text itself.
//
// Text is measured with the style's font (the default font without one).
// Pages that assign m_strText directly call RecalcLines, then UpdateScrollRange.
#pragma once
#include <windows.h>
#include <optional>
#include <string>
#include "QZConvenientDC.h"
#include "QZRes.h"
#include "WceUiScrollLayer.h"

class CWceUiGenericBitmap;

// Room of the line table; a text needing more lines ends in a last line that
// holds the whole rest.
#define WCEUI_EDIT_MAX_LINES 500
#define WCEUI_EDIT_DEFAULT_LINE_HEIGHT 17

class CWceUiEditBox : public CWceUiScrollLayer {
  WCEUI_DYNCREATE_BEGIN(CWceUiEditBox, CWceUiScrollLayer)

 public:
  struct LineInfo {
    int nStart;   // index of the line's first character
    int nLength;  // characters, the ending line feed included
  };

  CWceUiEditBox();
  virtual ~CWceUiEditBox();

  virtual void SetProperties(CWceUiXmlElem* pCreateElem) override;
  // Subscribes the box to WM_CHAR and WM_KEYDOWN of its host window.
  virtual void OnInitLayer() override;
  virtual LRESULT OnMsg(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
  // A tap (a press that never became a drag) moves the caret there.
  virtual void OnLButtonUp(UINT nFlags, POINT pt) override;
  // Editing and caret keys; only with the focus.
  virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
  virtual void OnScrollPosChanged() override;

  // Typed characters; only with the focus.
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);

  void RecalcLines();
  void UpdateScrollRange();
  // x, y in content coordinates (client coordinates plus the scroll position).
  void SetCaretFromPoint(int x, int y);
  void UpdateCaretPos();
  void EnsureCaretVisible();
  // Where a line that overflows at character i breaks (see RecalcLines).
  int FindWordStart(int nLineStart, int i) const;
  // The line's length without its ending line feed; 0 for a line that does not exist.
  int GetLineLength(int nLine) const;

  // Refuses a height below 1 (FALSE, and a log line).
  BOOL SetLineHeight(int nHeight);
  int GetLineHeight() const { return m_nLineHeight; }
  // The focus makes the box take typed characters and show a caret of the
  // line's height on its host window.
  void SetFocus(BOOL bFocus);
  BOOL HasFocus() const { return m_bFocus; }

  int GetLineCount() const { return m_nLineCount; }
  const LineInfo& GetLine(int nLine) const { return m_Lines[nLine]; }
  int GetCaretLine() const { return m_nCaretLine; }
  int GetCaretColumn() const { return m_nCaretColumn; }
  BOOL IsCaretInView() const { return m_bCaretInView; }
  BOOL IsCaretShown() const { return m_bCaretShown; }
  // The caret's top-left corner in window coordinates.
  POINT GetCaretPoint();

  std::u16string m_strText;

 protected:
  // Pixel widths of parts of m_strText with the style's font.
  class CMeasure;

  // The drawing context of the subclasses' text step: the style's text
  // rectangle cut to the client rectangle (in the pass's coordinates), and a
  // memory context on the draw bitmap with the style's font and text colour
  // and a clip region of that rectangle. IsReady is FALSE when there is
  // nothing to draw into.
  class CTextPainter {
   public:
    CTextPainter(CWceUiEditBox* pBox, CWceUiGenericBitmap* pDrawBitmap, BOOL bLayerCoords);
    ~CTextPainter();
    BOOL IsReady() const { return m_bReady; }
    HDC GetDC() const { return m_dc; }
    const RECT& GetTextRect() const { return m_rcText; }
    // Releases the draw bitmap from the context: text drawing ends here, the
    // pictures follow.
    void EndText();
    // Blends the top-left cx x cy pixels of pBmp at (x, y), cut to the text rectangle.
    void BlendCut(CWceUiGenericBitmap* pBmp, int x, int y, int cx, int cy);

   private:
    CWceUiGenericBitmap* m_pDrawBitmap;
    QZConvenientDC m_dc;
    RECT m_rcText;
    BOOL m_bReady;
    HGDIOBJ m_hOldBitmap;
    std::optional<CWceUiFont> m_DefaultFont;
    HGDIOBJ m_hOldFont;
    HRGN m_hClip;
  };
  // The character index of the caret in m_strText.
  int CaretIndex() const;
  void ShowPlatformCaret(BOOL bShow);

  int m_nCaretColumn;
  int m_nCaretLine;
  int m_nLineHeight;
  int m_nLineCount;
  LineInfo m_Lines[WCEUI_EDIT_MAX_LINES];
  BOOL m_bFocus;
  BOOL m_bCaretInView;
  BOOL m_bCaretShown;
};
WCEUI_DYNCREATE_END(CWceUiEditBox)
