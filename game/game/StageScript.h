// What a stage scene asks of its scripts: the stage script's callbacks and the scenario's
// answers. A missing script or callback does nothing and answers not-true.
#pragma once

#include <memory>
#include <string>

namespace ArcBolt::Action {
class IActionScriptLoader;
}

namespace ArcBolt::Game {

class CGameContext;

class IStageScript {
public:
    virtual ~IStageScript() = default;
    // "OnLandInit", "OnActionInit", "OnStageInit", "OnStageFin": called with the context.
    virtual void Call(const char* name, CGameContext& context) = 0;
    // Resumes the per-frame fiber; true ends the stage. False without a fiber.
    virtual bool ResumeStage(CGameContext& context) = 0;
    // True only when the script defines "IsKiruneDeath" and it answers true.
    virtual bool IsKiruneDeath() = 0;
};

class IStageScenario {
public:
    virtual ~IStageScenario() = default;
    virtual std::string GetCurStageFileName() = 0;
    virtual bool IsStageEnd() = 0;
    virtual int NextStage() = 0;
    // Compiles and runs the top level of a stage script; null when it cannot be read.
    virtual std::unique_ptr<IStageScript> LoadStageScript(const std::string& path) = 0;
    // A full collection of the script environment.
    virtual void CollectGarbage() {}
    // The scenario's "resetStage": a new game starts from the first stage.
    virtual void ResetStage() {}
    // What loads the actions' own scripts in the stage; null when there is none.
    virtual Action::IActionScriptLoader* GetActionScriptLoader() { return nullptr; }
};

} // namespace ArcBolt::Game
