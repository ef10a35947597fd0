/*
 * Runs menus. CMenu keeps its CMenuElement children in its task list and a cursor pointer into
 * them, and in the update pass it turns pushed keys into element state changes and listener
 * reports. Each element runs only the image of its current state, so changeState decides what
 * shows. Keys do nothing until setCursor or OnReset places the cursor.
 */
#include "framework/widgets/Menu.h"

#include "framework/movie/SoundControl.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/GameInput.h"

#include <algorithm>

namespace ArcBolt::GUI {

using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

CMenuElement::~CMenuElement() {
    for (ITaskBase*& image : m_images) {
        delete image;
        image = nullptr;
    }
}

void CMenuElement::Run(CTaskContext& context) {
    // passFlag true is the update pass, gated by validity; false is the draw pass, gated by
    // visibility.
    if (context.passFlag ? !IsValid() : !IsVisible()) return;
    if (ITaskBase* image = getImage(getState())) image->Run(context);
}

void CMenuElement::setImage(ITaskBase* image, int n) {
    if (n < 0 || n >= kImages || image == m_images[n]) return;
    delete m_images[n];
    m_images[n] = image;
    if (image) {
        image->setTaskPriority(n);
        image->setParent(SelfLink());
    }
}

ITaskBase* CMenuElement::getImage(int n) const {
    return n >= 0 && n < kImages ? m_images[n] : nullptr;
}

void CMenuElement::changeState(int state, CTaskContext& context) {
    if (getState() != state) setState(state);
    if (ITaskBase* image = getImage(state)) image->OnReset(context);
}

CMenu::~CMenu() {
    m_cursor = nullptr;
}

void CMenu::Run(CTaskContext& context) {
    if (context.passFlag) {
        if (IsValid()) {
            moveTasks(context);
            OnMove(context);
        }
    } else if (IsVisible()) {
        drawTasks(context);
    }
}

void CMenu::OnMove(CTaskContext& context) {
    if (!context.input || !m_cursor) return;
    // Pushed this frame, as CGameInput::GetKeyState answers KEY_PUSH (read through the
    // inline mapper, so the framework needs nothing compiled into the game library).
    Game::CGameInput& input = *context.input;
    // A key counts only while input is not guarded and the key lies within the virtual key range.
    auto pushed = [&input](int key) {
        return !input.guard && key >= 0 && key < Game::CGameInput::kVirtualKeys &&
               input.GetKeyMapper().IsPush(key);
    };
    // Cancel beats OK, and OK beats the cursor keys, so a frame handles only one of them.
    if (pushed(INPUT_CANCEL)) {
        Report(MENU_CANCEL, m_cursor);
        return;
    }
    if (pushed(INPUT_OK)) {
        if (context.soundEffects) Brim::Movie::PlaySeByNameIfStopped(*context.soundEffects, "OK");
        m_cursor->changeState(2, context);
        Report(MENU_OK, m_cursor);
        return;
    }
    // When both cursor keys are pushed, previous wins; next is read only when previous is not
    // pushed.
    const bool previous = pushed(m_previousKey);
    if (!previous && !pushed(m_nextKey)) return;
    // A skip set by setCursor swallows the first cursor key press after it, without moving.
    if (m_skip) {
        m_skip = false;
        return;
    }
    CMenuElement* target = Neighbour(!previous);
    // Previous at the first element does nothing. With three elements and the cursor on the third,
    // next sends the third to state 0, back to 1, and reports MENU_SELECT.
    if (!target) {
        if (previous) return;
        target = m_cursor; // the last element stays, and is selected again
    }
    m_cursor->changeState(0, context);
    m_cursor = target;
    m_cursor->changeState(1, context);
    Report(MENU_SELECT, m_cursor);
}

void CMenu::addElement(const std::string& name, CMenuElement* element) {
    if (!element) return;
    // The id is the name count before insertion (0 for the first, 1 for the second) and is also
    // the element's task priority.
    const int id = m_names.GetCount();
    m_names.Insert(name, id);
    element->setID(id);
    Brim::Task::AddTask(this, element, id, true);
}

void CMenu::removeElement(const std::string& name) {
    const int id = m_names.Find(name);
    if (id < 0) return;
    // The cursor is moved before deleteTask so it never points at a deleted element. Walking in
    // list order, the loop keeps the latest element with a lower id and stops at the first
    // higher-id element met while none is kept; with no such element the cursor becomes null.
    if (m_cursor && m_cursor->getID() == id) {
        // Off the elements that go: the nearest one before them, else after them.
        CMenuElement* moved = nullptr;
        for (ITaskBase* child : getChildren()) {
            auto* element = static_cast<CMenuElement*>(child);
            if (element->getID() < id) moved = element;
            if (element->getID() > id && !moved) {
                moved = element;
                break;
            }
        }
        m_cursor = moved;
    }
    deleteTask(id);
}

CMenuElement* CMenu::findElement(int id) {
    for (ITaskBase* child : getChildren()) {
        auto* element = static_cast<CMenuElement*>(child);
        if (element->getID() == id) return element;
    }
    return nullptr;
}

void CMenu::setCursor(int n, CTaskContext& context, bool skip) {
    if (m_cursor) m_cursor->changeState(0, context);
    // A negative n, or one past the last element, leaves m_cursor on the old element, now in state
    // 0.
    if (n >= 0) {
        int i = 0;
        for (ITaskBase* child : getChildren()) {
            if (i++ == n) {
                m_cursor = static_cast<CMenuElement*>(child);
                m_cursor->changeState(1, context);
                break;
            }
        }
    }
    m_skip = skip;
}

void CMenu::Report(int event, CMenuElement* element) {
    listener.callback(listener.target.IsNull() ? nullptr : listener.target.Element(0), event,
                      element);
}

CMenuElement* CMenu::Neighbour(bool next) const {
    const auto& children = getChildren();
    auto it = std::find(children.begin(), children.end(), static_cast<ITaskBase*>(m_cursor));
    if (it == children.end()) return nullptr;
    if (next) {
        ++it;
        return it == children.end() ? nullptr : static_cast<CMenuElement*>(*it);
    }
    return it == children.begin() ? nullptr : static_cast<CMenuElement*>(*std::prev(it));
}

} // namespace ArcBolt::GUI
