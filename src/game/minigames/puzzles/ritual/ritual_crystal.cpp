// One crystal of the ritual puzzle: its table, its glow fades, its hit test and its two draws.
#include "game/minigames/puzzles/ritual/ritual_crystal.h"

#include "framework/core/settings.h"
#include "framework/sound/sound_effect.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "game/minigames/puzzles/puzzle_scene.h"
#include "render/sprites/animated_texture.h"
#include "render/sprites/sprite.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>

// The glow alpha starts at 0, so only the rest frame shows until SetLit(true) fades the glow in.
RitualCrystal::RitualCrystal() : mSprite(TAnimatedSprite::Create(0))
{
    mGlowTransform.SetAlpha(0.0f);
}

RitualCrystal::~RitualCrystal()
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->RemoveTransforms(&mGlowTransform);
    // The sound exists only after a Load that found a "sound" table.
    if (mSound != nullptr)
        mSound->Release();
}

void RitualCrystal::Load(const TLuaTable& crystal, const TLuaTable& info)
{
    mGlowTransform.SetAlpha(0.0f);
    mX = ScriptNumberToInt(crystal.GetNumber("x", 0));
    mY = ScriptNumberToInt(crystal.GetNumber("y", 0));
    mTimeOnFade = ScriptNumberToInt(info.GetNumber("timeonfade", 0));
    mTimeOffFade = ScriptNumberToInt(info.GetNumber("timeofffade", 0));
    mImage = crystal.GetString("image");
    // HitTest and Draw pass only a plain TDrawSpec, so the crystal's placement at (x, y) comes
    // from the sprite's own spec set here.
    mSprite->GetSpec() = TDrawSpec(TVec2(static_cast<float>(mX), static_cast<float>(mY)));
    std::unique_ptr<TLuaTable> sound{crystal.GetTable("sound")};
    if (sound != nullptr)
    {
        // A reload with a "sound" table releases the previous sound first; a reload without one
        // keeps the sound it had.
        if (mSound != nullptr)
            mSound->Release();
        mSound = SoundEffect::Create(*sound);
    }
}

void RitualCrystal::LoadTexture()
{
    // An empty name would only log a failed load every time the scene is entered.
    if (mImage.Length() == 0)
        return;
    mSprite->SetTexture(TAnimatedTexture::Get(mImage));
}

void RitualCrystal::ReleaseTexture()
{
    mSprite->SetTexture(nullptr);
}

bool RitualCrystal::HitTest(const TPoint& point) const
{
    // Draw leaves the sprite on the lit frame, so the rest frame is set again before testing; the
    // hit shape is always the rest picture's.
    mSprite->SetFrame(kRestFrame);
    return mSprite->HitTest(TVec2(static_cast<float>(point.x), static_cast<float>(point.y)),
                            TDrawSpec(), -1);
}

void RitualCrystal::SetLit(bool on)
{
    // Skipping an unchanged state keeps a running fade from restarting and the sound from being
    // armed twice.
    if (mLit == on)
        return;
    TransformManager* manager = TransformManager::Instance();
    const float end = on ? 1.0f : 0.0f;
    // Without a transform manager the glow jumps straight to its end value.
    if (manager == nullptr)
        mGlowTransform.SetAlpha(end);
    else
    {
        // The old fade is removed and the new one starts at the current alpha, so a reversal
        // midway is smooth: a crystal at 0.4 that is put out fades from 0.4 to 0 over
        // mTimeOffFade.
        manager->RemoveTransforms(&mGlowTransform);
        auto* list = new TM_InstructionList;
        const int32_t time = on ? mTimeOnFade : mTimeOffFade;
        list->push_back(
            new TM_Alpha(InstructionMs(time), end, mGlowTransform.GetAlpha(), 0, kEaseSmoothing));
        manager->AddTransform(&mGlowTransform, list);
    }
    if (on)
        ArmSoundEffect(mSound.get());
    mLit = on;
}

void RitualCrystal::Draw() const
{
    mSprite->SetFrame(kRestFrame);
    mSprite->Draw(TDrawSpec(), -1);
    mSprite->SetFrame(kLitFrame);
    // The lit frame is drawn under mGlowSpec, whose alpha the fades move; at alpha 0 only the rest
    // frame is seen.
    mSprite->Draw(mGlowSpec, -1);
}

void RitualCrystal::Pause()
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->PauseTransforms(&mGlowTransform);
    if (mSound != nullptr)
        mSound->Pause();
}

void RitualCrystal::Resume()
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->ResumeTransforms(&mGlowTransform);
    if (mSound != nullptr)
        mSound->Resume();
}
