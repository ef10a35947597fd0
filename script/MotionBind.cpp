// Binds of the value animators: IMotion and CMotion.
#include "framework/movie/Motion.h"
#include "script/ScriptClasses.h"

namespace ArcBolt::Script {

using Brim::Movie::CMotion;
using Brim::Movie::IMotion;

namespace {

bool MotionIsStart(CMotion& m) { return m.IsStart(); }
bool MotionIsEnd(CMotion& m) { return m.IsEnd(); }
// inc and dec pass on the bool that their CMotion member returns.
bool MotionInc(CMotion& m) { return m.inc(); }
bool MotionDec(CMotion& m) { return m.dec(); }
// fromEnd is passed straight to CMotion::reset.
void MotionReset(CMotion& m, bool fromEnd) { m.reset(fromEnd); }

void BindMotionBase(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    // Declared on CMotion: an IMotion that is no CMotion is refused.
    b.Def<&MotionIsStart>("IsStart");
    b.Def<&MotionIsEnd>("IsEnd");
    // getX, getY and getAlpha are IMotion members, so they hold for any motion.
    b.Def<&IMotion::getX>("getX");
    b.Def<&IMotion::getY>("getY");
    b.Def<&IMotion::getAlpha>("getAlpha");
}

void BindMotion(xtal::Environment& env, const xtal::Value& cls) {
    ScriptClassBuilder b(env, cls);
    b.Def<&CMotion::setStart>("setStart");
    b.Def<&CMotion::setEnd>("setEnd");
    b.Def<&IMotion::setEdging>("setEdging");
    b.Def<&IMotion::setStep>("setStep");
    b.Def<&MotionInc>("inc");
    b.Def<&MotionDec>("dec");
    b.Def<&MotionReset>("reset");
}

} // namespace

const ScriptBinder kIMotionPrebind{&PrebindAs<IMotion>};
const ScriptBinder kIMotionBind{&BindMotionBase};
// CMotion's prebind names IMotion's class cell as its base.
const ScriptBinder kCMotionPrebind{&PrebindAs<CMotion, &g_IMotionClassSymbolCell>};
const ScriptBinder kCMotionBind{&BindMotion};

} // namespace ArcBolt::Script
