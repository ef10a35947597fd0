// The command tasks of keyframes: no, stop and end, and the sound commands that pass values
// on the context's value stack to the music player and the sound effects.
#pragma once

#include "framework/movie/KeyFrame.h"

namespace Brim::Movie {

// Sound controls of keyframe sound commands.
enum ESoundCtrl {
    kSoundStop = 0,
    kSoundPlay = 1,
    kSoundPause = 2,
    kSoundReplay = 3,
    kSoundFadeOut = 4,
    kSoundFadeIn = 5,
    kSoundPlayLoop = 6,
    kSoundPlayNow = 7,
    kSoundPlayLoopNow = 8,
    kSoundWait = 9,
};

// A command runs its step (OnMove) in the update pass while valid, and nothing when drawn.
class CCommand : public Task::ITaskBase {
public:
    explicit CCommand(int value = 0) { setState(value); }
    void Run(Task::CTaskContext& context) override;

protected:
    // The stop request to the runner being run.
    static void SendStop(Task::CTaskContext& context);
    // The layer entry that shows the running keyframe, or null.
    static Task::ITaskList* RunnerEntry(Task::CTaskContext& context);
};

// Stops the clip of its entry: state 1 and no longer valid (still drawn).
class CStopCommand : public CCommand {
public:
    void OnMove(Task::CTaskContext& context) override;
};

// Ends the clip of its entry (state 2).
class CEndCommand : public CCommand {
public:
    void OnMove(Task::CTaskContext& context) override;
};

// Pushes its value.
class CSoundCommand : public CCommand {
public:
    using CCommand::CCommand;
    void OnMove(Task::CTaskContext& context) override;
};

// Acts on the music by its control value, popping its arguments.
class CBgmCommand : public CCommand {
public:
    using CCommand::CCommand;
    void OnMove(Task::CTaskContext& context) override;
};

// Pops a sound-effect number and acts on it by its control value.
class CSeCommand : public CCommand {
public:
    using CCommand::CCommand;
    void OnMove(Task::CTaskContext& context) override;
};

// Holds the entry that shows the keyframe (duration -1).
class CHoldCommand : public CCommand {
public:
    void OnMove(Task::CTaskContext& context) override;
};

// Waits until the effect of its number has stopped, then releases the entry. An effect
// without a sound counts as stopped.
class CSeWaitCommand : public CCommand {
public:
    using CCommand::CCommand;
    void OnMove(Task::CTaskContext& context) override;
};

void BuildSeCommands(int control, int soundNumber, CCommandList& list);
void BuildSeWaitCommands(CCommandList& list, int soundNumber);
void BuildBgmCommands(int control, int trackNumber, CCommandList& list);

} // namespace Brim::Movie
