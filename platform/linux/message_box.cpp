// Message boxes as one line on standard error.
// Implements: MessageBoxA.
// Leaves out: buttons and icons (the line is all there is) and any answer
//   other than IDOK.

#include <cstdio>

#include "platform/linux/win32_api.h"

// Writes "caption: text" on standard error and answers OK.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    std::fflush(stderr);
    return IDOK;
}
