// Binds of the task family: ITaskBase, CTaskContext and CMovieClip.
#include "framework/movie/MovieClip.h"
#include "framework/tasks/TaskBase.h"
#include "framework/tasks/TaskContext.h"
#include "script/ScriptClasses.h"

namespace ArcBolt::Script {

using Brim::Movie::CMovieClip;
using Brim::Task::CTaskContext;
using Brim::Task::ITaskBase;

namespace {

// Gives the script member OnReset the task and the context as explicit parameters.
void OnResetTask(ITaskBase& task, CTaskContext& context) { task.OnReset(context); }

// Each Def exposes the given function to scripts under the quoted name, on the class held in cls.
void BindTaskBase(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&ITaskBase::getTaskPriority>("getTaskPriority");
    b.Def<&OnResetTask>("OnReset");
    b.Def<&ITaskBase::IsValid>("IsValid");
    b.Def<&ITaskBase::valid>("valid");
    b.Def<&ITaskBase::IsVisible>("IsVisible");
    b.Def<&ITaskBase::visible>("visible");
    b.Def<&ITaskBase::setX>("setX");
    b.Def<&ITaskBase::setY>("setY");
    b.Def<&ITaskBase::setAlpha>("setAlpha");
}

void BindMovieClip(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&CMovieClip::IsLoop>("IsLoop");
    b.Def<&CMovieClip::loop>("loop");
    b.Def<&CMovieClip::IsEnd>("IsEnd");
}

// CTaskContext gets no members of its own; its bind slot holds this no-op.
void BindNothing(xtal::Environment&, const xtal::Value&) {}

} // namespace

// Each class has a prebind and a bind. When PrebindAs is given a second argument, the class is
// prebound with that class symbol cell, here ITaskBase's.
const ScriptBinder kITaskBasePrebind{&PrebindAs<ITaskBase>};
const ScriptBinder kITaskBaseBind{&BindTaskBase};
const ScriptBinder kCTaskContextPrebind{&PrebindAs<CTaskContext>};
const ScriptBinder kCTaskContextBind{&BindNothing};
// CMovieClip is prebound with ITaskBase's cell as its second argument.
const ScriptBinder kCMovieClipPrebind{&PrebindAs<CMovieClip, &g_ITaskBaseClassSymbolCell>};
const ScriptBinder kCMovieClipBind{&BindMovieClip};

} // namespace ArcBolt::Script
