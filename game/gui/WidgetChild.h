// A named child of a widget that is a panel; null for any other widget or an unknown name.
#pragma once

#include "framework/widgets/Panel.h"

namespace ArcBolt::GUI {

inline Brim::Task::ITaskBase* FindWidgetChild(Brim::Task::ITaskBase* widget, const char* name) {
    auto* panel = dynamic_cast<CPanelBase*>(widget);
    return panel ? panel->findChild(name) : nullptr;
}

} // namespace ArcBolt::GUI
