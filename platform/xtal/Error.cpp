/*
 * Builds an exception's text, putting the place first when a file is known.
 */
#include "platform/xtal/Error.h"

namespace xtal {

std::string Exception::text() const {
    std::string s;
    if (!file.empty()) s = file + ":" + std::to_string(line) + ": ";
    return s + code + ": " + message;
}

} // namespace xtal
