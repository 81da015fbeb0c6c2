// CStringArray: an array of CString.
#pragma once
#include <afxtempl.h>

class CStringArray : public CArray<CString, const CString&> {};
