#pragma once
// The drawing layer: device contexts over a window's frame buffer or over a DIB section, blits,
// pens, brushes, rectangular clip regions, fonts drawn with anti-aliased glyphs, and palettes.
// Only what the platform layer calls; shapes are drawn by the program itself into the DIB
// section's bits. Handles of drawing objects are apart from every window and kernel handle.

#include "windef.h"

// ---- Colours ----

// A colour value: red in the low byte, then green, then blue (0x00BBGGRR).
inline constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
inline constexpr BYTE GetRValue(COLORREF color) { return static_cast<BYTE>(color & 0xff); }
inline constexpr BYTE GetGValue(COLORREF color) { return static_cast<BYTE>((color >> 8) & 0xff); }
inline constexpr BYTE GetBValue(COLORREF color) { return static_cast<BYTE>((color >> 16) & 0xff); }

inline constexpr COLORREF CLR_INVALID = 0xffffffffu;
inline constexpr UINT GDI_ERROR = 0xffffffffu;
// What SelectObject gives for a failure to select a region.
inline const HGDIOBJ HGDI_ERROR = reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1));

// ---- Device contexts ----

// A memory device context compatible with the given one; a null one gives one compatible with
// the screen. It starts with a 1 x 1 bitmap selected, the white brush, the black pen and the
// system font, black text on a white opaque background, left-top text alignment.
HDC CreateCompatibleDC(HDC hdc);
// Only memory device contexts; the objects selected into it become free to delete.
BOOL DeleteDC(HDC hdc);

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int SYSTEM_FONT = 13;

// Stock objects are never freed: deleting one succeeds and does nothing. Other numbers give null.
HGDIOBJ GetStockObject(int i);
// Selects a bitmap, pen, brush or font and returns the one it replaces (null on failure: a
// bitmap into a window's context or into a second memory context). A region becomes the clip
// (see SelectClipRgn) and the region's kind is returned, HGDI_ERROR on failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// Fails, deleting nothing, for an object still selected into a device context.
BOOL DeleteObject(HGDIOBJ ho);

inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// The screen's: its size and dots per inch from the device's display settings, 16 bits a pixel.
int GetDeviceCaps(HDC hdc, int index);

// ---- Bitmaps ----

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER, *PBITMAPINFOHEADER;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO, *PBITMAPINFO;

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

// A bitmap whose pixels the caller reaches through *ppvBits: 16 bits a pixel with BI_BITFIELDS
// and the masks 0xF800, 0x07E0, 0x001F after the header; 24 bits (blue, green, red) or 32 bits
// (blue, green, red, unused) with BI_RGB. A negative height is top-down, a positive one
// bottom-up; rows are aligned to 32 bits; the bits start zeroed. Other formats, sides above
// 8192 and file-mapping sections are refused with ERROR_INVALID_PARAMETER.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         HANDLE hSection, DWORD offset);

inline constexpr DWORD SRCCOPY = 0x00cc0020;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00ff0062;

// Copies (SRCCOPY) or fills (BLACKNESS, WHITENESS) cx x cy pixels. Only pixels inside both
// surfaces and inside the destination's clip are written. Other raster codes are refused.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
// The rectangle (right and bottom excluded) in the brush's colour, within the clip; a hollow
// brush draws nothing. 0 on failure.
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);

// ---- Pens, brushes, regions ----

inline constexpr int PS_SOLID = 0;

// Only solid pens.
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);

inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
// The device context keeps a copy of the region (in its own coordinates) as its clip; a null
// region removes the clip. The kind of the new clip, RGN_ERROR on failure.
int SelectClipRgn(HDC hdc, HRGN hrgn);

// ---- Text ----

inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

typedef struct tagLOGFONTW {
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

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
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

// Every face name gives the device's one face. lfHeight above 0 is the cell height (ascent plus
// descent), below 0 the character height, 0 the default; a weight of 600 or more is bold;
// lfItalic slants the upright face. Heights beyond 2048 pixels are refused.
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
// The width of cchString characters (a character outside the Basic Multilingual Plane is two
// units, both counting its whole width), the count of units that fit into nMaxExtent when
// lpnFit is given, and the width up to and including each unit in lpnDx.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                           LPINT lpnDx, LPSIZE lpSize);

inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT TA_RTLREADING = 256;

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr UINT ETO_RTLREADING = 0x0080;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// The previous alignment, GDI_ERROR on failure. The reading-order bit is kept but changes
// nothing: the device lays out no bidirectional text, so callers pass texts in display order.
UINT SetTextAlign(HDC hdc, UINT align);
// The previous colour, CLR_INVALID on failure.
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
// The previous mode, 0 on failure.
int SetBkMode(HDC hdc, int mode);
// Draws the text placed by the alignment at x, y: ETO_OPAQUE fills lprc with the background
// colour, ETO_CLIPPED clips to it; an opaque background mode fills the text's cell. lpDx, when
// given, is the advance after each unit. Each call is written to the log of drawn texts.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprc, LPCWSTR lpString, UINT c,
                 const INT* lpDx);

// ---- Palettes ----

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

// Version 0x300 and at least one entry, else refused.
HPALETTE CreatePalette(const LOGPALETTE* plpal);
// Copies up to nEntries entries from iStart and returns how many; with a null lppe the number
// of entries of the palette.
UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT nEntries, LPPALETTEENTRY lppe);
// The entry nearest to the colour by squared distance of red, green and blue; the lowest index
// on a tie. CLR_INVALID for a handle that names no palette.
UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color);
