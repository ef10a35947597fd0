// Image loading: a file already read into memory is recognised as a bitmap, a packed "dga"
// image, a picture our decoders know by its leading bytes (JPEG, GIF, bitmaps), or a format
// registered by extension (PNG), then sized, decoded into a surface or drawn.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/File.h"
#include "engine/base/RefPtr.h"
#include "engine/graphics/SurfaceInfo.h"
#include "platform/BmpDecoder.h"
#include "platform/ImageDecoder.h"
#include "platform/SystemPalette.h"

namespace Tamberlo {

class IGraphicLoader {
public:
    // 0 recognised, 1 not recognised (also for a null file). The file must outlive the use
    // of the loader.
    virtual int Load(IFile* file) = 0;
    // 0 with the picture's size; 1 when nothing is loaded.
    virtual int GetSize(LONG& width, LONG& height) = 0;
    // true for pictures whose alpha is kept (dga and PNG): load them onto the alpha twin of
    // the wanted pixel type.
    virtual bool HasAlpha() = 0;
    // Draws the picture at (0, 0) in its full size, clipped to target, converted to the
    // target's pixel type and opaque (the stand-in for drawing on a device context): 0 drawn,
    // 1 failed (nothing loaded, a dga image, an undecodable picture, a target of a type that
    // cannot receive it). A picture found by extension that fails is let go (Release).
    virtual int Draw(CSurfaceInfo* target) = 0;
    // Decodes into a surface that has the picture's size (a smaller one is clipped): 0 done;
    // bitmaps 2 compressed, 3 neither 16 nor 24 bits per pixel; dga and other pictures 3
    // pixel data that cannot be read or decoded for lack of memory (GetFailure says which),
    // and the picture is let go (Release), as drawing it would fail the same way; -1 the
    // picture must be drawn through Draw instead (also for a surface type the rows cannot be
    // converted to).
    virtual int Decode(CSurfaceInfo* surface) = 0;
    // Back to the empty state: 0.
    virtual int Release() = 0;
    // Why the last Load, Decode or Draw failed, for a message ("" when not known).
    virtual std::string GetFailure() { return {}; }
    // What a loaded picture leaves out of its file, for a message ("" when nothing).
    virtual std::string GetNote() { return {}; }
    // Fills 256 entries from a loaded bitmap's colour table: 0 filled, 1 no bitmap loaded,
    // 2 more than 8 bits per pixel.
    virtual int MakePalette(PALETTEENTRY* entries) = 0;
    virtual ~IGraphicLoader() = default;
};

class CGraphicLoader : public IGraphicLoader {
public:
    CGraphicLoader() = default;
    ~CGraphicLoader() override;
    CGraphicLoader(const CGraphicLoader&) = delete;
    CGraphicLoader& operator=(const CGraphicLoader&) = delete;

    int Load(IFile* file) override;
    int GetSize(LONG& width, LONG& height) override;
    bool HasAlpha() override { return m_dga; }
    int Draw(CSurfaceInfo* target) override;
    int Decode(CSurfaceInfo* surface) override;
    int Release() override;
    int MakePalette(PALETTEENTRY* entries) override;
    std::string GetFailure() override { return m_failure; }
    std::string GetNote() override { return m_info.note ? m_info.note : ""; }

    // 0 a bitmap whose headers, colour table and rows fit the file; 1 otherwise.
    int CheckBitmap();
    // 0 a dga image (extension "dga" in any case, magic, sane size, stored data that can
    // fill the picture); 1 other extension; 2 wrong magic, a header that does not fit, a size
    // over the picture limits or too little data.
    int CheckDga();
    // 0 a picture one of the decoders chosen by leading bytes accepts; 1 none knows it;
    // 2 its headers were refused.
    int LoadOlePicture();
    // 0 a decoder registered for the extension accepts the file; 1 otherwise.
    int LoadPlugInPicture();
    int DecodeBitmap(CSurfaceInfo* surface);
    // 0 decoded, 3 the pixel data cannot be read (the image is let go), -1 no size.
    int DecodeDga(CSurfaceInfo* surface);
    void FreePlugInMemory() {}

private:
    int DecodeDgaPixels(CSurfaceInfo* surface);
    int DecodePicture(const Platform::ImageDecoder* decoder, CSurfaceInfo* surface);
    // Keeps the first reason of a failed Load; later ones replace it.
    void NoteFailure(const std::string& reason);
    // Notes a decoder's refusal of a picture's headers (result and the size it read).
    void NoteRefusal(const char* format, int result, const Platform::ImageInfo& info);
    // Why a decoder failed on the pixel data: its result, the picture's size known.
    std::string DataFailure(const char* format, int result) const;

    IFile* m_file = nullptr;
    const BYTE* m_data = nullptr;       // file data while a bitmap is loaded
    const BYTE* m_bitmapInfo = nullptr; // its info header; set while a bitmap is loaded
    const BYTE* m_bitmapBits = nullptr; // its pixel rows
    Platform::BitmapHeader m_bitmap;    // its checked headers
    bool m_dga = false;
    LONG m_dgaWidth = 0;
    LONG m_dgaHeight = 0;
    const Platform::ImageDecoder* m_picture = nullptr; // chosen by leading bytes
    const Platform::ImageDecoder* m_plugIn = nullptr;  // chosen by extension
    Platform::ImageInfo m_info;                        // of the picture or plug-in picture
    std::string m_failure;                             // why the last step failed
};

class CGraphicLoaderFactory {
public:
    virtual IGraphicLoader* Create() { return new CGraphicLoader; }
    virtual ~CGraphicLoaderFactory() = default;
};

// The reason given for a picture of this size that could not be loaded for lack of memory.
std::string PictureNoMemory(std::int64_t width, std::int64_t height);

// A new loader from the process-wide factory, in an owning holder.
DTL::CRefPtr<IGraphicLoader> CreateGraphicLoader();

} // namespace Tamberlo
