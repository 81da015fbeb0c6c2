/*
 * Turns text into rectangles, colours and bytes, and computes blit rectangles, alignment and eased
 * motion. The functions keep no state between calls. Coordinates are widened to 64 bits for the
 * arithmetic and narrowed again by SetRect64. Both blit clippers follow one path: cut each side by
 * its limit, carry the source cut over to the destination, clip that again, then derive the final
 * source from what is left. CalcStretchBltRects hands equal sizes to CalcBitBltRects, so only real
 * scaling goes through floating point.
 */
#include "QZGlobal.h"
#include <climits>
#include "QZCheck.h"

namespace {

// Rectangle arithmetic in 64 bits, stored back into the 32-bit fields. Values come
// from dataset files, so sums and differences must not overflow.
inline LONGLONG Width(const RECT& rc) { return (LONGLONG)rc.right - rc.left; }
inline LONGLONG Height(const RECT& rc) { return (LONGLONG)rc.bottom - rc.top; }

// Narrows without clamping, so a value outside the LONG range does not stop at the limit; Trunc is
// the helper that clamps.
inline void SetRect64(RECT& rc, LONGLONG l, LONGLONG t, LONGLONG r, LONGLONG b) {
  rc.left = (LONG)l;
  rc.top = (LONG)t;
  rc.right = (LONG)r;
  rc.bottom = (LONG)b;
}

inline void SetEmpty(RECT& rc) { rc.left = rc.top = rc.right = rc.bottom = 0; }

// Right and bottom are exclusive, and an inverted rectangle counts as empty too.
inline BOOL IsEmpty(const RECT& rc) { return rc.left >= rc.right || rc.top >= rc.bottom; }

inline BOOL IsEqual(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The intersection of a and b in rcOut; an empty one is (0, 0, 0, 0) and FALSE.
BOOL Intersect(RECT& rcOut, const RECT& a, const RECT& b) {
  // Built in a local first, so rcOut may be the same object as a or b.
  RECT rc;
  rc.left = a.left > b.left ? a.left : b.left;
  rc.top = a.top > b.top ? a.top : b.top;
  rc.right = a.right < b.right ? a.right : b.right;
  rc.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  if (IsEmpty(rc)) {
    SetEmpty(rcOut);
    return FALSE;
  }
  rcOut = rc;
  return TRUE;
}

// Truncation toward zero, held to the range of a LONG.
inline LONGLONG Trunc(double v) {
  if (!(v > (double)LONG_MIN)) return LONG_MIN;  // also NaN
  if (v >= (double)LONG_MAX) return LONG_MAX;
  return (LONGLONG)v;
}

inline bool IsRectSeparator(WCHAR c) {
  return c == u'\t' || c == u'\r' || c == u'\n' || c == u' ' || c == u',' || c == u'-';
}

inline bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

}  // namespace

BOOL ConvertRectStrToRect(LPCWSTR pRectStr, LPRECT lpRect) {
  if (!QZ_CHECK(NULL != pRectStr)) return FALSE;
  LPCWSTR pStarts[4];
  int nFound = 0;
  // A number starts at a digit that opens the text or follows a separator, so the later digits of
  // a number and digits behind a letter are skipped. A '-' directly before the digit is taken in
  // as the sign: "10,-5,30,40" gives 10, -5, 30, 40 and the rectangle (10, -5, 40, 35), while
  // "1-2" yields 1 and -2.
  for (LPCWSTR p = pRectStr; *p != 0 && nFound < 4; ++p) {
    if (!IsDigit(*p)) continue;
    if (p != pRectStr && !IsRectSeparator(p[-1])) continue;
    pStarts[nFound++] = (p != pRectStr && p[-1] == u'-') ? p - 1 : p;
  }
  if (nFound < 4 || lpRect == NULL) return FALSE;
  // _wtol stops at the first character that is not a digit, so the pieces need no terminator of
  // their own.
  LONGLONG x = _wtol(pStarts[0]);
  LONGLONG y = _wtol(pStarts[1]);
  LONGLONG w = _wtol(pStarts[2]);
  LONGLONG h = _wtol(pStarts[3]);
  SetRect64(*lpRect, x, y, x + w, y + h);
  return TRUE;
}

COLORREF ConvertHexStrToColor(LPCWSTR pText) {
  if (pText == NULL) return 0;
  WCHAR* pEnd = NULL;
  // "FF8000" parses to 0xFF8000 and gives RGB(0xFF, 0x80, 0x00), which is 0x000080FF. A number too
  // large for unsigned long comes back as ULONG_MAX and so gives white.
  unsigned long v = wcstoul(pText, &pEnd, 16);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

BOOL CalcBitBltRects(RECT& rcFinalDst, RECT& rcFinalSrc, const RECT& rcDstLimit, const RECT& rcSrcLimit,
                     const RECT& rcDst, const RECT& rcSrc) {
  // A size mismatch returns before the outputs are cleared, so they keep what the caller had in
  // them.
  if (Width(rcDst) != Width(rcSrc)) {
    QzCheckFailedNamed(u"CalcBitBltRects", u"rcDst.Width() == rcSrc.Width()", __FILE__, __LINE__);
    return FALSE;
  }
  if (Height(rcDst) != Height(rcSrc)) {
    QzCheckFailedNamed(u"CalcBitBltRects", u"rcDst.Height() == rcSrc.Height()", __FILE__, __LINE__);
    return FALSE;
  }
  // Cleared before the inputs are read, so an output must not be the same object as an input
  // rectangle.
  SetEmpty(rcFinalDst);
  SetEmpty(rcFinalSrc);
  RECT D, S;
  if (!Intersect(D, rcDstLimit, rcDst) || !Intersect(S, rcSrcLimit, rcSrc)) return FALSE;
  if (IsEqual(S, rcSrc) && IsEqual(D, rcDst)) {
    rcFinalDst = rcDst;
    rcFinalSrc = rcSrc;
    return TRUE;
  }
  // The destination moved by what the source limit cut away at the left and top.
  RECT T;
  // Source 0..100 limited to 10..100 and destination 50..150 limited to 0..120: S starts at 10, so
  // tLeft = 50 - (0 - 10) = 60 and T is 60..150. Clipping gives the destination 60..120, then
  // sLeft = 0 - (50 - 60) = 10 and the source is 10..70, again 60 wide.
  LONGLONG tLeft = (LONGLONG)rcDst.left - ((LONGLONG)rcSrc.left - S.left);
  LONGLONG tTop = (LONGLONG)rcDst.top - ((LONGLONG)rcSrc.top - S.top);
  SetRect64(T, tLeft, tTop, tLeft + Width(S), tTop + Height(S));
  if (!Intersect(rcFinalDst, T, rcDstLimit)) return FALSE;
  LONGLONG sLeft = (LONGLONG)rcSrc.left - ((LONGLONG)rcDst.left - rcFinalDst.left);
  LONGLONG sTop = (LONGLONG)rcSrc.top - ((LONGLONG)rcDst.top - rcFinalDst.top);
  SetRect64(rcFinalSrc, sLeft, sTop, sLeft + Width(rcFinalDst), sTop + Height(rcFinalDst));
  RECT rcTemp;
  // The derived source lies within S by construction. This is a self-check that only reports; the
  // result stays TRUE.
  BOOL bTemp = Intersect(rcTemp, rcFinalSrc, rcSrcLimit);
  QZ_CHECK(bTemp);
  if (!IsEqual(rcTemp, rcFinalSrc))
    QzCheckFailedNamed(u"CalcBitBltRects", u"rcTemp == rcFinalSrc", __FILE__, __LINE__);
  return TRUE;
}

BOOL CalcStretchBltRects(RECT& rcFinalDst, RECT& rcFinalSrc, const RECT& rcDstLimit, const RECT& rcSrcLimit,
                         const RECT& rcDst, const RECT& rcSrc) {
  // Equal sizes take the integer path, which has no rounding.
  if (Width(rcDst) == Width(rcSrc) && Height(rcDst) == Height(rcSrc))
    return CalcBitBltRects(rcFinalDst, rcFinalSrc, rcDstLimit, rcSrcLimit, rcDst, rcSrc);
  SetEmpty(rcFinalDst);
  SetEmpty(rcFinalSrc);
  RECT D, S;
  if (!Intersect(D, rcDstLimit, rcDst) || !Intersect(S, rcSrcLimit, rcSrc)) return FALSE;
  if (IsEqual(S, rcSrc) && IsEqual(D, rcDst)) {
    rcFinalDst = rcDst;
    rcFinalSrc = rcSrc;
    return TRUE;
  }
  // Both rectangles are non-empty here (they contain D and S), so the factors are
  // finite and positive.
  double sx = (double)Width(rcDst) / (double)Width(rcSrc);
  double sy = (double)Height(rcDst) / (double)Height(rcSrc);
  RECT T;
  // Source 0..100 limited to 10..100, drawn onto 0..200: sx is 2, tLeft = 0 - Trunc(2 * -10) = 20
  // and T is 20..200. With a destination limit ending at 100, 20..100 remains, and dividing by sx
  // gives the source 10..50.
  LONGLONG tLeft = (LONGLONG)rcDst.left - Trunc(sx * (double)((LONGLONG)rcSrc.left - S.left));
  LONGLONG tTop = (LONGLONG)rcDst.top - Trunc(sy * (double)((LONGLONG)rcSrc.top - S.top));
  SetRect64(T, tLeft, tTop, tLeft + Trunc((double)Width(S) * sx), tTop + Trunc((double)Height(S) * sy));
  if (!Intersect(rcFinalDst, T, rcDstLimit)) return FALSE;
  LONGLONG sLeft = (LONGLONG)rcSrc.left - Trunc((double)((LONGLONG)rcDst.left - rcFinalDst.left) / sx);
  LONGLONG sTop = (LONGLONG)rcSrc.top - Trunc((double)((LONGLONG)rcDst.top - rcFinalDst.top) / sy);
  RECT rcSrcPart;
  SetRect64(rcSrcPart, sLeft, sTop, sLeft + Trunc((double)Width(rcFinalDst) / sx),
            sTop + Trunc((double)Height(rcFinalDst) / sy));
  // Truncation can leave no source at all: at a factor of 4, one visible destination pixel gives
  // Trunc(0.25) = 0 and the result is FALSE.
  return Intersect(rcFinalSrc, rcSrcPart, rcSrcLimit);
}

namespace {
// One axis of CalcAlignBltRects: the output destination [*pDstA, *pDstB) and source
// [*pSrcA, *pSrcB) for an area [dA, dB) and an image [sA, sB).
void AlignAxis(LONGLONG dA, LONGLONG dB, LONGLONG sA, LONGLONG sB, bool bCentre, bool bFar, LONGLONG* pDstA,
               LONGLONG* pDstB, LONGLONG* pSrcA, LONGLONG* pSrcB) {
  // The smaller extent decides. A 40 wide image centred in a 100 wide area lands at dA + 30; a 100
  // wide image in a 40 wide area fills the area and shows its window from sA + 30.
  LONGLONG d = dB - dA, s = sB - sA;
  if (d < s) {
    *pDstA = dA;
    *pDstB = dB;
    *pSrcA = bCentre ? sA + ((s - d) >> 1) : bFar ? sB - d : sA;
    *pSrcB = *pSrcA + d;
  } else {
    *pSrcA = sA;
    *pSrcB = sB;
    *pDstA = bCentre ? dA + ((d - s) >> 1) : bFar ? dB - s : dA;
    *pDstB = *pDstA + s;
  }
}
}  // namespace

void CalcAlignBltRects(RECT& rcOutDst, RECT& rcOutSrc, const RECT& rcDst, const RECT& rcSrc, UINT nAlign) {
  SetEmpty(rcOutDst);
  SetEmpty(rcOutSrc);
  LONGLONG dl, dr, sl, sr, dt, db, st, sb;
  AlignAxis(rcDst.left, rcDst.right, rcSrc.left, rcSrc.right, (nAlign & DT_CENTER) != 0, (nAlign & DT_RIGHT) != 0,
            &dl, &dr, &sl, &sr);
  AlignAxis(rcDst.top, rcDst.bottom, rcSrc.top, rcSrc.bottom, (nAlign & DT_VCENTER) != 0,
            (nAlign & DT_BOTTOM) != 0, &dt, &db, &st, &sb);
  RECT rcPlacedDst, rcPlacedSrc, A, B;
  SetRect64(rcPlacedDst, dl, dt, dr, db);
  SetRect64(rcPlacedSrc, sl, st, sr, sb);
  // With properly ordered rectangles this changes nothing. If the area or the image is empty or
  // inverted on either axis, Intersect yields zeros and both outputs end up as (0, 0, 0, 0).
  Intersect(A, rcDst, rcPlacedDst);
  Intersect(B, rcSrc, rcPlacedSrc);
  LONGLONG w = Width(A) < Width(B) ? Width(A) : Width(B);
  LONGLONG h = Height(A) < Height(B) ? Height(A) : Height(B);
  SetRect64(rcOutDst, A.left, A.top, A.left + w, A.top + h);
  SetRect64(rcOutSrc, B.left, B.top, B.left + w, B.top + h);
}

// An axis without a flag keeps its position, unlike in CalcAlignBltRects, where it goes to the
// left or top. A rectangle larger than the container is not cut and sticks out.
void CalcAlignRect(LPRECT lpRect, LPCRECT lpContainer, UINT nAlign) {
  if (lpRect == NULL || lpContainer == NULL) return;
  LONGLONG w = Width(*lpRect), h = Height(*lpRect);
  LONGLONG l = lpRect->left, t = lpRect->top;
  if (nAlign & DT_CENTER)
    l = lpContainer->left + ((Width(*lpContainer) - w) >> 1);
  else if (nAlign & DT_RIGHT)
    l = (LONGLONG)lpContainer->right - w;
  if (nAlign & DT_VCENTER)
    t = lpContainer->top + ((Height(*lpContainer) - h) >> 1);
  else if (nAlign & DT_BOTTOM)
    t = (LONGLONG)lpContainer->bottom - h;
  SetRect64(*lpRect, l, t, l + w, t + h);
}

int CalcAnidisplacement(int nCurFrame, int nFrameCount, int nStotal) {
  if (!QZ_CHECK(((nCurFrame >= 0) && (nCurFrame < nFrameCount)))) return 0;
  if (!QZ_CHECK(nFrameCount > 0)) return 0;
  if (!QZ_CHECK(nStotal > 0)) return 0;
  int k = nCurFrame + 1;
  // The last frame returns the exact total, so rounding cannot leave the motion short.
  if (k == nFrameCount) return nStotal;
  int h = nFrameCount >> 1;
  if (h == 0) h = 1;
  // The acceleration that covers half the distance in h frames. For 100 over 10 frames h is 5 and
  // a is 4: k = 5 gives 4 * 25 / 2 = 50, and k = 6 counts back from the end with m = 4, giving 100
  // - 32 = 68.
  double a = (double)nStotal / ((double)h * (double)h);
  LONGLONG v;
  if (k <= h) {
    v = Trunc(a * k * k / 2);
  } else {
    int m = nFrameCount - k;
    v = Trunc(nStotal - a * m * m / 2);
  }
  if (v > nStotal) v = nStotal;
  return v < 1 ? 0 : (int)v;
}

int QzHexToMemW(LPCWSTR pHex, int nHexLen, BYTE* pMem, int nMemLen) {
  if (!QZ_CHECK(NULL != pHex)) return 0;
  if (!QZ_CHECK(NULL != pMem)) return 0;
  if (!QZ_CHECK(nHexLen >= 0)) return 0;
  if (!QZ_CHECK(nMemLen >= 0)) return 0;
  auto nibble = [](WCHAR c) -> BYTE {
    // Maps 'A' and 'a' both to 10. Characters are not validated: any other one still yields four
    // bits, 'G' for instance 0.
    int v = c < u':' ? c - u'0' : c > u'F' ? c - u'W' : c - u'7';
    return (BYTE)(v & 0x0F);
  };
  int nPairs = nHexLen / 2;
  int n = 0;
  // Does not stop at a terminator, so nHexLen must not exceed the text. An odd last digit is
  // ignored: "1A2" writes only 0x1A.
  for (; n < nPairs && n < nMemLen; ++n) pMem[n] = (BYTE)((nibble(pHex[2 * n]) << 4) | nibble(pHex[2 * n + 1]));
  return n;
}
