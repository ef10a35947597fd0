// The title scene's own task context, which the title script is handed: the scene's widgets,
// its state, the difficulty, and the keys and sound on the title's input and game frame.
#pragma once

#include "framework/tasks/TaskContext.h"

#include <string>

namespace Brim::Task {
class ITaskBase;
}

namespace ArcBolt::Title {

class CRankingView;
class CTitleScene;

class CTitleContext : public Brim::Task::CTaskContext {
public:
    CTitleContext() = default;

    // The scene the getters read; none for a context a script made.
    void SetScene(CTitleScene* scene) { m_scene = scene; }
    CTitleScene* GetScene() const { return m_scene; }

    Brim::Task::ITaskBase* getTitleIntro() const;
    Brim::Task::ITaskBase* getTitleEnd() const;
    Brim::Task::ITaskBase* getBackWhite() const;
    Brim::Task::ITaskBase* getKirune() const;
    Brim::Task::ITaskBase* getLogo() const;
    Brim::Task::ITaskBase* getBaseMenu() const;
    Brim::Task::ITaskBase* getNanidoMenu() const;
    Brim::Task::ITaskBase* getOptionMenu() const;
    CRankingView* getRankingView() const;
    // The scene's state; 0 without a scene.
    int getSceneState() const;
    void setSceneState(int state);
    // Kept in the game frame's save data for the stage.
    void setNanido(int nanido);

    bool IsKeyPress(int key) const;
    bool IsKeyPush(int key) const;
    // True without an input.
    bool IsKeyGuard() const;
    // Sets the guard and forgets the key states.
    void keyGuard(bool flag);
    void keyReset();

    void bgmPlay(const std::string& name, int frames);
    void bgmStop(int frames);
    void sePlay(const std::string& name, bool loop, bool evenIfPlaying);
    bool IsSePlay(const std::string& name) const;
    void seStop(const std::string& name);

private:
    int KeyState(int key) const;

    CTitleScene* m_scene = nullptr;
};

} // namespace ArcBolt::Title
