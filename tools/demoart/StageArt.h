// The stages' pictures, written below imageDir (which ends with a slash); false on failure.
#pragma once

#include <string>

bool DrawStageArt(const std::string& imageDir);
