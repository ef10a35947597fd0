// Scenes run headless on the demo data tree: a scene manager over a factory, an input read
// from a scripted keyboard, and one update and draw pass per frame.
#pragma once

#include "engine/base/File.h"
#include "framework/definition/ConfigTable.h"
#include "framework/scenes/SceneManager.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "platform/ScriptedKeyboard.h"
#include "support/DemoTreeCopy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TestSupport {

class CSceneHarness {
public:
    // The launch folder becomes a copy of the demo tree (anything the scenes write stays
    // out of the checkout), its config index is read, and the scripted keyboard is installed.
    CSceneHarness() {
        EXPECT_TRUE(m_tree.IsValid());
        Brim::Movie::InitConfigTable();
        EXPECT_EQ(Brim::Movie::LoadConfig("data1/config.xml"), 0);
        keyboard.Install();
    }
    ~CSceneHarness() {
        Stop();
        Platform::CScriptedKeyboard::Uninstall();
    }
    CSceneHarness(const CSceneHarness&) = delete;
    CSceneHarness& operator=(const CSceneHarness&) = delete;

    // A new input and a manager over the factory (owned), jumped to the scene and updated
    // once. The game frame is not owned and may be null.
    void Start(Brim::Task::CSceneFactory* factory, int sceneId,
               ArcBolt::Game::CGameFrame* frame = nullptr) {
        input = std::make_unique<ArcBolt::Game::CGameInput>();
        context.input = input.get();
        context.gameFrame = Tamberlo::DTL::CRefPtr<ArcBolt::Game::CGameFrame>(frame, false);
        manager = std::make_unique<Brim::Task::CSceneManager>(
            Tamberlo::DTL::CRefPtr<Brim::Task::CSceneFactory>(factory));
        manager->JumpScene(sceneId);
        Frame();
    }
    void Stop() {
        manager.reset();
        input.reset();
    }
    // The current scene as a T; null when it is none.
    template <class T> T* Scene() {
        if (!manager || manager->IsEmpty()) return nullptr;
        return dynamic_cast<T*>(manager->getCurrentScene().Get());
    }
    // One frame, with the key down for it when one is named.
    void Frame(const char* key = nullptr) {
        if (key) keyboard.PressNext(Platform::CScriptedKeyboard::ScanCodeOf(key));
        context.passFlag = true;
        input->Run(context);
        manager->Run(context);
        context.passFlag = false;
        manager->Run(context);
    }
    void Hold(const char* key, int frames) {
        keyboard.PressNext(Platform::CScriptedKeyboard::ScanCodeOf(key), frames);
    }

    Platform::CScriptedKeyboard keyboard;
    std::unique_ptr<ArcBolt::Game::CGameInput> input;
    Brim::Task::CTaskContext context;
    std::unique_ptr<Brim::Task::CSceneManager> manager;

private:
    CDemoTreeCopy m_tree;
};

} // namespace TestSupport
