#include "QZBmp.h"

CInitQzBitmapData::CInitQzBitmapData() {}

CInitQzBitmapData::~CInitQzBitmapData() {}

