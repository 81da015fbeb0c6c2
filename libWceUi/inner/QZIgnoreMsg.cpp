#include "QZIgnoreMsg.h"

CQzIgnoreMsg::CQzIgnoreMsg() {}

CQzIgnoreMsg::~CQzIgnoreMsg() {}

