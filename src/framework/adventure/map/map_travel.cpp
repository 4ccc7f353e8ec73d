// MapTravel: the vignette's construction from its table, its phases on four transforms, the
// endless swing, the particles that follow the object, the travel sound and the drawing order.
#include "framework/adventure/map/map_travel.h"

#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/sound/audio_manager.h"
#include "framework/sound/sound_play_record.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/widgets/animated_bitmap.h"
#include "particles/lua_particle_system.h"
#include "platform/log.h"
#include "platform/strings/number_pattern.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>

namespace
{

// The object comes in on the framework's 0.0 curve (it starts half way) and leaves easing out.
constexpr float kArriveSmoothing = 0.0f;
// Runs the travel vignette of the map screen. The constructor reads timings, pictures, a sound and
// particles from one travel entry, and the map then calls FadeInLayer, ShowLayers, StartTravel and
// HideLayers in turn. Four transforms carry the state: the layer's alpha fades the map picture,
// the scene's alpha fades backdrop, foreground and particles, the object transform moves the
// travelling picture across, and the swing transform rocks it. ShowLayers, HideLayers and
// StartTravel share one completion slot that OnPhaseEnd fires and empties. Update advances the
// bitmaps and particles and restarts the swing, and Draw combines the specs.
constexpr float kLeaveSmoothing = -0.75f;

// Builds an animated bitmap from the named inner table, or returns null when that table is absent.
std::shared_ptr<AnimatedBitmap> OptionalBitmap(const TLuaTable& table, const char* key)
{
    std::unique_ptr<TLuaTable> inner(table.GetTable(key));
    return inner != nullptr ? AnimatedBitmap::Create(*inner) : nullptr;
}

} // namespace

// Uses the same clamp as the map's style times: 2500.9 reads as 2500, a negative, missing or NaN
// value as 0, and values past the 32-bit range as 4294967295.
uint32_t MapTravel::ReadMs(const TLuaTable& table, const char* key)
{
    double value = table.GetNumber(key, 0);
    return value > 0 ? static_cast<uint32_t>(std::min(value, 4294967295.0)) : 0u;
}

MapTravel::MapTravel(const TLuaTable& entry, uint8_t location)
    : mMapImage(TSprite::Create(0)), mLayerTransform(&mLayerSpec), mObjectTransform(&mObjectSpec),
      mSceneTransform(&mSceneSpec), mSwingTransform(&mSwingSpec),
      mLocus(std::make_shared<ParticleVector>()), mAlphaValue(std::make_shared<ParticleVector>())
{
    mLocus->mWidth = 2;
    mAlphaValue->mWidth = 1;
    mTravelTime = MapTravel::ReadMs(entry, "traveltime");
    mTravelDelayTime = MapTravel::ReadMs(entry, "traveldelaytime");
    mLayerFadeTime = MapTravel::ReadMs(entry, "layerfadetime");
    // spacetravelx and soundgroupid go through the same clamp, so both are whole numbers of at
    // least 0.
    mSpaceTravelX = MapTravel::ReadMs(entry, "spacetravelx");
    mSoundFade = MapTravel::ReadMs(entry, "soundfade");
    mSoundGroupId = MapTravel::ReadMs(entry, "soundgroupid");

    // Layer and scene start at alpha 0 and the object at x -1000, so nothing of the vignette shows
    // before the phases run.
    mLayerTransform.SetAlpha(0);
    mObjectTransform.SetX(-1000);
    mSceneTransform.SetAlpha(0);

    const TString map = entry.GetString("map", "");
    TString picture;
    // The picture pattern takes the location byte itself, which is the stop number less one.
    if (map.Length() != 0 && !FormatNumberPattern(map, location, picture))
        Log("MapTravel: the \"map\" pattern '%s' does not name one number; no picture",
            map.c_str());
    if (picture.Length() != 0)
        mMapImage->SetTexture(TTexture::Get(picture, 0));
    mMapImage->GetSpec().mFlags |= kDrawOrigin;

    TString sound = entry.GetString("sound", "");
    if (sound.Length() != 0)
        if (AudioManager* audio = AudioManager::Instance())
            mSound = audio->Play(sound, false);

    std::unique_ptr<TLuaTable> travel(entry.GetTable("travel"));
    if (travel == nullptr)
    {
        // Without its travel table the vignette has no object, and the children, backdrop,
        // foreground and particles are not read.
        ReportError("Cannot find table 'travel' for MapTravel!", "maptravel", 95, true);
        return;
    }
    mObject = AnimatedBitmap::Create(*travel);
    // midpointx and y place the middle of the crossing, where the arrival half ends.
    mMidpointX = static_cast<float>(travel->GetNumber("midpointx", 0));
    mY = static_cast<float>(travel->GetNumber("y", 0));
    mTimeSecondary = MapTravel::ReadMs(*travel, "timesecondary");
    mOscillateAmount = static_cast<float>(travel->GetNumber("oscillateamount", 0));
    mRotateAmount = static_cast<float>(travel->GetNumber("rotateamount", 0));
    mChildren = OptionalBitmap(*travel, "children");
    mBackground = OptionalBitmap(entry, "background");
    mForeground = OptionalBitmap(entry, "foreground");

    std::unique_ptr<TLuaTable> particles(entry.GetTable("particles"));
    if (particles != nullptr)
    {
        mParticles = std::make_shared<TLuaParticleSystem>();
        mParticleOffset = TVec2(static_cast<float>(particles->GetNumber("xoffset", 0)),
                                static_cast<float>(particles->GetNumber("yoffset", 0)));
        // Update feeds dLocus the object's place and dAlpha the scene's alpha, so the particles
        // follow and fade with the object.
        mParticles->RegisterFunction("dLocus", mLocus.get());
        mParticles->RegisterFunction("dAlpha", mAlphaValue.get());
        mParticles->Load(particles->GetString("script", ""));
    }
}

MapTravel::~MapTravel()
{
    if (mSound != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Stop(mSound, false);
    if (TransformManager* transforms = TransformManager::Instance())
        for (TM_Transform* target : Transforms())
            transforms->RemoveTransforms(target);
}

void MapTravel::FadeInLayer(uint32_t ms)
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    auto* list = new TM_InstructionList;
    // Fades from the layer's current alpha, 0 after construction, to 1 with no completion
    // callback.
    list->push_back(new TM_Alpha(ms, 1.0f, kFromCurrent, 0, kEaseSmoothing));
    transforms->AddTransform(&mLayerTransform, list);
}

void MapTravel::ShowLayers(const Callback& done)
{
    FadeScene(1.0f, done);
}

void MapTravel::HideLayers(const Callback& done)
{
    FadeScene(0.0f, done);
}

void MapTravel::FadeScene(float to, const Callback& done)
{
    // Stored before the transform starts, so a second call before the first ends replaces the
    // first completion.
    mCompletion = done;
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
    {
        // Without a transform manager the alpha jumps and the completion runs at once.
        mSceneTransform.SetAlpha(to);
        OnPhaseEnd(this, &mSceneTransform, 0);
        return;
    }
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Alpha(mLayerFadeTime, to, kFromCurrent, 0, kEaseSmoothing));
    transforms->AddTransform(&mSceneTransform, list, nullptr,
                             new Callback(this, &MapTravel::OnPhaseEnd));
}

uint32_t MapTravel::StartTravel(const Callback& done)
{
    mCompletion = done;
    float width = 0;
    float pivotX = 0;
    if (mObject != nullptr)
    {
        width = static_cast<float>(mObject->GetWidth());
        if (mObject->GetSprite() != nullptr)
            pivotX = mObject->GetSprite()->GetSpec().mOrigin.x;
    }
    // Far enough that the object is wholly off the screen on either side.
    const float distance =
        std::max(width + mMidpointX - pivotX, pivotX + kScreenWidth - mMidpointX);
    const float space = static_cast<float>(mSpaceTravelX);
    mStart = TVec2(mMidpointX - distance - space, mY);
    const TVec2 middle(mMidpointX, mY);
    mEnd = TVec2(mMidpointX + distance + space, mY);
    // Each half takes half the travel time, truncated, so 3001 gives two halves of 1500.
    const uint32_t half = mTravelTime / 2;

    if (TransformManager* transforms = TransformManager::Instance())
    {
        auto* in = new TM_InstructionList;
        in->push_back(new TM_Move(half, true, middle, mStart, 0, kArriveSmoothing));
        // Arrival and departure run on one transform id; the departure waits traveldelaytime and
        // then eases out.
        uint32_t id = transforms->AddTransform(&mObjectTransform, in, nullptr,
                                               new Callback(this, &MapTravel::OnPhaseEnd));
        auto* out = new TM_InstructionList;
        out->push_back(new TM_Move(half, true, mEnd, middle, mTravelDelayTime, kLeaveSmoothing));
        transforms->AppendToTransform(id, out);
    }
    mSwingDue = Swings();

    if (mSound != 0)
        if (AudioManager* audio = AudioManager::Instance())
        {
            if (mSoundGroupId != 0)
            {
                // The ramp is deleted here when GetGroupVolume returns false, and left with the
                // audio manager otherwise.
                auto* ramp = new SoundFade(mSoundFade, 0, 1.0f, 0.0f);
                if (!audio->GetGroupVolume(static_cast<int32_t>(mSoundGroupId), ramp))
                    delete ramp;
            }
            audio->PlayIndex(mSound);
            mSoundPlaying = true;
        }
    // Example: traveltime 3000 and traveldelaytime 500 return 3500, which is the length of the
    // map's marker move.
    return mTravelDelayTime + mTravelTime;
}

void MapTravel::OnPhaseEnd(void* object, TM_Transform*, uint32_t id)
{
    auto* travel = static_cast<MapTravel*>(object);
    // A phase that ends with no completion pending does nothing more.
    if (!travel->mCompletion)
        return;
    // Cleared before the call, so that a completion the call installs stays.
    Callback done = *travel->mCompletion;
    travel->mCompletion.reset();
    done.Call(nullptr, id);
}

void MapTravel::OnSwingEnd(void* object, TM_Transform*, uint32_t)
{
    auto* travel = static_cast<MapTravel*>(object);
    // The swing is flagged rather than restarted here, so StartSwing runs from Update.
    travel->mSwingDue = travel->Swings();
}

void MapTravel::StartSwing()
{
    mSwingDue = false;
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    const uint32_t half = mTimeSecondary / 2;
    // With timesecondary 1000 and rotateamount 10, the angle goes from 0 to 10 in 500 and back to
    // 0 over the next 500, while the object moves from +oscillate to -oscillate over the full
    // 1000. The second half mirrors this with sign -1.
    auto cycleHalf = [&](float sign)
    {
        auto* list = new TM_InstructionList;
        if (mRotateAmount != 0)
        {
            list->push_back(
                new TM_Rotate(half, true, sign * mRotateAmount, 0, 0, kLinearSmoothing));
            list->push_back(
                new TM_Rotate(half, true, 0, sign * mRotateAmount, half, kLinearSmoothing));
        }
        if (mOscillateAmount != 0)
            list->push_back(new TM_Move(mTimeSecondary, true, TVec2(0, -sign * mOscillateAmount),
                                        TVec2(0, sign * mOscillateAmount), 0, kEaseSmoothing));
        return list;
    };
    uint32_t id = transforms->AddTransform(&mSwingTransform, cycleHalf(1.0f), nullptr,
                                           new Callback(this, &MapTravel::OnSwingEnd));
    // Appended to the same id, the mirrored half follows the first.
    transforms->AppendToTransform(id, cycleHalf(-1.0f));
}

void MapTravel::Update()
{
    // While paused nothing here advances, including the travelling object's animation, which Pause
    // does not pause itself.
    if (mPaused)
        return;
    for (const auto& bitmap : {mObject, mChildren, mBackground, mForeground})
        if (bitmap != nullptr)
            bitmap->Update();
    if (mParticles != nullptr)
    {
        // The locus sums the crossing position, the particle offset and the swing's offset.
        mLocus->mValue[0] = mObjectTransform.GetX() + mParticleOffset.x + mSwingTransform.GetX();
        mLocus->mValue[1] = mObjectTransform.GetY() + mParticleOffset.y + mSwingTransform.GetY();
        mAlphaValue->mValue[0] = mSceneTransform.GetAlpha();
        DeltaTime* clock = DeltaTime::Instance();
        mParticles->Update(static_cast<int32_t>(clock != nullptr ? clock->GetStep() : 0));
    }
    if (mSwingDue)
        StartSwing();
}

void MapTravel::Draw()
{
    // The object's place combines the swing, crossing and layer specs, so the layer fade also
    // fades the object; the backdrop and foreground use the scene and layer specs.
    const TDrawSpec objectPlace = mSwingSpec.Combine(mObjectSpec.Combine(mLayerSpec));
    const TDrawSpec scene = mSceneSpec.Combine(mLayerSpec);
    if (mBackground != nullptr)
        mBackground->Draw(scene);
    if (mObject != nullptr)
        mObject->Draw(objectPlace);
    if (mParticles != nullptr)
        mParticles->Draw(TVec3(0, 0, 0));
    // Children draw in the object sprite's own frame within that place, so they follow its origin
    // and swing.
    if (mChildren != nullptr && mObject != nullptr && mObject->GetSprite() != nullptr)
        mChildren->Draw(mObject->GetSprite()->GetSpec().Combine(objectPlace));
    if (mForeground != nullptr)
        mForeground->Draw(scene);
}

void MapTravel::Pause()
{
    mPaused = true;
    if (TransformManager* transforms = TransformManager::Instance())
        for (TM_Transform* target : Transforms())
            transforms->PauseTransforms(target);
    for (const auto& bitmap : {mChildren, mBackground, mForeground})
        if (bitmap != nullptr)
            bitmap->Pause();
    // Only a sound that StartTravel began is paused.
    if (mSoundPlaying)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Pause(mSound);
}

void MapTravel::Resume()
{
    if (TransformManager* transforms = TransformManager::Instance())
        for (TM_Transform* target : Transforms())
            transforms->ResumeTransforms(target);
    for (const auto& bitmap : {mChildren, mBackground, mForeground})
        if (bitmap != nullptr)
            bitmap->Resume();
    if (mSoundPlaying)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Resume(mSound);
    mPaused = false;
}
