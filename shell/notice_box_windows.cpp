// The notice box of the Windows program: MessageBoxA with the information icon.

#include "platform/win32.h"
#include "shell/notice_box.h"

// Shows the text until OK; false when no box could be shown (no desktop to show it on).
bool showNoticeBox(const char* text) {
    return MessageBoxA(nullptr, text != nullptr ? text : "", "planet", MB_OK | MB_ICONINFORMATION) != 0;
}
