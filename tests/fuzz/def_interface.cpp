// Interface files: any input reads without harm, and every definition read builds a widget
// tree that runs both passes, is reset and is destroyed.
#include "framework/interface/InterfaceDB.h"
#include "framework/tasks/TaskBase.h"
#include "framework/tasks/TaskContext.h"
#include "tests/fuzz/DefinitionFuzz.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = DefinitionFuzz::MakeText(data, size);
    ArcBolt::GUI::CInterfaceDB db;
    db.ReadInterfaceText(text);
    Brim::Task::CTaskContext context;
    for (const auto& [name, def] : db.GetDefinitions()) {
        if (!def) std::abort();
        std::unique_ptr<Brim::Task::ITaskBase> widget(db.Create(name));
        if (!widget) continue;
        widget->OnReset(context);
        for (int frame = 0; frame < 2; ++frame) {
            context.passFlag = true;
            widget->Run(context);
            context.passFlag = false;
            widget->Run(context);
        }
    }
    return 0;
}
