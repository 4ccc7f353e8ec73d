// A Lirae token: its table, the fade-in and the move to its destination.
#include "game/minigames/hintboards/gameplay_hint_lirae_token.h"

#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "render/sprites/animated_texture.h"
#include "render/sprites/sprite.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>

namespace
{

} // namespace

// mTransform animates the sprite's own draw spec, so every move, scale and fade queued below
// changes how mSprite draws. Keys missing from the table give 0.
GameplayHintLiraeToken::GameplayHintLiraeToken(const TLuaTable& table)
    : mStartPosition(static_cast<float>(table.GetNumber("originalpositionx", 0)),
                     static_cast<float>(table.GetNumber("originalpositiony", 0))),
      mScaleToDestination(static_cast<float>(table.GetNumber("scaletodestination", 0))),
      mSprite(TAnimatedSprite::Create(0)),
      mTransform(std::make_unique<TM_Transform2D>(&mSprite->GetSpec()))
{
    // The range check keeps the cast defined. For example, 1500.7 becomes 1500, while a time
    // outside the int32_t range, or NaN, becomes 0.
    const double time = table.GetNumber("timetodestination", 0);
    mTimeToDestination =
        time > -2147483648.0 && time < 2147483648.0 ? static_cast<int32_t>(time) : 0;
    mSprite->SetTexture(TAnimatedTexture::Get(table.GetString("image", "")));
}

// The manager drops its instructions for the transform before the transform is freed, so nothing
// queued is left pointing at it.
GameplayHintLiraeToken::~GameplayHintLiraeToken()
{
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(mTransform.get());
    mTransform.reset();
    mSprite.reset();
}

void GameplayHintLiraeToken::MoveToDestination(const TVec2& destination)
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    // A negative time is clamped to 0, so the token reaches its destination at once.
    const uint32_t ms = static_cast<uint32_t>(std::max(mTimeToDestination, 0));
    auto* list = new TM_InstructionList;
    // The scale first: it scales the translation too, and the move's absolute position must win.
    list->push_back(new TM_Scale(ms, mScaleToDestination, kFromCurrent, 0, kEaseSmoothing));
    list->push_back(new TM_Move(ms, true, destination, kFromCurrent2, 0, kEaseSmoothing));
    transforms->AddTransform(mTransform.get(), list);
}

void GameplayHintLiraeToken::FadeIn()
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    auto* list = new TM_InstructionList;
    // Alpha runs from 0 to 1 over the same time the move to the destination takes.
    list->push_back(new TM_Alpha(InstructionMs(mTimeToDestination), 1.0f, 0.0f, 0, kEaseSmoothing));
    transforms->AddTransform(mTransform.get(), list);
}
