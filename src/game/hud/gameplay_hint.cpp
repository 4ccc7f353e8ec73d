// A hint medallion: built from its tables, its glow and tracker pulses on the transform manager,
// the spin, hit tests on the pictures, and its sounds started when their countdowns run out.
#include "game/hud/gameplay_hint.h"

#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/sound/sound_effect.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "platform/log.h"
#include "render/renderer/renderer.h"
#include "render/renderer/vertex_set.h"
#include "render/sprites/animated_texture.h"
#include "render/sprites/sprite.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <climits>

namespace
{

// Source tag passed to ReportError for every error this file reports.
const char kGameplayHintSource[] = "gameplayhint";

int32_t ReadInt(const TLuaTable& table, const char* key)
{
    // A missing key falls back to 0, so absent timing values read as zero.
    return ScriptNumberToInt(table.GetNumber(key, 0));
}

float ReadFloat(const TLuaTable& table, const char* key)
{
    // Missing keys give 0.0f, just as ReadInt gives 0.
    return static_cast<float>(table.GetNumber(key, 0));
}

// A sprite of the animated picture "image" at ("x", "y"); a picture the game lacks is said.
std::shared_ptr<TAnimatedSprite> Picture(const TLuaTable& table)
{
    std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
    const TString image = table.GetString("image");
    // The texture is looked up only for a non-empty name; an empty "image" leaves the sprite
    // untextured and is not reported.
    if (image.Length() != 0)
        sprite->SetTexture(TAnimatedTexture::Get(image, "", ""));
    // Reported only when a name was given and the lookup returned no texture.
    if (image.Length() != 0 && sprite->GetAnimatedTexture() == nullptr)
        ReportMissingPicture("GameplayHint", image, "gameplayhint", __LINE__);
    // Row 2 of the matrix holds the translation; GetTrackerPosition and GetClickedPosition read
    // the position back from these same two cells.
    sprite->GetSpec().mMatrix.m[2][0] = ReadFloat(table, "x");
    sprite->GetSpec().mMatrix.m[2][1] = ReadFloat(table, "y");
    return sprite;
}

// Builds a one-step list: a smoothed alpha fade from `from` to `to` over ms, after delay. Every
// caller hands the list to AddTransform or AppendToTransform, and this file never deletes it.
TM_InstructionList* Fade(int32_t ms, float to, float from, uint32_t delay)
{
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Alpha(InstructionMs(ms), to, from, delay, kEaseSmoothing));
    return list;
}

std::shared_ptr<SoundEffect> Sound(const TLuaTable& character, const char* key)
{
    // The table is freed when this function returns. A missing key yields nullptr, so every use of
    // mClickSound and mOverSound checks for null.
    std::unique_ptr<TLuaTable> table{character.GetTable(key)};
    return table != nullptr ? SoundEffect::Create(*table) : nullptr;
}

} // namespace

// Two triangles, (0,1,2) and (0,2,3), cover the four scrim corners in the order the constructor
// fills them.
const uint16_t GameplayHint::kScrimIndices[6] = {0, 1, 2, 0, 2, 3};

GameplayHint::GameplayHint(const TLuaTable& character, const TLuaTable& hintInfo)
    : mMedallionSprite(TAnimatedSprite::Create(0))
{
    // Any key absent from hintInfo reads as 0. For example, a zero spin duration makes Spin jump
    // straight to its end position.
    mMedallionSpinDuration = ReadFloat(hintInfo, "medallionspinduration");
    mTimePulse = ReadInt(hintInfo, "timepulse");
    mAlphaPulse = ReadFloat(hintInfo, "alphapulse");
    mTimeMedallionPulse = ReadInt(hintInfo, "timemedallionpulse");
    mAlphaMedallionPulse = ReadFloat(hintInfo, "alphamedallionpulse");
    mTimePulseDelay = ReadInt(hintInfo, "timepulsedelay");

    std::unique_ptr<TLuaTable> medallion{character.GetTable("medallion")};
    // On a missing medallion or tracker table the constructor returns early, so no trackers, scrim
    // vertices or sounds are set up.
    if (medallion == nullptr)
    {
        ReportError("No medallion table for GameplayHint!", kGameplayHintSource, __LINE__, true);
        return;
    }
    mMedallionSprite = Picture(*medallion);
    // The glow starts invisible; Update fades it in when hover is requested.
    mGlowTransform.SetAlpha(0.0f);

    std::unique_ptr<TLuaTable> trackers{character.GetTable("tracker")};
    if (trackers == nullptr)
    {
        ReportError("No tracker table for GameplayHint!", kGameplayHintSource, __LINE__, true);
        return;
    }
    // Keys are read as "hint_0", "hint_1" and so on up to the first one missing, so a gap ends the
    // list. With hint_0, hint_1 and hint_3 present, only two trackers load.
    for (size_t i = 0;; ++i)
    {
        std::unique_ptr<TLuaTable> tracker{
            trackers->GetTable(TString::Format("hint_%d", static_cast<int>(i)).c_str())};
        if (tracker == nullptr)
            break;
        // The masks hold eight trackers; a ninth could never become available.
        if (i == kMaxTrackers)
        {
            Log("ERROR: A medallion holds at most %d trackers; \"hint_%d\" and later are left out",
                static_cast<int>(kMaxTrackers), static_cast<int>(i));
            break;
        }
        mTrackerSprites.push_back(Picture(*tracker));
        // No glow until the tracker's first pulse.
        mTrackerSpecs.push_back(std::make_shared<TDrawSpec>(TVec2(), 0.0f));
        // Each transform drives the spec held in mTrackerSpecs. Because the vector holds
        // shared_ptrs, that spec keeps its address when the vector grows.
        mTrackerTransforms.push_back(std::make_shared<TM_Transform2D>(mTrackerSpecs.back().get()));
        // Staggers the first pulses: tracker i waits i + 1 times InstructionMs(timepulsedelay), so
        // three trackers start after 1, 2 and 3 units.
        StartPulse(i, InstructionMs(mTimePulseDelay) * static_cast<uint32_t>(i + 1));
        // Every loaded tracker starts available, and bit i matches index i in the sprite, spec and
        // transform vectors.
        mAvailableMask = static_cast<uint8_t>(mAvailableMask | 1u << i);
    }

    const float x = ReadFloat(character, "scrimx");
    const float y = ReadFloat(character, "scrimy");
    const float w = ReadFloat(character, "scrimw");
    const float h = ReadFloat(character, "scrimh");
    // Corners run (x,y), (x+w,y), (x+w,y+h), (x,y+h). For example, x=10, y=20, w=100, h=50 gives
    // (10,20), (110,20), (110,70), (10,70).
    const TVec2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (size_t i = 0; i < 4; ++i)
        mScrimVertices[i] = {corners[i].x, corners[i].y, 0.0f, 0.5f, 0xFF000000u, 0, 0, 0};

    mClickSound = Sound(character, "click");
    mOverSound = Sound(character, "over");
}

GameplayHint::~GameplayHint()
{
    // Only sounds that were actually loaded are released.
    for (const std::shared_ptr<SoundEffect>& sound : {mClickSound, mOverSound})
        if (sound != nullptr)
            sound->Release();
    // Clears the manager's work on every transform this object owns. Those transforms live inside
    // the object, and the tracker callbacks carry `this`.
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->RemoveTransforms(&mGlowTransform);
        transforms->RemoveTransforms(&mSpinTransform);
        for (const std::shared_ptr<TM_Transform2D>& transform : mTrackerTransforms)
            transforms->RemoveTransforms(transform.get());
    }
}

// --- pulses, glow and sounds --------------------------------------------------------------------

void GameplayHint::StartPulse(size_t index, uint32_t delay)
{
    TransformManager* transforms = TransformManager::Instance();
    // With no TransformManager the pulse is skipped and nothing is scheduled.
    if (transforms == nullptr)
        return;
    TM_Transform* target = mTrackerTransforms[index].get();
    // The first fade rises from 0 to alphapulse after the delay, and the appended fade on the same
    // id falls back to 0. RestartTrackerPulse is given as the callback and starts the next cycle
    // with no delay.
    const uint32_t id =
        transforms->AddTransform(target, Fade(mTimePulse, mAlphaPulse, 0.0f, delay), nullptr,
                                 new Callback(this, &GameplayHint::RestartTrackerPulse));
    transforms->AppendToTransform(id, Fade(mTimePulse, 0.0f, mAlphaPulse, 0));
}

void GameplayHint::RestartTrackerPulse(void* object, TM_Transform* target, uint32_t)
{
    // The callback receives no index, so it finds the tracker by comparing transform pointers; a
    // target that matches none starts no pulse.
    auto* self = static_cast<GameplayHint*>(object);
    for (size_t i = 0; i < self->mTrackerTransforms.size(); ++i)
        if (self->mTrackerTransforms[i].get() == target)
            self->StartPulse(i, 0);
}

uint32_t GameplayHint::FadeFromCurrent(TM_Transform* target, int32_t ms, float to)
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return 0;
    // Dropping the running work first and fading from kFromCurrent moves the alpha on from where
    // it is, without a jump.
    transforms->RemoveTransforms(target);
    // The function returns 0 when there is no manager; Update treats 0 as "no id" and skips the
    // append.
    return transforms->AddTransform(target, Fade(ms, to, kFromCurrent, 0));
}

void GameplayHint::Schedule(SoundEffect* sound)
{
    if (sound == nullptr)
        return;
    // The sum is taken in 64 bits and clamped to [0, INT32_MAX]. For example, an initial delay of
    // -50 plus a delay of 20 gives 0 rather than a negative countdown.
    const int64_t wait = int64_t(sound->mInitialDelay) + sound->mDelay;
    sound->mPending = static_cast<int32_t>(std::clamp<int64_t>(wait, 0, INT32_MAX));
    sound->mEndCallback = nullptr;
}

void GameplayHint::Update(const TIntPoint& point)
{
    TransformManager* transforms = TransformManager::Instance();
    // At most one branch runs per call, checked in this order: glow on, glow off, tracker
    // highlight on, tracker highlight off.
    if (mHoverRequested != 0 && mGlowOn == 0)
    {
        // The glow fades up from its current alpha, then a fade back down is appended, and the
        // pair loops for as long as the glow stays on.
        const uint32_t id =
            FadeFromCurrent(&mGlowTransform, mTimeMedallionPulse, mAlphaMedallionPulse);
        if (transforms != nullptr && id != 0)
        {
            transforms->AppendToTransform(id,
                                          Fade(mTimeMedallionPulse, 0.0f, mAlphaMedallionPulse, 0));
            transforms->SetLooping(id);
        }
        mGlowOn = 1;
        Schedule(mOverSound.get());
    }
    else if (mHoverRequested == 0 && mGlowOn != 0)
    {
        // Removes the looping pulse and fades the glow to 0 from wherever it stands.
        FadeFromCurrent(&mGlowTransform, mTimeMedallionPulse, 0.0f);
        mGlowOn = 0;
    }
    else if (mTrackerHoverRequested != 0 && mTrackerHighlightOn == 0)
    {
        for (size_t i = 0; i < mTrackerSprites.size(); ++i)
        {
            // The test uses each tracker's current frame at threshold 128. Hit trackers fade to
            // alphapulse and the rest fade to 0; the last hit index is kept, and with no hit the
            // old index stays.
            const bool hit = HitSprite(*mTrackerSprites[i], mTrackerSprites[i]->GetFrame(), point,
                                       TDrawSpec(), 128);
            FadeFromCurrent(mTrackerTransforms[i].get(), mTimePulse, hit ? mAlphaPulse : 0.0f);
            if (hit)
                mHighlightedTracker = static_cast<uint32_t>(i);
        }
        mTrackerHighlightOn = 1;
        Schedule(mOverSound.get());
    }
    else if (mTrackerHoverRequested == 0 && mTrackerHighlightOn != 0)
    {
        // Only the low 16 bits are used, and the size check skips the fade when the stored index
        // is out of range.
        const size_t highlighted = mHighlightedTracker & 0xFFFFu;
        if (highlighted < mTrackerTransforms.size())
            FadeFromCurrent(mTrackerTransforms[highlighted].get(), mTimePulse, 0.0f);
        for (size_t j = 0; j < mTrackerTransforms.size(); ++j)
            StartPulse(j, InstructionMs(mTimePulseDelay) * static_cast<uint32_t>(j));
        mTrackerHighlightOn = 0;
    }
    // Requests are cleared on every call, so hover has to be requested again before each Update or
    // the glow and highlight turn off.
    mHoverRequested = 0;
    mTrackerHoverRequested = 0;
    DeltaTime* clock = DeltaTime::Instance();
    // Sounds advance by the frame step, or by 0 when there is no DeltaTime.
    const uint32_t step = clock != nullptr ? clock->GetStep() : 0;
    for (SoundEffect* sound : {mClickSound.get(), mOverSound.get()})
        if (sound != nullptr)
            sound->Update(step);
}

void GameplayHint::Pause()
{
    // Resume undoes this over the same three kinds of transform and the same two sounds.
    if (TransformManager* transforms = TransformManager::Instance())
    {
        for (const std::shared_ptr<TM_Transform2D>& transform : mTrackerTransforms)
            transforms->PauseTransforms(transform.get());
        transforms->PauseTransforms(&mSpinTransform);
        transforms->PauseTransforms(&mGlowTransform);
    }
    for (SoundEffect* sound : {mClickSound.get(), mOverSound.get()})
        if (sound != nullptr)
            sound->Pause();
}

void GameplayHint::Resume()
{
    if (TransformManager* transforms = TransformManager::Instance())
    {
        for (const std::shared_ptr<TM_Transform2D>& transform : mTrackerTransforms)
            transforms->ResumeTransforms(transform.get());
        transforms->ResumeTransforms(&mSpinTransform);
        transforms->ResumeTransforms(&mGlowTransform);
    }
    for (SoundEffect* sound : {mClickSound.get(), mOverSound.get()})
        if (sound != nullptr)
            sound->Resume();
}

void GameplayHint::Spin(bool play)
{
    // The spin transform's x position serves as progress: playing moves it to the spin duration,
    // and Spin(false) moves it back to 0.
    const float end = play ? mMedallionSpinDuration : 0.0f;
    TransformManager* transforms = TransformManager::Instance();
    if (mMedallionSpinDuration <= 0.0f || transforms == nullptr)
    {
        // No time to spin in: the spin ends at once.
        mSpunToEnd = play;
        // mSpunToEnd records which end was reached, because GetSpinFrame cannot divide by a zero
        // duration.
        mSpinTransform.SetPosition(end, 0.0f, 0.0f);
    }
    else
    {
        auto* list = new TM_InstructionList;
        // The duration is truncated for TM_Move; for example, 500.7 becomes 500.
        list->push_back(new TM_Move(static_cast<uint32_t>(mMedallionSpinDuration), true,
                                    TVec2(end, 0.0f), kFromCurrent2, 0, 1.0f));
        transforms->AddTransform(&mSpinTransform, list);
    }
    if (play)
        Schedule(mClickSound.get());
}

// --- drawing and hit tests ----------------------------------------------------------------------

int32_t GameplayHint::GetSpinFrame() const
{
    const int32_t last = mMedallionSprite->GetFrameCount() - 1;
    if (mMedallionSpinDuration <= 0.0f)
        return mSpunToEnd ? last : 0;
    // Progress is position over duration. For example, 12 frames (last = 11), duration 600 and x
    // 300 give 0.5, which becomes 5.5 and then frame 5; the clamp absorbs any overshoot.
    const float progress = mSpinSpec.mMatrix.m[2][0] / mMedallionSpinDuration;
    return std::clamp(static_cast<int32_t>(static_cast<float>(last) * progress), 0, last);
}

void GameplayHint::DrawMedallion(const TDrawSpec& spec)
{
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr)
        return;
    // The scrim's vertices go through a fresh 2-D block.
    const bool was2d = renderer->InBegin2d();
    // An open 2-D block is closed and reopened, and the one opened here is ended only if none was
    // open on entry.
    if (was2d)
        renderer->End2d();
    const bool opened = renderer->Begin2d();
    // Clearing the texture lets the scrim draw from its vertex colours alone.
    renderer->SetTexture(nullptr);
    TVertexSet* set = TVertexSet::CreateColored(mScrimVertices, 4);
    renderer->DrawIndexedVertices(kTriangleList, *set, kScrimIndices, 6);
    TVertexSet::Release(set);

    mMedallionSprite->SetFrame(GetSpinFrame());
    mMedallionSprite->Draw(spec);
    // The glow is a second draw of the same frame with mGlowSpec combined in, after which blend
    // mode 0 is restored.
    if (mGlowSpec.mAlpha > 0.0f)
    {
        renderer->SetBlendMode(2);
        mMedallionSprite->Draw(mGlowSpec.Combine(spec));
        renderer->SetBlendMode(0);
    }
    if (!was2d && opened)
        renderer->End2d();
}

void GameplayHint::DrawTrackers(const TDrawSpec& spec)
{
    for (size_t i = 0; i < mTrackerSprites.size(); ++i)
    {
        if ((mAvailableMask & (1u << i)) == 0)
            continue;
        TAnimatedSprite& sprite = *mTrackerSprites[i];
        // Frame 1 is drawn as the base, then frame 0 is drawn over it with the pulse spec
        // combined, so the pulse alpha fades only that overlay.
        sprite.SetFrame(1);
        sprite.Draw(spec);
        sprite.SetFrame(0);
        sprite.Draw(mTrackerSpecs[i]->Combine(spec));
    }
}

bool GameplayHint::HitSprite(TAnimatedSprite& sprite, int32_t frame, const TIntPoint& point,
                             const TDrawSpec& spec, int threshold)
{
    // The sprite's frame is restored after the test, so a hit test never changes what is drawn.
    const int32_t previous = sprite.GetFrame();
    sprite.SetFrame(frame);
    const bool hit = sprite.HitTest(TVec2(static_cast<float>(point.x), static_cast<float>(point.y)),
                                    spec, threshold);
    sprite.SetFrame(previous);
    return hit;
}

bool GameplayHint::HitTracker(const TIntPoint& point, const TDrawSpec& spec, bool availableOnly)
{
    for (size_t i = 0; i < mTrackerSprites.size(); ++i)
    {
        if (availableOnly && (mAvailableMask & (1u << i)) == 0)
            continue;
        // This tests frame 1, the base drawn by DrawTrackers, at threshold 255, whereas Update
        // tests the current frame at 128.
        if (HitSprite(*mTrackerSprites[i], 1, point, spec, 255))
            return true;
    }
    return false;
}

void GameplayHint::SelectTrackerAt(const TIntPoint& point, const TDrawSpec& spec)
{
    for (size_t i = 0; i < mTrackerSprites.size(); ++i)
    {
        if ((mAvailableMask & (1u << i)) == 0)
            continue;
        // The first available tracker hit is selected; selections accumulate in the mask, and the
        // click sound plays only when no tracker was hit.
        if (HitSprite(*mTrackerSprites[i], 1, point, spec, 255))
        {
            mSelectedMask = static_cast<uint8_t>(mSelectedMask | 1u << i);
            return;
        }
    }
    Schedule(mClickSound.get());
}

bool GameplayHint::HitMedallion(const TIntPoint& point, const TDrawSpec& spec, bool onlyIfMissing)
{
    // Once every loaded tracker is available, a medallion click asked for with onlyIfMissing never
    // hits.
    if (onlyIfMissing && GetFirstMissingTracker() < 0)
        return false;
    return HitSprite(*mMedallionSprite, 0, point, spec, 255);
}

// --- trackers -----------------------------------------------------------------------------------

TIntPoint GameplayHint::GetClickedPosition(const TDrawSpec& spec)
{
    const int32_t selected = GetFirstSelectedTracker();
    if (selected < 0)
    {
        ReportError("GameplayHint::GetClickedPosition() with no clicked hint!", kGameplayHintSource,
                    __LINE__, false);
        return {};
    }
    const TMat3& m = mTrackerSprites[static_cast<size_t>(selected)]->GetSpec().mMatrix;
    // The tracker's stored translation is mapped through the caller's matrix and truncated to
    // whole pixels.
    const TVec2 at = TVec2(m.m[2][0], m.m[2][1]) * spec.mMatrix;
    return {static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)};
}

int32_t GameplayHint::GetFirstMissingTracker() const
{
    // Returns the lowest index whose bit is clear, or -1 when every loaded tracker is available;
    // bits past the tracker count are never checked.
    for (size_t i = 0; i < mTrackerSprites.size(); ++i)
        if ((mAvailableMask & (1u << i)) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t GameplayHint::GetFirstSelectedTracker() const
{
    for (size_t i = 0; i < mTrackerSprites.size(); ++i)
        if ((mSelectedMask & (1u << i)) != 0)
            return static_cast<int32_t>(i);
    return -1;
}

TIntPoint GameplayHint::GetTrackerPosition(int32_t index) const
{
    // Out-of-range indices, including -1 from GetFirstMissingTracker, are reported and give a
    // default point.
    if (!IsIndex(index))
    {
        ReportError("No missing trackers!", kGameplayHintSource, __LINE__, false);
        return {};
    }
    const TMat3& m = mTrackerSprites[static_cast<size_t>(index)]->GetSpec().mMatrix;
    return {static_cast<int32_t>(m.m[2][0]), static_cast<int32_t>(m.m[2][1])};
}

std::shared_ptr<TAnimatedTexture> GameplayHint::GetTrackerTexture(int32_t index) const
{
    if (!IsIndex(index))
    {
        ReportError("No missing trackers!", kGameplayHintSource, __LINE__, false);
        // Falls back to the first tracker's texture, or to nullptr when no tracker loaded.
        return mTrackerSprites.empty() ? nullptr : mTrackerSprites[0]->GetAnimatedTexture();
    }
    return mTrackerSprites[static_cast<size_t>(index)]->GetAnimatedTexture();
}

void GameplayHint::FillNextTracker()
{
    const int32_t missing = GetFirstMissingTracker();
    // Fills the lowest missing slot; when none is missing the mask is unchanged.
    if (missing >= 0)
        mAvailableMask = static_cast<uint8_t>(mAvailableMask | 1u << missing);
}

int32_t GameplayHint::CountAvailableTrackers() const
{
    int32_t count = 0;
    // Each pass clears the lowest set bit. For example, 0b1011 becomes 0b1010, then 0b1000, then
    // 0, giving a count of 3.
    for (uint32_t bits = mAvailableMask; bits != 0; bits &= bits - 1)
        ++count;
    return count;
}
