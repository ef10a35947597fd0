// The title script on the script host: its file compiled, the title names bound, its top
// level run once, and its callbacks called with the title context (one that uses up its step
// budget is not called again by this scene's script).
#pragma once

#include "game/title/TitleScript.h"
#include "script/ScriptCallbacks.h"
#include "script/ScriptHost.h"

#include <memory>
#include <string>

namespace ArcBolt::Script {

class CTitleScript : public Title::ITitleScript {
public:
    // Null when the file cannot be read or compiled (the host reports it).
    static std::unique_ptr<CTitleScript> Load(CScriptHost& host, const std::string& fileName);

    CTitleScript(CScriptHost& host, ScriptValue code)
        : m_host(host), m_callbacks(host, std::move(code)) {}

    void Call(const char* name, Title::CTitleContext& context) override;
    bool Action(Title::CTitleContext& context) override;
    void Menu(int event, GUI::CMenuElement* element, Title::CTitleContext& context) override;
    void Option(int value, Title::CTitleContext& context) override;
    void Collect() override { m_host.Collect(); }

private:
    CScriptHost& m_host;
    CScriptCallbacks m_callbacks;
};

} // namespace ArcBolt::Script
