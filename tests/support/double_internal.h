#pragma once

// Shared between the double's own files only.

#include "platform/win32.h"

// Whether a device context belongs to a window whose pixel format is set.
bool doubleDeviceContextHasFormat(HDC dc);
