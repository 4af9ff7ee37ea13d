#include "base/message_owner_win.h"

#include <atomic>

namespace {

HWND Owner;

struct Request {
  const char *text, *caption;
  UINT style;
  int answer;
};

// The box another thread waits for. It is handed over here rather than in
// the message, which any program could send: a request that is not
// pending shows nothing.
std::atomic<Request *> Pending{nullptr};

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
  Pending.store(&request);
  SendMessageA(Owner, MessageBoxRequest, 0, 0);
  Pending.store(nullptr);
  return request.answer;
}

void AnswerMessageBoxRequest() {
  if (Request *asked = Pending.exchange(nullptr))
    asked->answer = MessageBoxA(Owner, asked->text, asked->caption, asked->style);
}
