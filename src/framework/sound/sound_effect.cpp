// Sound effects.
#include "framework/sound/sound_effect.h"

#include "framework/sound/audio_manager.h"
#include "framework/core/frame_services.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Plays one sound picked at random from a table's list of sound specifiers through AudioManager,
// with an optional start delay, looping and a repeat gap. The constructor reads the list,
// appending a group query when groupid is set. ResolveSounds turns the specifiers into handles on
// a Start that finds mHandles empty. Update counts mPending down and calls Start at zero. Each
// Start makes a SoundCallBack and a SoundPlayRecord kept in mRecords. OnSoundEnd drops these and,
// when looping, re-arms mPending with mDelay. mCurrent names the handle in use, or -1. Table
// numbers go through ReadInt, which truncates toward zero and clamps to the int32 range.
int32_t ReadInt(const TLuaTable& table, const char* key)
{
    double value = std::trunc(table.GetNumber(key, 0));
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}
} // namespace

void SoundEffect::SoundCallBack::OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance,
                                            const std::shared_ptr<TSound>& next)
{
    // Passes itself along so the owner can find the matching record and shared pointer.
    mOwner->OnSoundEnd(this, instance, next);
}

std::shared_ptr<SoundEffect> SoundEffect::Create(const TLuaTable& table)
{
    return std::make_shared<SoundEffect>(table);
}

SoundEffect::SoundEffect(const TLuaTable& table)
{
    mLoop = table.GetBool("loop", false) ? 1 : 0;
    mName = table.GetString("name");
    // A negative delay counts as none: a pending time below zero means "nothing pending", so the
    // sound would never play.
    mDelay = std::max(ReadInt(table, "delay"), 0);
    // Clamped the same way. GetStartDelay adds the two.
    mInitialDelay = std::max(ReadInt(table, "initialdelay"), 0);
    std::unique_ptr<TLuaTable> sounds(table.GetTable("sounds"));
    if (sounds == nullptr)
    {
        // Named with its table's name, and the key a sound table never has that was likely meant.
        std::unique_ptr<TLuaTable> single(table.GetTable("sound"));
        const bool misnamed = single != nullptr || table.GetString("sound").Length() > 0;
        ReportError(TString::Format("ERROR: No sound files for SoundEffect '%s': its table has no "
                                    "\"sounds\", the list of its sound names%s",
                                    mName.c_str(),
                                    misnamed ? " (it has \"sound\", which a sound table never "
                                               "reads)"
                                             : "")
                        .c_str(),
                    __FILE__, __LINE__, true);
        // With no specifiers, ResolveSounds makes no handles and Start does nothing.
        return;
    }
    // A groupid of 0 adds no group query.
    int32_t group = ReadInt(table, "groupid");
    lua_State* L = sounds->GetState();
    for (int i = 1;; ++i)
    {
        // The array length is read from the Lua stack on each pass. The table is pushed and then
        // popped, so the stack stays balanced.
        sounds->Push();
        int n = lua_getn(L, -1);
        lua_pop(L, 1);
        if (i > n)
            break;
        TString specifier = sounds->GetStringAt(i);
        if (group != 0)
        {
            // Appended as it stands: the parser ends the value before it at the "g".
            bool query = std::strchr(specifier.c_str(), '?') != nullptr;
            // For example, "a.ogg" with group 3 becomes "a.ogg?group=3", and "a.ogg?v=1" becomes
            // "a.ogg?v=1group=3".
            specifier = specifier + TString::Format(query ? "group=%d" : "?group=%d", group);
        }
        mSpecifiers.push_back(specifier);
    }
}

SoundEffect::~SoundEffect()
{
    Release();
}

void SoundEffect::ResolveSounds()
{
    // Non-empty handles mean this already ran. A list that came out empty is tried again on the
    // next Start.
    if (!mHandles.empty())
        return;
    AudioManager* audio = AudioManager::Instance();
    if (audio == nullptr)
        return;
    for (const TString& specifier : mSpecifiers)
    {
        // The sound table's own line would name the sound only: this one names who wants it.
        const TString sound = ParseSoundSpecifier(specifier).mName;
        if (audio->FindNumber(sound) < 0)
        {
            const TString who = mName.Length() > 0 ? TString::Format("Sound '%s'", mName.c_str())
                                                   : TString("A sound table without a name");
            ReportError(TString::Format("%s has '%s' in its \"sounds\", which %s lacks: it is "
                                        "never heard",
                                        who.c_str(), sound.c_str(), gSoundTableName.c_str())
                            .c_str(),
                        __FILE__, __LINE__, false);
            continue;
        }
        int32_t handle = audio->Play(specifier, false);
        // A handle of 0 is left out.
        if (handle != 0)
            mHandles.push_back(handle);
    }
    // No sound is current until Start picks one.
    mCurrent = -1;
}

void SoundEffect::Start()
{
    ResolveSounds();
    AudioManager* audio = AudioManager::Instance();
    if (mHandles.empty() || audio == nullptr)
        return;
    // Every Start gets its own callback and record, so overlapping playbacks are tracked
    // separately.
    auto callback = std::make_shared<SoundCallBack>(this);
    mCallbacks.push_back(callback);
    auto* record = new SoundPlayRecord(false, callback.get(), 0);
    mRecords[callback.get()] = record;
    // The bounds 0 and size-1 make the pick a valid index into mHandles.
    int i = mRandom.NextInt(0, static_cast<int>(mHandles.size()) - 1);
    mCurrent = i;
    if (!audio->PlayIndex(mHandles[static_cast<size_t>(i)], record))
    {
        // Nothing started: the record is gone already.
        mRecords.erase(callback.get());
        mCallbacks.pop_back();
    }
}

int32_t SoundEffect::GetStartDelay() const
{
    // Summed in 64 bits, so 2e9 plus 2e9 clamps to INT32_MAX instead of wrapping.
    const int64_t wait = int64_t{std::max(mInitialDelay, 0)} + std::max(mDelay, 0);
    return static_cast<int32_t>(std::min<int64_t>(wait, INT32_MAX));
}

void SoundEffect::Update(uint32_t elapsedMs)
{
    // -1 means nothing is pending.
    if (mPending < 0)
        return;
    // For example, 30 ms pending with 50 ms elapsed starts the sound now, and the 20 ms overshoot
    // is dropped.
    if (static_cast<uint32_t>(mPending) <= elapsedMs)
    {
        // Set to -1 before Start, so only a later re-arm (OnSoundEnd on a looping effect)
        // schedules another start.
        mPending = -1;
        Start();
    }
    else
    {
        mPending -= static_cast<int32_t>(elapsedMs);
    }
}

void SoundEffect::Pause()
{
    AudioManager* audio = AudioManager::Instance();
    if (mCurrent >= 0 && audio != nullptr)
        audio->Pause(mHandles[static_cast<size_t>(mCurrent)]);
}

void SoundEffect::Resume()
{
    AudioManager* audio = AudioManager::Instance();
    if (mCurrent >= 0 && audio != nullptr)
        audio->Resume(mHandles[static_cast<size_t>(mCurrent)]);
}

void SoundEffect::Stop()
{
    AudioManager* audio = AudioManager::Instance();
    if (mCurrent < 0 || audio == nullptr)
        return;
    int32_t handle = mHandles[static_cast<size_t>(mCurrent)];
    // Collected before StopIndex, while the entry still lists its records.
    std::vector<SoundPlayRecord*> stopped;
    if (SoundEntry* entry = audio->GetEntry(handle))
        for (const auto& record : entry->mRecords)
            stopped.push_back(record.get());
    audio->StopIndex(handle);
    // Those playbacks went with their records: forget them and their callbacks.
    for (auto it = mRecords.begin(); it != mRecords.end();)
    {
        // Only records of the stopped handle are removed. Records from earlier picks of other
        // handles remain.
        if (std::find(stopped.begin(), stopped.end(), it->second) == stopped.end())
        {
            ++it;
            continue;
        }
        SoundCallBack* gone = it->first;
        it = mRecords.erase(it);
        std::erase_if(mCallbacks, [gone](const auto& c) { return c.get() == gone; });
    }
    mCurrent = -1;
}

void SoundEffect::Release()
{
    AudioManager* audio = AudioManager::Instance();
    if (audio != nullptr)
    {
        std::map<SoundCallBack*, SoundPlayRecord*> records;
        // Swapped into a local so the loop walks a map that nothing else can reach.
        records.swap(mRecords);
        for (const auto& entry : records)
            audio->RemoveRecord(entry.second);
        // A sound whose entry a forced stop took (a location's playlist ends its tracks so, and a
        // board in the location may share one as its music) holds no reference any more.
        for (int32_t handle : mHandles)
            if (audio->GetEntry(handle) != nullptr)
                audio->Stop(handle, false);
    }
    mRecords.clear();
    mHandles.clear();
    mCurrent = -1;
    // The callbacks are cleared last, after the audio side has let go of their records.
    mCallbacks.clear();
}

void SoundEffect::OnSoundEnd(SoundCallBack* callback,
                             const std::shared_ptr<TSoundInstance>& instance,
                             const std::shared_ptr<TSound>& next)
{
    // Kept until the end of this call: the callback is the one running it.
    std::shared_ptr<SoundCallBack> keep;
    for (const auto& c : mCallbacks)
        if (c.get() == callback)
            keep = c;
    // Every copy of this callback is removed from mCallbacks, and its record from mRecords.
    std::erase_if(mCallbacks, [callback](const auto& c) { return c.get() == callback; });
    mRecords.erase(callback);
    // A looping effect re-arms the wait with the repeat delay for Update to act on, and never
    // reaches the end callback.
    if (mLoop != 0)
    {
        mPending = mDelay;
        return;
    }
    // The end callback fires only when no other playback of this effect is still running. It is
    // cleared before the call, so it fires once and the callee can set a new one.
    if (mEndCallback != nullptr && mCallbacks.empty())
    {
        TSoundCallBack* end = mEndCallback;
        mEndCallback = nullptr;
        end->OnSoundEnd(instance, next);
    }
}
