// Window transitions: the abstract animation that the host window plays frame
// by frame from the picture before a change (from) to the picture after it (to),
// over one shared mixed bitmap.
//
// Contract with the player:
//  - all three bitmaps have the window bitmap's size; before frame 0 the mixed
//    bitmap holds a copy of the from picture;
//  - ReStart once before the first frame (FALSE ends the transition);
//  - Play(mixed, from, to, i, &time) for i = 0 .. frame count - 1: draws frame i
//    inside the animation rectangle only, reports the frame length in ms and
//    returns TRUE (FALSE ends the transition); the last frame copies the to
//    picture, so every animation ends exactly on the new picture;
//  - OnPlayEnd once after the last frame.
// Animations keep no state between frames: one object may be played again.
#pragma once
#include <windows.h>

#include "WceUiGenericBitmap.h"

class CWceUiXmlElem;

#define WCEUI_ANIMATE_NAME_LEN 64
#define WCEUI_ANIMATE_DEFAULT_FRAME_COUNT 12
#define WCEUI_ANIMATE_DEFAULT_FRAME_LENGTH 33

// Directions of the barn, come and go animations (the slide has its own, see
// WceUiSliderAni.h). Come draws 1-5 and 7, go 1-4, 6 and 8, barn all eight.
#define WCEUI_ANI_LEFT 1    // "left"
#define WCEUI_ANI_RIGHT 2   // "right"
#define WCEUI_ANI_UP 3      // "up"
#define WCEUI_ANI_DOWN 4    // "down"
#define WCEUI_ANI_LR_MID 5  // "lr-mid": both side edges toward the middle
#define WCEUI_ANI_MID_LR 6  // "mid-lr": the middle out to both side edges
#define WCEUI_ANI_UD_MID 7  // "ud-mid": top and bottom edges toward the middle
#define WCEUI_ANI_MID_UD 8  // "mid-ud": the middle out to top and bottom

class CWceUiWndAnimate : public CWceUiObject {
  WCEUI_DYNAMIC_BEGIN(CWceUiWndAnimate, CWceUiObject)

 public:
  CWceUiWndAnimate();
  virtual ~CWceUiWndAnimate();

  // Reads the attributes every animation element accepts: its tag is the name,
  // "frame-count" and "rect" (x, y, w, h in window-bitmap pixels).
  virtual BOOL Init(CWceUiXmlElem* pElem);
  // Checks the three bitmaps and the parameters before the first frame.
  virtual BOOL ReStart(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp);
  // Draws frame nCurFrame into pMixedBmp; *lpPlayTime receives the frame length (ms).
  virtual BOOL Play(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                    int nCurFrame, LPDWORD lpPlayTime) = 0;
  virtual void OnPlayEnd() {}
  virtual void SetRandomDirection() {}

  void SetEnabled(BOOL bEnabled) { m_bEnabled = bEnabled; }
  BOOL IsEnabled() const { return m_bEnabled; }
  // Keeps at most 63 characters.
  void SetName(LPCWSTR pName);
  LPCWSTR GetName() const { return m_szName; }
  // A count below 1 is logged and stored, so that the animation refuses to play.
  void SetFrameCount(int nFrameCount);
  int GetFrameCount() const { return m_nFrameCount; }
  void SetRect(LPCRECT lpRect);
  void GetRect(LPRECT lpRect) const;
  BOOL CheckParameter(CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp);

  // A new animation of a randomly chosen registered class with a random
  // direction, or NULL; the caller deletes it.
  static CWceUiWndAnimate* GetRandomAnimate();

 protected:
  // One SRCCOPY blit of a frame: rcSrc of pSrcBmp lands with its top-left corner at (x, y).
  struct CFramePart {
    CWceUiGenericBitmap* pSrcBmp;
    RECT rcSrc;
    int x;
    int y;
  };
  // A part drawn in place: {l, t, r, b} of pSrcBmp lands where it lies.
  static CFramePart PartInPlace(CWceUiGenericBitmap* pSrcBmp, LONG l, LONG t, LONG r, LONG b) {
    return CFramePart{pSrcBmp, {l, t, r, b}, (int)l, (int)t};
  }
  // The common start of every subclass's Play: the checks, and the frame
  // rectangle (m_rcAnimate within the mixed bitmap) in rcFrame. FALSE, logged
  // with pClassName's Play, ends the transition.
  BOOL BeginFrame(LPCWSTR pClassName, CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp,
                  CWceUiGenericBitmap* pToBmp, int nCurFrame, LPDWORD lpPlayTime, RECT& rcFrame);
  BOOL IsLastFrame(int nCurFrame) const { return nCurFrame + 1 == GetFrameCount(); }
  // The last frame: rcFrame of the to picture copied in place.
  static void DrawLastFrame(LPCWSTR pClassName, CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pToBmp,
                            const RECT& rcFrame);
  // Blits the parts into pMixedBmp in order; empty parts are skipped and a failed
  // blit is logged, the frame still counting as drawn.
  static void DrawFrameParts(LPCWSTR pClassName, CWceUiGenericBitmap* pMixedBmp, const CFramePart* pParts, int nParts);
  // rcFrame of the from picture copied in place, then rcFrame of the to picture
  // blended over it with the constant alpha nAlpha (0..255).
  static void DrawBlendFrame(LPCWSTR pClassName, CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp,
                             CWceUiGenericBitmap* pToBmp, const RECT& rcFrame, int nAlpha);
  // The eased displacement of frame nCurFrame over nDistance (0 for no distance).
  int FrameDisplacement(int nCurFrame, int nDistance) const;
  // Reads "frame-length" into *pnFrameLength when present; FALSE (logged) for a value below 1.
  static BOOL ReadFrameLength(LPCWSTR pClassName, CWceUiXmlElem* pElem, int* pnFrameLength);
  // The code (WCEUI_ANI_...) of a barn, come or go direction word, compared
  // without case; 0 for any other word.
  static int DirectionFromWord(LPCWSTR pWord);
  // The distance a barn, come or go direction covers in rc: the width (left,
  // right), the height (up, down), or half of either (W >> 1, H >> 1) for the
  // middle forms; 0 for an unknown code.
  static LONG DirectionDistance(int nDirection, const RECT& rc);

  // The shared parts of the barn, come and go animations. Each refuses up to
  // two of the eight directions (0 stands for none) and lays out its frames
  // with its own FramePartsFn: the blits of a frame inside rc when the pictures
  // have moved d of the distance h (DirectionDistance), the from parts first
  // (at most four); FALSE for a direction the class does not draw.
  typedef BOOL (*FramePartsFn)(int nDirection, const RECT& rc, LONG h, LONG d, CWceUiGenericBitmap* pFrom,
                               CWceUiGenericBitmap* pTo, CFramePart* parts, int* pnParts);
  // Init after the caller's own pElem check: the common attributes, then
  // "direction" (a direction word other than the refused ones) into
  // *pnDirection and "frame-length" into *pnFrameLength.
  BOOL InitDirectional(LPCWSTR pClassName, CWceUiXmlElem* pElem, int nRefusedA, int nRefusedB, int* pnDirection,
                       int* pnFrameLength);
  // nDirection, or right (logged) for a refused one.
  static int AcceptDirection(LPCWSTR pClassName, int nDirection, int nRefusedA, int nRefusedB);
  // Play of frame nCurFrame in nDirection laid out by pfnParts; *lpPlayTime
  // receives nFrameLength.
  BOOL PlayDirectional(LPCWSTR pClassName, FramePartsFn pfnParts, int nDirection, int nFrameLength,
                       CWceUiGenericBitmap* pMixedBmp, CWceUiGenericBitmap* pFromBmp, CWceUiGenericBitmap* pToBmp,
                       int nCurFrame, LPDWORD lpPlayTime);

 private:
  CWceUiWndAnimate(const CWceUiWndAnimate&) = delete;
  CWceUiWndAnimate& operator=(const CWceUiWndAnimate&) = delete;

  // DrawFrameParts as one pass over each row of pMixedBmp, when the bitmaps
  // allow it (every part inside them); FALSE, with nothing drawn, otherwise.
  static BOOL DrawFramePartsDirect(CWceUiGenericBitmap* pMixedBmp, const CFramePart* pGivenParts, int nGivenParts);
  // Joins part b to part a when b continues a to the right, in the source and in
  // the frame alike (the two halves of a barn's from picture): one copy a row.
  static bool JoinParts(CFramePart& a, const CFramePart& b);

  BOOL m_bEnabled;
  RECT m_rcAnimate;
  int m_nFrameCount;
  WCHAR m_szName[WCEUI_ANIMATE_NAME_LEN];
};
WCEUI_DYNAMIC_END(CWceUiWndAnimate)

// Enters an animation class name in the list that GetRandomAnimate chooses from
// (once per name). Every animation class's header holds one such static object.
class CWceUiAnimateRegister {
 public:
  explicit CWceUiAnimateRegister(LPCWSTR pAnimateClassName);
};

// The registered animation class names in registration order (NULL for an
// index outside the list).
int WceUiGetAnimateNameCount();
LPCWSTR WceUiGetAnimateName(int nIndex);
