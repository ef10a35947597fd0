// The record every task sees during a frame: which pass runs, which container runs it, and
// where the frame's shared services are.
#pragma once

#include "engine/base/RefPtr.h"

#include <cstddef>
#include <deque>

namespace Tamberlo {
class IPlane;
}
namespace ArcBolt::Game {
class CGameFrame;
class CGameInput;
class CBgmPlayer;
} // namespace ArcBolt::Game

namespace Brim::Movie {
class IMusicControl;
class ISoundEffectControl;
} // namespace Brim::Movie

namespace Brim::Task {

class ITaskList;

class CTaskContext {
public:
    CTaskContext() = default;
    CTaskContext(const CTaskContext&) = delete;
    CTaskContext& operator=(const CTaskContext&) = delete;
    virtual ~CTaskContext();

    // True in the update pass, false in the draw pass.
    bool passFlag = false;
    // The container whose moveTasks runs the current child; removal requests go here.
    ITaskList* container = nullptr;
    ArcBolt::Game::CGameInput* input = nullptr;
    // The game's main routine object (never owned).
    Tamberlo::DTL::CRefPtr<ArcBolt::Game::CGameFrame> gameFrame;
    // The holder of the plane the draw pass draws into.
    Tamberlo::DTL::CRefPtr<Tamberlo::IPlane>* drawTarget = nullptr;
    ArcBolt::Game::CBgmPlayer* musicPlayer = nullptr;
    // What keyframe music and sound-effect commands act on (never owned; null: nothing).
    Movie::IMusicControl* musicControl = nullptr;
    Movie::ISoundEffectControl* soundEffects = nullptr;
    // The scene this context belongs to (never owned); null in the global context.
    Tamberlo::DTL::CRefPtr<ITaskList> ownerScene;

    // The operand stack of keyframe sound commands.
    void PushValue(int value) { m_values.push_back(value); }
    // Takes the top value; false, leaving value as it is, when the stack is empty.
    bool PopValue(int& value);
    std::size_t ValueCount() const { return m_values.size(); }
    void ClearValues() { m_values.clear(); }

private:
    std::deque<int> m_values;
};

} // namespace Brim::Task
