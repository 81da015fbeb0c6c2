#include "QZGetColor.h"

CQzColorResLoader::CQzColorResLoader() {}

CQzColorResLoader::~CQzColorResLoader() {}

BOOL CQzColorResLoader::ReLoad() { return TRUE; }
