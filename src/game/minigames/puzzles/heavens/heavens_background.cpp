// The heavens' sky: its table and its magnified draw under the lens.
#include "game/minigames/puzzles/heavens/heavens_background.h"

#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "game/minigames/puzzles/puzzle_scene.h"
#include "render/renderer/draw_spec.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"

#include <cstdio>

namespace
{
const char kHeavensBackgroundSource[] = "heavensbackground";
} // namespace

// Two triangles over the four corners, sharing the 0–2 diagonal.
const std::array<uint16_t, 6> HeavensBackground::kQuadIndices = {0, 2, 3, 0, 1, 2};
// Per-corner factors: u grows by a tenth at corners 0 and 3 and shrinks at 1 and 2, and v grows at
// 0 and 1 and shrinks at 2 and 3. Together they magnify the sampled sky.
const std::array<float, 4> HeavensBackground::kScaleU = {1.1f, 0.9f, 0.9f, 1.1f};
const std::array<float, 4> HeavensBackground::kScaleV = {1.1f, 1.1f, 0.9f, 0.9f};

// Reads vert00 to vert03 in order. At the first missing one it reports the error and returns
// false, leaving the earlier vertices filled and the later ones untouched.
bool ReadHeavensQuad(const TLuaTable& vertices, std::array<TColoredVertex, 4>& out,
                     const char* missing, const char* source)
{
    for (size_t i = 0; i < out.size(); ++i)
    {
        char key[16];
        std::snprintf(key, sizeof key, "vert%02d", static_cast<int>(i));
        std::unique_ptr<TLuaTable> vertex{vertices.GetTable(key)};
        if (vertex == nullptr)
        {
            ReportError(missing, source, __LINE__, true);
            return false;
        }
        TColoredVertex& v = out[i];
        v.x = static_cast<float>(vertex->GetNumber("x", 0));
        v.y = static_cast<float>(vertex->GetNumber("y", 0));
        v.z = 0.0f;
        // All bits set gives an opaque white tint, so the texture shows unchanged.
        v.diffuse = 0xFFFFFFFFu;
        v.u = static_cast<float>(vertex->GetNumber("u", 0));
        v.v = static_cast<float>(vertex->GetNumber("v", 0));
    }
    return true;
}

HeavensBackground::HeavensBackground() : mSprite(TSprite::Create(0)) {}

void HeavensBackground::Load(const TLuaTable& background, const TDrawSpec* lensSpec)
{
    // Only the pointer is kept, so the lens spec must outlive this background.
    mLensSpec = lensSpec;
    std::unique_ptr<TLuaTable> sky{background.GetTable("background01")};
    if (sky == nullptr)
        ReportError("ERROR: No background index table for HeavensBackground!",
                    kHeavensBackgroundSource, __LINE__, true);
    else
    {
        mX = ScriptNumberToInt(sky->GetNumber("x", 0));
        mY = ScriptNumberToInt(sky->GetNumber("y", 0));
        mImage = sky->GetString("image");
        mSprite->GetSpec() = TDrawSpec(TVec2(static_cast<float>(mX), static_cast<float>(mY)));
    }
    std::unique_ptr<TLuaTable> vertices{background.GetTable("backgroundvertices")};
    if (vertices == nullptr)
    {
        ReportError("ERROR: No background vertices table for HeavensBackground!",
                    kHeavensBackgroundSource, __LINE__, true);
        return;
    }
    // The result is not checked; a partial read leaves the remaining vertices as they were.
    ReadHeavensQuad(*vertices, mVertices,
                    "ERROR: No background vertices index table for HeavensBackground!",
                    kHeavensBackgroundSource);
}

// Moves the quad with the lens's translation and shifts the texture coordinates in proportion to
// how far the lens is from its home position, then scales them per corner. With the lens at home,
// a corner-0 u of 0.5 becomes 0.55.
std::array<TColoredVertex, 4> HeavensBackground::PlacedVertices() const
{
    const float tx = mLensSpec != nullptr ? mLensSpec->mMatrix.m[2][0] : 0.0f;
    const float ty = mLensSpec != nullptr ? mLensSpec->mMatrix.m[2][1] : 0.0f;
    std::array<TColoredVertex, 4> placed = mVertices;
    for (size_t i = 0; i < placed.size(); ++i)
    {
        TColoredVertex& vertex = placed[i];
        vertex.x += tx;
        vertex.y += ty;
        vertex.u = (vertex.u + (tx - kLensHomeX) * kTexelU) * kScaleU[i];
        vertex.v = (vertex.v + (ty - kLensHomeY) * kTexelV) * kScaleV[i];
    }
    return placed;
}

void HeavensBackground::Draw() const
{
    // The plain sky sprite is drawn first, and the magnified quad is drawn over it.
    mSprite->Draw(TDrawSpec());
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr)
        return;
    const std::array<TColoredVertex, 4> placed = PlacedVertices();
    // A 2D pass is opened only when none is open, and only a pass opened here is closed.
    const bool opened = !renderer->InBegin2d() && renderer->Begin2d();
    renderer->SetTexture(mSprite->GetTexture());
    TVertexSet* set = TVertexSet::CreateColored(placed.data(), 4);
    DrawIndexedWrapped(kTriangleList, *set, kQuadIndices.data(), 6);
    TVertexSet::Release(set);
    // The texture is unbound so later draws do not sample the sky.
    renderer->SetTexture(nullptr);
    if (opened)
        renderer->End2d();
}

void HeavensBackground::LoadTexture()
{
    // With no image name, no texture is loaded.
    if (mImage.Length() != 0)
        mSprite->SetTexture(TTexture::Get(mImage, 0));
}

void HeavensBackground::ReleaseTexture()
{
    mSprite->SetTexture(nullptr);
}

std::vector<TString> HeavensBackground::GetImageNames() const
{
    if (mImage.Length() == 0)
        return {};
    return {mImage};
}
