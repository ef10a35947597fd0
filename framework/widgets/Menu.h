// Menus: elements under a cursor moved by two virtual keys, decided with OK and left with
// cancel; every decision, cancellation and cursor move is reported to the owner's listener.
// An element shows one of three images by its state: 0 normal, 1 under the cursor, 2 decided.
#pragma once

#include "engine/base/RefPtr.h"
#include "framework/definition/NameMap.h"
#include "framework/tasks/DrawTaskList.h"
#include "framework/tasks/DrawTaskNode.h"

#include <list>
#include <string>

namespace ArcBolt::GUI {

enum EMenuKey { MENU_OK = 0, MENU_CANCEL = 1, MENU_SELECT = 2 };

// Virtual keys a menu reads.
enum EMenuInput {
    INPUT_UP = 0,
    INPUT_DOWN = 1,
    INPUT_LEFT = 2,
    INPUT_RIGHT = 3,
    INPUT_OK = 4,
    INPUT_CANCEL = 5
};

class CMenuElement;

struct SMenuListener {
    using Callback = void (*)(void* target, int event, CMenuElement* element);
    static void Ignore(void*, int, CMenuElement*) {}

    Callback callback = &Ignore;
    // What the callback works on; it gets the holder's element address, or null.
    Tamberlo::DTL::CRefPtr<void> target;
};

class CMenuElement : public Brim::Movie::CDrawTaskNode {
public:
    static constexpr int kImages = 3;

    CMenuElement() = default;
    // Deletes the images.
    ~CMenuElement() override;

    // The image of the element's state, in both passes (update while valid, draw while
    // visible); a state without an image runs nothing.
    void Run(Brim::Task::CTaskContext& context) override;
    void OnReset(Brim::Task::CTaskContext& context) override { changeState(0, context); }

    // Takes ownership of image as the image of state n (0..2), deleting the one before.
    void setImage(Brim::Task::ITaskBase* image, int n);
    Brim::Task::ITaskBase* getImage(int n) const;
    // Sets the state, then resets the image of that state (also when it did not change).
    void changeState(int state, Brim::Task::CTaskContext& context);

    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }

private:
    int m_id = 0;
    Brim::Task::ITaskBase* m_images[kImages] = {nullptr, nullptr, nullptr};
};

class CMenu : public Brim::Movie::CDrawTaskList {
public:
    CMenu() = default;
    ~CMenu() override;

    // Update pass while valid: the elements move, then the keys are handled. Draw pass while
    // visible: the elements.
    void Run(Brim::Task::CTaskContext& context) override;
    // The key handling: cancel, else OK (sound "OK" at the effect volume unless playing,
    // element decided), else the previous or the next key. Nothing without a cursor element.
    void OnMove(Brim::Task::CTaskContext& context) override;
    void OnReset(Brim::Task::CTaskContext& context) override { setCursor(0, context, false); }

    // The element gets the name's id (a new name takes the count of names so far) and joins
    // the menu under it.
    void addElement(const std::string& name, CMenuElement* element);
    // Deletes every element of the name's id; a cursor on one of them moves to the element
    // before it (or after it), or to none.
    void removeElement(const std::string& name);
    CMenuElement* findElement(int id);
    // Unselects the cursor element, selects the n-th element (counting from 0) when there is
    // one, and sets the skip flag. Reports nothing.
    void setCursor(int n, Brim::Task::CTaskContext& context, bool skip);
    CMenuElement* getCursorElement() const { return m_cursor; }

    // The cursor keys: up and down, or left and right.
    void setCursorKeys(int previousKey, int nextKey) {
        m_previousKey = previousKey;
        m_nextKey = nextKey;
    }
    int getPreviousKey() const { return m_previousKey; }
    int getNextKey() const { return m_nextKey; }

    SMenuListener listener;

private:
    void Report(int event, CMenuElement* element);
    // The element before or after the cursor in list order, or null.
    CMenuElement* Neighbour(bool next) const;

    int m_previousKey = INPUT_UP;
    int m_nextKey = INPUT_DOWN;
    bool m_skip = false;
    CMenuElement* m_cursor = nullptr;
    Brim::Movie::CNameMap m_names;
};

} // namespace ArcBolt::GUI
