/*
 * Runs keyframe commands from a runner's step. Sound commands push arguments on the context's
 * value stack, and the bgm or se command after them pops them, acts on the music or effects and
 * ends with SendStop; the Build functions lay out these sequences. Stop and end set the state of
 * the runner above the list, while hold and wait hold and release the layer entry above the
 * runner.
 */
#include "framework/movie/Command.h"

#include "framework/movie/SoundControl.h"
#include "framework/tasks/TaskContext.h"

namespace Brim::Movie {

namespace {

constexpr int kFadeFrames = 30;

// Keeps -1 if PopValue leaves the value untouched.
int Pop(Task::CTaskContext& context) {
    int value = -1;
    context.PopValue(value);
    return value;
}

} // namespace

void CCommand::Run(Task::CTaskContext& context) {
    if (context.passFlag && IsValid()) OnMove(context);
}

void CCommand::SendStop(Task::CTaskContext& context) {
    if (context.container) context.container->requestDelete();
}

Task::ITaskList* CCommand::RunnerEntry(Task::CTaskContext& context) {
    if (!context.container) return nullptr;
    // context.container is the runner during Step, so its parent is the entry.
    const auto& entry = context.container->getParent();
    return entry.IsNull() ? nullptr : entry.Get();
}

void CStopCommand::OnMove(Task::CTaskContext&) {
    // The command's parent is its list and the list's parent is its runner, so the state and
    // validity land on the runner.
    Task::ITaskList* clip = getParent()->getParent().Get();
    clip->setState(1);
    clip->valid(false);
}

void CEndCommand::OnMove(Task::CTaskContext&) {
    getParent()->getParent()->setState(2);
}

void CSoundCommand::OnMove(Task::CTaskContext& context) {
    context.PushValue(getState());
}

void CBgmCommand::OnMove(Task::CTaskContext& context) {
    IMusicControl* music = context.musicControl;
    switch (getState()) {
    case kSoundStop:
        if (music) music->Stop();
        break;
    case kSoundPlay: {
        const int track = Pop(context);
        if (music) {
            music->Open(track);
            music->Play();
        }
        break;
    }
    case kSoundPause:
        if (music) music->Pause();
        break;
    case kSoundReplay:
        if (music) music->Replay();
        break;
    case kSoundFadeOut: {
        const int frames = Pop(context);
        if (music) music->FadeOut(frames);
        break;
    }
    case kSoundFadeIn: {
        // Pops in reverse of the pushes in BuildBgmCommands: for track 7 the stack holds 7 then
        // 30, so frames is 30 and track is 7.
        const int frames = Pop(context);
        const int track = Pop(context);
        if (music) {
            music->Open(track);
            music->FadeIn(frames);
        }
        break;
    }
    default:
        break;
    }
    SendStop(context);
}

void CSeCommand::OnMove(Task::CTaskContext& context) {
    // Popped before the null check, so the pushed number is consumed even without effects.
    const int number = Pop(context);
    ISoundEffectControl* effects = context.soundEffects;
    if (effects) {
        switch (getState()) {
        case kSoundStop:
            effects->Stop(number);
            break;
        case kSoundPlay:
            if (effects->ApplySeVolume(number)) effects->PlayIfStopped(number);
            break;
        case kSoundPlayLoop:
            if (effects->ApplySeVolume(number)) effects->PlayLoopIfStopped(number);
            break;
        case kSoundPlayNow:
            if (effects->ApplySeVolume(number)) effects->Play(number);
            break;
        case kSoundPlayLoopNow:
            if (effects->ApplySeVolume(number)) effects->PlayLoop(number);
            break;
        default:
            break;
        }
    }
    SendStop(context);
}

void CHoldCommand::OnMove(Task::CTaskContext& context) {
    // The entry's state -1 stays until the following CSeWaitCommand sets it to 1.
    if (Task::ITaskList* entry = RunnerEntry(context)) entry->setState(-1);
    SendStop(context);
}

void CSeWaitCommand::OnMove(Task::CTaskContext& context) {
    ISoundEffectControl* effects = context.soundEffects;
    const int number = getState();
    // Short-circuits: no effects object, or ApplySeVolume returning false, counts as not playing.
    const bool playing = effects && effects->ApplySeVolume(number) && effects->IsPlay(number);
    if (playing) {
        if (context.container) context.container->requestRemove();
    } else if (Task::ITaskList* entry = RunnerEntry(context)) {
        entry->setState(1);
    }
    SendStop(context);
}

void BuildSeCommands(int control, int soundNumber, CCommandList& list) {
    list.AddCommand(new CSoundCommand(soundNumber));
    list.AddCommand(new CSeCommand(control));
}

void BuildSeWaitCommands(CCommandList& list, int soundNumber) {
    // Hold comes first, so the entry is already held when the wait first checks.
    list.AddCommand(new CHoldCommand);
    list.AddCommand(new CSeWaitCommand(soundNumber));
}

void BuildBgmCommands(int control, int trackNumber, CCommandList& list) {
    // Only play and the fades push arguments, matching what CBgmCommand pops, while stop, pause
    // and replay pop nothing.
    switch (control) {
    case kSoundPlay:
        list.AddCommand(new CSoundCommand(trackNumber));
        break;
    case kSoundFadeOut:
        list.AddCommand(new CSoundCommand(kFadeFrames));
        break;
    case kSoundFadeIn:
        list.AddCommand(new CSoundCommand(trackNumber));
        list.AddCommand(new CSoundCommand(kFadeFrames));
        break;
    default:
        break;
    }
    list.AddCommand(new CBgmCommand(control));
}

} // namespace Brim::Movie
