#include "RealGenericWnd.h"

CJvWndHelper::CJvWndHelper() {}

CJvWndHelper::~CJvWndHelper() {}

