// A Lirae clickable: its table, the drift passes, the pulse, the flight and its particles.
#include "game/minigames/hintboards/gameplay_hint_lirae_clickable.h"

#include "framework/transforms/transform_instructions.h"
#include "game/effects/game_particles.h"
#include "particles/lua_particle_system.h"
#include "render/sprites/animated_texture.h"
#include "render/sprites/sprite.h"
#include "script/lua_object_wrapper.h"
#include "script/script.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kPi = 3.14159265358979323846f;

// Truncated toward zero; NaN and what no int32 holds read as 0.
int32_t Int(const TLuaTable& table, const char* key)
{
    // Example: 2.9 reads 2, -2.9 reads -2, and 3e9 reads 0.
    const double value = table.GetNumber(key, 0);
    return value > -2147483648.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : 0;
}

float Float(const TLuaTable& table, const char* key)
{
    return static_cast<float>(table.GetNumber(key, 0));
}

// A duration drawn from [lo, hi]; a range given the wrong way round is read from lo, and no
// duration is negative.
uint32_t DrawMs(TRandom& random, int32_t lo, int32_t hi)
{
    // Example: lo 300 and hi 100 give 300, while lo -50 and hi -10 give 0.
    return static_cast<uint32_t>(std::max(random.NextInt(lo, std::max(lo, hi)), 0));
}

} // namespace

// All times are in ms and every missing key reads 0.
GameplayHintLiraeClickable::GameplayHintLiraeClickable(const TLuaTable& table, uint32_t seed)
    : mTimeMin(Int(table, "timemin")), mTimeMax(Int(table, "timemax")),
      mFadeMin(Int(table, "fademin")), mFadeMax(Int(table, "fademax")),
      mFadeTime(Int(table, "fadetime")), mDelayMin(Int(table, "delaymin")),
      mDelayMax(Int(table, "delaymax")), mCentre(Float(table, "centerx"), Float(table, "centery")),
      mTarget(0, 0), mMaxDistance(Float(table, "maxdistance")),
      mValidAngleDiff(Float(table, "validanglediff")), mAlphaMin(Float(table, "alphamin")),
      mAlphaMax(Float(table, "alphamax")), mMinScale(Float(table, "minscale")),
      mMaxTransScale(Float(table, "maxtransscale")), mMinTransScale(Float(table, "mintransscale")),
      mSprite(TAnimatedSprite::Create(0)),
      mSpriteTransform(std::make_unique<TM_Transform2D>(&mSprite->GetSpec())),
      mParticleScript(table.GetString("foundparticles", ""))
{
    // The locus carries two values, the sprite's x and y, which FlyToDestination hands to the
    // particle script as dLocus.
    mLocus.mWidth = 2;
    mSprite->SetTexture(TAnimatedTexture::Get(table.GetString("image", "")));
    // Each clickable has its own seed, so each draws its own sequence.
    mRandom.Seed(seed);
}

GameplayHintLiraeClickable::~GameplayHintLiraeClickable()
{
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->RemoveTransforms(&mPulseTransform);
        transforms->RemoveTransforms(mSpriteTransform.get());
    }
    mParticles.reset();
    mSpriteTransform.reset();
    mSprite.reset();
}

void GameplayHintLiraeClickable::StartPass(uint32_t delay)
{
    // Half the passes are a plain move; the rest grow or shrink with equal chance, a quarter each.
    mGrow = false;
    mShrink = false;
    mAngle = RandomFloat(mRandom) * kTwoPi;
    if (mRandom.NextInt(0, 1) == 0)
    {
        if (mRandom.NextInt(0, 1) == 0)
            mGrow = true;
        else
            mShrink = true;
    }
    // A pass starts on a circle of radius maxdistance around the centre.
    const TVec2 start(mCentre.x + mMaxDistance * std::cos(mAngle),
                      mCentre.y + mMaxDistance * std::sin(mAngle));
    // The end lies near the opposite side. For example, angle 0 and validanglediff 0.5 give an end
    // angle between pi-0.5 and pi+0.5.
    const float endAngle =
        mAngle + kPi - mValidAngleDiff + 2.0f * mValidAngleDiff * RandomFloat(mRandom);
    const TVec2 end(mCentre.x + mMaxDistance * std::cos(endAngle),
                    mCentre.y + mMaxDistance * std::sin(endAngle));
    // A pass of 0 ms would end and restart inside the same transform step for ever.
    const uint32_t t = std::max(DrawMs(mRandom, mTimeMin, mTimeMax), 1u);
    // Alpha fades out over the first half and back in over the second. For example, t 3001 gives
    // halves of 1500.
    const uint32_t half = t / 2;
    // A scale also scales the translation: it goes before the move, whose absolute position then
    // stands.
    auto* list = new TM_InstructionList;
    if (mGrow)
        list->push_back(new TM_Scale(t, mMaxTransScale, 1.0f, 0, kEaseSmoothing));
    else if (mShrink)
        list->push_back(new TM_Scale(t, mMinTransScale, 1.0f, 0, kEaseSmoothing));
    // Only the move waits for delay ms. Passes started from PassEndAdapter get a delay of 0.
    list->push_back(new TM_Move(t, true, end, start, delay, 1.0f));
    list->push_back(new TM_Alpha(half, 1.0f, 0.0f, 0, kEaseSmoothing));
    list->push_back(new TM_Alpha(half, 0.0f, 1.0f, half, kEaseSmoothing));
    // Off screen until the move begins.
    mSpriteTransform->SetUniformScale(1.0f);
    mSpriteTransform->SetPosition(-1000.0f, -1000.0f, 1.0f);
    // Without a manager the list is freed and the sprite stays off screen.
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->AddTransform(mSpriteTransform.get(), list, nullptr,
                                 new Callback(this, &GameplayHintLiraeClickable::PassEndAdapter));
    else
        delete list;
    // Mirrored while it moves to the right.
    mSpriteTransform->SetUniformScale(1.0f);
    // X is mirrored when the pass runs from left to right.
    mSpriteTransform->SetScaleX(start.x < end.x ? -1.0f : 1.0f);
}

void GameplayHintLiraeClickable::StartPulse()
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    // Half of the drawn fade time is spent going each way, and the pair loops.
    const uint32_t half = DrawMs(mRandom, mFadeMin, mFadeMax) / 2;
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Alpha(half, mAlphaMax, mAlphaMin, 0, kEaseSmoothing));
    list->push_back(new TM_Alpha(half, mAlphaMin, mAlphaMax, half, kEaseSmoothing));
    transforms->SetLooping(transforms->AddTransform(&mPulseTransform, list));
}

void GameplayHintLiraeClickable::Update(uint32_t dt)
{
    // The locus follows the sprite on every update, so the particles follow it too.
    mLocus.mValue[0] = mSpriteTransform->GetX();
    mLocus.mValue[1] = mSpriteTransform->GetY();
    if (mParticles == nullptr)
        return;
    TScript* script = mParticles->GetScript();
    // The system is dropped once it has no particles and its script is missing or reads gActive 0.
    if (mParticles->GetParticleCount() == 0 &&
        (script == nullptr || script->GetGlobalNumber("gActive") == 0))
        mParticles.reset();
    else
        mParticles->Update(static_cast<int32_t>(dt));
}

void GameplayHintLiraeClickable::FlyToDestination(Callback* placed)
{
    mPlaced = placed;
    // An inactive clickable is skipped by OnMouseDown, so it cannot be matched again.
    mActive = false;
    TransformManager* transforms = TransformManager::Instance();
    if (transforms != nullptr)
    {
        // The drift pass and the pulse stop, and the flight starts from the sprite's current
        // state.
        transforms->RemoveTransforms(mSpriteTransform.get());
        transforms->RemoveTransforms(&mPulseTransform);
        // A negative fadetime is read as 0 ms.
        const uint32_t ms = static_cast<uint32_t>(std::max(mFadeTime, 0));
        auto* list = new TM_InstructionList;
        list->push_back(new TM_Scale(ms, mMinScale, kFromCurrent, 0, kEaseSmoothing));
        list->push_back(new TM_Move(ms, true, mTarget, kFromCurrent2, 0, kEaseSmoothing));
        list->push_back(new TM_Alpha(ms, 0.0f, kFromCurrent, 0, kEaseSmoothing));
        transforms->AddTransform(
            mSpriteTransform.get(), list,
            new Callback(this, &GameplayHintLiraeClickable::FlightDoneAdapter));
    }
    if (mParticleScript.Length() != 0)
        mParticles = game_particles::Start(mParticleScript, {{"dLocus", &mLocus}}, {});
}

void GameplayHintLiraeClickable::OnFlightDone()
{
    // The callback is cleared before the call, so it fires only once.
    Callback* placed = mPlaced;
    mPlaced = nullptr;
    if (placed != nullptr)
        placed->Call(nullptr, 0);
    // The particle system is switched off here; Update drops it once it is empty.
    game_particles::Switch(mParticles, false);
}

void GameplayHintLiraeClickable::PassEndAdapter(void* object, TM_Transform*, uint32_t)
{
    // Each pass end starts the next pass at once, so passes loop until FlyToDestination removes
    // them.
    static_cast<GameplayHintLiraeClickable*>(object)->StartPass(0);
}

void GameplayHintLiraeClickable::FlightDoneAdapter(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayHintLiraeClickable*>(object)->OnFlightDone();
}
