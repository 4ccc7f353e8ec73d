// A glow on the scroll lens: its table, and its draw under the lens.
#include "game/minigames/puzzles/scroll/scroll_glow.h"

#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "render/renderer/draw_spec.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"

#include <cstdio>

namespace
{
// Source tag for this file's ReportError calls.
const char kScrollGlowSource[] = "scrollglow";
} // namespace

ScrollGlow::ScrollGlow() : mSprite(TSprite::Create(0)) {}

bool ScrollGlow::Load(int32_t index, const TLuaTable& glows, const TDrawSpec* parentSpec)
{
    char key[16];
    // The key is the index as given, in two digits: index 3 reads "glow03".
    std::snprintf(key, sizeof key, "glow%02d", static_cast<int>(index));
    return LoadEntry(glows, key, "ERROR: No glow index table for ScrollGlow!", kScrollGlowSource,
                     parentSpec);
}

bool ScrollGlow::LoadEntry(const TLuaTable& parent, const char* key, const char* missing,
                           const char* source, const TDrawSpec* parentSpec)
{
    // A missing entry is reported and returns false, with the glow's fields left as they were.
    std::unique_ptr<TLuaTable> table{parent.GetTable(key)};
    if (table == nullptr)
    {
        ReportError(missing, source, __LINE__, true);
        return false;
    }
    mX = ScriptNumberToInt(table->GetNumber("x", 0));
    mY = ScriptNumberToInt(table->GetNumber("y", 0));
    mImage = table->GetString("image");
    mSprite->GetSpec() = TDrawSpec(TVec2(static_cast<float>(mX), static_cast<float>(mY)));
    // Every successful load starts the glow unlit.
    mOn = false;
    // Kept as a pointer and read on each Draw, so the spec it points to must outlive the glow.
    mParentSpec = parentSpec;
    return true;
}

void ScrollGlow::LoadTexture()
{
    // An empty image name leaves the sprite without a texture.
    if (mImage.Length() != 0)
        mSprite->SetTexture(TTexture::Get(mImage, 0));
}

void ScrollGlow::ReleaseTexture()
{
    mSprite->SetTexture(nullptr);
}

void ScrollGlow::Draw() const
{
    if (mOn)
        mSprite->Draw(mParentSpec != nullptr ? *mParentSpec : TDrawSpec());
}
