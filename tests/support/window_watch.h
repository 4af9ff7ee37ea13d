// Watches a window from a thread of its own, in this process or another:
// sends it WM_NULL over and over and records the longest time it took to
// answer one, and reads the position of one of its progress bars (a child
// with a given id) whenever it has one, keeping each new position read. The
// watch ends when it is stopped or the window is gone.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <vector>

class WindowWatch {
public:
  // A message that takes longer than this counts as no answer at all.
  enum : DWORD { GiveUpAfter = 20000 };

  // Asks every `intervalMs` milliseconds. Each question costs the program a
  // little work, as it does the system's server under Wine: a watch meant
  // to leave a timed install undisturbed asks seldom.
  WindowWatch(HWND window, int progressBarId, DWORD intervalMs = 10)
      : window_(window), barId_(progressBarId), interval_(intervalMs) {
    QueryPerformanceFrequency(&frequency_);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~WindowWatch() { Stop(); }
  WindowWatch(const WindowWatch &) = delete;
  WindowWatch &operator=(const WindowWatch &) = delete;

  // Ends the watch and waits for its thread; the figures are final then.
  // The window may be the caller's own: a question the watch sent just
  // before it saw the stop is answered while it waits, or it would wait
  // out GiveUpAfter for an answer that cannot come.
  void Stop() {
    if (!thread_)
      return;
    SetEvent(stop_);
    while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(thread_);
    CloseHandle(stop_);
    thread_ = nullptr;
  }
  // True once the watch has ended, the window gone.
  bool Ended() const { return !thread_ || WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0; }

  // The longest a message waited, answered or not.
  double LongestWaitMs() const { return longest_; }
  unsigned Answered() const { return answered_; }
  bool GaveUp() const { return gaveUp_; }
  // The last position read, as a share of the bar's range (0 to 1); -1
  // before any. Safe to ask while the watch runs.
  double LastShare() const { return lastShare_; }
  // The bar's positions in the order read, each one different from the one
  // before it.
  const std::vector<int> &Positions() const { return positions_; }
  // Whether the window was seen at least once with a bar; its range.
  bool SawBar() const { return barMax_ > 0; }
  int BarMinimum() const { return barMin_; }
  int BarMaximum() const { return barMax_; }

private:
  static DWORD WINAPI Run(void *self) {
    static_cast<WindowWatch *>(self)->Watch();
    return 0;
  }

  // Sends one message and times it; false when the window is gone.
  bool Ask(HWND window, UINT message, WPARAM wParam, LRESULT &answer) {
    LARGE_INTEGER before, after;
    DWORD_PTR result = 0;
    QueryPerformanceCounter(&before);
    LRESULT sent = SendMessageTimeoutW(window, message, wParam, 0, SMTO_NORMAL, GiveUpAfter, &result);
    QueryPerformanceCounter(&after);
    // A message the window never answered, because it went away first, was
    // waited for all the same.
    double waited = 1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) / frequency_.QuadPart;
    if (waited > longest_)
      longest_ = waited;
    if (!sent) {
      if (!IsWindow(window))
        return false;
      gaveUp_ = true;
      return true;
    }
    answered_++;
    answer = static_cast<LRESULT>(result);
    return true;
  }

  void Watch() {
    while (WaitForSingleObject(stop_, interval_) == WAIT_TIMEOUT) {
      LRESULT answer = 0, low = 0, high = 0;
      if (!Ask(window_, WM_NULL, 0, answer))
        return;
      HWND bar = GetDlgItem(window_, barId_);
      if (!bar || !IsWindowVisible(bar))
        continue;
      if (barMax_ == 0) {
        if (!Ask(bar, PBM_GETRANGE, TRUE, low) || !Ask(bar, PBM_GETRANGE, FALSE, high))
          return;
        barMin_ = static_cast<int>(low);
        barMax_ = static_cast<int>(high);
      }
      if (!Ask(bar, PBM_GETPOS, 0, answer))
        return;
      int position = static_cast<int>(answer);
      if (positions_.empty() || positions_.back() != position)
        positions_.push_back(position);
      if (barMax_ > barMin_)
        lastShare_ = static_cast<double>(position - barMin_) / (barMax_ - barMin_);
    }
  }

  HWND window_;
  int barId_;
  DWORD interval_;
  LARGE_INTEGER frequency_;
  HANDLE stop_ = nullptr, thread_ = nullptr;
  double longest_ = 0;
  unsigned answered_ = 0;
  bool gaveUp_ = false;
  std::vector<int> positions_;
  int barMin_ = 0, barMax_ = 0;
  std::atomic<double> lastShare_{-1};
};
