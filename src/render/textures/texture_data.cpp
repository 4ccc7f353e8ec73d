// The texture store on the display stand-in: surface creation (direct for render targets and
// plain surfaces, through the texture helpers otherwise, with the alpha-format search and its
// fall-backs), uploads, locks with a converted copy for formats other than A8R8G8B8, copies,
// clears, restore after a lost display, and the count of texture memory.
#include "render/textures/texture_data.h"

#include "platform/shell/application.h"
#include "platform/config/config.h"
#include "platform/log.h"
#include "render/display/platform.h"
#include "render/textures/texture.h"
#include "render/textures/texture_helpers.h"
#include "sys/display/texture_tools.h"

#include <algorithm>

using namespace sys::display;
using texture_helpers::CountBits;
using texture_helpers::LowestBit;
using texture_helpers::NextPowerOfTwo;

namespace
{
// The source name given to every error this file reports.
constexpr const char* kTextureDataSource = "dxtexturedata";

// The alpha format found by the last format search. It holds only for the screen depth recorded
// with it, and is shared by all textures until ForgetAlphaFormat or a failed alpha render target
// clears it.
struct TAlphaFormatCache
{
    bool mValid = false;
    uint32_t mBitCount = 0;
    PixelFormat mFormat;
};
TAlphaFormatCache gAlphaFormat;
// The running total of pitch × height over counted surfaces. The maximum records the highest total
// reached.
uint64_t gTextureMemory = 0;
uint64_t gMaxTextureMemory = 0;
// Each copy path reports only its first failure.
bool gCopyFastLogged = false;
bool gCopyStretchLogged = false;

TPlatformData* Data()
{
    TPlatform* platform = TPlatform::Instance();
    return platform ? platform->GetData() : nullptr;
}

bool HasDisplay()
{
    TPlatformData* d = Data();
    // All three must exist before any surface can be made. Without them, Create only records
    // sizes.
    return d && d->mDirectDraw && d->mDevice && d->mBackBuffer;
}

void PublishTextureMemory()
{
    // Both totals are republished as decimal strings after every change.
    SetConfig("texture_ram_allocated", TString::Format("%llu", (unsigned long long)gTextureMemory));
    SetConfig("max_texture_ram_allocated",
              TString::Format("%llu", (unsigned long long)gMaxTextureMemory));
}

bool IsPlainArgb(const PixelFormat& f)
{
    // This is the only layout Lock hands out directly. Every other format goes through a converted
    // copy.
    return f.mBitCount == 32 && f.mRMask == 0x00FF0000 && f.mGMask == 0x0000FF00 &&
           f.mBMask == 0x000000FF && f.mAMask == 0xFF000000 && f.HasAlpha();
}

// One channel's place in a surface's pixels, worked out once per surface rather than per pixel.
struct TChannel
{
    uint32_t mMask = 0;
    uint32_t mDrop = 8; // 8 - bits: low bits a byte loses
    uint32_t mLowest = 0;
    int mShift = 0; // lowest bit + bits - 8

    // For the 5-bit mask 0xF800: bits = 5, drop = 3, lowest = 11, and shift = 11 + 5 - 8 = 8.
    // Pack(200) gives (200 >> 3) << 11 = 0xC800, and Unpack(0xC800) gives 0xC800 >> 8 = 200. A
    // zero mask packs and unpacks to 0.
    explicit TChannel(uint32_t mask) : mMask(mask)
    {
        if (mask == 0)
            return;
        const uint32_t bits = std::min<uint32_t>(CountBits(mask), 8);
        mDrop = 8 - bits;
        mLowest = LowestBit(mask);
        mShift = static_cast<int>(LowestBit(mask) + CountBits(mask)) - 8;
    }
    // (c >> (8 - n)) << s, masked.
    uint32_t Pack(uint32_t c) const { return mMask == 0 ? 0 : ((c >> mDrop) << mLowest) & mMask; }
    // (pixel AND mask) moved so the channel's top bit is bit 7.
    uint32_t Unpack(uint32_t pixel) const
    {
        if (mMask == 0)
            return 0;
        const uint32_t value = pixel & mMask;
        return (mShift >= 0 ? value >> mShift : value << -mShift) & 0xFF;
    }
};
} // namespace

uint64_t TDxTextureData::GetTextureMemory()
{
    return gTextureMemory;
}

void TDxTextureData::ForgetAlphaFormat()
{
    // The next alpha surface made directly searches the device's formats again.
    gAlphaFormat = TAlphaFormatCache{};
}

TDxTextureData::~TDxTextureData()
{
    // A z-buffer attached to a render target is taken off before the surface is released.
    if (mSurface)
    {
        std::shared_ptr<Surface> depth;
        if (Succeeded(mSurface->GetAttachedSurface(CAPS_ZBUFFER, &depth)))
            mSurface->DeleteAttachedSurface(0, depth.get());
    }
    Release();
}

void TDxTextureData::CountSurface(bool add)
{
    if (add)
    {
        // The counted bytes are stored, so removing a surface subtracts exactly what was added.
        // The min keeps the total from wrapping below zero. For example, a pitch of 512 and 128
        // rows add 65536 bytes.
        mCountedBytes =
            mSurface ? static_cast<uint64_t>(mSurface->GetPitch()) * mSurface->GetHeight() : 0;
        gTextureMemory += mCountedBytes;
        gMaxTextureMemory = std::max(gMaxTextureMemory, gTextureMemory);
    }
    else
    {
        gTextureMemory -= std::min(gTextureMemory, mCountedBytes);
        mCountedBytes = 0;
    }
    PublishTextureMemory();
}

void TDxTextureData::Release()
{
    // This also drops any shadow copy, so a Lock still pending on a copy is lost without a
    // write-back.
    if (!mSurface)
        return;
    CountSurface(false);
    mSurface.reset();
    mShadow.clear();
    mHasShadow = false;
}

DxResult TDxTextureData::CreateDirect(uint32_t width, uint32_t height)
{
    TPlatformData& d = *Data();
    const PixelFormat screen = d.mBackBuffer->GetPixelFormat();
    const bool renderTarget = (mFlags & kTexRenderTarget) != 0;
    const bool plain = (mFlags & kTexPlainSurface) != 0;
    SurfaceDesc desc;
    desc.mFlags = SD_CAPS | SD_HEIGHT | SD_WIDTH | SD_PIXELFORMAT |
                  (d.mSeparateTextureMemories ? SD_TEXTURESTAGE : 0u);
    desc.mWidth = width;
    desc.mHeight = height;
    desc.mPixelFormat = screen;
    // Render targets also get 3D device caps. System memory is used for software devices, and for
    // plain surfaces with no size limit.
    uint32_t kind =
        (plain ? CAPS_OFFSCREENPLAIN : CAPS_TEXTURE) | (renderTarget ? CAPS_3DDEVICE : 0u);
    uint32_t memory = (!d.mContext->IsHardwareDevice() || (plain && (mFlags & kTexNoSizeLimit)))
                          ? CAPS_SYSTEMMEMORY
                          : CAPS_VIDEOMEMORY;
    DirectDraw& dd = *d.mDirectDraw;
    if (memory == CAPS_VIDEOMEMORY)
    {
        uint64_t total = 0, free = 0;
        dd.GetAvailableVidMem(kind | memory, &total, &free);
    }
    if (!(mFlags & kTexAlpha))
    {
        desc.mCaps = kind | memory;
        DxResult hr = dd.CreateSurface(desc, &mSurface);
        // UnsupportedMode goes back untouched. Create then treats it as made, with sizes but no
        // surface. Any other failure is retried once in the other kind of memory.
        if (hr == DxResult::UnsupportedMode)
            return hr;
        if (Failed(hr))
        {
            ReportDxError(hr, kTextureDataSource, __LINE__);
            memory = memory == CAPS_VIDEOMEMORY ? CAPS_SYSTEMMEMORY : CAPS_VIDEOMEMORY;
            desc.mCaps = kind | memory;
            hr = dd.CreateSurface(desc, &mSurface);
            if (Failed(hr))
                ReportDxError(hr, kTextureDataSource, __LINE__);
        }
        return hr;
    }

    const bool alphaTargetFailed = renderTarget && d.mContext->HasAlphaTargetFailure();
    DxResult hr = DxResult::Fail;
    // The cached format is reused only at the screen depth it was found at, and never for a render
    // target once an alpha target has failed.
    if (gAlphaFormat.mValid && gAlphaFormat.mBitCount == screen.mBitCount && !alphaTargetFailed)
    {
        desc.mPixelFormat = gAlphaFormat.mFormat;
        desc.mCaps = kind | memory;
        hr = dd.CreateSurface(desc, &mSurface);
    }
    else
    {
        // After an alpha target failure the search looks for 32-bit formats and starts from an
        // empty cache.
        const uint32_t bits = d.mContext->HasAlphaTargetFailure() ? 32 : screen.mBitCount;
        if (d.mContext->HasAlphaTargetFailure())
            gAlphaFormat = TAlphaFormatCache{};
        d.mDevice->EnumTextureFormats(
            [&](const PixelFormat& f)
            {
                // Only RGB formats with alpha, not luminance, at the wanted depth are considered.
                // Returning true keeps the enumeration going.
                if (!(f.mFlags & PF_ALPHAPIXELS) || !(f.mFlags & PF_RGB) ||
                    (f.mFlags & PF_LUMINANCE) || f.mBitCount != bits)
                    return true;
                // The first match is taken. A later one replaces it only with more alpha bits and
                // at least 3 blue bits.
                if (!gAlphaFormat.mValid ||
                    (CountBits(f.mAMask) > CountBits(gAlphaFormat.mFormat.mAMask) &&
                     CountBits(f.mBMask) >= 3))
                {
                    gAlphaFormat.mValid = true;
                    gAlphaFormat.mBitCount = bits;
                    gAlphaFormat.mFormat = f;
                }
                return true;
            });
    }
    // After a search hr is still a failure, so this surface uses the built format. The search's
    // result serves later creations.
    if (Failed(hr))
    {
        // The built format: the screen's plus alpha.
        PixelFormat built = screen;
        built.mFlags |= PF_ALPHAPIXELS;
        // At 16 bits the built format is 4:4:4:4. Otherwise it becomes 32 bits, with alpha in the
        // top byte and the screen's colour masks.
        if (screen.mBitCount == 16)
        {
            built.mAMask = 0xF000;
            built.mRMask = 0x0F00;
            built.mGMask = 0x00F0;
            built.mBMask = 0x000F;
        }
        else
        {
            built.mBitCount = 32;
            built.mAMask = 0xFF000000;
        }
        desc.mPixelFormat = built;
        desc.mCaps = kind | memory;
        hr = dd.CreateSurface(desc, &mSurface);
        if (Failed(hr))
        {
            // A second try forces video memory.
            desc.mCaps = kind | CAPS_VIDEOMEMORY;
            hr = dd.CreateSurface(desc, &mSurface);
        }
        if (Failed(hr))
        {
            if (renderTarget)
            {
                // A render target that still fails drops the render-target flag and is made again
                // through Create, which then goes through the helpers.
                mFlags &= static_cast<uint8_t>(~kTexRenderTarget);
                return Create(width, height, true) ? DxResult::Ok : hr;
            }
            // The last resort is a plain texture in the screen's format without alpha. The log
            // below then records the missing alpha.
            desc.mPixelFormat = screen;
            desc.mCaps = CAPS_TEXTURE | memory;
            hr = dd.CreateSurface(desc, &mSurface);
        }
    }
    if (Succeeded(hr) && mSurface && !mSurface->GetPixelFormat().HasAlpha())
        Log("SURFACE request FAILED to get DDPF_ALPHAPIXELS.");
    return hr;
}

DxResult TDxTextureData::CreateThroughHelpers(uint32_t width, uint32_t height)
{
    TPlatformData& d = *Data();
    // 16-bit formats are used for a 16-bit screen, and for any texture once the helpers have once
    // returned a different format on a 32-bit screen.
    const bool sixteen = d.mBackBuffer->GetPixelFormat().mBitCount == 16 || d.mSixteenBitTextures;
    const bool alpha = (mFlags & kTexAlpha) != 0;
    FormatId format = sixteen ? (alpha ? FormatId::A4R4G4B4 : FormatId::R5G6B5)
                              : (alpha ? FormatId::A8R8G8B8 : FormatId::X8R8G8B8);
    const FormatId asked = format;
    const bool mipmaps = (mFlags & kTexMipmaps) != 0;
    // mLoadLevel is -1 with mipmaps and 0 without. Upload and UploadBlock use it to pick how
    // pixels are loaded.
    mLoadLevel = mipmaps ? -1 : 0;
    uint32_t w = width;
    uint32_t h = height;
    uint32_t levels = 0;
    DeviceDesc caps;
    d.mDevice->GetCaps(&caps);
    // The helpers would clamp a larger request and leave the image bigger than its surface.
    if (width > caps.mMaxTextureWidth || height > caps.mMaxTextureHeight)
        return DxResult::InvalidParams;
    // Helper uploads store every texel of the area: one covering the surface needs no clear.
    const bool filled = !mConvertUploads && width == mUploadWidth && height == mUploadHeight;
    // Mipmaps are turned off unless asked for. The texture is left uncleared when the coming
    // upload fills it.
    const uint32_t flags =
        (mipmaps ? 0 : d3dx::TEXTURE_NOMIPMAP) | (filled ? d3dx::TEXTURE_UNCLEARED : 0u);
    DxResult hr =
        d3dx::CreateTexture(*d.mDirectDraw, caps, flags, &w, &h, &format, &mSurface, &levels);
    if (Failed(hr))
        return hr;
    // The helpers may enlarge the surface; half of the growth becomes margin, centring the image.
    // For example, 100x60 made as 128x64 adds margins of 14 and 2 on top of any square margins
    // Create set.
    mMarginX += static_cast<int32_t>(w - width) / 2;
    mMarginY += static_cast<int32_t>(h - height) / 2;
    mMadeByHelpers = true;
    // From here on, later textures take 16-bit formats too.
    if (format != asked && d.mBackBuffer->GetPixelFormat().mBitCount == 32)
    {
        Log("D3DXCreateTexture::CreateSurface: Created a 16 bit texture when requesting 32 bits. "
            "Switching to 16 bit mode");
        d.mSixteenBitTextures = true;
    }
    return hr;
}

void TDxTextureData::AttachDepthBuffer()
{
    TPlatformData& d = *Data();
    std::shared_ptr<Surface> target;
    std::shared_ptr<Surface> screenDepth;
    // The render target's own z-buffer supplies the format and memory kind. Any failure logs and
    // leaves this target without depth.
    if (Failed(d.mDevice->GetRenderTarget(&target)) ||
        Failed(target->GetAttachedSurface(CAPS_ZBUFFER, &screenDepth)))
    {
        Log("FAILED to create z-buffer for render surface!");
        return;
    }
    SurfaceDesc desc;
    desc.mFlags = SD_CAPS | SD_WIDTH | SD_HEIGHT | SD_PIXELFORMAT;
    desc.mWidth = mSurface->GetWidth();
    desc.mHeight = mSurface->GetHeight();
    desc.mPixelFormat = screenDepth->GetPixelFormat();
    desc.mCaps = screenDepth->GetCaps() & (CAPS_ZBUFFER | CAPS_SYSTEMMEMORY | CAPS_VIDEOMEMORY);
    std::shared_ptr<Surface> depth;
    if (Failed(d.mDirectDraw->CreateSurface(desc, &depth)))
    {
        Log("FAILED to create z-buffer for render surface!");
        return;
    }
    if (Failed(mSurface->AddAttachedSurface(depth)))
        Log("FAILED to attach z-buffer for render surface!");
}

bool TDxTextureData::Create(uint32_t width, uint32_t height, bool clear)
{
    // Any earlier surface and its memory count are dropped first, and margins start again from
    // zero.
    Release();
    mMarginX = mMarginY = 0;
    mMadeByHelpers = false;
    if (width == 0 || height == 0)
    {
        Log("TDxTextureData::Create: no surface of %ux%u", width, height);
        return false;
    }
    TPlatform* platform = TPlatform::Instance();
    // On platforms that need square textures, the side is the larger power of two. For example,
    // 100x40 becomes a 128 square with margins 14 and 44, and the image size becomes 128x128.
    if (!(mFlags & kTexPlainSurface) && platform && platform->NeedsSquareTextures() &&
        width != height)
    {
        const uint32_t side = std::max(NextPowerOfTwo(width), NextPowerOfTwo(height));
        mMarginX = static_cast<int32_t>(side - width) / 2;
        mMarginY = static_cast<int32_t>(side - height) / 2;
        width = height = side;
    }
    mImageWidth = width;
    mImageHeight = height;
    // Without a display the surface sizes are predicted as powers of two. Only created textures
    // report success, so a file load fails here.
    if (!HasDisplay())
    {
        // The surface comes at the next restore; created textures count as made.
        mSurfaceWidth = NextPowerOfTwo(width);
        mSurfaceHeight = NextPowerOfTwo(height);
        return (mFlags & kTexCreated) != 0;
    }
    // Render targets and plain surfaces are made directly; all others go through the texture
    // helpers.
    DxResult hr = (mFlags & (kTexRenderTarget | kTexPlainSurface))
                      ? CreateDirect(width, height)
                      : CreateThroughHelpers(width, height);
    // A mode that cannot be made still counts as made, with the predicted sizes and no surface.
    if (hr == DxResult::UnsupportedMode)
    {
        mSurfaceWidth = NextPowerOfTwo(width);
        mSurfaceHeight = NextPowerOfTwo(height);
        return true;
    }
    if (Succeeded(hr) && mSurface)
    {
        mSurfaceWidth = mSurface->GetWidth();
        mSurfaceHeight = mSurface->GetHeight();
        CountSurface(true);
        if (clear)
            Clear();
        if (mFlags & kTexRenderTarget)
        {
            AttachDepthBuffer();
            if (mFlags & kTexAlpha)
            {
                // The trial switch: a 16-bit display that cannot render into an alpha surface
                // says so here, and later alpha render targets take 32-bit formats.
                TPlatformData& d = *Data();
                std::shared_ptr<Surface> previous;
                d.mDevice->GetRenderTarget(&previous);
                if (Failed(d.mDevice->SetRenderTarget(mSurface, 0)) &&
                    d.mBackBuffer->GetPixelFormat().mBitCount == 16)
                    d.mContext->SetAlphaTargetFailure(true);
                // The previous render target is put back whether or not the trial succeeded.
                d.mDevice->SetRenderTarget(previous, 0);
            }
        }
        return true;
    }
    // platform is not null here, because HasDisplay needed it. When CheckDevice reports false, the
    // failure is neither reported nor released, and Create still returns true.
    if (!platform->CheckDevice())
        return true;
    ReportDxError(hr, kTextureDataSource, __LINE__);
    Release();
    return false;
}

bool TDxTextureData::CreateForUpload(uint32_t width, uint32_t height)
{
    // The upload size is visible to CreateThroughHelpers only during this Create, so it can skip
    // the clear. It is reset so that later Creates clear their surfaces.
    mUploadWidth = width;
    mUploadHeight = height;
    const bool created = Create(width, height, false);
    mUploadWidth = mUploadHeight = 0;
    return created;
}

bool TDxTextureData::UploadBlock(uint32_t width, uint32_t height, uint8_t*& block, size_t bytes,
                                 bool alphaZero)
{
    // The block is loaded directly only into a helper-made, unconverted, single-level surface of
    // exactly its size. Otherwise it goes through Upload as A8R8G8B8 pixels.
    if (!mSurface || !block || !mMadeByHelpers || mConvertUploads || mLoadLevel != 0 ||
        mSurface->GetWidth() != width || mSurface->GetHeight() != height)
        return Upload(width, height, block);
    const DxResult hr = d3dx::LoadTextureFromBlock(mSurface.get(), block, bytes, alphaZero);
    if (Failed(hr))
        ReportDxError(hr, kTextureDataSource, __LINE__);
    // A failed block load is reported, yet the call still returns true.
    return true;
}

bool TDxTextureData::Upload(uint32_t width, uint32_t height, const uint8_t* pixels)
{
    if (!mSurface || !pixels)
        return false;
    // Helper-made surfaces load the whole area from A8R8G8B8 memory. Mipmapped ones fill every
    // level with linear filtering; others fill level 0 with point filtering. Failures are reported
    // and true is still returned.
    if (mMadeByHelpers && !mConvertUploads)
    {
        const Rect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
        const uint32_t level = mLoadLevel == 0 ? 0 : d3dx::DEFAULT;
        DxResult hr = d3dx::LoadTextureFromMemory(
            mSurface.get(), level, pixels, FormatId::A8R8G8B8, width * 4, &rect,
            mLoadLevel != 0 ? d3dx::FILTER_LINEAR : d3dx::FILTER_POINT);
        if (Failed(hr))
            ReportDxError(hr, kTextureDataSource, __LINE__);
        return true;
    }
    SurfaceDesc desc;
    DxResult hr = mSurface->Lock(nullptr, &desc, LOCK_WAIT);
    if (Failed(hr))
    {
        ReportDxError(hr, kTextureDataSource, __LINE__);
        return false;
    }
    const PixelFormat& f = desc.mPixelFormat;
    // A 15-bit format stores 2 bytes a pixel. Only 2- to 4-byte pixels are written; other depths
    // are unlocked unchanged.
    const uint32_t bytes = f.mBitCount == 15 ? 2 : f.mBitCount / 8;
    if (bytes >= 2 && bytes <= 4)
    {
        const bool alpha = (mFlags & kTexAlpha) != 0;
        const TChannel red(f.mRMask), green(f.mGMask), blue(f.mBMask), opacity(f.mAMask);
        // Only the area both the image and the input cover is written. The input's rows are always
        // width × 4 bytes apart.
        const uint32_t rows = std::min(mImageHeight, height);
        const uint32_t columns = std::min(mImageWidth, width);
        for (uint32_t y = 0; y < rows; ++y)
        {
            const uint8_t* in = pixels + static_cast<size_t>(y) * width * 4;
            uint8_t* out =
                static_cast<uint8_t*>(desc.mSurface) + static_cast<size_t>(y) * desc.mPitch;
            for (uint32_t x = 0; x < columns; ++x, in += 4, out += bytes)
            {
                // The input bytes are blue, green, red, alpha. Without the alpha flag, every alpha
                // bit of the format is set, making the pixel opaque.
                const uint32_t value = red.Pack(in[2]) | green.Pack(in[1]) | blue.Pack(in[0]) |
                                       (alpha ? opacity.Pack(in[3]) : f.mAMask);
                StoreRawPixel(out, bytes, value);
            }
        }
    }
    hr = mSurface->Unlock(nullptr);
    if (Failed(hr))
    {
        ReportDxError(hr, kTextureDataSource, __LINE__);
        return false;
    }
    return true;
}

bool TDxTextureData::ConvertRegion(uint32_t columns, uint32_t rows, uint32_t pitch,
                                   uint32_t* destination)
{
    if (!mSurface)
        return false;
    SurfaceDesc desc;
    DxResult hr = mSurface->Lock(nullptr, &desc, LOCK_WAIT);
    if (Failed(hr))
    {
        ReportDxError(hr, kTextureDataSource, __LINE__);
        return false;
    }
    const PixelFormat& f = desc.mPixelFormat;
    const uint32_t depth = f.mBitCount;
    // Other depths are unlocked and refused without writing anything.
    if (depth != 15 && depth != 16 && depth != 24 && depth != 32)
    {
        mSurface->Unlock(nullptr);
        return false;
    }
    const uint32_t bytes = depth == 15 ? 2 : depth / 8;
    // 24-bit surfaces have no alpha, so their pixels come out opaque like those of non-alpha
    // textures.
    const bool alpha = (mFlags & kTexAlpha) != 0 && depth != 24;
    const TChannel red(f.mRMask), green(f.mGMask), blue(f.mBMask), opacity(f.mAMask);
    // The region is held to the surface. The output pitch is counted in 32-bit pixels.
    rows = std::min(rows, mSurface->GetHeight());
    columns = std::min(columns, mSurface->GetWidth());
    for (uint32_t y = 0; y < rows; ++y)
    {
        const uint8_t* in =
            static_cast<const uint8_t*>(desc.mSurface) + static_cast<size_t>(y) * desc.mPitch;
        uint32_t* out = destination + static_cast<size_t>(y) * pitch;
        for (uint32_t x = 0; x < columns; ++x, in += bytes)
        {
            const uint32_t pixel = LoadRawPixel(in, bytes);
            const uint32_t a = alpha ? opacity.Unpack(pixel) : 255;
            out[x] =
                a << 24 | red.Unpack(pixel) << 16 | green.Unpack(pixel) << 8 | blue.Unpack(pixel);
        }
    }
    mSurface->Unlock(nullptr);
    return true;
}

bool TDxTextureData::CopyToMemory(uint32_t pitch, uint32_t rows, uint32_t* destination)
{
    // The copy covers the image width, and at most the image's rows.
    return ConvertRegion(mImageWidth, std::min(rows, mImageHeight), pitch, destination);
}

bool TDxTextureData::Lock(uint32_t*& pixels, int& pitch)
{
    if (!mSurface)
        return false;
    if (IsPlainArgb(mSurface->GetPixelFormat()))
    {
        SurfaceDesc desc;
        DxResult hr = mSurface->Lock(nullptr, &desc, LOCK_WAIT);
        if (Failed(hr))
        {
            ReportDxError(hr, kTextureDataSource, __LINE__);
            return false;
        }
        pixels = static_cast<uint32_t*>(desc.mSurface);
        // The surface pitch is in bytes, while the caller steps in 32-bit pixels.
        pitch = desc.mPitch / 4;
        return true;
    }
    // The whole surface, not only the image: Unlock writes the copy back.
    mShadow.assign(static_cast<size_t>(mSurfaceWidth) * mSurfaceHeight, 0);
    if (!ConvertRegion(mSurfaceWidth, mSurfaceHeight, mSurfaceWidth, mShadow.data()))
    {
        mShadow.clear();
        return false;
    }
    // mHasShadow tells Unlock to write the copy back instead of unlocking the surface.
    mHasShadow = true;
    pixels = mShadow.data();
    pitch = static_cast<int>(mSurfaceWidth);
    return true;
}

void TDxTextureData::Unlock()
{
    if (!mSurface)
        return;
    if (!mHasShadow)
    {
        mSurface->Unlock(nullptr);
        return;
    }
    const bool madeByHelpers = mMadeByHelpers;
    // Clearing the flag sends the write-back through Upload's per-pixel path, which locks the
    // surface and packs into its actual format. The flag is restored afterwards.
    mMadeByHelpers = false;
    const bool ok =
        Upload(mSurfaceWidth, mSurfaceHeight, reinterpret_cast<const uint8_t*>(mShadow.data()));
    mMadeByHelpers = madeByHelpers;
    // A failed write-back marks DirectX as broken. The copy is dropped either way.
    if (!ok)
        if (TPlatform* platform = TPlatform::Instance())
            platform->MarkDirectXBroken();
    mShadow.clear();
    mHasShadow = false;
}

void TDxTextureData::Clear()
{
    if (!mSurface)
        return;
    BltFx fx;
    fx.mFillColor = 0;
    DxResult hr = mSurface->Blt(nullptr, nullptr, nullptr, BLT_COLORFILL | BLT_WAIT, &fx);
    // A lost surface is restored and filled once more. Any remaining failure is only reported.
    if (hr == DxResult::SurfaceLost)
    {
        mSurface->Restore();
        hr = mSurface->Blt(nullptr, nullptr, nullptr, BLT_COLORFILL | BLT_WAIT, &fx);
    }
    if (Failed(hr))
        ReportDxError(hr, kTextureDataSource, __LINE__);
}

void TDxTextureData::CopyRect(int x, int y, const TRect* rect, TTexture* target)
{
    TPlatformData* d = Data();
    TPlatform* platform = TPlatform::Instance();
    std::shared_ptr<Surface> destination;
    // The destination is the target's surface, or the back buffer when there is no target. A
    // missing surface on either side marks DirectX as broken.
    if (target)
    {
        if (auto* store = dynamic_cast<TDxTextureData*>(target->GetData()))
            destination = store->GetSurface();
    }
    else if (d)
    {
        destination = d->mBackBuffer;
    }
    if (!mSurface || !destination)
    {
        if (platform)
            platform->MarkDirectXBroken();
        return;
    }
    TRect source =
        rect ? *rect
             : TRect(0, 0, static_cast<int32_t>(mImageWidth), static_cast<int32_t>(mImageHeight));
    float scale = 1.0f;
    TApplication* application = TApplication::Get();
    // Scaling applies only to copies to the back buffer with a viewport scale other than 1. With
    // scale 1.5, x = 10 and w = 100 give dx = 15 and dw = 150.
    const bool scaled = !target && application && application->GetImpl() &&
                        application->GetImpl()->GetViewportScale(scale) && scale != 1.0f;
    // Cut to both surfaces first, as the copy of the window system did.
    const int w = source.Width();
    const int h = source.Height();
    int dx = scaled ? static_cast<int>(static_cast<float>(x) * scale) : x;
    int dy = scaled ? static_cast<int>(static_cast<float>(y) * scale) : y;
    int dw = scaled ? static_cast<int>(static_cast<float>(w) * scale) : w;
    int dh = scaled ? static_cast<int>(static_cast<float>(h) * scale) : h;
    Rect src{source.left, source.top, source.right, source.bottom};
    Rect dst{dx, dy, dx + dw, dy + dh};
    auto cut =
        [](int32_t& a0, int32_t& a1, int32_t& b0, int32_t& b1, int32_t limitA, int32_t limitB)
    {
        // Each end is moved on both rectangles together, so source and destination keep the same
        // length. For example, a source left of -5 becomes 0 and moves the destination left 5 to
        // the right.
        if (a0 < 0)
        {
            b0 -= a0;
            a0 = 0;
        }
        if (b0 < 0)
        {
            a0 -= b0;
            b0 = 0;
        }
        if (a1 > limitA)
        {
            b1 -= a1 - limitA;
            a1 = limitA;
        }
        if (b1 > limitB)
        {
            a1 -= b1 - limitB;
            b1 = limitB;
        }
    };
    // Only unscaled copies are cut. A scaled copy goes to Blt as it is.
    if (!scaled)
    {
        cut(src.left, src.right, dst.left, dst.right, static_cast<int32_t>(mSurface->GetWidth()),
            static_cast<int32_t>(destination->GetWidth()));
        cut(src.top, src.bottom, dst.top, dst.bottom, static_cast<int32_t>(mSurface->GetHeight()),
            static_cast<int32_t>(destination->GetHeight()));
    }
    if (src.IsEmpty() || dst.IsEmpty())
        return;
    DxResult hr = scaled ? destination->Blt(&dst, mSurface.get(), &src, BLT_WAIT, nullptr)
                         : destination->BltFast(static_cast<uint32_t>(dst.left),
                                                static_cast<uint32_t>(dst.top), mSurface.get(),
                                                &src, BLTFAST_WAIT);
    // A lost surface marks DirectX as broken, and the copy is given up.
    if (hr == DxResult::SurfaceLost)
    {
        if (platform)
            platform->MarkDirectXBroken();
        return;
    }
    if (Succeeded(hr))
        return;
    bool& logged = scaled ? gCopyStretchLogged : gCopyFastLogged;
    if (!logged)
    {
        ReportDxError(hr, kTextureDataSource, __LINE__);
        logged = true;
    }
    // No device contexts here: the copy goes pixel by pixel through the plain conversions.
    for (int32_t row = 0; row < src.Height() && row < dst.Height(); ++row)
        for (int32_t col = 0; col < src.Width() && col < dst.Width(); ++col)
            destination->WritePixel(static_cast<uint32_t>(dst.left + col),
                                    static_cast<uint32_t>(dst.top + row),
                                    mSurface->ReadPixel(static_cast<uint32_t>(src.left + col),
                                                        static_cast<uint32_t>(src.top + row)));
}

// Created textures come back blank at their image size. File textures are read again from their
// file, and mask when there is one.
void TDxTextureData::Restore()
{
    TPlatform* platform = TPlatform::Instance();
    if (mFileName.Length() == 0)
    {
        if (!Create(mImageWidth, mImageHeight, true))
        {
            Log("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)",
                static_cast<int>(mImageWidth), static_cast<int>(mImageHeight),
                static_cast<int>(mSurfaceWidth), static_cast<int>(mSurfaceHeight));
            if (platform)
                platform->MarkDirectXBrokenThrottled();
        }
        return;
    }
    const TString file = mFileName;
    const TString mask = mMaskName;
    if (mask.Length() == 0)
    {
        if (!LoadFromFile(file))
        {
            Log("TDxTextureData::Restore: Failed to restore from file %s.", file.c_str());
            // DirectX is marked broken only when the file exists, so a missing file only logs.
            if (texture_helpers::FileExists(file) && platform)
                platform->MarkDirectXBrokenThrottled();
        }
        return;
    }
    if (!LoadFromFile(file, mask))
    {
        Log("TDxTextureData::Restore: Failed to restore from file %s and %s.", file.c_str(),
            mask.c_str());
        // With a mask, both files must exist before the failure marks DirectX as broken.
        if (texture_helpers::FileExists(file) && texture_helpers::FileExists(mask) && platform)
            platform->MarkDirectXBrokenThrottled();
    }
}
