// GDI: device contexts, DIB sections, blits, fonts and text, the screen, and the
// rectangle helpers. Everything is drawn in software into the pixels of bitmaps;
// the screen is a framebuffer of the unit's size and depth.
#pragma once
#include "types.h"

// ---------------------------------------------------------------------------
// Bitmaps

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
// With this value three DWORD masks (red, green, blue) stand where the palette would start, so
// they must not be read as RGBQUAD entries.
#define BI_BITFIELDS 3L

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Blue comes first: read as a little-endian DWORD an entry is 0x00RRGGBB, while a COLORREF is
// 0x00BBGGRR, so converting between them swaps red and blue.
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // A positive height puts the bottom row first in memory, a negative one the top row. Rows are
  // padded to 4 bytes: 5 pixels at 24 bits take ((5 * 24 + 31) / 32) * 4 = 16 bytes, 15 of them
  // pixels.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero stands for the full table of the depth (256 entries at 8 bits), not for an absent
  // palette.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The table runs on past the one declared entry, so sizeof(BITMAPINFO) is too small for a longer
  // palette or three colour masks: a full 8-bit table needs 40 + 256 * 4 = 1064 bytes.
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#pragma pack(push, 2)
// The 2-byte packing keeps bfSize at offset 2 and the record at 14 bytes, as in a .bmp file;
// natural alignment would make it 16 and shift each field after bfType.
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  // Kept first so that the start of a DIBSECTION can be read as a plain BITMAP; moving it would
  // break callers that ask GetObjectW for the smaller record.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;

// The pixel pointer stored through bits belongs to the bitmap and dies with it in DeleteObject, so
// it is not freed separately.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A BITMAP resource of the module (NULL: the program) by integer id or name, as a DIB
// section of the picture's own depth and palette; DeleteObject frees it. NULL with
// ERROR_RESOURCE_NAME_NOT_FOUND (or the error of the look-up) when there is none,
// ERROR_INVALID_DATA when the resource is not a picture.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
#define LoadBitmap LoadBitmapW

// ---------------------------------------------------------------------------
// Objects

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_PALETTE 15

// A COLORREF colour leaves its top byte zero, so this value cannot be mistaken for one, not even
// for white (0x00FFFFFF).
#define CLR_INVALID 0xFFFFFFFF

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  LONG lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;
#define PS_SOLID 0
#define PS_DASH 1
#define PS_NULL 5

HGDIOBJ GetStockObject(int index);
// Returns the object that was selected before. Callers keep it and select it back before deleting
// their own object or the context, so that nothing is deleted while still in use.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
int GetObjectW(HGDIOBJ obj, int size, LPVOID out);
#define GetObject GetObjectW
DWORD GetObjectType(HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);

// ---------------------------------------------------------------------------
// Device contexts

HDC CreateCompatibleDC(HDC dc);
// Pairs with CreateCompatibleDC and CreateDCW; a context from GetDC goes back through ReleaseDC
// instead.
BOOL DeleteDC(HDC dc);
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
#define CreateDC CreateDCW
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define COLORRES 108
#define DT_RASDISPLAY 1
#define RC_BITBLT 1
#define RC_BITMAP64 8
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
int GetDeviceCaps(HDC dc, int index);

#define TRANSPARENT 1
#define OPAQUE 2
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

// ---------------------------------------------------------------------------
// Rectangles and regions

BOOL SetRect(LPRECT rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rc);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rc);
BOOL EqualRect(const RECT* a, const RECT* b);
// The right and bottom edges lie outside: a rectangle 0,0,10,10 contains (9,9) but not (10,9),
// which is why the width is simply right - left.
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// The result must itself be a rectangle, so b is cut off only where it spans a fully in one
// direction. From 0,0,10,10, taking 0,0,4,10 leaves 4,0,10,10, while taking 0,0,4,4 leaves a
// unchanged.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL OffsetRect(LPRECT rc, int dx, int dy);
BOOL InflateRect(LPRECT rc, int dx, int dy);

// As a macro this replaces the bare word ERROR in code that follows, so an enumerator of that name
// would turn into 0 and fail to compile.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rc);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int GetRgnBox(HRGN rgn, LPRECT rc);
int SelectClipRgn(HDC dc, HRGN rgn);
int GetClipBox(HDC dc, LPRECT rc);

// ---------------------------------------------------------------------------
// Drawing

#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 are the truth table of the operation, found by applying it to pattern 0xF0, source
// 0xCC and destination 0xAA. Here 0xCC | 0xAA = 0xEE; SRCAND gives 0xCC & 0xAA = 0x88, and
// SRCINVERT 0xCC ^ 0xAA = 0x66.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

typedef struct _BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;
#define AC_SRC_OVER 0x00
// Source colours must already be multiplied by their alpha: pure red at alpha 128 is stored as red
// 128, not 255, or the blend comes out too bright.
#define AC_SRC_ALPHA 0x01

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, int cxSrc, int cySrc,
                DWORD rop);
// There is no source here, so the code must be one that ignores it, such as PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS or WHITENESS.
BOOL PatBlt(HDC dc, int x, int y, int cx, int cy, DWORD rop);
// The device's colour-key blit: pixels of the source equal to the key (compared in
// the source's own pixel format) are left out. src is a device context or a bitmap.
BOOL TransparentImage(HDC dst, int x, int y, int cx, int cy, HANDLE src, int xSrc, int ySrc, int cxSrc,
                      int cySrc, COLORREF transparent);
#define TransparentBlt TransparentImage
BOOL AlphaBlend(HDC dst, int x, int y, int cx, int cy, HDC src, int xSrc, int ySrc, int cxSrc, int cySrc,
                BLENDFUNCTION blend);
int FillRect(HDC dc, const RECT* rc, HBRUSH brush);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// ---------------------------------------------------------------------------
// Fonts and text

#define LF_FACESIZE 32
typedef struct tagLOGFONTW {
  // A negative value asks for the height of the characters, a positive one for the whole cell with
  // its internal leading. For 9 points at 96 dots per inch use -(9 * 96 / 72) = -12.
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
typedef LOGFONTW LOGFONT;
typedef LPLOGFONTW LPLOGFONT;

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_SWISS 0x20
// Reads backwards in tmPitchAndFamily: the bit is set for a variable-pitch font and clear for a
// fixed-pitch one.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  // Already part of tmHeight, unlike tmExternalLeading, which is added between lines: the line
  // step is tmHeight + tmExternalLeading.
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
typedef TEXTMETRICW TEXTMETRIC;

HFONT CreateFontIndirectW(const LOGFONTW* lf);
#define CreateFontIndirect CreateFontIndirectW
BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW tm);
#define GetTextMetrics GetTextMetricsW
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define GetTextExtentPoint GetTextExtentPoint32W

#define DT_TOP 0x00000000
// Zero, like DT_TOP, so it cannot be tested with &; left alignment is the absence of DT_CENTER and
// DT_RIGHT.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures without drawing and writes the result into rc, so a caller that needs its original
// rectangle passes a copy.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
// The text height in pixels (with DT_VCENTER or DT_BOTTOM: from the rectangle's top
// to the bottom of the drawn text); 0 on failure. The string is never changed.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rc, UINT format);
#define DrawText DrawTextW

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// When dx is given it holds one advance per character, so it needs at least count entries; these
// replace the font's own spacing.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const int* dx);
#define ExtTextOut ExtTextOutW
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
#define TextOut TextOutW

// Escapes to the display driver. The unit's display answers the query of its power
// state (a DWORD, 0 when the panel is on; unit.ini [display] power_state) and
// QUERYESCSUPPORT for it; any other escape gives 0 (not supported).
#define QUERYESCSUPPORT 8
#define DISPLAY_ESCAPE_GET_POWER_STATE 0x321004
// Two zeros must be kept apart: a return value of 0 means the escape is not supported, while 0 in
// the DWORD behind out means the panel is on. Check the return value before reading out.
int ExtEscape(HDC hdc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out);
