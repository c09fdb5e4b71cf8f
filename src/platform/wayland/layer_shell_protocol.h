// The layer-shell client code for C++: one of its arguments is called
// "namespace".
#pragma once

#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
