#include "QZGetFont.h"

CQzFontResLoader::CQzFontResLoader() {}

CQzFontResLoader::~CQzFontResLoader() {}

BOOL CQzFontResLoader::ReLoad() { return TRUE; }
