// The streak's build from its description, its timeline on the transform manager (drop fade-in,
// slide, delayed fall; the streak's fade-out) and its drawing with the soft leading edge.
#include "game/dialogs/blood_streak.h"

#include "framework/core/delta_time.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "game/cutscenes/cutscene_keys.h"
#include "platform/maths/random.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"

#include <cmath>

namespace
{
// The owner name passed to the cutscene number readers.
const char kBloodStreakOwner[] = "BloodStreak";
// The fall starts slower than the framework's other moves.
constexpr float kFallSmoothing = -0.75f;

// trunc(r × (span + 1)) in whole pixels, r in [0, 1).
int32_t Spread(double r, int32_t span)
{
    // For example, r = 0.5 and span = 10 give trunc(5.5) = 5, so results run from 0 to span. A
    // value outside the int32 range, NaN included, gives 0.
    double value = std::trunc(r * (static_cast<double>(span) + 1.0));
    if (!(value > -2147483648.0) || !(value < 2147483647.0))
        return 0;
    return static_cast<int32_t>(value);
}
} // namespace

// Each transform is built on its sprite's draw spec, so the moves and fades queued on the
// transforms act on what each sprite draws.
BloodStreak::BloodStreak()
    : mStreakSprite(TSprite::Create(0)), mStreakTransform(&mStreakSprite->GetSpec()),
      mDropSprite(TSprite::Create(0)), mDropTransform(&mDropSprite->GetSpec())
{
}

// Queued instructions point at these member transforms, so they are removed before the members go.
BloodStreak::~BloodStreak()
{
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->RemoveTransforms(&mDropTransform);
        transforms->RemoveTransforms(&mStreakTransform);
    }
}

// The completion callback of the streak's fade-out. Its object is the streak pointer passed to the
// Callback in Create.
void BloodStreak::OnFadedOut(void* object, TM_Transform*, uint32_t)
{
    static_cast<BloodStreak*>(object)->mFinished = true;
}

// Returns null when either image cannot be had. Otherwise it returns a streak whose whole timeline
// is already queued, or one with no animation when no transform manager exists.
std::shared_ptr<BloodStreak> BloodStreak::Create(const TLuaTable& description)
{
    std::shared_ptr<TTexture> streakTexture =
        TTexture::Get(description.GetString("imagestreak", TString()), 0);
    std::shared_ptr<TTexture> dropTexture =
        TTexture::Get(description.GetString("imagedrop", TString()), 0);
    if (streakTexture == nullptr || dropTexture == nullptr)
        return nullptr;

    auto streak = std::make_shared<BloodStreak>();
    streak->mStreakFadeLength = static_cast<float>(
        cutscene::ReadNumber(description, "streakfadelength", 0, kBloodStreakOwner));
    // A fade length that is not finite becomes 0, which Draw treats as no fade, since it needs
    // more than 1.
    if (!std::isfinite(streak->mStreakFadeLength))
        streak->mStreakFadeLength = 0;

    // Seeded by the frame clock, so streaks made in one frame come out alike and a run on the
    // fixed step repeats.
    uint32_t seed = DeltaTime::Now();
    TRandom random;
    random.Seed(seed);
    int32_t widthAllowance = cutscene::ReadInt(description, "widthallowance", 0, kBloodStreakOwner);
    int32_t widthBuffer = cutscene::ReadInt(description, "widthbuffer", 0, kBloodStreakOwner);
    int32_t widthMax = cutscene::ReadInt(description, "widthmax", 0, kBloodStreakOwner);
    int32_t widthMin = cutscene::ReadInt(description, "widthmin", 0, kBloodStreakOwner);
    int32_t heightMin = cutscene::ReadInt(description, "heightmin", 0, kBloodStreakOwner);
    int32_t heightAllowance =
        cutscene::ReadInt(description, "heightallowance", 0, kBloodStreakOwner);
    // For example, heightmin 100, heightallowance 20 and r = 0.3 give trunc(0.3 × 21) = 6, so y is
    // 106.
    float y = static_cast<float>(heightMin) + Spread(random.NextDouble(), heightAllowance);
    int32_t across = Spread(random.NextDouble(), widthAllowance);
    // The seed's low bit picks the side. With widthmin 0, widthbuffer 10, widthallowance 50 and
    // across 20, an odd seed gives x = 30. With widthmax 800, an even seed gives 800 − 10 − 50 +
    // 20 = 760.
    float x = (seed & 1u) != 0
                  ? static_cast<float>(widthMin) + widthBuffer + across
                  : static_cast<float>(widthMax) - widthBuffer - widthAllowance + across;

    int32_t width = static_cast<int32_t>(streakTexture->GetWidth());
    int32_t height = static_cast<int32_t>(streakTexture->GetHeight());
    streak->mStreakHeight = height;
    streak->mStreakSprite->SetTexture(streakTexture);
    TDrawSpec& streakSpec = streak->mStreakSprite->GetSpec();
    // kDrawSourceRect marks the reveal as still running. Reveal clears it once the whole image
    // shows, and IsRevealing reads it.
    streakSpec.mFlags = kDrawSourceRect | kDrawOrigin;
    streak->mStreakTransform.SetX(x);
    streak->mStreakTransform.SetY(y);
    // The origin at the top centre makes x the streak's middle and y its top edge.
    streakSpec.mOrigin = TVec2(static_cast<float>(width) / 2, 0);
    // Nothing of the streak shows until the drop slides down it.
    streakSpec.mSourceRect = TRect(0, height, width, height);

    streak->mDropSprite->SetTexture(dropTexture);
    TDrawSpec& dropSpec = streak->mDropSprite->GetSpec();
    dropSpec.mFlags = kDrawOrigin;
    streak->mDropTransform.SetX(x);
    streak->mDropTransform.SetY(y);
    float dropCentreY =
        static_cast<float>(cutscene::ReadNumber(description, "dropcentery", 0, kBloodStreakOwner));
    dropSpec.mOrigin = TVec2(static_cast<float>(dropTexture->GetWidth()) / 2,
                             std::isfinite(dropCentreY) ? dropCentreY : 0);
    streak->mDropTransform.SetAlpha(0);

    int32_t timeFadeIn = cutscene::ReadInt(description, "timefadein", 0, kBloodStreakOwner);
    int32_t timeFadeOut = cutscene::ReadInt(description, "timefadeout", 0, kBloodStreakOwner);
    int32_t timeSlide = cutscene::ReadInt(description, "timeslide", 0, kBloodStreakOwner);
    int32_t timeDropDelay = cutscene::ReadInt(description, "timedropdelay", 0, kBloodStreakOwner);
    int32_t timeDrop = cutscene::ReadInt(description, "timedrop", 0, kBloodStreakOwner);
    float distanceDrop =
        static_cast<float>(cutscene::ReadNumber(description, "distancedrop", 0, kBloodStreakOwner));
    if (!std::isfinite(distanceDrop))
        distanceDrop = 0;

    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return streak;
    auto* fadeIn = new TM_InstructionList;
    fadeIn->push_back(new TM_Alpha(InstructionMs(timeFadeIn), 1.0f, 0.0f, 0, kEaseSmoothing));
    // The slide and the fall are appended to the drop's fade-in, so the three run one after
    // another on the same transform.
    uint32_t drop = transforms->AddTransform(&streak->mDropTransform, fadeIn);
    auto* slide = new TM_InstructionList;
    slide->push_back(new TM_Move(InstructionMs(timeSlide), false,
                                 TVec2(0, static_cast<float>(height)), TVec2(0, 0), 0,
                                 kEaseSmoothing));
    transforms->AppendToTransform(drop, slide);
    auto* fall = new TM_InstructionList;
    fall->push_back(new TM_Move(InstructionMs(timeDrop), false, TVec2(0, distanceDrop), TVec2(0, 0),
                                InstructionMs(timeDropDelay), kFallSmoothing));
    transforms->AppendToTransform(drop, fall);

    // The streak waits out the drop's whole run before it fades.
    uint64_t wait = static_cast<uint64_t>(InstructionMs(timeFadeIn)) + InstructionMs(timeSlide) +
                    InstructionMs(timeDropDelay) + InstructionMs(timeDrop);
    auto* fadeOut = new TM_InstructionList;
    fadeOut->push_back(new TM_Alpha(InstructionMs(timeFadeOut), 0.0f, 1.0f,
                                    static_cast<uint32_t>(std::min<uint64_t>(wait, 0xFFFFFFFFu)),
                                    kEaseSmoothing));
    // The manager is handed this Callback, which fires OnFadedOut on this streak when the fade-out
    // ends.
    transforms->AddTransform(&streak->mStreakTransform, fadeOut,
                             new Callback(streak.get(), &BloodStreak::OnFadedOut));
    return streak;
}

bool BloodStreak::IsRevealing() const
{
    return (mStreakSprite->GetSpec().mFlags & kDrawSourceRect) != 0;
}

// How far the drop sits below the streak's top sets how many rows show. For example, with height
// 120 and a gap of 45.7, trunc gives 45 and top becomes 75. A gap of 120 or more sets top to 0 and
// drops kDrawSourceRect, so the full image draws from then on. A gap of 0 or less keeps top at
// 120.
void BloodStreak::Reveal()
{
    if (!IsRevealing())
        return;
    TDrawSpec& spec = mStreakSprite->GetSpec();
    double slid = std::trunc(static_cast<double>(mDropTransform.GetY()) - mStreakTransform.GetY());
    int32_t top = mStreakHeight;
    if (slid >= mStreakHeight)
        top = 0;
    else if (slid > 0)
        top = mStreakHeight - static_cast<int32_t>(slid);
    spec.mSourceRect.top = top;
    if (top <= 0)
        spec.mFlags = kDrawOrigin;
}

void BloodStreak::Draw(const TDrawSpec& parent)
{
    // The revealed part is drawn first, then the fading rows, then the drop over both.
    mStreakSprite->Draw(parent, -1);
    if (IsRevealing() && mStreakFadeLength > 1)
    {
        // Above the revealed part, rows of the image one pixel higher each, fading out linearly.
        TDrawSpec& spec = mStreakSprite->GetSpec();
        const TRect source = spec.mSourceRect;
        const float y = spec.mMatrix.m[2][1];
        // Each fade row is a one-pixel slice of the source: top steps up before each draw and
        // bottom steps after it. With a fade length of 4, rows 1, 2 and 3 above draw at 3/4, 2/4
        // and 1/4 of the parent's alpha. The loop stops early at the image's top row.
        spec.mSourceRect.bottom = spec.mSourceRect.top;
        // A copy, so the caller's spec keeps its alpha.
        TDrawSpec faded = parent;
        for (int32_t k = 1; mStreakFadeLength - static_cast<float>(k) > 0; ++k)
        {
            float f = mStreakFadeLength - static_cast<float>(k);
            --spec.mSourceRect.top;
            spec.mMatrix.m[2][1] = y - static_cast<float>(k);
            if (spec.mSourceRect.top < 0)
                break;
            faded.mAlpha = parent.mAlpha * f / mStreakFadeLength;
            mStreakSprite->Draw(faded, -1);
            --spec.mSourceRect.bottom;
        }
        // The source rectangle is put back so that Reveal's next step starts from the revealed
        // edge, not from the last fade row.
        spec.mSourceRect = source;
        // Put back exactly: a fractional fade length would otherwise creep the streak upward
        // one part of a pixel each frame.
        spec.mMatrix.m[2][1] = y;
    }
    mDropSprite->Draw(parent, -1);
}

// Both transforms pause together, so the streak's delayed fade-out stays in step with the drop's
// run.
void BloodStreak::Pause()
{
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->PauseTransforms(&mDropTransform);
        transforms->PauseTransforms(&mStreakTransform);
    }
}

void BloodStreak::Resume()
{
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->ResumeTransforms(&mDropTransform);
        transforms->ResumeTransforms(&mStreakTransform);
    }
}
