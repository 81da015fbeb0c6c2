// Rectangle helpers, rectangular regions and the clip region of device contexts.
#include "gdi_internal.h"

using namespace gdi;

BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom) {
  if (!rc) return FALSE;
  *rc = {left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rc) {
  if (!rc) return FALSE;
  *rc = {0, 0, 0, 0};
  return TRUE;
}

BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

// A null pointer counts as empty, and so does a rectangle whose edges are crossed: left 16 with
// right 14 is empty, not negative in width.
BOOL IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

// Compares edges, not areas: two empty rectangles with different coordinates are unequal, and a
// null on either side gives FALSE even if both are null.
BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Left and top edges are inside, right and bottom outside, so of two rectangles sharing an edge
// only one holds a point on it.
BOOL PtInRect(const RECT* rc, POINT pt) {
  return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  if (!a || !b) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  return RectIntersect(dst, *a, *b);
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Empty inputs are left out of the union; otherwise {0,0,0,0} joined with {10,10,20,20} would
  // stretch to {0,0,20,20} instead of giving the second rectangle.
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *dst = {0, 0, 0, 0};
    return FALSE;
  }
  if (ea) {
    *dst = *b;
  } else if (eb) {
    *dst = *a;
  } else {
    *dst = {a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
            a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
  }
  return TRUE;
}

// The smallest rectangle holding a less b; a itself unless b covers a whole side.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a, i;
  if (RectIntersect(&i, *a, *b)) {
    bool fullWidth = i.left == a->left && i.right == a->right;
    bool fullHeight = i.top == a->top && i.bottom == a->bottom;
    if (fullWidth && fullHeight) {
      r = {0, 0, 0, 0};
    } else if (fullWidth) {
      // A strip of b across the full width trims a only if it touches the top or bottom: with a
      // from 0 to 100 and b from 0 to 30, top becomes 30. A strip from 40 to 60 leaves pieces on
      // both sides, whose bounding rectangle is still a.
      if (i.top == a->top) r.top = i.bottom;
      else if (i.bottom == a->bottom) r.bottom = i.top;
    } else if (fullHeight) {
      if (i.left == a->left) r.left = i.right;
      else if (i.right == a->right) r.right = i.left;
    }
  }
  *dst = r;
  return !IsRectEmpty(dst);
}

BOOL OffsetRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left += dx, rc->right += dx, rc->top += dy, rc->bottom += dy;
  return TRUE;
}

// Negative amounts shrink, and the edges may cross: 10 to 20 with dx -6 becomes 16 to 14, which
// IsRectEmpty reports as empty.
BOOL InflateRect(LPRECT rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left -= dx, rc->right += dx, rc->top -= dy, rc->bottom += dy;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Regions: rectangles, as the programs use them for clipping.

namespace {
// Corners may come in any order: (30, 5, 10, 25) becomes {10, 5, 30, 25}. A region without width
// or height is stored as all zeros, so every empty region has the same box.
RECT Ordered(int left, int top, int right, int bottom) {
  RECT r = {left < right ? left : right, top < bottom ? top : bottom, left < right ? right : left,
            top < bottom ? bottom : top};
  if (r.left == r.right || r.top == r.bottom) r = {0, 0, 0, 0};
  return r;
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Lock lock(Mutex());
  auto rgn = std::make_unique<Region>();
  rgn->rc = Ordered(left, top, right, bottom);
  return static_cast<HRGN>(AddObject(std::move(rgn)));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

BOOL SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
  Lock lock(Mutex());
  Region* rgn = FindAs<Region>(h, Kind::Region);
  if (!rgn) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  rgn->rc = Ordered(left, top, right, bottom);
  return TRUE;
}

int GetRgnBox(HRGN h, LPRECT rc) {
  Lock lock(Mutex());
  Region* rgn = FindAs<Region>(h, Kind::Region);
  if (!rgn || !rc) {
    // The handle is judged first: with both a bad handle and a null rc, the error is the invalid
    // handle.
    SetLastError(rgn ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return ERROR;
  }
  *rc = rgn->rc;
  return IsRectEmpty(rc) ? NULLREGION : SIMPLEREGION;
}

// The DC keeps a copy of the region, which is in the DC's own coordinates (a window's
// client coordinates for a window's DC); NULL removes it. Either way a window's DC
// still draws only where the window shows.
int SelectClipRgn(HDC hdc, HRGN h) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  if (!h) {
    dc->hasClip = false;
  } else {
    Region* rgn = FindAs<Region>(h, Kind::Region);
    // The old clip stays in force when the handle is not a region, since nothing in the DC has
    // been changed yet.
    if (!rgn) {
      SetLastError(ERROR_INVALID_HANDLE);
      return ERROR;
    }
    dc->hasClip = true;
    dc->clip = rgn->rc;
    // The stored clip is shifted by the DC's origin: a region from 10 to 20 with origin 100 is
    // kept as 110 to 120. GetClipBox takes the origin off again.
    OffsetRect(&dc->clip, dc->origin.x, dc->origin.y);
  }
  // The result describes the combined bounds, not the region passed in, so a non-empty region can
  // still give NULLREGION.
  RECT box = DcClipBounds(dc);
  return IsRectEmpty(&box) ? NULLREGION : SIMPLEREGION;
}

// The visible part of the DC in its own coordinates.
int GetClipBox(HDC hdc, LPRECT rc) {
  Lock lock(Mutex());
  Dc* dc = FindDc(hdc);
  if (!dc || !rc) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return ERROR;
  }
  RECT box = DcClipBounds(dc);
  OffsetRect(&box, -dc->origin.x, -dc->origin.y);
  *rc = box;
  return IsRectEmpty(&box) ? NULLREGION : SIMPLEREGION;
}
