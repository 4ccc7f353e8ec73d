// Textures: the cache keys and requests, created textures, device loss and restore, drawing a
// quad through the renderer with mirroring, origin and culling, and copies.
#include "render/textures/texture.h"

#include "platform/files/asset_manager.h"
#include "platform/config/config.h"
#include "render/display/platform.h"
#include "render/renderer/renderer.h"
#include "sys/display/render_states.h"
#include "sys/display/vertex_formats.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// Set only through KeepFileTextures. The vector sits behind a function, so it is built on first
// use.
bool gKeepFileTextures = false;
std::vector<std::shared_ptr<TTexture>>& KeptFileTextures()
{
    static std::vector<std::shared_ptr<TTexture>> kept;
    return kept;
}

std::shared_ptr<TTexture> Loaded(std::shared_ptr<TTexture> texture)
{
    // Every fresh file read passes through here. Cache hits return before this point, so each
    // texture is kept once.
    TTexture::KeepWhileAsked(texture);
    return texture;
}

std::shared_ptr<TTexture> FindCached(const TString& key)
{
    // Gives null without an asset manager, or when the asset under the key is not a TTexture.
    TAssetManager* manager = GetAssetManager();
    if (!manager)
        return nullptr;
    std::shared_ptr<TAsset> asset = manager->GetAsset(key);
    if (asset && asset->IsKindOf(TTexture::GetClassId()))
        return std::static_pointer_cast<TTexture>(asset);
    return nullptr;
}

void Register(const TString& key, const std::shared_ptr<TTexture>& texture)
{
    // Without an asset manager nothing is registered, and the texture lives only through its
    // shared pointers.
    if (TAssetManager* manager = GetAssetManager())
        manager->AddAsset(key, texture);
}
} // namespace

void TTexture::KeepFileTextures(bool keep)
{
    gKeepFileTextures = keep;
    // Switching off drops the list's references. From then on, the textures live only as long as
    // their other holders.
    if (!keep)
        KeptFileTextures().clear();
}

void TTexture::KeepWhileAsked(const std::shared_ptr<TTexture>& texture)
{
    if (gKeepFileTextures && texture)
        KeptFileTextures().push_back(texture);
}

void TTexture::RewindKeptTextures()
{
    for (const std::shared_ptr<TTexture>& texture : KeptFileTextures())
        if (texture.use_count() == 1)
            texture->Rewind();
}

TTexture::TTexture() : mData(TPlatform::CreateTextureData()) {}

// Only created textures, which have no file name, remove their entry. The key is rebuilt from the
// same address Create registered under.
TTexture::~TTexture()
{
    if (mData->mFileName.Length() == 0)
        if (TAssetManager* manager = GetAssetManager())
            manager->RemoveAsset(CreatedKey());
}

TString TTexture::CreatedKey() const
{
    // The whole address: a cut one could let two live textures share a key.
    return TString::Format("%llx:tex:r",
                           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
}

TString TTexture::FileKey(const TString& name, uint32_t flags, bool plain)
{
    TString key = name;
    // Backslashes become slashes, so "ui\x.png" and "ui/x.png" share an entry. The suffixes follow
    // in a fixed order: "ui/x.png" with alpha and mipmaps gives "ui/x.png:a:m:tex".
    // kTextureNoAlpha adds nothing to the key.
    key.Replace("\\", "/", kStringReplaceAll);
    if (flags & kTextureAlpha)
        key += ":a";
    if (flags & kTextureMipmaps)
        key += ":m";
    if (plain)
        key += ":s";
    return key + ":tex";
}

std::shared_ptr<TTexture> TTexture::Get(const TString& name, uint32_t flags)
{
    const TString key = FileKey(name, flags, false);
    if (auto cached = FindCached(key))
        return cached;
    auto texture = std::make_shared<TTexture>();
    TTextureData& data = *texture->mData;
    // kTextureAlpha forces an alpha surface. With neither alpha flag, alpha is taken from the
    // image. kTextureNoAlpha alone sets no alpha flag at all.
    if (flags & kTextureMipmaps)
        data.mFlags |= kTexMipmaps;
    if (flags & kTextureAlpha)
        data.mFlags |= kTexAlpha;
    else if (!(flags & kTextureNoAlpha))
        data.mFlags |= kTexAlphaFromImage;
    // The texture is registered under its key before the file is read.
    Register(key, texture);
    if (!data.LoadFromFile(name))
        return nullptr;
    return Loaded(std::move(texture));
}

std::shared_ptr<TTexture> TTexture::GetWithMask(const TString& name, const TString& maskName,
                                                bool mipmaps)
{
    // The mask key is "name:mask", then ":m" with mipmaps, then ":tex". Unlike FileKey, it does
    // not convert backslashes.
    TString key = name + ":" + maskName;
    if (mipmaps)
        key += ":m";
    key += ":tex";
    if (auto cached = FindCached(key))
        return cached;
    auto texture = std::make_shared<TTexture>();
    TTextureData& data = *texture->mData;
    // Mask textures always get an alpha surface.
    data.mFlags |= kTexAlpha | (mipmaps ? kTexMipmaps : 0);
    Register(key, texture);
    if (!data.LoadFromFile(name, maskName))
        return nullptr;
    return Loaded(std::move(texture));
}

std::shared_ptr<TTexture> TTexture::GetSimple(const TString& name)
{
    const TString key = FileKey(name, 0, true);
    if (auto cached = FindCached(key))
        return cached;
    auto texture = std::make_shared<TTexture>();
    // A plain surface is skipped by Draw and read through Lock. Its key's ":s" keeps it apart from
    // a drawable texture of the same file.
    texture->mData->mFlags |= kTexPlainSurface | kTexAlphaFromImage;
    Register(key, texture);
    if (!texture->mData->LoadFromFile(name))
        return nullptr;
    return Loaded(std::move(texture));
}

std::shared_ptr<TTexture> TTexture::Create(uint32_t width, uint32_t height, bool alpha)
{
    auto texture = std::make_shared<TTexture>();
    // The flags are assigned, not added. kTexCreated marks a texture with no file, which Create on
    // the data counts as made even before a display exists, and which Restore later rebuilds
    // blank.
    texture->mData->mFlags = static_cast<uint8_t>((alpha ? kTexAlpha : 0) | kTexCreated);
    Register(texture->CreatedKey(), texture);
    // Created textures are cleared when they are made. They do not pass through KeepWhileAsked.
    if (!texture->mData->Create(width, height, true))
        return nullptr;
    return texture;
}

void TTexture::OnDeviceLost()
{
    mData->Release();
}

void TTexture::OnDeviceRestore()
{
    mData->Restore();
}

void TTexture::GetSurfaceSize(uint32_t& width, uint32_t& height) const
{
    // Image size plus a margin on each side, rounded up to even. A 101-pixel image with no margin
    // gives (101 + 1) & ~1 = 102; a 100-pixel one stays 100.
    width = (mData->mImageWidth + 2 * static_cast<uint32_t>(mData->mMarginX) + 1) & ~1u;
    height = (mData->mImageHeight + 2 * static_cast<uint32_t>(mData->mMarginY) + 1) & ~1u;
}

void TTexture::Draw(const TDrawSpec& spec)
{
    TRenderer* renderer = TRenderer::Existing();
    // Draws only inside a 2D begin. Plain surfaces are never drawn.
    if (!mData || !renderer || !renderer->InBegin2d() || IsPlainSurface())
        return;
    const TRect source = (spec.mFlags & kDrawSourceRect)
                             ? spec.mSourceRect
                             : TRect(0, 0, static_cast<int32_t>(mData->mImageWidth),
                                     static_cast<int32_t>(mData->mImageHeight));
    const float w = static_cast<float>(source.right - source.left);
    const float h = static_cast<float>(source.bottom - source.top);
    // With kDrawOrigin the origin is placed at the matrix's position. Otherwise the quad's centre
    // is.
    const TVec2 offset = (spec.mFlags & kDrawOrigin) ? TVec2(-spec.mOrigin.x, -spec.mOrigin.y)
                                                     : TVec2(-w / 2, -h / 2);
    TVec2 corners[4] = {offset, offset + TVec2(w, 0), offset + TVec2(w, h), offset + TVec2(0, h)};
    // Mirroring swaps coordinates between corners and leaves the texture coordinates alone. Mirror
    // Y swaps top and bottom; mirror X swaps left and right.
    if (spec.mFlags & kDrawMirrorY)
    {
        std::swap(corners[0].y, corners[2].y);
        std::swap(corners[1].y, corners[3].y);
    }
    if (spec.mFlags & kDrawMirrorX)
    {
        std::swap(corners[0].x, corners[1].x);
        std::swap(corners[2].x, corners[3].x);
    }
    const float sw = static_cast<float>(mData->mSurfaceWidth);
    const float sh = static_cast<float>(mData->mSurfaceHeight);
    // Coordinates are divided by the surface size, not the image size, so only the image's part of
    // a larger surface is sampled. A 100-pixel image on a 128-pixel surface reaches u = 100 / 128
    // = 0.78125.
    const TVec2 uvTopLeft(static_cast<float>(source.left) / sw,
                          static_cast<float>(source.top) / sh);
    const TVec2 uvBottomRight(static_cast<float>(source.right) / sw,
                              static_cast<float>(source.bottom) / sh);
    sys::display::LVertex vertices[4];
    BuildQuadVertices(vertices, TVec2(), corners, uvTopLeft, uvBottomRight, spec.mMatrix,
                      spec.mAlpha, spec.mColor.x, spec.mColor.y, spec.mColor.z);
    const TRect clip = renderer->GetClipRect();
    static const TString kCulling("softwaretextureculling");
    // Culling runs only when the config switch is on and the clip rectangle is not empty (left <
    // right).
    if (IsEnabled(kCulling) && clip.left < clip.right)
    {
        const TRect viewport = renderer->GetViewport();
        // The clip is moved into the viewport's coordinates, which the vertices use.
        const float left = static_cast<float>(clip.left - viewport.left);
        const float top = static_cast<float>(clip.top - viewport.top);
        const float right = static_cast<float>(clip.right - viewport.left);
        const float bottom = static_cast<float>(clip.bottom - viewport.top);
        float minX = vertices[0].x, maxX = vertices[0].x;
        float minY = vertices[0].y, maxY = vertices[0].y;
        for (const auto& v : vertices)
        {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
        // The quad is dropped only when its transformed box lies wholly outside the clip. A box
        // touching an edge is still drawn.
        if (maxX < left || minX > right || maxY < top || minY > bottom)
            return;
    }
    // shared_from_this needs the texture to be owned by a shared_ptr; every factory here makes it
    // with make_shared.
    renderer->SetTexture(std::static_pointer_cast<TTexture>(shared_from_this()));
    // kDrawInheritBlend leaves the renderer's current blend mode in place.
    if (spec.mBlendMode != kDrawInheritBlend)
        renderer->SetBlendMode(spec.mBlendMode);
    // The fan runs through the corners in their stored order: top left, top right, bottom right,
    // bottom left.
    renderer->DrawVertices(sys::display::PT_TRIANGLEFAN, TVertexSet{kVertexColored, vertices, 4});
}

void TTexture::DrawAt(float x, float y, float alpha, float scale, float rotation, uint32_t flags)
{
    TRenderer* renderer = TRenderer::Existing();
    if (!mData || !renderer || !renderer->InBegin2d())
        return;
    TDrawSpec spec(TVec2(x, y), alpha, scale, flags);
    // Rotation is applied to the matrix after the spec is built from position, alpha, scale and
    // flags.
    spec.mMatrix.Rotate(rotation);
    Draw(spec);
}

void TTexture::CopyRect(int x, int y, const TRect* rect, TTexture* target)
{
    TRenderer* renderer = TRenderer::Existing();
    // Copies are refused while the renderer is inside a draw block.
    if (!mData || (renderer && renderer->InDrawBlock()))
        return;
    if (!rect)
    {
        mData->CopyRect(x, y, nullptr, target);
        return;
    }
    // The rectangle is held inside the image. For example, (-5, 0, 300, 50) on a 256-wide image
    // becomes (0, 0, 256, 50); the destination x and y are not moved to match.
    TRect clamped = *rect;
    clamped.left = std::max(clamped.left, 0);
    clamped.top = std::max(clamped.top, 0);
    clamped.right = std::min(clamped.right, static_cast<int32_t>(mData->mImageWidth));
    clamped.bottom = std::min(clamped.bottom, static_cast<int32_t>(mData->mImageHeight));
    mData->CopyRect(x, y, &clamped, target);
}
