// A letter of Thessalor's board: its keys, the drifts and the spin, the hit quad, the flight into
// its goal and the sparks that follow it.
#include "game/minigames/hintboards/gameplay_hint_thessalor_text.h"

#include "framework/transforms/transform_instructions.h"
#include "framework/widgets/text_object.h"
#include "game/effects/game_particles.h"
#include "particles/lua_particle_system.h"
#include "platform/maths/random.h"
#include "render/renderer/draw_spec.h"
#include "render/text/text_sprite.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>

namespace
{

// Single-precision 2π and π, as the drift's angles are taken.
constexpr float kTextTwoPi = 6.2831854820251465f;
constexpr float kTextPi = 3.1415927410125732f;

// Truncated toward zero; NaN and what no int32 holds read as 0.
int32_t TextInt(const TLuaTable& table, const char* key)
{
    // The 0 passed here is the fallback value handed to GetNumber; the range test then turns NaN,
    // and anything an int32 cannot hold, into 0.
    const double value = table.GetNumber(key, 0);
    return value > -2147483648.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : 0;
}

// Narrows the number to float with no range test, unlike TextInt.
float TextFloat(const TLuaTable& table, const char* key)
{
    return static_cast<float>(table.GetNumber(key, 0));
}

int32_t TextTrunc(float value)
{
    return value > -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : 0;
}

} // namespace

// Every tuning value is read from the description table. mRandom keeps a pointer to the given
// generator, so that generator must outlive this letter.
GameplayHintThessalorText::GameplayHintThessalorText(const TLuaTable& table, TRandom& random)
    : mRotationMin(TextFloat(table, "rotationmin")), mRotationMax(TextFloat(table, "rotationmax")),
      mScaleAmount(TextFloat(table, "scaleamount")), mTimeMin(TextInt(table, "timemin")),
      mTimeMax(TextInt(table, "timemax")), mRotateTime(TextInt(table, "rotatetime")),
      mCentre(TextFloat(table, "centerx"), TextFloat(table, "centery")),
      mValidDistance(TextFloat(table, "validdistance")),
      mMaxDistance(TextFloat(table, "maxdistance")),
      mValidAngleDiff(TextFloat(table, "validanglediff")), mRandom(&random),
      mText(TextObject::Create(table)), mFoundParticles(table.GetString("foundparticles", ""))
{
    TM_Transform2D* look = mText->GetTransform();
    // The description's place becomes the letter's; the text itself stays at its own origin.
    mPlace = std::make_unique<Place>(look);
    mPlace->SetPosition(look->GetX(), look->GetY(), 1.0f);
    look->SetPosition(0.0f, 0.0f, 1.0f);
    // mLocus carries two values, the x and y that Update copies in each frame, and FlyTo binds it
    // to the particles as dLocus.
    mLocus.mWidth = 2;
}

// Transforms still queued on mPlace are removed first because their callbacks hold this object.
// mPlace is then dropped before mText, since mPlace was built on mText's transform.
GameplayHintThessalorText::~GameplayHintThessalorText()
{
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(mPlace.get());
    mParticles.reset();
    mPlace.reset();
    mText.reset();
}

TString GameplayHintThessalorText::GetText() const
{
    return mText->GetText();
}

uint32_t GameplayHintThessalorText::DrawDuration()
{
    // Picks a time from mTimeMin toward mTimeMax. If the maximum is below the minimum, the range
    // collapses to mTimeMin.
    const int32_t ms = mRandom->NextInt(mTimeMin, std::max(mTimeMin, mTimeMax));
    // The result is at least 1 ms, so a timemin and timemax of 0 give 1.
    return static_cast<uint32_t>(std::max(ms, 1));
}

// Starts one straight crossing of the circle of radius mMaxDistance around mCentre. The start is a
// random point on that circle, and the end lies within mValidAngleDiff radians of the opposite
// point. With theta 0 and a diff of 0.5, the end angle falls between π-0.5 and π+0.5. OnDriftDone
// starts the next crossing, so the drifting repeats until FlyTo removes the transforms.
void GameplayHintThessalorText::Drift(uint32_t delay)
{
    const float theta = RandomFloat(*mRandom) * kTextTwoPi;
    const TVec2 start(mCentre.x + mMaxDistance * std::cos(theta),
                      mCentre.y + mMaxDistance * std::sin(theta));
    const float theta2 =
        theta + kTextPi - mValidAngleDiff + RandomFloat(*mRandom) * 2.0f * mValidAngleDiff;
    const TVec2 end(mCentre.x + mMaxDistance * std::cos(theta2),
                    mCentre.y + mMaxDistance * std::sin(theta2));
    const float u3 = RandomFloat(*mRandom);
    // The uniform scale falls in [1-s, 1+s]. With scaleamount 0.2 and u3 at 0.5, the scale is 1.0.
    mPlace->SetUniformScale((1.0f - mScaleAmount) + 2.0f * mScaleAmount * u3);
    const uint32_t ms = DrawDuration();
    if (TransformManager* transforms = TransformManager::Instance())
    {
        auto* list = new TM_InstructionList;
        // The move goes from start to end over ms and begins after delay ms.
        list->push_back(new TM_Move(ms, true, end, start, delay, 1.0f));
        transforms->AddTransform(mPlace.get(), list, nullptr,
                                 new Callback(this, &GameplayHintThessalorText::OnDriftDone));
    }
    // The place jumps to start now, so during the delay the letter waits there instead of where
    // the last crossing ended.
    mPlace->SetPosition(start.x, start.y, 1.0f);
}

// Each turn sets its angle (absolute), so that every loop starts again at a1 and a spin whose
// two angles are equal holds that angle; a relative turn would add the range on every loop.
void GameplayHintThessalorText::StartSpin()
{
    const float range = mRotationMax - mRotationMin;
    const float a1 = mRotationMin + RandomFloat(*mRandom) * range;
    const float a2 = mRotationMin + RandomFloat(*mRandom) * range;
    const uint32_t ms = DrawDuration();
    TransformManager* transforms = TransformManager::Instance();
    // Both angles and the duration are drawn before this check, so the generator advances by the
    // same amount whether or not a manager exists.
    if (transforms == nullptr)
        return;
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Rotate(ms, true, a2, a1, 0, 1.0f));
    // The loop repeats the a1-to-a2 turn until FlyTo removes the transforms from mPlace.
    transforms->SetLooping(transforms->AddTransform(mPlace.get(), list));
}

// Rebuilds the hit quad each frame. The text bounds' corners are taken about their centre, turned
// by the place's rotation, and shifted to the place's truncated position.
void GameplayHintThessalorText::Update(uint32_t dt)
{
    // Keeps the particles' dLocus on the letter's current position.
    mLocus.mValue[0] = mPlace->GetX();
    mLocus.mValue[1] = mPlace->GetY();
    game_particles::Advance(mParticles, dt);

    TRect bounds;
    mText->GetTextSprite()->GetTextBounds(bounds, TDrawSpec());
    const int32_t cx = bounds.left + (bounds.right - bounds.left) / 2;
    const int32_t cy = bounds.top + (bounds.bottom - bounds.top) / 2;
    // The sense in which the text is drawn turned.
    const TMat3 turn = MakeRotationMatrix(mPlace->GetRotationZ() * kTextPi * -2.0f);
    // The rotation is held in turns, so 0.25 becomes -π/2 radians in the matrix above.
    const int32_t px = TextTrunc(mPlace->GetX());
    const int32_t py = TextTrunc(mPlace->GetY());
    const TVec2 corners[4] = {
        TVec2(static_cast<float>(bounds.left - cx), static_cast<float>(bounds.top - cy)),
        TVec2(static_cast<float>(bounds.right - cx), static_cast<float>(bounds.top - cy)),
        TVec2(static_cast<float>(bounds.left - cx), static_cast<float>(bounds.bottom - cy)),
        TVec2(static_cast<float>(bounds.right - cx), static_cast<float>(bounds.bottom - cy))};
    for (int i = 0; i < 4; ++i)
    {
        const TVec2 p = corners[i] * turn;
        mQuad[static_cast<size_t>(i)] = TIntPoint{TextTrunc(p.x) + px, TextTrunc(p.y) + py};
    }
    // The quad holds two triangles that share the 1–2 diagonal: 0,1,2 is top-left, top-right and
    // bottom-left, and 3,1,2 is bottom-right with the same diagonal. HitTest checks both.
    mQuad[4] = mQuad[1];
    mQuad[5] = mQuad[2];
}

bool GameplayHintThessalorText::HitTest(TIntPoint point) const
{
    // Once FlyTo has cleared mInPlay, no hit registers.
    if (mInPlay == 0)
        return false;
    const float dx = mPlace->GetX() - mCentre.x;
    const float dy = mPlace->GetY() - mCentre.y;
    // The negated compare makes a NaN distance count as out of range.
    if (!(std::sqrt(dx * dx + dy * dy) < mValidDistance))
        return false;
    return PointInTriangle(TIntTriangle{mQuad[0], mQuad[1], mQuad[2]}, point) ||
           PointInTriangle(TIntTriangle{mQuad[3], mQuad[4], mQuad[5]}, point);
}

// Ends the drift and the spin, then eases the letter to the target position and rotation over
// mRotateTime.
void GameplayHintThessalorText::FlyTo(Callback* placed)
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms != nullptr)
        transforms->RemoveTransforms(mPlace.get());
    const float r = mPlace->GetRotationZ();
    // The spin starts from the fractional part of the current turns: 2.3 gives 0.3, and -1.25
    // gives -0.25.
    const float f = r - std::trunc(r);
    if (transforms != nullptr)
    {
        // A negative rotatetime is treated as 0 ms.
        const uint32_t ms = static_cast<uint32_t>(std::max(mRotateTime, 0));
        auto* list = new TM_InstructionList;
        list->push_back(
            new TM_Move(ms, true, TVec2(static_cast<float>(mTargetX), static_cast<float>(mTargetY)),
                        kFromCurrent2, 0, kEaseSmoothing));
        list->push_back(new TM_Rotate(ms, true, mTargetRotation, f, 0, kEaseSmoothing));
        transforms->AddTransform(mPlace.get(), list,
                                 new Callback(this, &GameplayHintThessalorText::OnArrivedAdapter));
    }
    mInPlay = 0;
    // OnArrived calls this callback once, on arrival.
    mPlaced = placed;
    if (mFoundParticles.Length() != 0)
    {
        // Any earlier system is released first, so only one found-effect runs at a time.
        mParticles.reset();
        mParticles = game_particles::Start(mFoundParticles, {{"dLocus", &mLocus}}, {});
    }
}

void GameplayHintThessalorText::OnArrived()
{
    Callback* placed = mPlaced;
    // The field is cleared before the call, so the callback runs at most once even if the call
    // leads to another FlyTo that stores a new one.
    mPlaced = nullptr;
    if (placed != nullptr)
        placed->Call(nullptr, 0);
    // The particles are switched off but not released, so Draw keeps drawing them until Reset.
    game_particles::Switch(mParticles, false);
    // Alpha 0 hides the letter at its goal.
    mPlace->SetAlpha(0.0f);
}

void GameplayHintThessalorText::Reset()
{
    // Restores visibility and drops the particles. mInPlay is left as it is.
    mPlace->SetAlpha(1.0f);
    mParticles.reset();
}

void GameplayHintThessalorText::Draw(const TDrawSpec& parent)
{
    if (mParticles != nullptr)
        mParticles->Draw(TVec3(parent.mMatrix.m[2][0], parent.mMatrix.m[2][1], 0.0f));
    TDrawSpec place(TVec2(mPlace->GetX(), mPlace->GetY()));
    mText->Draw(place.Combine(parent));
}

void GameplayHintThessalorText::OnDriftDone(void* object, TM_Transform*, uint32_t)
{
    // object is the this pointer given to the Callback in Drift.
    static_cast<GameplayHintThessalorText*>(object)->Drift(0);
}

void GameplayHintThessalorText::OnArrivedAdapter(void* object, TM_Transform*, uint32_t)
{
    // object is the this pointer given to the Callback in FlyTo.
    static_cast<GameplayHintThessalorText*>(object)->OnArrived();
}
