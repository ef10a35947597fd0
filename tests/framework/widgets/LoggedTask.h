// A draw task that logs its moves, draws, resets and destruction by name, and remembers
// where it was last drawn.
#pragma once

#include "framework/tasks/DrawTask.h"
#include "framework/tasks/TaskContext.h"

#include <string>
#include <vector>

namespace WidgetTest {

class CLogged : public Brim::Movie::CDrawTask {
public:
    CLogged(std::vector<std::string>& log, std::string name)
        : m_log(log), m_name(std::move(name)) {}
    ~CLogged() override { m_log.push_back("~" + m_name); }
    void OnMove(Brim::Task::CTaskContext&) override { m_log.push_back("move " + m_name); }
    void OnDraw(Brim::Task::CTaskContext&) override {
        getMotionParam(drawn, true);
        m_log.push_back(m_name);
    }
    void OnReset(Brim::Task::CTaskContext&) override { m_log.push_back("reset " + m_name); }
    // As wide and high as its name is long.
    void getSize(int& w, int& h) override { w = h = static_cast<int>(m_name.size()); }

    Brim::Movie::SMotionParam drawn;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

} // namespace WidgetTest
