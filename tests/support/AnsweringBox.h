// A message box for tests: installed for its lifetime, it answers every question as told
// (Cancel unless changed) and remembers what it was last asked.
#pragma once

#include "platform/MessageBox.h"

#include <atomic>
#include <string>

namespace TestSupport {

class CAnsweringBox : public Platform::IMessageBox {
public:
    CAnsweringBox() { Platform::SetMessageBox(this); }
    ~CAnsweringBox() override { Platform::SetMessageBox(nullptr); }
    int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
        lastOwner = owner;
        lastText = text;
        lastCaption = caption;
        lastType = type;
        ++asked; // publishes the fields above to the test thread
        return answer.load();
    }
    std::atomic<int> answer{IDCANCEL}, asked{0};
    HWND lastOwner = nullptr;
    std::string lastText, lastCaption;
    UINT lastType = 0;
};

} // namespace TestSupport
