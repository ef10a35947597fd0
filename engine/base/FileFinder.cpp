/*
 * Answers whether a file exists by trying to open it for reading.
 */
#include "engine/base/FileFinder.h"

#include "platform/FileSystem.h"

namespace Tamberlo {

bool CFileFinder::IsExist(const std::string& name) {
    Platform::CFileHandle file;
    return file.OpenRead(Platform::ToSlashes(name));
}

} // namespace Tamberlo
