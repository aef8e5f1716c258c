// The window layer: message boxes.
#pragma once

#include <string>
#include <vector>

#include "platform/base.h"

// A modal box with the buttons of type (MB_OK, MB_OKCANCEL, MB_YESNO) and its icon;
// returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO) or 0 when no box could be
// shown. Any thread may call it: the box is shown by the UI thread, which handles the
// request inside its message calls while the caller waits.
int MessageBoxA(HWND hWnd, const char *text, const char *caption, UINT type);

// Tests answer the boxes from a script instead of showing them. Boxes take the answers
// in order; once they run out each box answers with its first button (IDOK or IDYES).
// Normally the calling thread answers at once; bAnswerOnUIThread sends the box to the
// UI thread first, as a shown box would go.
struct MessageBoxRecord {
  std::string text;     // Shift-JIS, as given
  std::string caption;  // Shift-JIS, as given
  UINT type = 0;
  DWORD threadId = 0;   // the thread that answered
};
void SetMessageBoxScript(const std::vector<int> &answers, bool bAnswerOnUIThread = false);
void EndMessageBoxScript();
// Every box since SetMessageBoxScript, in order.
std::vector<MessageBoxRecord> GetMessageBoxLog();
