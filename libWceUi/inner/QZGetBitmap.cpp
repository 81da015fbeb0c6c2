#include "QZGetBitmap.h"

CQzBitmapResLoader::CQzBitmapResLoader() {}

CQzBitmapResLoader::~CQzBitmapResLoader() {}

BOOL CQzBitmapResLoader::ReLoad() { return TRUE; }
