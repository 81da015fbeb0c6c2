#include "QzFile.h"

CQzPackedFileMgr::CQzPackedFileMgr() {}

CQzPackedFileMgr::~CQzPackedFileMgr() {}

