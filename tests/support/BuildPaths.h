#pragma once
// The source and build folders of this build. Only BuildPaths.cpp is compiled with them, so
// every other test object stays the same in a clone elsewhere (and the compiler cache serves it).
#include <string>

namespace TestSupport {

std::string SourceDir();
std::string BinaryDir();

} // namespace TestSupport
