// Hidden items: keys from the two tables, the two drawing passes and their cross-fade, the hit
// test, the found animation (turn and fade, arc, arrival, fade-away) and the particle effects.
#include "framework/adventure/entities/gameplay_item.h"

#include "framework/adventure/entities/gameplay_particle.h"
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "framework/transforms/transform_target.h"
#include "particles/lua_particle_system.h"
#include "render/renderer/draw_spec.h"
#include "render/sprites/animated_texture.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lauxlib.h"
#include "script/lua_object_wrapper.h"
#include "script/script.h"

#include <algorithm>

namespace
{
// The late fall of the flight's second move.
constexpr float kArcFallSmoothing = -0.75f;

// A duration from content: truncated toward zero, never negative.
int32_t ReadTime(const TLuaTable& table, const char* key)
{
    // For example, a content value of -3.7 becomes -3 and then 0; 250.9 becomes 250.
    return std::max(ScriptNumberToInt(table.GetNumber(key, 0)), 0);
}

// The framework's 2-D transform turns the whole matrix, its translation too, which would swing a
// placed picture about the screen's corner while it turns: this one turns the picture about its
// own position.
class PivotTransform2D : public TM_Transform2D
{
public:
    using TM_Transform2D::TM_Transform2D;
    // All three rotation setters go through KeepingPosition, so whichever one a transform calls,
    // the item turns where it stands.
    void SetRotationZ(float r) override
    {
        KeepingPosition([&] { TM_Transform2D::SetRotationZ(r); });
    }
    void SetRotation(const TVec3& rotation) override
    {
        KeepingPosition([&] { TM_Transform2D::SetRotation(rotation); });
    }
    void SetRotation(float x, float y, float z) override
    {
        KeepingPosition([&] { TM_Transform2D::SetRotation(x, y, z); });
    }

private:
    template <class Turn> void KeepingPosition(Turn turn)
    {
        // The translation sits in the matrix's third row, the same cells StartFlight and GetRect
        // read as the position.
        float(&m)[3][3] = GetSpec()->mMatrix.m;
        const float x = m[2][0];
        const float y = m[2][1];
        // The turn rewrites the whole matrix; writing the saved x and y back afterwards undoes
        // only the translation's swing and keeps the new rotation.
        turn();
        m[2][0] = x;
        m[2][1] = y;
    }
};
} // namespace

// mTransform works on the image sprite's spec, so moving, turning and fading it changes the drawn
// picture; the mask keeps a spec of its own.
GameplayItem::GameplayItem(const TLuaTable& item, const TLuaTable& itemInfo)
    : GameplayEntity(item, kTypeItem), mImage(TAnimatedSprite::Create(0)),
      mMask(TSprite::Create(0)), mTransform(std::make_unique<PivotTransform2D>(&mImage->GetSpec()))
{
    mInventoryName = item.GetString("inventory");
    mImageName = item.GetString("image");
    // These keys come from itemInfo, which is shared by the location's items; only inventory,
    // image, parts, x and y come from the item's own table.
    mMaskSuffix = itemInfo.GetString("imagemask");
    mParticleScript = itemInfo.GetString("particles");
    mSplashScript = itemInfo.GetString("particlesplash");
    mRotateFound = static_cast<float>(itemInfo.GetNumber("rotatefound", 0));
    mDistanceArc = static_cast<float>(itemInfo.GetNumber("distancearc", 0));
    mTimeFound = ReadTime(itemInfo, "timefound");
    mTimeVisible = ReadTime(itemInfo, "timevisible");
    mTimeToInventory = ReadTime(itemInfo, "timetoinventory");
    mTimeFadeAway = ReadTime(itemInfo, "timefadeaway");
    // The locus carries two values, the item's x and y, which Update writes each step for the
    // particle scripts' "dLocus".
    mLocus.mWidth = 2;
    // The mask draws about its origin, which LoadTextures sets to the image's registration point
    // so that mask and image line up.
    mMask->GetSpec().mFlags |= kDrawOrigin;

    std::unique_ptr<TLuaTable> parts(item.GetTable("inventoryparts"));
    if (parts == nullptr)
    {
        ReportError(TString::Format("Item '%s' has no \"inventoryparts\" table, which every item "
                                    "needs",
                                    mName.c_str())
                        .c_str(),
                    "gameplayitem", 40, true);
        // Returning here leaves kScenePass unset and the position at zero, so such an item is not
        // drawn in the scene pass.
        return;
    }
    // luaL_getn reads the length of the table just pushed; it is popped again so the Lua stack is
    // left as it was found.
    lua_State* L = parts->GetState();
    parts->Push();
    const int count = luaL_getn(L, -1);
    lua_pop(L, 1);
    // Lua sequences start at 1; each part is truncated to an integer, and a missing one reads 0.
    for (int i = 1; i <= count; ++i)
        mInventoryParts.push_back(ScriptNumberToInt(parts->GetNumberAt(i, 0)));
    // A new item draws only in the scene pass; the overlay pass is turned on later, by
    // StartFoundAnimation or Land.
    mFlags |= kScenePass;
    mTransform->SetX(static_cast<float>(item.GetNumber("x", 0)));
    mTransform->SetY(static_cast<float>(item.GetNumber("y", 0)));
}

GameplayItem::~GameplayItem()
{
    // Removing the transforms first keeps the callbacks that hold `this` (OnTurned, OnArrived,
    // OnFadedAway and the own callback) from running on a destroyed item.
    if (TransformManager* manager = TransformManager::Instance())
        manager->RemoveTransforms(mTransform.get());
    // The systems were given a pointer to mLocus; they are dropped in the destructor body, which
    // runs before any member is destroyed.
    mParticles.reset();
    mSplash.reset();
}

void GameplayItem::Update(uint32_t elapsedMs)
{
    // The locus follows the transform, so the effects follow the item along its flight.
    mLocus.mValue[0] = mTransform->GetX();
    mLocus.mValue[1] = mTransform->GetY();
    // Pointers to the members let reset() clear the member itself rather than a copy.
    for (std::shared_ptr<TLuaParticleSystem>* system : {&mParticles, &mSplash})
    {
        if (*system == nullptr)
            continue;
        (*system)->Update(static_cast<int32_t>(std::min<uint32_t>(elapsedMs, INT32_MAX)));
        // Stopped effects run out before they go.
        if ((*system)->GetParticleCount() == 0 &&
            (*system)->GetScript()->GetGlobalNumber("gActive") == 0)
            system->reset();
    }
    // The base runs last and tells a report that is due once the effects have stepped.
    GameplayEntity::Update(elapsedMs);
}

void GameplayItem::DrawImageAt(const TDrawSpec& parent, float alpha)
{
    // The alpha is changed only for this one draw and then put back, so the value the fades
    // animate is left untouched.
    const float own = mTransform->GetAlpha();
    mTransform->SetAlpha(alpha);
    mImage->Draw(parent, -1);
    mTransform->SetAlpha(own);
}

void GameplayItem::Draw(const TDrawSpec& parent)
{
    if ((mFlags & kShown) == 0 || (mFlags & kScenePass) == 0)
        return;
    mImage->SetFrame(0);
    if ((mFlags & kCrossFade) == 0)
    {
        mImage->Draw(parent, -1);
        return;
    }
    // Frame 0 stays whole until the alpha passes 0.5, then fades out with it.
    const float a = mTransform->GetAlpha();
    // For example, a = 0.8 gives 1 and a = 0.25 gives 0.5.
    DrawImageAt(parent, a <= 0.5f ? 2.0f * a : 1.0f);
}

void GameplayItem::DrawEffects(const TDrawSpec& parent)
{
    // Effects are drawn before the shown check, so a collected, hidden item's effects play on
    // until they die.
    for (const auto& system : {mParticles, mSplash})
        if (system != nullptr)
            DrawParticlesAt(*system, parent);
    if ((mFlags & kShown) == 0 || (mFlags & kOverlayPass) == 0)
        return;
    mImage->SetFrame(1);
    if ((mFlags & kCrossFade) == 0)
    {
        mImage->Draw(parent, -1);
        return;
    }
    // Frame 1 fades in until the alpha reaches 0.5, then stays whole.
    const float a = mTransform->GetAlpha();
    // For example, a = 0.8 gives 0.4 and a = 0.25 gives 1; at a = 0.5 both frames are whole, so
    // the picture never goes faint partway through the cross-fade.
    DrawImageAt(parent, a < 0.5f ? 1.0f : 2.0f * (1.0f - a));
}

void GameplayItem::DrawFoundImage(const TDrawSpec& spec)
{
    // This draws frame 1 under the caller's spec, whichever pass flags are set; it needs only
    // kShown.
    if ((mFlags & kShown) == 0)
        return;
    mImage->SetFrame(1);
    mImage->Draw(spec, -1);
}

void GameplayItem::Pause()
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->PauseTransforms(mTransform.get());
}

void GameplayItem::Resume()
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->ResumeTransforms(mTransform.get());
}

TRect GameplayItem::GetRect(const TDrawSpec& parent)
{
    // Combine places the image in screen space; left and top take the origin from the translation.
    // For example, a translation of (300, 200) with an origin of (40, 30) gives (260, 170).
    const TDrawSpec spec = mImage->GetSpec().Combine(parent);
    const int32_t left = ScriptNumberToInt(spec.mMatrix.m[2][0] - spec.mOrigin.x);
    const int32_t top = ScriptNumberToInt(spec.mMatrix.m[2][1] - spec.mOrigin.y);
    const std::shared_ptr<TAnimatedTexture> texture = mImage->GetAnimatedTexture();
    // Without a texture, the rectangle has zero size at that corner.
    const auto width = static_cast<int32_t>(texture ? texture->GetWidth() : 0);
    const auto height = static_cast<int32_t>(texture ? texture->GetHeight() : 0);
    return TRect(left, top, left + width, top + height);
}

TRect GameplayItem::GetPictureBox()
{
    std::shared_ptr<TAnimatedTexture> texture = mImage->GetAnimatedTexture();
    // Before textures are made, the picture is looked up by name, so its size and registration are
    // known early.
    if (texture == nullptr && mImageName.Length() > 0)
        texture = TAnimatedTexture::Get(mImageName, "", "");
    if (texture == nullptr)
        return TRect();
    const TVec2 registration = texture->GetRegistration();
    // For example, x = 300 with a registration x of 40 and a width of 80 gives left 260 and right
    // 340.
    const int32_t left = ScriptNumberToInt(mTransform->GetX() - registration.x);
    const int32_t top = ScriptNumberToInt(mTransform->GetY() - registration.y);
    return TRect(left, top, left + static_cast<int32_t>(texture->GetWidth()),
                 top + static_cast<int32_t>(texture->GetHeight()));
}

bool GameplayItem::HitTest(const TVec2& point, const TDrawSpec& parent)
{
    // A hidden or collected item keeps its mask until its textures go: it is not hit meanwhile.
    if ((mFlags & kShown) == 0 || (mFlags & kFound) != 0)
        return false;
    TRect bounds;
    mMask->GetBounds(bounds, mImage->GetSpec(), -1);
    // Points outside the mask's bounds are rejected before the texel test; right and bottom are
    // exclusive.
    if (point.x < static_cast<float>(bounds.left) || point.x >= static_cast<float>(bounds.right) ||
        point.y < static_cast<float>(bounds.top) || point.y >= static_cast<float>(bounds.bottom))
        return false;
    return mMask->HitTest(point, mImage->GetSpec().Combine(parent), kHitAlpha, -1);
}

bool GameplayItem::LoadState(const uint8_t* data, size_t size)
{
    // The base rejects a short block and restores the whole flag byte first.
    if (!GameplayEntity::LoadState(data, size))
        return false;
    if ((mFlags & kFound) != 0)
    {
        // A found item comes back hidden and inactive, with no animation and no report.
        Hide(false, nullptr);
        Deactivate(false, nullptr);
    }
    else if ((mFlags & kShown) != 0)
    {
        // A shown item is activated without animation, which also loads its textures and makes its
        // completion due at the next Update.
        Activate(false, nullptr);
    }
    return true;
}

void GameplayItem::SaveState(std::vector<uint8_t>& out)
{
    // For example, a found item flagged active and shown is saved with both bits cleared, keeping
    // kFound and the other bits.
    out.push_back((mFlags & kFound) != 0 ? static_cast<uint8_t>(mFlags & ~(kActive | kShown))
                                         : mFlags);
}

void GameplayItem::Activate(bool animate, WaitHandle&& report)
{
    // Activating also shows the item, and textures are made at once so that drawing and the hit
    // test work.
    mFlags |= kActive | kShown;
    HoldReport(std::move(report));
    CreateTextures();
    TransformManager* manager = TransformManager::Instance();
    // Without animation, or without a manager, the report is told at the next Update rather than
    // within this call.
    if (!animate || manager == nullptr)
    {
        mCompletionPending = 1;
        return;
    }
    // The fade starts from 0 and rises to 1 over timevisible; the own callback then ends the
    // change through Complete.
    mTransform->SetAlpha(0.0f);
    auto* list = new TM_InstructionList;
    list->push_back(
        new TM_Alpha(InstructionMs(mTimeVisible), 1.0f, kFromCurrent, 0, kEaseSmoothing));
    manager->AddTransform(mTransform.get(), list, NewOwnCallback(), nullptr);
}

std::vector<TString> GameplayItem::GetTextureNames() const
{
    // Hidden items preload nothing; the name given is the mask's, the image name plus the suffix.
    if ((mFlags & kShown) == 0)
        return {};
    return {mImageName + mMaskSuffix};
}

void GameplayItem::LoadTextures()
{
    if ((mFlags & kShown) == 0)
        return;
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(mImageName, "", "");
    mImage->SetTexture(texture);
    // A missing image is reported once, with "image" as the key that names a picture of frames.
    if (texture == nullptr && mImageName.Length() > 0)
        SayMissingPicture(mImageName, "image");
    const TVec2 registration = texture ? texture->GetRegistration() : TVec2(0, 0);
    // Found items keep the image for DrawFoundImage but get no mask, since HitTest ignores them.
    if ((mFlags & kFound) != 0)
        return;
    mMask->SetTexture(TTexture::Get(mImageName + mMaskSuffix, 0));
    mMask->GetSpec().mOrigin = registration;
}

void GameplayItem::CreateTextures()
{
    LoadTextures();
}

void GameplayItem::ReleaseTextures()
{
    // The image is dropped only once the item is found; the mask always goes, and LoadTextures
    // makes it again for an item not yet found.
    if ((mFlags & kFound) != 0)
        mImage->SetTexture(nullptr);
    mMask->SetTexture(nullptr);
}

void GameplayItem::StartParticles()
{
    // Each script that is named gets a fresh system in place of the earlier one; an empty name
    // leaves the earlier system as it was.
    for (auto [script, system] :
         {std::pair{&mParticleScript, &mParticles}, std::pair{&mSplashScript, &mSplash}})
    {
        if (script->Length() == 0)
            continue;
        auto made = std::make_shared<TLuaParticleSystem>();
        *system = made;
        // The system keeps a pointer to mLocus, which Update refreshes each step.
        made->RegisterFunction("dLocus", &mLocus);
        made->Load(*script);
        // While gActive is 1 the script emits; StopParticles sets it to 0, and Update drops the
        // system once its particle count reaches 0.
        made->GetScript()->SetGlobalNumber("gActive", 1);
    }
}

void GameplayItem::StopParticles()
{
    for (const auto& system : {mParticles, mSplash})
        if (system != nullptr)
            system->GetScript()->SetGlobalNumber("gActive", 0);
}

const TM_Transform* GameplayItem::GetChangeTransform() const
{
    // CanEndChange looks for running transforms on this one.
    return mTransform.get();
}

void GameplayItem::StartFoundAnimation(WaitHandle&& arrived, GameplayInventory* target)
{
    // kScenePass stays on, so both frames cross-fade while the item turns.
    mFlags |= kOverlayPass | kCrossFade;
    // The animation's arrival takes over: an earlier change's pending end must not fire it, and
    // its report is told now.
    mCompletionPending = 0;
    mHeldReport = std::move(arrived);
    mTarget = target;
    TransformManager* manager = TransformManager::Instance();
    if (manager == nullptr)
    {
        // Nothing could run the animation: the item arrives at once.
        StartParticles();
        Arrive();
        return;
    }
    auto* list = new TM_InstructionList;
    // The turn and the fade share timefound, so they end together and OnTurned starts the flight.
    list->push_back(new TM_Rotate(InstructionMs(mTimeFound), true, mRotateFound, kFromCurrent, 0,
                                  kEaseSmoothing));
    list->push_back(new TM_Alpha(InstructionMs(mTimeFound), 0.0f, 1.0f, 0, kEaseSmoothing));
    // The running transforms, such as an activation fade, are removed first, so that their
    // callbacks (the own callback among them) cannot tell the arrival report early.
    manager->RemoveTransforms(mTransform.get());
    manager->AddTransform(mTransform.get(), list, new Callback(this, &GameplayItem::OnTurned),
                          nullptr);
    StartParticles();
}

void GameplayItem::OnTurned(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayItem*>(object)->StartFlight();
}

void GameplayItem::StartFlight()
{
    // The flight starts from the image matrix's translation, where the turn left the item.
    const TMat3& matrix = mImage->GetSpec().mMatrix;
    const TVec2 from(matrix.m[2][0], matrix.m[2][1]);
    TVec2 d(0, 0);
    // With no target, d stays zero: the item rises by the arc and falls back where it was.
    if (mTarget != nullptr)
    {
        TM_Transform2D& image = mTarget->GetImageTransform();
        d = TVec2(image.GetX() - from.x, image.GetY() - from.y);
    }
    // The alpha returns to 1, and with the cross-fade and the scene pass off, only frame 1 draws,
    // in the overlay pass.
    mTransform->SetAlpha(1.0f);
    mFlags &= static_cast<uint8_t>(~(kCrossFade | kScenePass));
    // x runs straight to the target while y rises by the arc and falls onto it late.
    auto* list = new TM_InstructionList;
    // The two moves add up to d: for example, d = (200, 150) with an arc of 100 gives (200, -100)
    // and then (0, 250).
    list->push_back(new TM_Move(InstructionMs(mTimeToInventory), false, TVec2(d.x, -mDistanceArc),
                                TVec2(0, 0), 0, 1.0f));
    list->push_back(new TM_Move(InstructionMs(mTimeToInventory), false,
                                TVec2(0, d.y + mDistanceArc), TVec2(0, 0), 0, kArcFallSmoothing));
    TransformManager::Instance()->AddTransform(
        mTransform.get(), list, new Callback(this, &GameplayItem::OnArrived), nullptr);
}

void GameplayItem::OnArrived(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayItem*>(object)->Arrive();
}

void GameplayItem::Arrive()
{
    // kFound is set before the fade, so HitTest ignores the item from now on; moving the handle
    // out keeps a later Complete from telling it a second time.
    mFlags |= kFound;
    mCompletionPending = 0;
    WaitHandle arrived = std::move(mHeldReport);
    // The effects stop emitting but keep drawing until their particles die.
    StopParticles();
    if (TransformManager* manager = TransformManager::Instance())
    {
        auto* list = new TM_InstructionList;
        // The fade-away runs over timefadeaway; OnFadedAway then hides the item and releases its
        // textures.
        list->push_back(new TM_Alpha(InstructionMs(mTimeFadeAway), 0.0f, 1.0f, 0, kEaseSmoothing));
        manager->AddTransform(mTransform.get(), list,
                              new Callback(this, &GameplayItem::OnFadedAway), nullptr);
    }
    else
    {
        FinishFound();
    }
    // Last: whoever is told may let the item go.
    arrived.Tell(nullptr, 0);
}

// Land skips whatever is left of the animation: the item is set down whole in the overlay pass and
// finished at once.
void GameplayItem::Land()
{
    // Removing the transforms keeps OnTurned, OnArrived or OnFadedAway from running Arrive or
    // FinishFound again later.
    if (TransformManager* manager = TransformManager::Instance())
        manager->RemoveTransforms(mTransform.get());
    mTransform->SetAlpha(1.0f);
    mFlags &= static_cast<uint8_t>(~(kCrossFade | kScenePass));
    mFlags |= kOverlayPass;
    mCompletionPending = 0;
    WaitHandle arrived = std::move(mHeldReport);
    StopParticles();
    FinishFound();
    // As in Arrive, the report is told last, because whoever is told may let the item go.
    arrived.Tell(nullptr, 0);
}

void GameplayItem::OnFadedAway(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayItem*>(object)->FinishFound();
}

void GameplayItem::FinishFound()
{
    // The item is left hidden and inactive; with kFound set, ReleaseTextures drops the image as
    // well as the mask.
    mFlags &= static_cast<uint8_t>(~(kActive | kShown));
    mFlags |= kFound;
    ReleaseTextures();
}
