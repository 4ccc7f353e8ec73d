// The inventory object: construction from its tables, textures and masks, the saved record, the
// animations between strip, scene and mouse, the rollover, and the four looks with the parts bar.
#include "framework/adventure/inventory/gameplay_inventory.h"

#include "framework/core/frame_services.h"
#include "framework/widgets/mask_collision_sprite.h"
#include "framework/core/settings.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "framework/core/window_manager.h"
#include "particles/lua_particle_system.h"
#include "platform/log.h"
#include "render/sprites/animated_texture.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "script/lua_object_wrapper.h"
#include "script/script.h"

#include <algorithm>
#include <cmath>

// Sentinel passed to PlaceInScene to keep the current home position.
const TVec2 kUnsetPosition(-9999.0f, -9999.0f);

namespace
{

int32_t ReadInt(const TLuaTable& table, const char* key)
{
    return ScriptNumberToInt(table.GetNumber(key, 0));
}

float ReadFloat(const TLuaTable& table, const char* key, double def = 0)
{
    return static_cast<float>(table.GetNumber(key, def));
}

// The helpers append one eased instruction to a list, a new one by default; passing another
// helper's list puts both instructions in one list, which run together.
TM_InstructionList* Alpha(int32_t ms, float end, uint32_t delay = 0,
                          TM_InstructionList* list = new TM_InstructionList)
{
    list->push_back(new TM_Alpha(InstructionMs(ms), end, kFromCurrent, delay, kEaseSmoothing));
    return list;
}

TM_InstructionList* Move(int32_t ms, const TVec2& end, uint32_t delay = 0,
                         TM_InstructionList* list = new TM_InstructionList)
{
    list->push_back(
        new TM_Move(InstructionMs(ms), true, end, kFromCurrent2, delay, kEaseSmoothing));
    return list;
}

TM_InstructionList* Scale(int32_t ms, float end, TM_InstructionList* list = new TM_InstructionList)
{
    list->push_back(new TM_Scale(InstructionMs(ms), end, kFromCurrent, 0, kEaseSmoothing));
    return list;
}

// Big-endian, as the location record around it.
void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    // Big-endian: 0x01020304 gives the bytes 01 02 03 04, and -1 gives FF FF FF FF; GetInt32
    // reverses it.
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

int32_t GetInt32(const uint8_t* bytes)
{
    return static_cast<int32_t>(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                                uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]));
}

// The origin flag makes the sprite draw about its spec's origin, which
// CreateCollisionMaskAndHilite later sets to the hilite's centre.
std::shared_ptr<TSprite> AnchoredSprite()
{
    std::shared_ptr<TSprite> sprite = TSprite::Create(0);
    sprite->GetSpec().mFlags |= kDrawOrigin;
    return sprite;
}

void PlaceAt(TSprite& sprite, float x, float y)
{
    sprite.GetSpec().mMatrix.m[2][0] = x;
    sprite.GetSpec().mMatrix.m[2][1] = y;
}

} // namespace

GameplayInventory::GameplayInventory(const TLuaTable& object, const TLuaTable& shared)
    : mRolloverSprite(AnchoredSprite()), mRolloverTransform(&mRolloverSprite->GetSpec()),
      mImageSprite(TAnimatedSprite::Create(0)), mImageTransform(&mImageSprite->GetSpec()),
      mMaskSprite(MaskCollisionSprite::Create())
{
    mCanBePlacedInHud = object.GetBool("canbeplacedinhud", true);
    mName = object.GetString("name");
    mActualName = object.GetString("actualname");
    mEventName = object.GetString("event");
    mImage = object.GetString("image");
    mImageMask = shared.GetString("imagemask");
    mHomeScene = object.GetString("homescene");
    const float y = ReadFloat(object, "y");
    const float x = ReadFloat(object, "x");
    mHomePosition = TVec2(x, y);
    // Per-object data comes from `object`, timings, looks and the mask suffix from `shared`.
    mParticlesName = shared.GetString("particles");
    // A byte in the saved record too: 300 parts are 44.
    mWrittenPartCount = ReadInt(object, "partcount");
    mPartCount = static_cast<uint8_t>(mWrittenPartCount);
    mTimeToUse = ReadInt(shared, "timetouse");
    mRotateToUse = ReadFloat(shared, "rotatetouse");
    mTimeUnequip = ReadInt(shared, "timeunequip");
    mTimeEquip = ReadInt(shared, "timeequip");
    mScaleEquip = ReadFloat(shared, "scaleequip");
    mTimeVisible = ReadInt(shared, "timevisible");
    mTimeFadePart = ReadInt(shared, "timefadepart");
    mTimeToMove = ReadInt(shared, "timetomove");
    mSilhouetteAlpha = ReadFloat(shared, "silhouettealpha");
    mTimeRolloverGlow = ReadInt(shared, "timerolloverglow");
    mTimeRolloverOffset = ReadInt(shared, "timerolloveroffset");
    mRolloverOffset.y = ReadFloat(shared, "offsetrollovery");
    mRolloverOffset.x = ReadFloat(shared, "offsetrolloverx");
    mRolloverStartOffset.y = ReadFloat(shared, "offsetrolloverstarty");
    mRolloverStartOffset.x = ReadFloat(shared, "offsetrolloverstartx");
    mOffsetAlpha = ReadFloat(shared, "offsetalpha");
    mHilightCount = ReadInt(shared, "hilightcount");
    mHilightTime = ReadInt(shared, "hilighttime");
    mHilightAlpha = ReadFloat(shared, "hilightalpha");
    mBarWidth = ReadFloat(shared, "barwidth");
    mFillTime = ReadInt(shared, "filltime");
    mProgressBarTooltip = shared.GetString("progressbaritemtooltip");

    mFrameLeft = TSprite::Create(0);
    mFrameCenter = TSprite::Create(0);
    mFrameRight = TSprite::Create(0);
    mFillLeft = TSprite::Create(0);
    mFillCenter = TSprite::Create(0);
    mFillRight = TSprite::Create(0);
    mMaskSprite->GetSpec().mFlags |= kDrawOrigin;
    // The rollover starts at its start offset and transparent; Update animates it when hovering
    // changes.
    mRolloverTransform.SetPosition(mRolloverStartOffset.x, mRolloverStartOffset.y, 1.0f);
    mRolloverTransform.SetAlpha(0.0f);
    mImageTransform.SetPosition(x, y, 1.0f);
    mHilightSpec.mAlpha = 0.0f;
    // Locus and size are two-component values handed to the particle script as dLocus and dSize.
    mLocus.mWidth = 2;
    mSize.mWidth = 2;
}

GameplayInventory::~GameplayInventory()
{
    // Lets a CallBack whose report deletes this object see that and stop touching members.
    if (mDestroyed != nullptr)
        *mDestroyed = true;
    // The transforms' own destructors would do it too, but only after the specs they point at
    // have gone with their sprites.
    if (TransformManager* manager = TransformManager::Instance())
        for (TM_Transform* target : std::initializer_list<TM_Transform*>{
                 &mImageTransform, &mRolloverTransform, &mHilightTransform, &mPartFadeTransform,
                 &mBarTransform})
            manager->RemoveTransforms(target);
}

void GameplayInventory::Init(const TLuaTable& object, const TLuaTable& shared)
{
    CreateProgressBar(object, shared);
}

// --- end handlers -------------------------------------------------------------------------------

bool GameplayInventory::CallBack(uint32_t argument)
{
    // Returns true (object alive) when no report is held.
    if (!mPendingReport.IsHeld())
        return true;
    // The handle leaves the member before being told, so a report that holds a new one meanwhile
    // is kept for later.
    WaitHandle report = std::move(mPendingReport);
    bool destroyed = false;
    bool* outer = mDestroyed;
    // While telling, mDestroyed points at a local; if the report deletes this object the
    // destructor sets it, and any outer CallBack's flag is set too, before false is returned.
    mDestroyed = &destroyed;
    report.Tell(nullptr, argument);
    if (destroyed)
    {
        if (outer != nullptr)
            *outer = true;
        return false;
    }
    mDestroyed = outer;
    return true;
}

void GameplayInventory::HoldReport(WaitHandle&& report)
{
    // An empty handle leaves an earlier held report in place.
    if (report.IsHeld())
        mPendingReport = std::move(report);
}

uint32_t GameplayInventory::Run(TM_Transform* target, TM_InstructionList* list, Handler handler)
{
    TransformManager* manager = TransformManager::Instance();
    // Without a manager the list is freed here and 0 returned.
    if (manager == nullptr)
    {
        delete list;
        return 0;
    }
    Callback* end = nullptr;
    // The end callback carries this object and the static handler, which casts it back.
    if (handler != nullptr)
        end = new Callback(this, handler);
    return manager->AddTransform(target, list, end);
}

void GameplayInventory::RemoveTransforms(TM_Transform* target)
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->RemoveTransforms(target);
}

void GameplayInventory::PauseTransforms()
{
    StepAnimatedParts(&TransformManager::PauseTransforms);
}

void GameplayInventory::ResumeTransforms()
{
    StepAnimatedParts(&TransformManager::ResumeTransforms);
}

void GameplayInventory::StepAnimatedParts(void (TransformManager::*step)(TM_Transform*))
{
    TransformManager* manager = TransformManager::Instance();
    if (manager == nullptr)
        return;
    // Pause and resume reach the same five transforms the destructor removes.
    for (TM_Transform* part :
         {static_cast<TM_Transform*>(&mPartFadeTransform),
          static_cast<TM_Transform*>(&mRolloverTransform),
          static_cast<TM_Transform*>(&mHilightTransform),
          static_cast<TM_Transform*>(&mImageTransform), static_cast<TM_Transform*>(&mBarTransform)})
        (manager->*step)(part);
}

void GameplayInventory::OnUnequipped(void* object, TM_Transform*, uint32_t id)
{
    auto* self = static_cast<GameplayInventory*>(object);
    // The object is home: no longer held or returning, then the report is told.
    self->mFlags &= static_cast<uint8_t>(~kHeld);
    self->mReturning = false;
    self->CallBack(id);
}

void GameplayInventory::OnCalledBack(void* object, TM_Transform*, uint32_t id)
{
    static_cast<GameplayInventory*>(object)->CallBack(id);
}

void GameplayInventory::OnMoved(void* object, TM_Transform*, uint32_t id)
{
    auto* self = static_cast<GameplayInventory*>(object);
    // Nothing else is touched if the report deleted the object.
    if (!self->CallBack(id))
        return;
    self->mFlags &= static_cast<uint8_t>(~kMoving);
    // The particle locus moves to the new home once the move ends.
    self->mLocus.mValue[0] = self->mHomePosition.x;
    self->mLocus.mValue[1] = self->mHomePosition.y;
}

void GameplayInventory::OnShownInHud(void* object, TM_Transform*, uint32_t id)
{
    auto* self = static_cast<GameplayInventory*>(object);
    // Stopping only turns the script's gActive off; Update drops the system once its particles are
    // gone.
    if (self->CallBack(id))
        self->StopParticles();
}

void GameplayInventory::OnHidden(void* object, TM_Transform*, uint32_t id)
{
    static_cast<GameplayInventory*>(object)->Unload(id);
}

void GameplayInventory::OnPartsFadedHandler(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayInventory*>(object)->OnPartsFaded();
}

// --- animations ---------------------------------------------------------------------------------

bool GameplayInventory::IsMotionRunning() const
{
    const TransformManager* manager = TransformManager::Instance();
    return manager != nullptr && manager->HasTransforms(&mImageTransform);
}

void GameplayInventory::Equip()
{
    // Held and no longer returning, before any report runs.
    mFlags |= kHeld;
    mReturning = false;
    RemoveTransforms(&mImageTransform);
    // The motion whose end was to tell the pending report is gone: it is told now.
    if (!CallBack(0))
        return;
    // Scaled up while held; Unequip scales back to 1.
    Run(&mImageTransform, Scale(mTimeEquip, mScaleEquip), nullptr);
}

void GameplayInventory::Unequip(WaitHandle&& report)
{
    // Unequipping an object that is not held does nothing, and its report is not held.
    if ((mFlags & kHeld) == 0)
        return;
    HoldReport(std::move(report));
    // While returning, SaveState records the object as not held.
    mReturning = true;
    RemoveTransforms(&mImageTransform);
    // Scaling moves the translation with the columns; the move comes after it so that the
    // picture ends exactly at home.
    Run(&mImageTransform, Move(mTimeUnequip, mHomePosition, 0, Scale(mTimeUnequip, 1.0f)),
        &OnUnequipped);
}

void GameplayInventory::Use(WaitHandle&& report)
{
    HoldReport(std::move(report));
    mReturning = false;
    // Held cleared and used set; FinishUse relies on the used flag.
    mFlags = static_cast<uint8_t>((mFlags & ~kHeld) | kUsed);
    RemoveTransforms(&mImageTransform);
    // Fade, rotation and shrink to nothing all run in one list, and OnCalledBack tells the report
    // at its end.
    TM_InstructionList* list = Alpha(mTimeToUse, 0.0f);
    list->push_back(new TM_Rotate(InstructionMs(mTimeToUse), true, mRotateToUse, kFromCurrent, 0,
                                  kEaseSmoothing));
    Run(&mImageTransform, Scale(mTimeToUse, 0.0f, list), &OnCalledBack);
}

void GameplayInventory::MoveTo(float x, float y, WaitHandle&& report, int32_t delay)
{
    // The home place changes at once; Update copies the moving position into the particle locus
    // until OnMoved.
    mHomePosition = TVec2(x, y);
    mFlags |= kMoving;
    // A move that reports to no one (the strip arranged) keeps a report still due (a fade into
    // the strip, a hide): its end then reports it, once.
    HoldReport(std::move(report));
    Run(&mImageTransform, Move(mTimeToMove, mHomePosition, InstructionMs(delay)), &OnMoved);
}

void GameplayInventory::SetPosition(float x, float y)
{
    mImageTransform.SetPosition(x, y, 1.0f);
    // Home is read back from the transform so it matches what was set.
    mHomePosition = TVec2(mImageTransform.GetX(), mImageTransform.GetY());
    mLocus.mValue[0] = mHomePosition.x;
    mLocus.mValue[1] = mHomePosition.y;
}

void GameplayInventory::PlaceInHud(WaitHandle&& report, bool animate)
{
    // Shown and visible whether or not it animates; textures are requested.
    mFlags |= kShown | kVisible;
    RefreshCollisionMask();
    if (!animate)
        return;
    HoldReport(std::move(report));
    // The fade starts from fully transparent whatever the alpha was.
    mImageTransform.SetAlpha(0.0f);
    Run(&mImageTransform, Alpha(mTimeVisible, 1.0f), &OnShownInHud);
    // The effect plays during the fade-in; in a scene the object arrives without it.
    if ((mFlags & kInScene) == 0)
        StartParticles();
}

void GameplayInventory::PlaceInScene(bool animate, const TVec2& position, WaitHandle&& report)
{
    // Held is cleared and in-scene set, so Draw uses the plain look with hilight.
    mFlags = static_cast<uint8_t>((mFlags & ~kHeld) | kInScene);
    mReturning = false;
    // An object never shown is first placed in the HUD, with no report.
    if ((mFlags & kShown) == 0)
        PlaceInHud(nullptr, animate);
    // The sentinel keeps the home place; any other position replaces it.
    if (position.x != kUnsetPosition.x || position.y != kUnsetPosition.y)
        mHomePosition = position;
    if (animate)
    {
        Run(&mImageTransform, Move(mTimeToMove, mHomePosition, 0, Scale(mTimeToMove, 1.0f)),
            &OnCalledBack);
    }
    else
    {
        mImageTransform.SetPosition(mHomePosition.x, mHomePosition.y, 1.0f);
        mImageTransform.SetUniformScale(1.0f);
    }
    // Stored after the list starts, also without animation: a later end handler or Unload then
    // calls it.
    HoldReport(std::move(report));
}

void GameplayInventory::Hide(WaitHandle&& report, bool animate)
{
    if (!animate)
    {
        // Without animation the object unloads at once, telling any report already held.
        Unload(0);
        return;
    }
    HoldReport(std::move(report));
    Run(&mImageTransform, Alpha(mTimeVisible, 0.0f), &OnHidden);
}

void GameplayInventory::FinishUse()
{
    // Only a used object with a report still held is cut short: it turns invisible and the report
    // is told.
    if ((mFlags & kUsed) == 0 || !mPendingReport.IsHeld())
        return;
    RemoveTransforms(&mImageTransform);
    mImageTransform.SetAlpha(0.0f);
    CallBack(0);
}

void GameplayInventory::PutBack()
{
    // Returns home at once: held and returning cleared, running motion dropped, scale restored.
    mFlags &= static_cast<uint8_t>(~kHeld);
    mReturning = false;
    RemoveTransforms(&mImageTransform);
    mImageTransform.SetUniformScale(1.0f);
    mImageSprite->GetSpec().mMatrix.m[0][0] = 1.0f;
    mImageSprite->GetSpec().mMatrix.m[1][1] = 1.0f;
    mImageTransform.SetPosition(mHomePosition.x, mHomePosition.y, 1.0f);
    CallBack(0);
}

void GameplayInventory::ReadyForTheStrip()
{
    // An object coming back from the scene becomes complete.
    if ((mFlags & kInScene) != 0)
        mFlags |= kComplete;
    // Used, in-scene and held are all cleared, and the picture gets upright, full size and opaque.
    mFlags &= static_cast<uint8_t>(~(kUsed | kInScene | kHeld));
    mReturning = false;
    RemoveTransforms(&mImageTransform);
    mImageTransform.SetRotation(0.0f, 0.0f, 0.0f);
    mImageTransform.SetUniformScale(1.0f);
    mImageSprite->GetSpec().mMatrix.m[0][0] = 1.0f;
    mImageSprite->GetSpec().mMatrix.m[1][1] = 1.0f;
    mImageTransform.SetAlpha(1.0f);
    CallBack(0);
}

void GameplayInventory::Unload(uint32_t argument)
{
    mFlags &= 0x7E;
    mImageSprite->SetTexture(nullptr);
    mMaskSprite->ReleaseMasks();
    // With mWantsTextures false, CreateCollisionMaskAndHilite does not load again until
    // RefreshCollisionMask asks.
    mWantsTextures = false;
    CallBack(argument);
}

void GameplayInventory::Reset()
{
    // Through the transform first, so that its record of scale and rotation agrees with the
    // matrix; then the matrix's scale places are set outright.
    mImageTransform.SetRotation(0.0f, 0.0f, 0.0f);
    mImageTransform.SetUniformScale(1.0f);
    mImageSprite->GetSpec().mMatrix.m[0][0] = 1.0f;
    mImageSprite->GetSpec().mMatrix.m[1][1] = 1.0f;
    mImageTransform.SetAlpha(1.0f);
    mImageTransform.SetPosition(mHomePosition.x, mHomePosition.y, 1.0f);
    // All other flags are dropped: the object only follows the mouse.
    mFlags = kFollowsMouse;
    mReturning = false;
}

void GameplayInventory::AddPart(int32_t part, bool count)
{
    // Parts are numbered from 1: with four parts (a six-frame picture) part 5 and part 0 are
    // rejected.
    if (part < 1 || static_cast<size_t>(part) > mParts.size())
    {
        // The parts are the picture's frames after the whole and its silhouette: a short sheet is
        // the picture's fault, named with it.
        const std::shared_ptr<TAnimatedTexture> picture = mImageSprite->GetAnimatedTexture();
        const TString why =
            picture == nullptr
                ? TString::Format("its picture '%s' could not be read", mImage.c_str())
                : TString::Format("its picture '%s' has %d frames: the whole, its silhouette and "
                                  "a frame a part after them",
                                  mImage.c_str(), static_cast<int>(picture->GetFrameCount()));
        ReportError(TString::Format("Inventory object '%s' has no part %d (it has %d): %s",
                                    mName.c_str(), part, static_cast<int>(mParts.size()),
                                    why.c_str())
                        .c_str(),
                    "gameplayinventory", __LINE__, false);
        return;
    }
    // The first part while none is fading starts the fade from 0 to 1; parts added during it share
    // the same alpha and end.
    if (mFadingParts.empty())
    {
        mPartFadeSpec.mAlpha = 0.0f;
        TM_InstructionList* list = new TM_InstructionList;
        list->push_back(new TM_Alpha(InstructionMs(mTimeFadePart), 1.0f, 0.0f, 0, kEaseSmoothing));
        Run(&mPartFadeTransform, list, &OnPartsFadedHandler);
    }
    mParts[static_cast<size_t>(part - 1)] = true;
    mFadingParts.push_back(part - 1);
    // Only counted parts raise the found count and move the bar.
    if (count)
    {
        ++mPartsFound;
        UpdateProgress();
    }
}

void GameplayInventory::OnPartsFaded()
{
    // All fading parts now draw fully; complete is set only when every part is found.
    mFadingParts.clear();
    for (bool found : mParts)
        if (!found)
            return;
    mFlags |= kComplete;
}

void GameplayInventory::Hilight()
{
    // Each pulse rises to the hilight alpha and falls back, the fall delayed by the rise's time.
    auto pulse = [this]
    {
        TM_InstructionList* list = new TM_InstructionList;
        const uint32_t time = InstructionMs(mHilightTime);
        list->push_back(new TM_Alpha(time, mHilightAlpha, 0.0f, 0, kEaseSmoothing));
        list->push_back(new TM_Alpha(time, 0.0f, mHilightAlpha, time, kEaseSmoothing));
        return list;
    };
    const uint32_t id = Run(&mHilightTransform, pulse(), nullptr);
    TransformManager* manager = TransformManager::Instance();
    if (id == 0 || manager == nullptr)
        return;
    // The first pulse runs now; the other hilightcount - 1 pulses are handed to the manager under
    // the first one's id, so a count of 3 adds two.
    for (int32_t i = 1; i < mHilightCount; ++i)
        manager->FindTransform(id, pulse());
}

// --- textures -----------------------------------------------------------------------------------

void GameplayInventory::RefreshCollisionMask()
{
    mWantsTextures = true;
    // An object that already has its picture needs nothing.
    if (mImageSprite->GetTexture() != nullptr)
        return;
    if (CreateCollisionMaskAndHilite())
        return;
    // False from the attempt means it can be tried again, so the window manager is told textures
    // are still pending.
    if (WindowManager* frames = WindowManager::Instance())
        frames->SetTexturesPending();
}

bool GameplayInventory::CreateCollisionMaskAndHilite()
{
    // Returns true when done or not worth retrying, false only when the mask could not be made
    // from files that loaded.
    if (!mWantsTextures)
        return true;
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(mImage, TString(), TString());
    mImageSprite->SetTexture(texture);
    const std::shared_ptr<TTexture> mask =
        texture != nullptr ? TTexture::Get(mImage + mImageMask, 0) : nullptr;
    std::shared_ptr<TTexture> hilite;
    const bool made = mask != nullptr && mMaskSprite->CreateMaskAnimated(
                                             hilite, 0, TColor(0xFFFFFFFFu), mask, texture);
    if (!made || hilite == nullptr)
    {
        mImageSprite->SetTexture(nullptr);
        // A picture or mask the game lacks (or cannot read) stays so: said once, and not asked
        // for again at every frame, which would also keep the location's other textures from
        // coming back. Only a mask that could not be made from files at hand is tried again.
        const bool missing = mask == nullptr;
        if (texture == nullptr && !mMissingPictureSaid)
            ReportUnreadablePicture();
        if (!missing || !mMissingPictureSaid)
            ReportError(
                TString::Format(texture == nullptr
                                    ? "CreateCollisionMaskAndHilite failed: inventory object '%s' "
                                      "has no picture '%s' to make its mask of, so it is not shown"
                                : mask == nullptr
                                    ? "CreateCollisionMaskAndHilite failed: inventory object '%s' "
                                      "has no mask picture '%s', so it is not shown"
                                    : "CreateCollisionMaskAndHilite failed: inventory object '%s' "
                                      "cannot make its mask of the picture '%s'",
                                GetName().c_str(),
                                (texture == nullptr ? mImage : mImage + mImageMask).c_str())
                    .c_str(),
                "Framework\\src\\casual adventure\\gameplayinventory", 600, false);
        mMissingPictureSaid = mMissingPictureSaid || missing;
        return missing;
    }
    // Made: the hilite becomes the rollover picture and the mask shares the picture's
    // registration.
    mRolloverSprite->SetTexture(hilite);
    mMaskSprite->GetSpec().mOrigin = texture->GetRegistration();
    // The rollover is anchored at its centre: a width of 65 gives 32.
    mRolloverSprite->GetSpec().mOrigin =
        TVec2(std::floor(static_cast<float>(hilite->GetWidth()) * 0.5f),
              std::floor(static_cast<float>(hilite->GetHeight()) * 0.5f));
    mImageTransform.mWidth = texture->GetWidth();
    mImageTransform.mHeight = texture->GetHeight();
    // Half extents for the particle script's dSize.
    mSize.mValue[0] = static_cast<float>(mImageTransform.mWidth) * 0.5f;
    mSize.mValue[1] = static_cast<float>(mImageTransform.mHeight) * 0.5f;
    // Parts come from the frames past the whole and its silhouette, and only the first time: six
    // frames give four parts.
    if (mParts.empty() && texture->GetFrameCount() > 2)
        mParts.assign(static_cast<size_t>(texture->GetFrameCount() - 2), false);
    return true;
}

// The failure's own line names nothing: this one names the object and the file it lacks, the
// frame sheet its description names when the description is there.
void GameplayInventory::ReportUnreadablePicture() const
{
    // A separate load of the description, only to name the file that failed.
    TAnimatedTexture description;
    if (!description.Load(mImage))
    {
        ReportError(TString::Format("Inventory object '%s' cannot read its picture '%s': no such "
                                    "picture or description",
                                    mName.c_str(), mImage.c_str())
                        .c_str(),
                    "gameplayinventory", __LINE__, false);
        return;
    }
    const TAnimationDescription& d = description.GetDescription();
    ReportError(TString::Format("Inventory object '%s' cannot read its picture '%s': its "
                                "description %s names the frame sheet '%s', which cannot be read",
                                mName.c_str(), mImage.c_str(), d.mFilePath.c_str(),
                                (d.mFolder + d.mImageName).c_str())
                    .c_str(),
                "gameplayinventory", __LINE__, false);
}

TRect GameplayInventory::GetRect() const
{
    TRect rect;
    mImageSprite->GetBounds(rect, TDrawSpec(), 0);
    return rect;
}

// --- saved state --------------------------------------------------------------------------------

void GameplayInventory::SaveState(std::vector<uint8_t>& out) const
{
    // The moving flag is never saved.
    uint8_t flags = static_cast<uint8_t>(mFlags & ~kMoving);
    if (mReturning)
        flags &= static_cast<uint8_t>(~kHeld);
    bool missing = false;
    uint8_t found = 0;
    for (size_t i = 0; i < mParts.size(); ++i)
    {
        missing = missing || !mParts[i];
        // The found byte holds one bit a part, only for the first kPartsARecordHolds parts; later
        // parts come back through RestorePart.
        if (mParts[i] && i < static_cast<size_t>(kPartsARecordHolds))
            found |= static_cast<uint8_t>(1u << i);
    }
    // Parts still fading with none missing save as complete, since the fade's end would set it.
    if (!mFadingParts.empty() && !missing)
        flags |= kComplete;
    out.push_back(flags);
    out.push_back(found);
    out.push_back(mPartsFound);
    // Home is saved as whole numbers after flags, found bits and count: eleven bytes in all.
    PutInt32(out, ScriptNumberToInt(mHomePosition.x));
    PutInt32(out, ScriptNumberToInt(mHomePosition.y));
}

bool GameplayInventory::RestoreState(const uint8_t* record, size_t size)
{
    if (record == nullptr || size < kSavedStateSize)
    {
        Log("ERROR: Inventory object '%s': a saved record of %d bytes is too short", mName.c_str(),
            static_cast<int>(size));
        return false;
    }
    // A used object keeps only the used flag and all its parts; the rest of the record is ignored.
    mFlags = record[0];
    if ((mFlags & kUsed) != 0)
    {
        mPartsFound = mPartCount;
        mParts.assign(mPartCount, true);
        mFlags = kUsed;
        return true;
    }
    // Shown objects get shown and visible back and request textures; visible ones request them
    // too.
    if ((mFlags & kShown) != 0)
    {
        mFlags |= kShown | kVisible;
        RefreshCollisionMask();
    }
    else if ((mFlags & kVisible) != 0)
    {
        RefreshCollisionMask();
    }
    bool missing = false;
    for (size_t i = 0; i < mParts.size(); ++i)
    {
        // Parts past the record's capacity come back unfound until RestorePart.
        mParts[i] = i < static_cast<size_t>(kPartsARecordHolds) && (record[1] >> i & 1u) != 0;
        missing = missing || !mParts[i];
    }
    if (!missing && !mParts.empty())
    {
        mFlags |= kComplete;
        // A complete object shows no parts bar.
        mBarTransform.SetAlpha(0.0f);
    }
    mPartsFound = record[2];
    UpdateProgress();
    mHomePosition =
        TVec2(static_cast<float>(GetInt32(record + 3)), static_cast<float>(GetInt32(record + 7)));
    return true;
}

void GameplayInventory::RestorePart(int32_t part)
{
    // Only parts beyond the record's capacity, within range, on an unused object are restored;
    // they are numbered from 1.
    if (part <= kPartsARecordHolds || static_cast<size_t>(part) > mParts.size() ||
        (mFlags & kUsed) != 0)
        return;
    mParts[static_cast<size_t>(part - 1)] = true;
    if (std::find(mParts.begin(), mParts.end(), false) != mParts.end())
        return;
    mFlags |= kComplete;
    mBarTransform.SetAlpha(0.0f);
}

// --- per frame ----------------------------------------------------------------------------------

void GameplayInventory::FollowPointer(TIntPoint point)
{
    // Follows the pointer only when both held and following the mouse.
    if ((mFlags & (kHeld | kFollowsMouse)) == (kHeld | kFollowsMouse))
        mImageTransform.SetPosition(static_cast<float>(point.x), static_cast<float>(point.y), 1.0f);
}

void GameplayInventory::Update(uint32_t elapsed)
{
    if (Settings* settings = Settings::Instance())
        FollowPointer(TIntPoint{settings->mMouseX, settings->mMouseY});
    // While moving, the particle locus tracks the picture each frame.
    if ((mFlags & kMoving) != 0)
    {
        mLocus.mValue[0] = mImageTransform.GetX();
        mLocus.mValue[1] = mImageTransform.GetY();
    }
    if (mParticleSystem != nullptr)
    {
        mParticleSystem->Update(static_cast<int32_t>(elapsed));
        TScript* script = mParticleSystem->GetScript();
        // The system is dropped once no particles are left and its script is inactive or absent.
        if (mParticleSystem->GetParticleCount() == 0 &&
            (script == nullptr || script->GetGlobalNumber("gActive") == 0))
            mParticleSystem.reset();
    }
    // The glow and offset animate only when hovering changes, to the hovered or start offset.
    if (mHovered != mRolloverShown)
    {
        const TVec2& to = mHovered ? mRolloverOffset : mRolloverStartOffset;
        RemoveTransforms(&mRolloverTransform);
        Run(&mRolloverTransform,
            Alpha(mTimeRolloverGlow, mHovered ? 1.0f : 0.0f, 0, Move(mTimeRolloverOffset, to)),
            nullptr);
        mRolloverShown = mHovered;
    }
    // Hovering stays true only if set again before the next Update.
    mHovered = false;
}

void GameplayInventory::StartParticles()
{
    mParticleSystem = std::make_shared<TLuaParticleSystem>();
    mParticleSystem->RegisterFunction("dLocus", &mLocus);
    mParticleSystem->RegisterFunction("dSize", &mSize);
    // A system is made first, then dropped when no particle file is named.
    if (mParticlesName.Length() == 0)
    {
        mParticleSystem.reset();
        return;
    }
    mParticleSystem->Load(mParticlesName);
    if (TScript* script = mParticleSystem->GetScript())
        script->SetGlobalNumber("gActive", 1);
}

void GameplayInventory::StopParticles()
{
    if (mParticleSystem != nullptr)
        if (TScript* script = mParticleSystem->GetScript())
            script->SetGlobalNumber("gActive", 0);
}

void GameplayInventory::DrawParticles(const TDrawSpec& spec)
{
    if (mParticleSystem != nullptr)
        mParticleSystem->Draw(TVec3(spec.mMatrix.m[2][0], spec.mMatrix.m[2][1], 0.0f));
}

// --- drawing ------------------------------------------------------------------------------------

void GameplayInventory::DrawFrame(int32_t frame, const TDrawSpec& parent, float shade,
                                  float alphaFactor)
{
    TDrawSpec& spec = mImageSprite->GetSpec();
    const TVec4 colour = spec.mColor;
    const float alpha = spec.mAlpha;
    // The shade replaces the colour but keeps its alpha: shade 0 draws the frame black, as a
    // shadow.
    spec.mColor = TVec4(shade, shade, shade, colour.w);
    spec.mAlpha = alpha * alphaFactor;
    // Colour and alpha are restored after the draw, so the spec keeps its own values.
    mImageSprite->SetFrame(frame);
    mImageSprite->Draw(parent, 0);
    spec.mColor = colour;
    spec.mAlpha = alpha;
}

TDrawSpec GameplayInventory::RolloverMoved(const TDrawSpec& parent) const
{
    const TDrawSpec& rollover = mRolloverSprite->GetSpec();
    // The parent shifted by the rollover's translation, so lifted parts move with the glow.
    return TDrawSpec(TVec2(rollover.mMatrix.m[2][0], rollover.mMatrix.m[2][1])).Combine(parent);
}

void GameplayInventory::DrawRolloverAndShadow(const TDrawSpec& parent)
{
    mRolloverSprite->Draw(mImageSprite->GetSpec().Combine(parent), 0);
    DrawFrame(0, parent, 0.0f, mOffsetAlpha);
}

void GameplayInventory::DrawParts(const TDrawSpec& spec)
{
    // Parts draw from last to first; part i is frame i + 2, and a fading part takes the shared
    // fade alpha.
    for (size_t i = mParts.size(); i-- > 0;)
    {
        if (!mParts[i])
            continue;
        bool fading = false;
        for (int32_t index : mFadingParts)
            fading = fading || index == static_cast<int32_t>(i);
        DrawFrame(static_cast<int32_t>(i) + 2, spec, 1.0f, fading ? mPartFadeSpec.mAlpha : 1.0f);
    }
}

void GameplayInventory::DrawSilhouette(const TDrawSpec& spec)
{
    mImageSprite->SetFrame(1);
    mImageSprite->Draw(spec, 0);
}

void GameplayInventory::Draw(const TDrawSpec& parent)
{
    // Four looks: lifted parts, held or in scene, complete, or a silhouette with found parts.
    if ((mFlags & kVisible) == 0)
        return;
    if (mLiftedParts)
    {
        DrawRolloverAndShadow(parent);
        const TDrawSpec lifted = RolloverMoved(parent);
        DrawSilhouette(lifted);
        DrawFrame(0, lifted, 0.0f, mSilhouetteAlpha);
        DrawParts(lifted);
        DrawProgressBar(parent);
        return;
    }
    // Held or in scene: the whole picture, plus an additive hilight while its pulse is above zero.
    if ((mFlags & (kHeld | kInScene)) != 0)
    {
        DrawFrame(0, parent, 1.0f, 1.0f);
        if (mHilightSpec.mAlpha > 0.0f)
        {
            TRenderer* renderer = TRenderer::Instance();
            if (renderer != nullptr)
                renderer->SetBlendMode(2);
            mImageSprite->Draw(mHilightSpec.Combine(parent), 0);
            if (renderer != nullptr)
                renderer->SetBlendMode(0);
        }
    }
    else if ((mFlags & kComplete) != 0)
    {
        DrawRolloverAndShadow(parent);
        DrawFrame(0, RolloverMoved(parent), 1.0f, 1.0f);
    }
    else
    {
        DrawSilhouette(parent);
        DrawFrame(0, parent, 0.0f, mSilhouetteAlpha);
        DrawParts(parent);
    }
    DrawParticles(parent);
    DrawProgressBar(parent);
}

// --- progress bar -------------------------------------------------------------------------------

void GameplayInventory::CreateProgressBar(const TLuaTable&, const TLuaTable& shared)
{
    const float barY = ReadFloat(shared, "bary");
    const struct
    {
        const char* key;
        std::shared_ptr<TSprite>& sprite;
    } pieces[] = {{"fillleft", mFillLeft},       {"fillcenter", mFillCenter},
                  {"fillright", mFillRight},     {"frameleft", mFrameLeft},
                  {"framecenter", mFrameCenter}, {"frameright", mFrameRight}};
    for (const auto& piece : pieces)
    {
        const TString name = shared.GetString(piece.key);
        // A piece that cannot load keeps no texture: no width, nothing drawn.
        piece.sprite->SetTexture(name.Length() != 0 ? TTexture::Get(name, 0) : nullptr);
        TDrawSpec& spec = piece.sprite->GetSpec();
        spec.mFlags |= kDrawOrigin;
        spec.mOrigin = TVec2(0.0f, 0.0f);
    }
    // The fill sits at its own offset below the bar's top.
    const float fillY = barY + ReadFloat(shared, "barfilly");
    const float half = mBarWidth * 0.5f;
    // Placed about the centre: bar width 40 and a left piece 6 wide put the left at -26, the
    // centre run at -20 and the right at 20.
    PlaceAt(*mFrameLeft, -half - static_cast<float>(mFrameLeft->GetTextureWidth()), barY);
    PlaceAt(*mFrameCenter, -half, barY);
    PlaceAt(*mFrameRight, half, barY);
    PlaceAt(*mFillLeft, -half - static_cast<float>(mFillLeft->GetTextureWidth()), fillY);
    PlaceAt(*mFillCenter, -half, fillY);
    PlaceAt(*mFillRight, half, fillY);
    // The bar's starting alpha defaults to 1.
    mBarTransform.SetAlpha(ReadFloat(shared, "progressbaralpha", 1.0));
    UpdateProgress();
}

void GameplayInventory::UpdateProgress()
{
    // Without parts there is nothing to show progress of: an empty bar that stays.
    const float ratio =
        mPartCount != 0 ? static_cast<float>(mPartsFound) / static_cast<float>(mPartCount) : 0.0f;
    // The bar transform's x is the fill: 3 of 4 parts on a bar 40 wide moves it to 30, which
    // GetBarFill reads back.
    Run(&mBarTransform, Move(mFillTime, TVec2(mBarWidth * ratio, 0.0f)), nullptr);
    // A full bar then fades out.
    if (ratio == 1.0f)
        Run(&mBarTransform, Alpha(mFillTime, 0.0f), nullptr);
}

float GameplayInventory::GetBarFill() const
{
    return mBarSpec.mMatrix.m[2][0];
}

void GameplayInventory::DrawProgressBar(const TDrawSpec& parent)
{
    // No bar for held, complete or in-scene objects, or once its alpha reaches zero.
    if ((mFlags & (kHeld | kComplete | kInScene)) != 0 || mBarSpec.mAlpha == 0.0f)
        return;
    const float fill = GetBarFill();
    TDrawSpec alpha;
    alpha.mAlpha = mBarSpec.mAlpha;
    const TDrawSpec& image = mImageSprite->GetSpec();
    const TDrawSpec bar = image.Combine(alpha.Combine(parent));
    TRect left;
    TRect right;
    mFrameLeft->GetBounds(left, image, 0);
    mFrameRight->GetBounds(right, image, 0);
    // The rect is kept from this draw for HitTestProgressBar, so hit tests use the last drawn
    // place.
    mBarRect = TRect(left.left, left.top, right.right, right.bottom);
    mFrameLeft->Draw(bar, 0);
    if (fill > 0.0f)
        mFillLeft->Draw(bar, 0);
    // One centre column a pixel across the width, filled where the column is below the fill: width
    // 40, fill 30 draws 40 frame columns and 30 fill columns.
    for (int32_t c = 0; static_cast<float>(c) < mBarWidth; ++c)
    {
        const TDrawSpec column = TDrawSpec(TVec2(static_cast<float>(c), 0.0f)).Combine(bar);
        mFrameCenter->Draw(column, 0);
        if (static_cast<float>(c) < fill)
            mFillCenter->Draw(column, 0);
    }
    mFrameRight->Draw(bar, 0);
    // The right fill cap shows only when the fill equals the width exactly.
    if (fill == mBarWidth)
        mFillRight->Draw(bar, 0);
}

bool GameplayInventory::HitTestProgressBar(const TIntPoint& point)
{
    // Half-open like the HUD's test: the right and bottom edges are outside.
    return point.x >= mBarRect.left && point.x < mBarRect.right && point.y >= mBarRect.top &&
           point.y < mBarRect.bottom;
}
