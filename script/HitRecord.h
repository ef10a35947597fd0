// A hit record as scripts hold it: the numbers of a contact and the other party as a script
// value (a reference of class CAction, or of CLand for a land).
#pragma once

#include "platform/xtal/Value.h"

namespace ArcBolt::Script {

struct SScriptHitRecord {
    int kind_ = 0;
    int toward_ = 4;
    int hitKindSelf_ = 3;
    int hitKindTarget_ = 3;
    xtal::Value pActor_;
};

} // namespace ArcBolt::Script
