#include "base/message_owner_win.h"

namespace {

HWND Owner;

struct Request {
  const char *text, *caption;
  UINT style;
  int answer;
};

} // namespace

void SetMessageOwner(HWND owner) { Owner = owner; }

bool OnMessageOwnerThread() { return !Owner || GetWindowThreadProcessId(Owner, nullptr) == GetCurrentThreadId(); }

int ShowMessageBox(const char *text, const char *caption, UINT style) {
  if (OnMessageOwnerThread())
    return MessageBoxA(Owner, text, caption, style);
  // Owned by a window of another thread, a box would tie the two threads'
  // input together; shown by the owner's thread it is an ordinary modal box
  // of the dialog, whose loop goes on answering the dialog's messages.
  Request request = {text, caption, style, 0};
  SendMessageA(Owner, MessageBoxRequest, 0, reinterpret_cast<LPARAM>(&request));
  return request.answer;
}

void AnswerMessageBoxRequest(LPARAM request) {
  Request &asked = *reinterpret_cast<Request *>(request);
  asked.answer = MessageBoxA(Owner, asked.text, asked.caption, asked.style);
}
