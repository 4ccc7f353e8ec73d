// Areas: their keys, click events, the object laid on them, state changes, frames and mask, the
// hover pulse, particle effects and saved bytes.
#include "framework/adventure/entities/gameplay_area.h"

#include "framework/adventure/entities/gameplay_particle.h"
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/adventure/scene/gameplay_event.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/core/window_manager.h"
#include "framework/sound/sound_effect.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "framework/widgets/mask_collision_sprite.h"
#include "particles/lua_particle_system.h"
#include "render/sprites/animated_texture.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"
#include "script/script.h"

#include <algorithm>
#include <cmath>

namespace
{

// Source tag passed to every ReportError call in this file.
const char kGameplayAreaSource[] = "gameplayarea";
// A mask texel must reach this alpha to be hit.
constexpr int kHitAlpha = 127;

// Builds a one-step alpha list that runs from begin to end over ms milliseconds after delay
// milliseconds. A fresh list is made for each AddTransform or AppendToTransform call.
TM_InstructionList* AlphaList(int32_t ms, float end, float begin, int32_t delay, float smoothing)
{
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Alpha(InstructionMs(ms), end, begin, InstructionMs(delay), smoothing));
    return list;
}

} // namespace

// An area with no "events" table is reported and keeps the defaults for every field read below it.
GameplayArea::GameplayArea(const TLuaTable& area, const TLuaTable& areaInfo)
    : GameplayEntity(area, kTypeArea), mMaskSprite(MaskCollisionSprite::Create())
{
    // The hilight frame starts invisible, and Hilight or Flash raise it.
    mHilightSpec.mAlpha = 0.0f;
    mMaskSprite->GetSpec().mFlags |= kDrawOrigin;
    // Locus and center carry two values (x, y) and size carries one; these widths are what the
    // particle scripts read through dLocus, dCenter and dSize.
    mParticleLocus.mWidth = 2;
    mParticleSize.mWidth = 1;
    mHilightCenter.mWidth = 2;
    std::unique_ptr<TLuaTable> events(area.GetTable("events"));
    if (events == nullptr)
    {
        ReportError(TString::Format("Area '%s' has no \"events\" table, which every area needs",
                                    mName.c_str())
                        .c_str(),
                    kGameplayAreaSource, __LINE__, true);
        // Leaving here skips the frame flags, position, sounds and timings, so they keep their
        // defaults.
        return;
    }
    mHasCompletedFrame = area.GetBool("hascompletedframe", false);
    mHasActiveFrame = area.GetBool("hasactiveframe", false);
    mIsPortal = area.GetBool("isportal", false);
    mPersonification = ScriptNumberToInt(area.GetNumber("personification", 0));
    mActualName = area.GetString("actualname");
    mClickDialog = area.GetString("clickdialog");
    mPortalCursor = area.GetString("portalcursor");
    mCursor = area.GetString("cursor");
    // Numbers as text: a group of 3 is the group "3".
    mGroupId = area.GetString("groupid");
    mImage = area.GetString("image");
    mImageMaskSuffix = areaInfo.GetString("imagemask");
    // Position is cut to whole pixels through ScriptNumberToInt, unlike the hilight center below,
    // which keeps fractions.
    mPosition = TVec2(static_cast<float>(ScriptNumberToInt(area.GetNumber("x", 0))),
                      static_cast<float>(ScriptNumberToInt(area.GetNumber("y", 0))));
    // The inventory spot is relative to the area: x 100 and inventoryx 20 give an inventory x of
    // 120.
    mInventoryPosition =
        TVec2(static_cast<float>(ScriptNumberToInt(area.GetNumber("inventoryx", 0))),
              static_cast<float>(ScriptNumberToInt(area.GetNumber("inventoryy", 0)))) +
        mPosition;
    mSpriteTransform.SetX(mPosition.x);
    mSpriteTransform.SetY(mPosition.y);

    // Each key of "events" is an inventory name and each value holds its "eventname". Events keep
    // the table's iteration order, which MatchEvent and the saved used bits rely on.
    TLuaObjectWrapper* key = nullptr;
    while (TLuaTable* value = events->Next(&key))
    {
        auto event = std::make_shared<ClickEvent>();
        event->inventory = key->ToString();
        event->eventName = value->GetString("eventname");
        mClickEvents.push_back(event);
        delete value;
    }

    // Stored directly as floats, so fractional centers survive.
    mHilightCenter.mValue[0] = static_cast<float>(area.GetNumber("hilightcenterx", 0));
    mHilightCenter.mValue[1] = static_cast<float>(area.GetNumber("hilightcentery", 0));
    mHilightPath.ParsePoint(area.GetString("path"));
    // Only the first entry of "sounds" becomes the area's sound, and any further entries are
    // ignored.
    if (std::unique_ptr<TLuaTable> sounds{area.GetTable("sounds")})
    {
        TLuaObjectWrapper* at = nullptr;
        if (TLuaTable* first = sounds->Next(&at))
        {
            mSound = SoundEffect::Create(*first);
            delete first;
            delete at;
        }
    }
    // These lists are compared by name with the object's GetName in CanHoldInventory and
    // HoldsCorrectInventory.
    mHoldableInventory = ReadStringList(area, "holdableinventory");
    mCorrectInventoryToHold = ReadStringList(area, "correctinventorytohold");
    mCompleteParticleScript1 = areaInfo.GetString("particlecomplete1");
    mCompleteParticleScript2 = areaInfo.GetString("particlecomplete2");
    mHilightParticleScript = areaInfo.GetString("hilightparticles");
    // The hilight and completion timings are in milliseconds and are shared by the pulse, flash
    // and fade code below.
    mTimeHilightFade = ScriptNumberToInt(areaInfo.GetNumber("timehilightfade", 0));
    mTimeHilightFadeFast = ScriptNumberToInt(areaInfo.GetNumber("timehilightfadefast", 0));
    mAlphaHilightMin = static_cast<float>(areaInfo.GetNumber("alphahilightmin", 0));
    mTimeVisible = ScriptNumberToInt(areaInfo.GetNumber("timevisible", 0));
    mTimeCompleteFade = ScriptNumberToInt(areaInfo.GetNumber("timecompletefade", 0));
}

// The complete systems were handed the addresses of mParticleLocus and mParticleSize, and the
// hilight system was handed mHilightPath and mHilightCenter.
GameplayArea::~GameplayArea()
{
    // The systems go before the vectors they read.
    mCompleteParticles1.reset();
    mCompleteParticles2.reset();
    mHilightParticles.reset();
}

void GameplayArea::Update(uint32_t elapsedMs)
{
    // Particle Update takes a signed step, so very large elapsed times are clamped to INT32_MAX
    // rather than wrapping negative.
    const auto step = static_cast<int32_t>(std::min<uint32_t>(elapsedMs, INT32_MAX));
    // Iterating pointers to the members lets reset() below clear the member itself, not a copy.
    for (std::shared_ptr<TLuaParticleSystem>* system :
         {&mCompleteParticles1, &mCompleteParticles2, &mHilightParticles})
    {
        if (*system == nullptr)
            continue;
        (*system)->Update(step);
        // A portal's hilight effect stays while the area is hilighted.
        if (system == &mHilightParticles && (mFlags & kHilighted) != 0)
            continue;
        // A system is dropped only when it has drained and its script's gActive is 0, which
        // StopParticles or StopHilightParticles set. An effect that is still emitting, or still
        // has live particles, keeps running.
        if ((*system)->GetParticleCount() == 0 &&
            (*system)->GetScript()->GetGlobalNumber("gActive") == 0)
            system->reset();
    }
    if (mSound != nullptr)
        mSound->Update(elapsedMs);
    GameplayEntity::Update(elapsedMs);
}

// Drawing.

void GameplayArea::DrawFrame(int32_t frame, const TDrawSpec& parent)
{
    // One sprite serves every frame, so each draw sets the frame first.
    mSprite->SetFrame(frame);
    mSprite->Draw(parent, -1);
}

// Frames are 0 = hilight, 1 = active (when present), and then completed. A plain area that is
// neither active-framed nor hilighted draws nothing.
void GameplayArea::Draw(const TDrawSpec& parent)
{
    if ((mFlags & kShown) == 0)
        return;
    if ((mFlags & kCompleting) != 0)
    {
        // The active image fades out while the completed one fades in as the alpha falls.
        const float a = mSpriteTransform.GetAlpha();
        // With alpha a falling from 1 to 0: at a = 0.75 the active frame draws at 1.0 and the
        // completed frame at 0.5; at a = 0.25 the active frame draws at 0.5 and the completed
        // frame at 1.0.
        if (mHasActiveFrame)
        {
            mSpriteTransform.SetAlpha(a <= 0.5f ? 2.0f * a : 1.0f);
            DrawFrame(1, parent);
        }
        if (mHasCompletedFrame)
        {
            mSpriteTransform.SetAlpha(a >= 0.5f ? 2.0f * (1.0f - a) : 1.0f);
            DrawFrame(mHasActiveFrame ? 2 : 1, parent);
        }
        // The transform owns this alpha, so the value it set is put back after the two temporary
        // overrides.
        mSpriteTransform.SetAlpha(a);
        return;
    }
    if ((mFlags & kHilighted) != 0)
    {
        if (mHasActiveFrame)
            DrawFrame(1, parent);
        // The hilight frame draws over the active one through mHilightSpec, whose alpha follows
        // the pulse on mHilightTransform.
        DrawFrame(0, mHilightSpec.Combine(parent));
        return;
    }
    // A completed area without a completed frame draws nothing.
    if ((mFlags & kCompleted) != 0)
    {
        if (mHasActiveFrame && mHasCompletedFrame)
            DrawFrame(2, parent);
        else if (mHasCompletedFrame)
            DrawFrame(1, parent);
        return;
    }
    if (mHasActiveFrame)
        DrawFrame(1, parent);
}

void GameplayArea::DrawEffects(const TDrawSpec& parent)
{
    // The list holds copies of the three shared pointers, so a null system is simply skipped.
    for (const auto& system : {mCompleteParticles1, mCompleteParticles2, mHilightParticles})
        if (system != nullptr)
            DrawParticlesAt(*system, parent);
}

// Only the image transform and the sound are paused and resumed here.
void GameplayArea::Pause()
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->PauseTransforms(&mSpriteTransform);
    if (mSound != nullptr)
        mSound->Pause();
}

void GameplayArea::Resume()
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->ResumeTransforms(&mSpriteTransform);
    if (mSound != nullptr)
        mSound->Resume();
}

// The rectangle's top-left is the combined translation minus the origin, cut toward zero. For
// example, a translation of (300.7, 50.2) and an origin of (10, 10) give left 290 and top 40.
TRect GameplayArea::GetRect(const TDrawSpec& parent)
{
    const TDrawSpec spec = mSprite->GetSpec().Combine(parent);
    const auto left = static_cast<int32_t>(std::trunc(spec.mMatrix.m[2][0] - spec.mOrigin.x));
    const auto top = static_cast<int32_t>(std::trunc(spec.mMatrix.m[2][1] - spec.mOrigin.y));
    const std::shared_ptr<TAnimatedTexture> texture = mSprite->GetAnimatedTexture();
    // With no texture loaded the rectangle is empty at that corner.
    const auto width = static_cast<int32_t>(texture ? texture->GetWidth() : 0);
    const auto height = static_cast<int32_t>(texture ? texture->GetHeight() : 0);
    return TRect(left, top, left + width, top + height);
}

// Textures and the mask.

std::vector<TString> GameplayArea::GetTextureNames() const
{
    // The mask's name is the image name plus the "imagemask" suffix from areaInfo, so image "door"
    // and suffix "_m" give "door_m". A hidden area asks for no textures.
    if ((mFlags & kShown) == 0)
        return {};
    return {mImage + mImageMaskSuffix};
}

std::vector<TString> GameplayArea::GetAnimationNames() const
{
    if ((mFlags & kShown) == 0)
        return {};
    return {mImage};
}

// Hidden areas load nothing; Show(true) and CreateTextures load them when the area appears.
void GameplayArea::LoadTextures()
{
    if ((mFlags & kShown) == 0)
        return;
    mMaskTexture = TTexture::Get(mImage + mImageMaskSuffix, 0);
    mSprite->SetTexture(TAnimatedTexture::Get(mImage, "", ""));
    const std::shared_ptr<TAnimatedTexture> sheet = mSprite->GetAnimatedTexture();
    if (sheet == nullptr && mImage.Length() > 0)
        SayMissingPicture(mImage, "image");
    // Frame 0 is the hilight; the active and the completed frames follow it in that order. A
    // frame the sheet lacks is drawn as nothing, so the area vanishes where it should show.
    const int32_t needed = 1 + (mHasActiveFrame ? 1 : 0) + (mHasCompletedFrame ? 1 : 0);
    // With both frame flags, 3 frames are needed, so a 2-frame sheet is reported once per area and
    // not again on later loads.
    if (sheet != nullptr && sheet->GetFrameCount() < needed && !mShortSheetSaid)
    {
        mShortSheetSaid = true;
        ReportError(TString::Format("Area '%s' has %s, but its picture '%s' has %d frame%s of the "
                                    "%d that needs: the missing frame is drawn as nothing",
                                    mName.c_str(),
                                    mHasActiveFrame && mHasCompletedFrame
                                        ? "\"hasactiveframe\" and \"hascompletedframe\""
                                    : mHasCompletedFrame ? "\"hascompletedframe\""
                                                         : "\"hasactiveframe\"",
                                    mImage.c_str(), sheet->GetFrameCount(),
                                    sheet->GetFrameCount() == 1 ? "" : "s", needed)
                        .c_str(),
                    kGameplayAreaSource, __LINE__, false);
    }
}

// Returns true when there is nothing to build: the area is hidden, or the mask sprite already
// holds a texture.
bool GameplayArea::CreateCollisionMask()
{
    if ((mFlags & kShown) == 0 || mMaskSprite->GetTexture() != nullptr)
        return true;
    if (mMaskTexture == nullptr || !mMaskSprite->CreateMask(mMaskTexture))
    {
        // A missing mask is said once, however often the textures are made again.
        if (mMaskTexture != nullptr || !mMissingMaskSaid)
            ReportError(
                TString::Format(mMaskTexture == nullptr
                                    ? "CreateCollisionMask failed: area '%s' has no mask picture "
                                      "'%s', so it is never hit and nothing held is used on it"
                                    : "CreateCollisionMask failed: area '%s' cannot make its "
                                      "mask of the picture '%s'",
                                GetName().c_str(), (mImage + mImageMaskSuffix).c_str())
                    .c_str(),
                kGameplayAreaSource, __LINE__, false);
        mMissingMaskSaid = mMissingMaskSaid || mMaskTexture == nullptr;
        return false;
    }
    // The mask takes the image's registration as its origin so its texels line up with the drawn
    // frame in HitTest and CollidesWith.
    const std::shared_ptr<TAnimatedTexture> image = mSprite->GetAnimatedTexture();
    // The particle locus is the sprite's position, and dSize is half the mask's longer side. For
    // example, a 200×120 mask gives 100.
    mMaskSprite->GetSpec().mOrigin = image ? image->GetRegistration() : TVec2(0, 0);
    mParticleLocus.mValue[0] = mSpriteTransform.GetX();
    mParticleLocus.mValue[1] = mSpriteTransform.GetY();
    mParticleSize.mValue[0] =
        0.5f * static_cast<float>(std::max(mMaskTexture->GetWidth(), mMaskTexture->GetHeight()));
    return true;
}

bool GameplayArea::RestoreTextures()
{
    return FinishTextures();
}

bool GameplayArea::FinishTextures()
{
    // A mask file that is missing stays missing: asking again would hold the scene's loading (or
    // its textures' return) for good. Only a mask that exists but could not be read is tried
    // again.
    return CreateCollisionMask() || mMaskTexture == nullptr;
}

// When a mask that exists cannot be read, the window manager is told textures are still pending;
// RestoreTextures then retries through FinishTextures.
void GameplayArea::CreateTextures()
{
    LoadTextures();
    if (FinishTextures())
        return;
    if (WindowManager* frames = WindowManager::Instance())
        frames->SetTexturesPending();
}

// Dropping the mask sprite's masks lets the next CreateCollisionMask build them again.
void GameplayArea::ReleaseTextures()
{
    mMaskTexture.reset();
    mSprite->SetTexture(nullptr);
    mMaskSprite->ReleaseMasks();
    if (mSound != nullptr)
        mSound->Release();
}

// Hits.

bool GameplayArea::HitTest(const TVec2& point)
{
    // Only active areas are hit.
    if ((mFlags & kActive) == 0)
        return false;
    const TDrawSpec& image = mSprite->GetSpec();
    // Both mask tests must pass, and the second requires mask alpha of at least kHitAlpha at the
    // point.
    return mMaskSprite->HitTest(point, image, -1, -1) &&
           mMaskSprite->HitTest(point, image, kHitAlpha, -1);
}

bool GameplayArea::TestInventoryDrop(GameplayInventory* inventory)
{
    // An inactive area or a null inventory never collides.
    if ((mFlags & kActive) == 0 || inventory == nullptr)
        return false;
    // Collision compares this area's mask at the image's spec with the inventory's mask at its
    // image sprite's spec.
    return mMaskSprite->CollidesWith(mSprite->GetSpec(), inventory->GetImageSprite()->GetSpec(),
                                     inventory->GetMaskSprite());
}

// The hover hilight.

bool GameplayArea::Hilight()
{
    // Portal particles start, or are re-armed, on every Hilight call.
    StartHilightParticles();
    // The first call raises the flag with the hilight frame fully transparent. mHilightState 1
    // means no pulse is running (just hilighted, or fading out); StartPulse sets it to 0.
    if ((mFlags & kHilighted) == 0)
    {
        mHilightTransform.SetAlpha(0.0f);
        mHilightState = 1;
        mFlags |= kHilighted;
    }
    // While a pulse already runs, repeated hover calls do nothing more and return false.
    if (mHilightState != 1)
        return false;
    // A Hilight during a fade-out also lands here, since StartHilightFade sets state 1, so the
    // pulse resumes from the current alpha.
    StartPulse(false);
    // Returns true only when a pulse was just started and the area has no sound of its own.
    if (mSound == nullptr)
        return true;
    // The area's own sound, after its delays.
    mSound->mPending = mSound->GetStartDelay();
    return false;
}

void GameplayArea::StartPulse(bool restart)
{
    // Without a transform manager no pulse starts, and mHilightState stays 1.
    TransformManager* manager = TransformManager::Instance();
    if (manager == nullptr)
        return;
    // A restart comes from the pulse's own end callback, where nothing is left to remove.
    if (!restart)
        manager->RemoveTransforms(&mHilightTransform);
    mHilightState = 0;
    // One cycle rises from the current alpha to 1, then falls to mAlphaHilightMin. For example,
    // with a fade time of 500 and a minimum of 0.3, the hilight reaches 1 at 500 ms and 0.3 at
    // 1000 ms, and then OnPulseEnd starts the next cycle.
    const uint32_t id = manager->AddTransform(
        &mHilightTransform, AlphaList(mTimeHilightFade, 1.0f, kFromCurrent, 0, kLinearSmoothing),
        new Callback(this, &GameplayArea::OnPulseEnd), nullptr);
    manager->AppendToTransform(
        id, AlphaList(mTimeHilightFade, mAlphaHilightMin, 1.0f, 0, kLinearSmoothing));
}

// Static callback target: object is the area that registered the callback.
void GameplayArea::OnPulseEnd(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayArea*>(object)->StartPulse(true);
}

// Clearing the flag stops Draw from showing the hilight frame and lets Update drop the drained
// hilight particles.
void GameplayArea::OnHilightGone(void* object, TM_Transform*, uint32_t)
{
    auto* area = static_cast<GameplayArea*>(object);
    area->mFlags &= static_cast<uint8_t>(~kHilighted);
}

void GameplayArea::StartHilightFade(bool normalSpeed)
{
    // A second call during a fade-out, or a call on an area that is not hilighted, does nothing.
    if (mHilightState == 1 || (mFlags & kHilighted) == 0)
        return;
    mHilightState = 1;
    // The pulse is removed first so its end callback cannot start another cycle over the fade.
    if (TransformManager* manager = TransformManager::Instance())
    {
        manager->RemoveTransforms(&mHilightTransform);
        manager->AddTransform(&mHilightTransform,
                              AlphaList(normalSpeed ? mTimeHilightFade : mTimeHilightFadeFast, 0.0f,
                                        kFromCurrent, 0, kLinearSmoothing),
                              new Callback(this, &GameplayArea::OnHilightGone), nullptr);
    }
    else
    {
        // With no manager the hilight vanishes at once.
        mFlags &= static_cast<uint8_t>(~kHilighted);
    }
    if (mSound != nullptr)
        mSound->Stop();
    StopHilightParticles();
}

// Inactive areas never flash, and without a transform manager the flag is not even raised.
void GameplayArea::Flash(int32_t delayMs)
{
    if ((mFlags & kActive) == 0)
        return;
    TransformManager* manager = TransformManager::Instance();
    if (manager == nullptr)
        return;
    // State 1 marks no pulse, so a later Hilight starts one from the flash's current alpha.
    mFlags |= kHilighted;
    mHilightState = 1;
    mHilightTransform.SetAlpha(0.0f);
    manager->RemoveTransforms(&mHilightTransform);
    // Fades in after the delay, then out. For example, with a delay of 200 and a fade time of 500,
    // the peak is at 700 ms and the hilight is gone at 1200 ms, when OnHilightGone clears the
    // flag. A negative delay counts as 0.
    const uint32_t id = manager->AddTransform(
        &mHilightTransform,
        AlphaList(mTimeHilightFade, 1.0f, 0.0f, std::max(delayMs, 0), kLinearSmoothing),
        new Callback(this, &GameplayArea::OnHilightGone), nullptr);
    manager->AppendToTransform(id, AlphaList(mTimeHilightFade, 0.0f, 1.0f, 0, kLinearSmoothing));
}

// Particles.

std::shared_ptr<TLuaParticleSystem> GameplayArea::StartCompleteSystem(const TString& script,
                                                                      bool normalize)
{
    // Scripts reach the area's locus and size by address, so both update live after
    // CreateCollisionMask sets them.
    auto system = std::make_shared<TLuaParticleSystem>();
    if (normalize)
        system->RegisterNodeType("fNormalize", FindParticleNodeType("fNormalize"));
    system->RegisterFunction("dLocus", &mParticleLocus);
    system->RegisterFunction("dSize", &mParticleSize);
    system->Load(script);
    // Update keeps a system while gActive is 1, so a new system is not dropped before it emits.
    system->GetScript()->SetGlobalNumber("gActive", 1);
    return system;
}

void GameplayArea::StartCompleteParticles()
{
    // An empty script name starts nothing. A system already running is replaced, not restarted.
    if (mCompleteParticleScript1.Length() != 0)
        mCompleteParticles1 = StartCompleteSystem(mCompleteParticleScript1, false);
    if (mCompleteParticleScript2.Length() != 0)
        mCompleteParticles2 = StartCompleteSystem(mCompleteParticleScript2, true);
}

// Stopping only clears gActive; live particles finish, and Update then drops each drained system.
void GameplayArea::StopParticles()
{
    for (const auto& system : {mCompleteParticles1, mCompleteParticles2})
        if (system != nullptr)
            system->GetScript()->SetGlobalNumber("gActive", 0);
}

void GameplayArea::StartHilightParticles()
{
    if (!mIsPortal)
        return;
    // The system is made once and reused on each later hilight, and it follows mHilightPath and
    // mHilightCenter.
    if (mHilightParticleScript.Length() != 0 && mHilightParticles == nullptr)
    {
        mHilightParticles = std::make_shared<TLuaParticleSystem>();
        mHilightParticles->RegisterNodeType("fNormalize", FindParticleNodeType("fNormalize"));
        mHilightParticles->RegisterFunction("dLocus", &mHilightPath);
        mHilightParticles->RegisterFunction("dCenter", &mHilightCenter);
        mHilightParticles->Load(mHilightParticleScript);
    }
    // Emitting while hilighted: the stop's value here would keep the effect from ever starting.
    if (mHilightParticles != nullptr)
        mHilightParticles->GetScript()->SetGlobalNumber("gActive", 1);
}

// Called from StartHilightFade and Hide; the system stays until Update sees it drained.
void GameplayArea::StopHilightParticles()
{
    if (mHilightParticles != nullptr)
        mHilightParticles->GetScript()->SetGlobalNumber("gActive", 0);
}

// Click events.

const GameplayArea::ClickEvent* GameplayArea::MatchEvent(const TString& name) const
{
    // The name "default" also matches the first event already marked used. With events "key"
    // (used) then "default", asking for "default" returns "key"'s event.
    const bool plain = name == TString("default");
    for (const std::shared_ptr<ClickEvent>& event : mClickEvents)
        if (event->inventory == name || (plain && event->used != 0))
            return event.get();
    return nullptr;
}

TString GameplayArea::FindEventForInventory(const TString& name) const
{
    // Unmatched names are reported and give an empty event name.
    if (const ClickEvent* event = MatchEvent(name))
        return event->eventName;
    ReportError(TString::Format("Cannot find event for inventory '%s'!", name.c_str()).c_str(),
                kGameplayAreaSource, __LINE__, false);
    return TString();
}

bool GameplayArea::HasEventForInventory(const TString& name) const
{
    return MatchEvent(name) != nullptr;
}

void GameplayArea::MarkEventUsed(const TString& name)
{
    // Only the first event whose inventory equals the name is marked; an unknown name changes
    // nothing.
    for (const std::shared_ptr<ClickEvent>& event : mClickEvents)
        if (event->inventory == name)
        {
            event->used = 1;
            return;
        }
}

// Holding.

bool GameplayArea::CanHoldInventory(const GameplayInventory* inventory) const
{
    // Holding needs an empty slot, a non-null object, and the object's name in
    // "holdableinventory".
    return mHeldInventory == nullptr && inventory != nullptr &&
           std::find(mHoldableInventory.begin(), mHoldableInventory.end(), inventory->GetName()) !=
               mHoldableInventory.end();
}

bool GameplayArea::HoldsCorrectInventory() const
{
    return mHeldInventory != nullptr &&
           std::find(mCorrectInventoryToHold.begin(), mCorrectInventoryToHold.end(),
                     mHeldInventory->GetName()) != mCorrectInventoryToHold.end();
}

void GameplayArea::HoldInventory(GameplayInventory* inventory)
{
    // The slot check comes first so a taken slot gets its own message.
    if (mHeldInventory != nullptr)
    {
        ReportError("Cannot hold Inventory, slot already taken.", kGameplayAreaSource, __LINE__,
                    false);
        return;
    }
    if (!CanHoldInventory(inventory))
    {
        ReportError("Cannot hold Inventory.", kGameplayAreaSource, __LINE__, false);
        return;
    }
    // The name is kept alongside the pointer because only the name is saved and restored.
    mHeldInventory = inventory;
    mHeldInventoryName = inventory->GetName();
}

void GameplayArea::LetGoInventory()
{
    mHeldInventory = nullptr;
    mHeldInventoryName = TString();
}

// State changes. An animated change fades the image when it has an active or a completed frame
// and a transform manager runs; otherwise it ends at once and its callback is due.

void GameplayArea::StartImageFade(float end, int32_t ms, Callback* callback)
{
    // Callers check that a transform manager exists before calling, as Instance() is used here
    // unchecked.
    TransformManager::Instance()->AddTransform(
        &mSpriteTransform, AlphaList(ms, end, kFromCurrent, 0, kEaseSmoothing), callback, nullptr);
}

void GameplayArea::Activate(bool animate, WaitHandle&& report)
{
    // A completed area is never made active again.
    if ((mFlags & kCompleted) != 0)
        return;
    mFlags |= kActive;
    HoldReport(std::move(report));
    // Activate holds the report itself, so Show is given none.
    Show(animate, nullptr);
}

void GameplayArea::Show(bool animate, WaitHandle&& report)
{
    // Showing a shown area changes nothing, but an animated request still marks its completion
    // due.
    if ((mFlags & kShown) != 0)
    {
        if (animate)
            mCompletionPending = 1;
        return;
    }
    mFlags |= kShown;
    HoldReport(std::move(report));
    // Textures are made here only for an animated show; otherwise they are left to the scene's own
    // loading.
    if (animate)
        CreateTextures();
    // An area with neither an active nor a completed frame has nothing to fade, so it completes at
    // once.
    if (animate && HasFrames() && TransformManager::Instance() != nullptr)
    {
        mSpriteTransform.SetAlpha(0.0f);
        StartImageFade(1.0f, mTimeVisible, NewOwnCallback());
        return;
    }
    // A show with no fade leaves the image at full alpha and its completion due immediately.
    mSpriteTransform.SetAlpha(1.0f);
    mCompletionPending = 1;
}

void GameplayArea::Hide(bool animate, WaitHandle&& report)
{
    // Hiding an area that is already hidden marks completion due only for an animated request.
    if ((mFlags & kShown) == 0)
    {
        if (animate)
            mCompletionPending = 1;
        return;
    }
    // kShown is cleared before the fade, so GetTextureNames already lists nothing while the image
    // fades out.
    mFlags &= static_cast<uint8_t>(~kShown);
    HoldReport(std::move(report));
    StopParticles();
    StopHilightParticles();
    // Unlike Show, the fade here does not depend on the frame flags.
    if (animate && TransformManager::Instance() != nullptr)
    {
        mSpriteTransform.SetAlpha(1.0f);
        StartImageFade(0.0f, mTimeVisible, NewOwnCallback());
        return;
    }
    mCompletionPending = 1;
    // Only a hide with no animation at all frees the textures; an animated hide without a manager
    // keeps them.
    if (!animate)
        ReleaseTextures();
}

void GameplayArea::Deactivate(bool animate, WaitHandle&& report)
{
    // A fading deactivation keeps kActive and kShown until OnDeactivated, so the image stays drawn
    // during the fade.
    if ((mFlags & kShown) != 0 && animate && HasFrames() && TransformManager::Instance() != nullptr)
    {
        // The fade's end reports: an end still due from an earlier change would report early.
        HoldReport(std::move(report));
        mCompletionPending = 0;
        StartImageFade(0.0f, mTimeVisible, new Callback(this, &GameplayArea::OnDeactivated));
        return;
    }
    // Without a fade both flags drop at once, and a non-animated call leaves completion pending
    // untouched.
    mFlags &= static_cast<uint8_t>(~(kActive | kShown));
    HoldReport(std::move(report));
    if (animate)
        mCompletionPending = 1;
}

void GameplayArea::OnDeactivated(void* object, TM_Transform*, uint32_t)
{
    auto* area = static_cast<GameplayArea*>(object);
    // Flags are cleared at the fade's end, and then the base's Complete delivers the held report.
    area->mFlags &= static_cast<uint8_t>(~(kActive | kShown));
    area->GameplayEntity::Complete();
}

void GameplayArea::Complete(WaitHandle&& report, bool animate)
{
    // Completing twice does nothing, and the second report is not held.
    if ((mFlags & kCompleted) != 0)
        return;
    mFlags |= kCompleted;
    // An area that is not active is only marked completed; any fade still running reports at its
    // own end.
    if ((mFlags & kActive) == 0)
    {
        // A change still fading (the area being shown) keeps its pair: it is told at the end.
        HoldReport(std::move(report));
        mCompletionPending = 1;
        return;
    }
    mFlags &= static_cast<uint8_t>(~kActive);
    HoldReport(std::move(report));
    // The hilight fades fast when the completion is not animated.
    StartHilightFade(animate);
    if (animate && TransformManager::Instance() != nullptr)
    {
        // The callback waits for the fade's end.
        mFlags |= kCompleting;
        // The crossfade in Draw runs while kCompleting is set, from alpha 1 down to 0 over
        // mTimeCompleteFade.
        mCompletionPending = 0;
        StartCompleteParticles();
        mSpriteTransform.SetAlpha(1.0f);
        StartImageFade(0.0f, mTimeCompleteFade, new Callback(this, &GameplayArea::OnCompleted));
        if (mSound != nullptr)
            mSound->Stop();
        return;
    }
    // With no completed frame the area is hidden at once and its textures released.
    if (!mHasCompletedFrame)
        Hide(false, nullptr);
    mCompletionPending = 1;
}

void GameplayArea::OnCompleted(void* object, TM_Transform*, uint32_t)
{
    auto* area = static_cast<GameplayArea*>(object);
    // All three flags drop together so Draw falls to its completed branch.
    area->mFlags &= static_cast<uint8_t>(~(uint8_t{kActive} | kHilighted | kCompleting));
    // Alpha is reset to 1 so the completed frame draws fully after the crossfade leaves it at 0.
    area->mSpriteTransform.SetAlpha(1.0f);
    area->GameplayEntity::Complete();
}

// Saved bytes: the flag byte, the used flags eight a byte (the first event in the lowest bit),
// the held name's length and its bytes.

uint32_t GameplayArea::GetStateSize() const
{
    // The fixed 2 counts the flag byte and the length byte. A held name "key" adds 3 bytes to
    // UsedBytes() + 2.
    return static_cast<uint32_t>(2 + UsedBytes() +
                                 static_cast<size_t>(mHeldInventoryName.Length()));
}

void GameplayArea::SaveState(std::vector<uint8_t>& out)
{
    // A completion still fading is stored as its end leaves the area.
    out.push_back((mFlags & kCompleting) != 0
                      ? static_cast<uint8_t>(mFlags & ~(kActive | kHilighted | kCompleting))
                      : mFlags);
    // Event i sets bit i % 8 of byte i / 8, so event 9 is bit 1 of the second byte.
    std::vector<uint8_t> used(UsedBytes(), 0);
    for (size_t i = 0; i < mClickEvents.size(); ++i)
        if (mClickEvents[i]->used != 0)
            used[i / 8] = static_cast<uint8_t>(used[i / 8] | (1u << (i % 8)));
    out.insert(out.end(), used.begin(), used.end());
    // Written whenever the name is set, as the size counts it: a held object restored before its
    // area saves again keeps every later entity's bytes in place.
    const size_t length = std::min<size_t>(static_cast<size_t>(mHeldInventoryName.Length()), 255);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), mHeldInventoryName.c_str(), mHeldInventoryName.c_str() + length);
}

size_t GameplayArea::MeasureState(const uint8_t* data, size_t size) const
{
    // The length byte is the last fixed byte, right after the used flags.
    const size_t fixed = 2 + UsedBytes();
    if (data == nullptr || size < fixed)
        return 0;
    // For example, with UsedBytes() of 1, fixed is 3; a length byte of 4 gives a total of 7, and a
    // buffer of 6 bytes gives 0.
    const size_t total = fixed + data[fixed - 1];
    return total <= size ? total : 0;
}

bool GameplayArea::LoadState(const uint8_t* data, size_t size)
{
    // A return of 0 means too little data, and nothing is changed.
    const size_t length = MeasureState(data, size);
    if (length == 0)
        return false;
    const uint8_t flags = data[0];
    for (size_t i = 0; i < mClickEvents.size(); ++i)
        mClickEvents[i]->used = static_cast<uint8_t>((data[1 + i / 8] >> (i % 8)) & 1u);
    // The held name is restored, but the object pointer is not, so mHeldInventory keeps its
    // current value.
    const size_t fixed = 2 + UsedBytes();
    mHeldInventoryName =
        TString(reinterpret_cast<const char*>(data + fixed), static_cast<unsigned>(length - fixed));

    // Re-entered without animation or reports.
    WaitHandle held = std::move(mHeldReport);
    // Show, Hide and Activate below overwrite the held report and mark completion due; both are
    // saved here and put back afterward.
    const uint8_t pending = mCompletionPending;
    // The saved flags are set first and then replayed through the normal calls without animation.
    mFlags = flags;
    if ((flags & kCompleted) != 0)
    {
        // kShown is cleared so Show does not return early, and the area ends shown and completed.
        if (mHasCompletedFrame)
        {
            mFlags &= static_cast<uint8_t>(~kShown);
            Show(false, nullptr);
        }
        else
        {
            // kShown is forced on so Hide takes effect and frees the textures of an area with no
            // completed frame.
            mFlags |= kShown;
            Hide(false, nullptr);
        }
    }
    else if ((flags & kActive) != 0)
    {
        // Activate goes through Show, which returns early on a shown area, so kShown is cleared
        // first.
        mFlags &= static_cast<uint8_t>(~kShown);
        Activate(false, nullptr);
    }
    else if ((flags & kShown) != 0)
    {
        mFlags &= static_cast<uint8_t>(~kShown);
        Show(false, nullptr);
    }
    // The report and completion state held before loading are left as they were.
    mHeldReport = std::move(held);
    mCompletionPending = pending;
    return true;
}
