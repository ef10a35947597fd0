// The base of a program's main object on an application thread: binds to the thread's
// application and forwards pump, close and main-application requests to it.
#pragma once

#include "platform/WinTypes.h"

namespace Tamberlo {

class IApplication;

class CAppRoutine {
public:
    // Registers in the calling thread's application entry (nothing without one).
    CAppRoutine();
    virtual ~CAppRoutine();
    CAppRoutine(const CAppRoutine&) = delete;
    CAppRoutine& operator=(const CAppRoutine&) = delete;

    // Binds to the calling thread's application, then runs Main and answers its result.
    virtual int Start();
    // Pumps at least every 10 ms until ms have passed; returns early once the application
    // is asked to stop.
    virtual void Wait(DWORD ms);
    virtual void Close();
    virtual IApplication* GetApp() { return m_app; }
    virtual bool Pump();
    virtual int Main() = 0;
    virtual bool IsMainApp();
    virtual void SetMainApp(bool mainApp);

private:
    // The bound application; a routine without one raises CNullPointerException.
    IApplication* App();

    IApplication* m_app = nullptr;
};

} // namespace Tamberlo
