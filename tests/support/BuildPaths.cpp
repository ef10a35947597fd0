/*
 * Returns the source and build folders compiled into this file as macros.
 */
#include "support/BuildPaths.h"

namespace TestSupport {

std::string SourceDir() { return ARCBOLT_SOURCE_DIR; }
std::string BinaryDir() { return ARCBOLT_BINARY_DIR; }

} // namespace TestSupport
