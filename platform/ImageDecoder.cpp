#include "platform/ImageDecoder.h"

const ImageDecoder* FindPictureDecoder(const BYTE*, std::size_t) {
    return nullptr;
}

const ImageDecoder* FindImageDecoder(const std::string&) {
    return nullptr;
}
