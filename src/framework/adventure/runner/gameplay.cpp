// The runner's construction and destruction, its script functions, the reports it waits for, the
// look-ups by name and the operations whose base does little or nothing.
#include "framework/adventure/runner/gameplay.h"

#include "framework/adventure/entities/gameplay_area.h"
#include "framework/adventure/entities/gameplay_sound.h"
#include "framework/adventure/hud/gameplay_hud.h"
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/adventure/player_data.h"
#include "framework/adventure/scene/gameplay_animation.h"
#include "framework/adventure/scene/gameplay_event.h"
#include "framework/adventure/scene/gameplay_scene.h"
#include "framework/adventure/scene/texture_preloader.h"
#include "framework/conversation/conversation_controller.h"
#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/sound/audio_manager.h"
#include "framework/sound/playlist.h"
#include "framework/sound/sound_effect.h"
#include "framework/widgets/cursor_overlay.h"
#include "framework/widgets/model_portal.h"
#include "framework/widgets/tool_tip.h"
#include "script/lua_bind.h"
#include "script/window_script_seam.h"
#include "ui/window_manager.h"

#include <algorithm>
#include <utility>

namespace
{

// The source name that GameplayEndAnimation gives ReportError; GameplayActivateEvent passes the
// same text as a literal.
const char kGameplaySource[] = "gameplay";

// In the order they are bound; cleared in the same order.
constexpr const char* kGameplayScriptFunctions[] = {
    "HudLeftClick", "HudRightClick", "GameplayStartAnimation", "GameplayEndAnimation",
    "GameplayActivateEvent"};

// A plain function that can sit in a Callback. Each instantiation carries its slot in the template
// argument, so nothing per slot is stored beside the owner pointer. The object passed in must be
// the Gameplay the Callback was made with.
template <size_t Slot> void Forward(void* object, TM_Transform*, uint32_t id)
{
    static_cast<Gameplay*>(object)->RunCallbackSlot(Slot, id);
}

// Builds one Callback per index in the sequence, each bound to owner through Forward of that
// index. With make_index_sequence<kCallbackCount>, element i runs slot i: for a count of 3 the
// array holds Forward<0>, Forward<1> and Forward<2>.
template <size_t... Slot>
std::array<Callback, sizeof...(Slot)> MakeCallbacks(Gameplay* owner, std::index_sequence<Slot...>)
{
    return {Callback(owner, &Forward<Slot>)...};
}

} // namespace

// Two triangles over the transition quad's four corners, 0-1-2 and 0-2-3. With the corners the
// constructor sets, (0,0), (W,0), (W,H) and (0,H), together they cover the whole cover rectangle.
const uint16_t Gameplay::kTransitionIndices[6] = {0, 1, 2, 0, 2, 3};

// mCallbacks captures this before the body runs. Only the pointer is stored, and a callback
// reaches the object only when it is later told.
Gameplay::Gameplay()
    : mPreloader(std::make_unique<TexturePreloader>()), mTransitionTransform(&mTransitionSpec),
      mModelPortals(std::make_shared<ModelPortalController>()),
      mCallbacks(MakeCallbacks(this, std::make_index_sequence<kCallbackCount>()))
{
    // The player's record is the game's while the location lives (its route holds it from before
    // the location's script runs): a script's move of the location byte, or its own save, load or
    // deletion of the record, would leave a version of the file no start can trust.
    if (Settings* settings = Settings::Instance())
        settings->HoldPlayerRecord(this);
    if (Settings* settings = Settings::Instance())
    {
        // Looking a missing name up enters it empty, as the registry always did.
        TWindow* overlay = settings->mOverlays["cursoroverlay"];
        // Only a window of the cursor overlay's kind is kept. Any other window under that name, or
        // the empty entry the look-up made, leaves mCursorOverlay unset, and the destructor then
        // skips the cursor work.
        if (overlay != nullptr && overlay->IsKindOf(CursorOverlayController::GetClassId()))
            mCursorOverlay = static_cast<CursorOverlayController*>(overlay);
    }

    // Every field of all four vertices starts at zero, and only the x and y fields below are
    // moved. The quad's corners then go clockwise from the origin.
    for (CoverVertex& vertex : mTransitionQuad)
        vertex = CoverVertex{0, 0, 0, 0, 0, 0, 0, 0};
    mTransitionQuad[1].x = kCoverWidth;
    mTransitionQuad[2].x = kCoverWidth;
    mTransitionQuad[2].y = kCoverHeight;
    mTransitionQuad[3].y = kCoverHeight;
    mTransitionTransform.SetAlpha(1.0f);

    // Without a clock the generator is left unseeded.
    if (DeltaTime* clock = DeltaTime::Instance())
        mRandom.Seed(clock->GetFrameTime());

    // The focusable flag is set before the window manager is asked to give this window focus.
    AddFlagBits(kWindowFocusable);
    if (TWindowManager* manager = GetWindowManager())
        manager->SetFocus(this);

    // Names come from kGameplayScriptFunctions, the same table UnbindScriptFunctions walks, so
    // every name bound here is also unbound. Without a script state nothing is bound, and no error
    // is logged.
    if (lua_State* L = GetWindowScriptState())
    {
        LuaBindMember(L, kGameplayScriptFunctions[0], this, &Gameplay::HudLeftClick);
        LuaBindMember(L, kGameplayScriptFunctions[1], this, &Gameplay::HudRightClick);
        LuaBindMember(L, kGameplayScriptFunctions[2], this, &Gameplay::GameplayStartAnimation);
        LuaBindMember(L, kGameplayScriptFunctions[3], this, &Gameplay::GameplayEndAnimation);
        LuaBindMember(L, kGameplayScriptFunctions[4], this, &Gameplay::GameplayActivateEvent);
    }
}

Gameplay::~Gameplay()
{
    // The content file is cleared only while it is still this location's file. Another window's
    // file, or an empty mLocationFile, is left alone.
    if (mLocationFile.Length() > 0 && GetContentFile() == mLocationFile)
        SetContentFile(TString());
    // The fallback: a subclass's part of the record is only reached through OnClose.
    if (mSaveOnClose != 0)
        SaveOnClose();
    // The hold on the player's record is released only after the fallback save above.
    if (Settings* settings = Settings::Instance())
        settings->ReleasePlayerRecord(this);
    // After this, a script calling these names meets nil, unless a newer object has taken them.
    UnbindScriptFunctions();

    // Index zero means no sound, as in PlaySound.
    if (AudioManager* audio = AudioManager::Instance())
        for (int32_t index : GetSoundIndices())
            if (index != 0)
                audio->Stop(index, false);

    // Without the overlay there is no cursor to put back.
    if (mCursorOverlay != nullptr)
    {
        // The default cursor is only looked up. The three location cursors are removed from the
        // overlay.
        mCursorOverlay->FindCursor(mCursorDefault);
        mCursorOverlay->RemoveCursor(mCursorPickup);
        mCursorOverlay->RemoveCursor(mCursorRollover);
        mCursorOverlay->RemoveCursor(mCursorInfo);
    }
    mAnimations.clear();
    // What still holds a report of the location's (its entities, objects and strip, which go
    // after this) reaches nothing from here on.
    StopWaiting();
}

// Every Wait's mOwner points at this one shared slot. Once it holds null, Wait::OnReport finds no
// owner and drops the report.
void Gameplay::StopWaiting()
{
    *mSelf = nullptr;
}

// The class id is this function's address, which gives each class a distinct value without a
// registry.
TWindow* Gameplay::Create()
{
    return new Gameplay();
}

TClassId Gameplay::GetClassId()
{
    return reinterpret_cast<TClassId>(&Gameplay::Create);
}

// Checks its own id first, then defers to the base chain.
bool Gameplay::IsKindOf(TClassId id) const
{
    return id == GetClassId() || GameWindow::IsKindOf(id);
}

void Gameplay::UnbindScriptFunctions()
{
    lua_State* L = GetWindowScriptState();
    if (L == nullptr)
        return;
    for (const char* name : kGameplayScriptFunctions)
        LuaUnbindMemberIfBound(L, name, this);
}

// Returned by value as a fresh list of the eight sound indices. Entries of zero stand for no
// sound.
const std::vector<int32_t> Gameplay::GetSoundIndices() const
{
    return {mSoundClickMiss, mSoundInventoryAppear, mSoundInventoryHover, mSoundInventoryUnequip,
            mSoundAreaClick, mSoundAreaHilight,     mSoundAreaComplete,   mSoundCrazyClick};
}

// Kinds 2, 3, 4, 5 and 7 have their own cursors. Any other kind, 6 for example, gets the default
// cursor.
const TString& Gameplay::GetCursorName(int32_t kind) const
{
    switch (kind)
    {
    case 2:
        return mCursorPickup;
    case 3:
        return mCursorRollover;
    case 4:
        return mCursorInfo;
    case 5:
        return mCursorHint;
    case 7:
        return mCursorLoading;
    default:
        return mCursorDefault;
    }
}

// The script functions.

void Gameplay::GameplayStartAnimation()
{
    // The script may end it at any time: never let go.
    mScriptAnimations.push_back(
        Expect(kCallbackReported, "an animation of the location's script", [] { return true; }));
    // The state is set even while a scene loads, where Expect leaves it alone.
    mGameplayState = kWaiting;
}

void Gameplay::GameplayEndAnimation()
{
    // The script tells its waits in turn; one too many is its error.
    if (mScriptAnimations.empty())
    {
        // Not fatal. If no waits remain, OnWaitsEnded returns a waiting state to play.
        ReportError("Too many callbacks reported", kGameplaySource, __LINE__, false);
        OnWaitsEnded();
        return;
    }
    // Waits end first in, first out: the oldest animation started is the one ended.
    WaitHandle ended = std::move(mScriptAnimations.front());
    mScriptAnimations.erase(mScriptAnimations.begin());
    ended.Tell(nullptr, 0);
}

// Each wait notes the event and gameplay state current at its start. Its report Callback points at
// the Wait itself, and the shared pointer in mWaits or in a handle keeps it alive.
std::shared_ptr<Gameplay::Wait> Gameplay::MakeWait(size_t slot, bool counted)
{
    auto wait = std::make_shared<Wait>();
    wait->mReport = Callback(wait.get(), &Wait::OnReport);
    wait->mOwner = mSelf;
    wait->mSlot = slot;
    wait->mCounted = counted;
    wait->mEvent = mCurrentEvent;
    wait->mStateBefore = mGameplayState;
    return wait;
}

// A counted wait: it joins mWaits and holds the state at kWaiting until every counted wait is told
// or withdrawn.
WaitHandle Gameplay::Expect(size_t slot, const TString& what, CanReport canReport)
{
    std::shared_ptr<Wait> wait = MakeWait(slot, true);
    wait->mWhat = what;
    wait->mCanReport = std::move(canReport);
    mWaits.push_back(wait);
    // While a scene loads the state belongs to the loading: the fade-in's end waits instead.
    if (!IsLoadingScene())
        mGameplayState = kWaiting;
    return WaitHandle(std::move(wait));
}

// Uncounted: the wait stays out of mWaits and leaves the state alone. mStripMotion keeps only the
// newest notice, so one issued later makes earlier ones stale, and OnWaitTold ignores those.
WaitHandle Gameplay::StripNotice(size_t slot)
{
    std::shared_ptr<Wait> motion = MakeWait(slot, false);
    motion->mStripMotion = true;
    mStripMotion = motion;
    return WaitHandle(std::move(motion));
}

// A handle not found in mWaits, one already told or an uncounted one, changes nothing. When the
// last wait goes, a waiting state returns to the state noted when that wait was made. For example,
// play becomes waiting at Expect and becomes play again here.
void Gameplay::Withdraw(WaitHandle&& report)
{
    const std::shared_ptr<WaitToken> token = report.Release();
    auto it = std::find(mWaits.begin(), mWaits.end(), token);
    if (it == mWaits.end())
        return;
    (*it)->mTold = true;
    const int32_t before = (*it)->mStateBefore;
    mWaits.erase(it);
    if (mWaits.empty() && mGameplayState == kWaiting)
        mGameplayState = before;
}

// object is the Wait bound in MakeWait. The owner is looked up through the shared slot, never held
// directly.
void Gameplay::Wait::OnReport(void* object, TM_Transform*, uint32_t argument)
{
    auto* wait = static_cast<Wait*>(object);
    if (Gameplay* owner = *wait->mOwner)
        owner->OnWaitTold(*wait, argument);
}

// The wait leaves mWaits before its callback runs. Any Expect the callback makes is therefore
// already in mWaits when OnWaitsEnded checks, and the state stays waiting.
void Gameplay::OnWaitTold(Wait& wait, uint32_t argument)
{
    if (wait.mStripMotion && mStripMotion.lock().get() != &wait)
        return;
    if (wait.mCounted)
        std::erase_if(mWaits, [&](const std::shared_ptr<Wait>& w) { return w.get() == &wait; });
    RunCallback(wait.mSlot, argument);
    if (wait.mCounted)
        OnWaitsEnded();
}

// Only a waiting state moves to play. Loading and any other state stay as they are.
void Gameplay::OnWaitsEnded()
{
    if (!mWaits.empty())
        return;
    if (mGameplayState == kWaiting)
        mGameplayState = kPlay;
}

// Lists the counted waits and every animation still awaited, adding the starting event's name when
// one is known.
std::vector<TString> Gameplay::DescribeWaits() const
{
    std::vector<TString> waits;
    for (const std::shared_ptr<Wait>& wait : mWaits)
        waits.push_back(wait->mEvent.Length() > 0
                            ? TString::Format("%s (started by event '%s')", wait->mWhat.c_str(),
                                              wait->mEvent.c_str())
                            : wait->mWhat);
    for (const std::shared_ptr<GameplayAnimation>& animation : mAnimations)
        if (animation->IsAwaited())
        {
            const auto event = mAnimationEvents.find(animation->GetId());
            const TString what =
                TString::Format("GameplayAnimation '%s'", animation->GetName().c_str());
            waits.push_back(event != mAnimationEvents.end() && event->second.Length() > 0
                                ? TString::Format("%s (started by event '%s')", what.c_str(),
                                                  event->second.c_str())
                                : what);
        }
    return waits;
}

// The assignment overwrites any event chosen before, so a missing name also clears an earlier
// choice.
void Gameplay::GameplayActivateEvent(const TString& name)
{
    mNextEvent = FindEvent(name);
    // A puzzle asks for its event once, when solved: one the location lacks leaves the player on
    // the solved puzzle, which the log says as for every other event not found.
    if (mNextEvent == nullptr)
        ReportError(TString::Format("Cannot find event named '%s'", name.c_str()).c_str(),
                    "gameplay", __LINE__, false);
}

// The completion callbacks.

void Gameplay::RunCallbackSlot(size_t slot, uint32_t argument)
{
    RunCallback(slot, argument);
}

// A slot with no case is ignored.
void Gameplay::RunCallback(size_t slot, uint32_t argument)
{
    switch (slot)
    {
    case kItemArrived:
        OnItemArrived(argument);
        break;
    case kAreaCompleted:
        OnAreaCompleted();
        break;
    case kInventoryReturned:
        OnHeldInventoryPlaced();
        break;
    case kAnimationDone:
        OnAnimationFinished(argument);
        break;
    case kInventoryUsed:
        OnInventoryUsed();
        break;
    // The group is read before mLastClickedArea is cleared. CheckAreaGroup then gets an empty
    // group when no area was clicked.
    case kAreaGroupDone:
    {
        // The reset step, for the game's runners to hand out.
        const TString group =
            mLastClickedArea != nullptr ? mLastClickedArea->GetGroupId() : TString();
        mLastClickedArea = nullptr;
        mHeldInventory = nullptr;
        mGameplayState = kPlay;
        CheckAreaGroup(group);
        break;
    }
    case kConversationEnded:
        EndConversation(argument);
        break;
    case kPlaceHud:
        mHudBusy = 1;
        mGameplayState = kPlay;
        break;
    case kHintSelectReady:
    case kHudScrolled:
        mHudBusy = 0;
        break;
    case kMinigameEnded:
        EndMinigame(argument);
        break;
    case kEventDone:
        if (mHud != nullptr)
            mHud->SetButtonsEnabled(true);
        break;
    default:
        break;
    }
}

// Allocated with new and handed to the caller. The callback holds this directly and does not go
// through the shared slot that StopWaiting clears.
Callback* Gameplay::NewSceneFadeInCallback()
{
    return new Callback(this, [](void* object, TM_Transform*, uint32_t)
                        { static_cast<Gameplay*>(object)->OnSceneFadeInDone(); });
}

Callback* Gameplay::NewReleaseInputCallback()
{
    return new Callback(this, [](void* object, TM_Transform*, uint32_t)
                        { static_cast<Gameplay*>(object)->ReleaseInput(); });
}

void Gameplay::PlaySound(int32_t index)
{
    if (index == 0)
        return;
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlayIndex(index);
}

// The delay counts down from the sound's own start delay. A null sound is ignored.
void Gameplay::ScheduleSound(const std::shared_ptr<SoundEffect>& sound)
{
    if (sound != nullptr)
        sound->mPending = sound->GetStartDelay();
}

// Look-ups.

namespace
{

// Returns the first match in list order, skipping null entries. The pointer does not own the
// object.
template <class T> T* FindNamed(const std::vector<std::shared_ptr<T>>& list, const TString& name)
{
    for (const std::shared_ptr<T>& object : list)
        if (object != nullptr && object->GetName() == name)
            return object.get();
    return nullptr;
}

// Scenes are searched in order, and the first scene whose look-up finds the name wins.
template <class T, class Find>
T* FindInScenes(const std::vector<std::shared_ptr<GameplayScene>>& scenes, Find find)
{
    for (const std::shared_ptr<GameplayScene>& scene : scenes)
        if (T* found = find(*scene))
            return found;
    return nullptr;
}

} // namespace

GameplayInventory* Gameplay::FindInventory(const TString& name) const
{
    return FindNamed(mInventory, name);
}

GameplayEvent* Gameplay::FindEvent(const TString& name) const
{
    return FindNamed(mEvents, name);
}

GameplayScene* Gameplay::FindScene(const TString& name) const
{
    return FindNamed(mScenes, name);
}

GameplayAnimation* Gameplay::FindAnimation(const TString& name) const
{
    for (const std::shared_ptr<GameplayAnimation>& animation : mAnimations)
        if (animation->GetName() == name)
            return animation.get();
    return nullptr;
}

GameplayArea* Gameplay::FindArea(const TString& name) const
{
    return FindInScenes<GameplayArea>(mScenes, [&](GameplayScene& s) { return s.FindArea(name); });
}

GameplayItem* Gameplay::FindItem(const TString& name) const
{
    return FindInScenes<GameplayItem>(mScenes, [&](GameplayScene& s) { return s.FindItem(name); });
}

GameplayLayer* Gameplay::FindLayer(const TString& name) const
{
    return FindInScenes<GameplayLayer>(mScenes,
                                       [&](GameplayScene& s) { return s.FindLayer(name); });
}

GameplayParticle* Gameplay::FindParticle(const TString& name) const
{
    return FindInScenes<GameplayParticle>(mScenes,
                                          [&](GameplayScene& s) { return s.FindParticle(name); });
}

GameplaySound* Gameplay::FindSound(const TString& name) const
{
    return FindInScenes<GameplaySound>(mScenes,
                                       [&](GameplayScene& s) { return s.FindSound(name); });
}

// Inherited operations.

bool Gameplay::Animate()
{
    // The base animates first, then the runner updates, then a calm point is stored if one is due.
    const bool result = GameWindow::Animate();
    Update();
    // Paused or under a dialog too: a calm point's record waits no longer than the interval.
    if (const DeltaTime* clock = DeltaTime::Instance())
        StoreCalmPointWhenDue(clock->GetStep());
    return result;
}

void Gameplay::Pause()
{
    PauseGame();
}

void Gameplay::Resume()
{
    ResumeGame();
}

// Own operations whose base is small.

void Gameplay::DrawExtra() {}

// Base hooks that store and restore nothing.
void Gameplay::LoadExtraState(const uint8_t*, size_t) {}
void Gameplay::SaveExtraState(std::vector<uint8_t>&) {}

// 2^32 ms is about 49.7 days of play.
void Gameplay::AddPlayTime(uint32_t ms)
{
    // Unsigned: wraps at 2^32 ms.
    mPlayTime += ms;
}

// Base hooks do nothing, and the two below report false.
void Gameplay::CheckTutorials() {}
void Gameplay::HandleTutorialMouse(const TPoint&, TString&) {}

bool Gameplay::HandleMedallionMouse()
{
    return false;
}

bool Gameplay::ExtraCondition()
{
    return false;
}
