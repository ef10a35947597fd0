#include "engine/graphics/GraphicLoader.h"

namespace Tamberlo {

CGraphicLoader::~CGraphicLoader() {
    Release();
}

int CGraphicLoader::Load(IFile*) { return 1; }
int CGraphicLoader::GetSize(LONG&, LONG&) { return 1; }
int CGraphicLoader::Draw(CSurfaceInfo*) { return 1; }
int CGraphicLoader::Decode(CSurfaceInfo*) { return -1; }
int CGraphicLoader::Release() { return 0; }
int CGraphicLoader::MakePalette(PALETTEENTRY*) { return 1; }
int CGraphicLoader::CheckBitmap() { return 1; }
int CGraphicLoader::CheckDga() { return 1; }
int CGraphicLoader::LoadOlePicture() { return 1; }
int CGraphicLoader::LoadPlugInPicture() { return 1; }
int CGraphicLoader::DecodeBitmap(CSurfaceInfo*) { return 3; }
int CGraphicLoader::DecodeDga(CSurfaceInfo*) { return -1; }
int CGraphicLoader::DecodePicture(const ImageDecoder*, CSurfaceInfo*, bool) { return -1; }

DTL::CRefPtr<IGraphicLoader> CreateGraphicLoader() {
    return DTL::CRefPtr<IGraphicLoader>(new CGraphicLoader);
}

int CSurfaceInfo::SaveBitmap(const std::string&, const RECT*) { return -1; }
int CSurfaceInfo::SaveDga(const std::string&, const RECT*, bool) { return -1; }

} // namespace Tamberlo
