// The three locks: the script's globals, the eyes' sequence, the turns and turns back, the
// completion event, the lock cursor and the saved progress replayed on restore.
#include "game/minigames/puzzles/three_locks/three_locks_minigame.h"

#include "framework/adventure/entities/gameplay_area.h"
#include "framework/adventure/entities/gameplay_layer.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/sound/sound_effect.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "framework/widgets/animated_bitmap.h"
#include "game/minigames/puzzles/puzzle_scene.h"
#include "platform/log.h"
#include "render/renderer/draw_spec.h"
#include "script/lauxlib.h"
#include "script/lua.h"
#include "script/lua_object_wrapper.h"
#include "script/script.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

#include <algorithm>

namespace
{
const char kThreeLocksMinigameSource[] = "threelocksminigame";

// The entries of a script list, 1 to its length.
int ListLength(const TLuaTable& list)
{
    // Pushes the table, takes the length Lua reports for it and pops it again, leaving the stack
    // as it was. A list {"a", "b"} gives 2, and the loops below read entries 1 to that count.
    lua_State* L = list.GetState();
    list.Push();
    const int count = luaL_getn(L, -1);
    lua_pop(L, 1);
    return count;
}

void RunAnimationStatement(const char* statement)
{
    // With no window manager or no script the statement is only logged, so the script's start and
    // end animation functions don't run.
    TWindowManager* manager = GetWindowManager();
    TScript* script = manager != nullptr ? manager->GetScript() : nullptr;
    if (script == nullptr)
    {
        Log("ThreeLocksMinigame: no window script to run '%s'", statement);
        return;
    }
    script->DoLuaString(statement);
}

const char kStartAnimation[] = "GameplayStartAnimation();";
const char kEndAnimation[] = "GameplayEndAnimation();";
} // namespace

ThreeLocksMinigame::ThreeLocksMinigame(GameplayFactory& factory, const TLuaTable& entityInfo,
                                       const TString& name, const TLuaTable& scene,
                                       const TLuaTable* playlist, const TLuaTable& sceneInfo,
                                       TScript& script)
    : PuzzleSceneOf(factory, entityInfo, name, scene, playlist, sceneInfo)
{
    // An area name that finds nothing leaves this null, and Update then never leaves kWaiting.
    mStatusArea = FindArea(script.GetGlobalString("areatocheckstatus"));
    mRotationAmount = static_cast<float>(script.GetGlobalNumber("rotationlockamount"));
    mRotationTime = ScriptNumberToInt(script.GetGlobalNumber("rotationlocktime"));
    mEyeAlpha = static_cast<float>(script.GetGlobalNumber("alphaeyeamount"));
    mEyeTime = ScriptNumberToInt(script.GetGlobalNumber("alphaeyetime"));
    mCursorOverLock = script.GetGlobalString("cursoroverlock");
    mEventOnComplete = script.GetGlobalString("eventoncomplete");

    // Both layer lists are read the same way, locks first. Each list keeps the script's order, so
    // a sequence value indexes a lock and its eye alike.
    const struct
    {
        const char* global;
        const char* missing;
        std::vector<GameplayLayer*>* into;
    } lists[] = {{"locks", "No locks table for ThreeLocksMinigame!", &mLocks},
                 {"eyes", "No eyes table for ThreeLocksMinigame!", &mEyes}};
    for (const auto& list : lists)
    {
        std::unique_ptr<TLuaTable> names{script.GetGlobalTable(list.global)};
        if (names == nullptr)
        {
            // Returning stops construction: the lists after this one, the sequences and the sound
            // are not read.
            ReportError(list.missing, kThreeLocksMinigameSource, __LINE__, true);
            return;
        }
        const int count = ListLength(*names);
        for (int i = 1; i <= count; ++i)
        {
            const TString layerName = names->GetStringAt(i);
            GameplayLayer* layer = FindLayer(layerName);
            if (layer == nullptr)
            {
                ReportError(TString::Format("Cannot find layer '%s' for ThreeLocksMinigame!",
                                            layerName.c_str())
                                .c_str(),
                            kThreeLocksMinigameSource, __LINE__, true);
                return;
            }
            // Eyes start transparent; only ShowSequence lights them.
            if (list.into == &mEyes)
                layer->GetTransform().SetAlpha(0.0f);
            list.into->push_back(layer);
        }
    }

    std::unique_ptr<TLuaTable> sequences{script.GetGlobalTable("sequences")};
    if (sequences == nullptr)
    {
        ReportError("No sequences table for ThreeLocksMinigame!", kThreeLocksMinigameSource,
                    __LINE__, true);
        return;
    }
    // A value names a lock and the eye above it, so it must be below both counts.
    const int32_t usable = static_cast<int32_t>(std::min(mLocks.size(), mEyes.size()));
    const int count = ListLength(*sequences);
    for (int i = 1; i <= count; ++i)
    {
        std::unique_ptr<TLuaTable> sequence{sequences->GetTableAt(i)};
        if (sequence == nullptr)
        {
            ReportError(
                TString::Format("Cannot find sequence %d for ThreeLocksMinigame!", i).c_str(),
                kThreeLocksMinigameSource, __LINE__, true);
            return;
        }
        std::vector<int32_t> steps;
        const int length = ListLength(*sequence);
        for (int k = 1; k <= length; ++k)
        {
            // Anything but a number is dropped below like any value naming no lock.
            int32_t value = -1;
            // When PushIndex succeeds, the k-th entry is on the stack. It is read only if it is a
            // number and popped either way. If nothing is pushed, the value stays -1 and is
            // dropped.
            if (sequence->PushIndex(k))
            {
                lua_State* L = sequence->GetState();
                if (lua_type(L, -1) == LUA_TNUMBER)
                    value = ScriptNumberToInt(lua_tonumber(L, -1));
                lua_pop(L, 1);
            }
            if (value < 0 || value >= usable)
            {
                Log("ThreeLocksMinigame: sequence %d, entry %d names no lock and eye; dropped", i,
                    k);
                continue;
            }
            steps.push_back(value);
        }
        // Shown, an empty sequence would light no eye and never end its animation.
        if (steps.empty())
        {
            Log("ThreeLocksMinigame: sequence %d has no lock to click; dropped", i);
            continue;
        }
        mSequences.push_back(std::move(steps));
    }
    if (mSequences.empty())
        Log("ThreeLocksMinigame: scene '%s' has no sequence to play", mName.c_str());

    // The turn sound is optional: without "soundrotate" the pointer stays null, and each use
    // checks for it.
    std::unique_ptr<TLuaTable> sound{script.GetGlobalTable("soundrotate")};
    if (sound != nullptr)
        mRotateSound = SoundEffect::Create(*sound);
}

ThreeLocksMinigame::~ThreeLocksMinigame()
{
    // The callbacks name this scene: none may run once it is gone.
    if (TransformManager* manager = TransformManager::Instance())
    {
        // Every lock's and eye's transforms are removed, so no Callback holding this scene can
        // fire after it is destroyed.
        for (GameplayLayer* layer : mLocks)
            manager->RemoveTransforms(&layer->GetTransform());
        for (GameplayLayer* layer : mEyes)
            manager->RemoveTransforms(&layer->GetTransform());
    }
    if (mRotateSound != nullptr)
        mRotateSound->Release();
}

void ThreeLocksMinigame::SequenceShownThunk(void* object, TM_Transform*, uint32_t)
{
    // object is the scene passed to Callback in ShowSequence or RotateLock.
    static_cast<ThreeLocksMinigame*>(object)->OnSequenceShown();
}

void ThreeLocksMinigame::LockTurnedThunk(void* object, TM_Transform*, uint32_t)
{
    static_cast<ThreeLocksMinigame*>(object)->OnLockTurned();
}

void ThreeLocksMinigame::ShowSequence()
{
    // The state becomes kAnimating before anything can call back, so clicks are refused until
    // OnSequenceShown.
    mState = kAnimating;
    RunAnimationStatement(kStartAnimation);
    TransformManager* manager = TransformManager::Instance();
    const std::vector<int32_t>& sequence = mSequences[mCurrentSequence];
    // A negative eye time counts as 0.
    const uint32_t time = static_cast<uint32_t>(std::max(mEyeTime, 0));
    for (size_t k = 0; k < sequence.size(); ++k)
    {
        // Values were kept only below both counts, so this index is in range.
        TM_Transform& eye = mEyes[static_cast<size_t>(sequence[k])]->GetTransform();
        const bool last = k + 1 == sequence.size();
        if (manager == nullptr)
        {
            // Nothing could run the eyes: the sequence counts as shown at once.
            if (last)
                OnSequenceShown();
            continue;
        }
        auto* in = new TM_InstructionList;
        // The fourth argument grows by two eye times per step. With time 500, the eyes of steps 0,
        // 1 and 2 get 0, 1000 and 2000: one eye time for the fade in and one for the fade out
        // appended below, so the eyes light one after another.
        in->push_back(new TM_Alpha(time, mEyeAlpha, 0.0f, static_cast<uint32_t>(2 * time * k),
                                   kEaseSmoothing));
        const uint32_t id = manager->AddTransform(
            &eye, in, nullptr, last ? new Callback(this, &SequenceShownThunk) : nullptr);
        auto* out = new TM_InstructionList;
        out->push_back(new TM_Alpha(time, 0.0f, mEyeAlpha, 0, kEaseSmoothing));
        // Appended to the same transform, the fade back to dark follows the fade in.
        manager->AppendToTransform(id, out);
    }
}

void ThreeLocksMinigame::OnSequenceShown()
{
    RunAnimationStatement(kEndAnimation);
    mState = kAwaitingClick;
}

void ThreeLocksMinigame::RotateLock(GameplayLayer* lock, float amount, bool callBack)
{
    TransformManager* manager = TransformManager::Instance();
    if (manager == nullptr)
    {
        // Without a transform manager the turn is applied at once, and the callback, if asked for,
        // runs before this returns.
        lock->GetTransform().SetRotationZ(lock->GetTransform().GetRotationZ() + amount);
        if (callBack)
            OnLockTurned();
        return;
    }
    auto* list = new TM_InstructionList;
    list->push_back(
        new TM_Rotate(InstructionMs(mRotationTime), false, amount, 0.0f, 0, kEaseSmoothing));
    // Only a callBack turn reports its end. When locks turn back, that is the turn for step 0,
    // which is started last.
    manager->AddTransform(&lock->GetTransform(), list, nullptr,
                          callBack ? new Callback(this, &LockTurnedThunk) : nullptr);
}

void ThreeLocksMinigame::OnLockTurned()
{
    RunAnimationStatement(kEndAnimation);
    mState = kAwaitingClick;
    mTurning = false;
    const std::vector<int32_t>& sequence = mSequences[mCurrentSequence];
    // If steps are left, either the next click is awaited or, when mCurrentStep is 0 after a turn
    // back, the same sequence is shown again.
    if (mCurrentStep < sequence.size())
    {
        // Sent back to the start: the sequence is shown again.
        if (mCurrentStep == 0)
        {
            ShowSequence();
            return;
        }
        return;
    }
    // The sequence is done. The next one is shown from step 0; after the last one, the puzzle is
    // solved, SaySolved runs and the completion event runs.
    ++mCurrentSequence;
    if (mCurrentSequence >= mSequences.size())
    {
        mState = kSolved;
        SaySolved();
        RunGameplayActivateEvent(mEventOnComplete);
        return;
    }
    mCurrentStep = 0;
    ShowSequence();
}

void ThreeLocksMinigame::Update(uint32_t elapsedMs, bool active, bool playing)
{
    if (active && playing)
    {
        // Starts only while active and playing, in kWaiting, with a status area found, at least
        // one sequence, and that area flagged completed.
        if (mState == kWaiting && mStatusArea != nullptr && !mSequences.empty() &&
            (mStatusArea->GetFlags() & GameplayArea::kCompleted) != 0)
        {
            mState = kReady;
            // The event that completed the area may have activated the eyes at full alpha.
            for (GameplayLayer* eye : mEyes)
                eye->GetTransform().SetAlpha(0.0f);
        }
        // ShowSequence sets kAnimating, so a ready scene shows its sequence only once.
        if (mState == kReady)
            ShowSequence();
    }
    // The sound is updated on every call, whether active and playing or not, and the base update
    // runs last.
    if (mRotateSound != nullptr)
        mRotateSound->Update(elapsedMs);
    GameplayScene::Update(elapsedMs, active, playing);
}

int32_t ThreeLocksMinigame::FindLockAt(const TPoint& point) const
{
    for (size_t i = 0; i < mLocks.size(); ++i)
    {
        // A lock that rides on a seat layer sits where the seat's picture is.
        TDrawSpec placed;
        // A lock with no parent is measured with a default spec.
        if (const GameplayLayer* seat = mLocks[i]->GetParent())
            placed = TDrawSpec(seat->GetBitmap()->GetPosition());
        const TRect bounds = mLocks[i]->GetRect(placed);
        // Half-open bounds: with left 100 and right 150, x from 100 to 149 hits, and at x 150 the
        // next lock is tried.
        if (point.x >= bounds.left && point.x < bounds.right && point.y >= bounds.top &&
            point.y < bounds.bottom)
            return static_cast<int32_t>(i);
    }
    return -1;
}

bool ThreeLocksMinigame::TakesPressAfterItsWait(TPoint point) const
{
    return mTurning && mState == kAnimating && FindLockAt(point) >= 0;
}

bool ThreeLocksMinigame::OnMouseDown(TPoint point)
{
    // This also refuses presses once every sequence is entered, and when there is no sequence at
    // all.
    if (mState != kAwaitingClick || mCurrentSequence >= mSequences.size())
        return false;
    const int32_t lock = FindLockAt(point);
    if (lock < 0)
        return false;
    const std::vector<int32_t>& sequence = mSequences[mCurrentSequence];
    // due means the pressed lock is the one the current step names.
    const bool due = mCurrentStep < sequence.size() && lock == sequence[mCurrentStep];
    // A turn ends within a double click: its second press would turn the locks back.
    if (!due && mSecondPress.Repeats(lock, PressTime()))
        return true;
    if (due)
    {
        mState = kAnimating;
        RotateLock(mLocks[static_cast<size_t>(lock)], mRotationAmount, true);
        ++mCurrentStep;
        // The turned lock and the press time are kept for the double-click check above.
        mSecondPress.Took(lock, PressTime());
    }
    else
    {
        // A wrong press clears the double-click record.
        mSecondPress.Forget();
        // Every lock turned in this sequence turns back at once, the latest first.
        while (mCurrentStep > 0)
        {
            mState = kAnimating;
            --mCurrentStep;
            RotateLock(mLocks[static_cast<size_t>(sequence[mCurrentStep])], -mRotationAmount,
                       mCurrentStep == 0);
        }
    }
    // The state is tested rather than assumed. A wrong press at step 0 leaves kAwaitingClick, and
    // a turn finished inside RotateLock has already set it back.
    if (mState == kAnimating)
    {
        // mTurning lets TakesPressAfterItsWait hold presses on a lock until OnLockTurned clears
        // it.
        mTurning = true;
        ArmSoundEffect(mRotateSound.get());
        RunAnimationStatement(kStartAnimation);
    }
    return true;
}

void ThreeLocksMinigame::Pause(bool active)
{
    if (mRotateSound != nullptr)
        mRotateSound->Pause();
    GameplayScene::Pause(active);
}

void ThreeLocksMinigame::Resume(bool active)
{
    if (mRotateSound != nullptr)
        mRotateSound->Resume();
    GameplayScene::Resume(active);
}

uint32_t ThreeLocksMinigame::StepsDone() const
{
    uint32_t steps = 0;
    // Sequences of 3 and 4 steps, on the second at step 2, give 3 + 2 = 5. The size bound covers
    // mCurrentSequence having passed the last sequence.
    for (size_t s = 0; s < mCurrentSequence && s < mSequences.size(); ++s)
        steps += static_cast<uint32_t>(mSequences[s].size());
    return steps + static_cast<uint32_t>(mCurrentStep);
}

void ThreeLocksMinigame::SaveOwnState(std::vector<uint8_t>& out)
{
    if (mState == kSolved)
        out.push_back(kSolvedByte);
    else
    {
        uint32_t steps = StepsDone();
        // The last lock still turning: its turn's end solves the puzzle and asks for the event,
        // which a restore of every step would never do. Stored as before that click, the
        // restored puzzle takes it again and ends as it should.
        if (mState == kAnimating && mCurrentSequence + 1 == mSequences.size() &&
            mCurrentStep >= mSequences[mCurrentSequence].size() && steps > 0)
            --steps;
        if (steps > kMaxSavedSteps)
            Log("ThreeLocksMinigame: %u steps done; saved as %u", steps, kMaxSavedSteps);
        // Capped at 127 so the top bit stays free for kSolvedByte.
        out.push_back(static_cast<uint8_t>(std::min(steps, kMaxSavedSteps)));
    }
}

void ThreeLocksMinigame::LoadOwnState(const uint8_t* data)
{
    // Read as signed: 0x80, or any byte with the top bit set, is negative and means solved; 0 to
    // 127 are steps done.
    const int8_t progress = static_cast<int8_t>(data[0]);
    // Progress is reset before the replay. Each turn adds to the lock's current rotation, so the
    // replay assumes the locks start at their first angle.
    mCurrentSequence = 0;
    mCurrentStep = 0;
    mTurning = false;
    if (progress < 0)
        mState = kSolved;
    else
    {
        // After the replay the scene waits again. Update moves on once the status area is
        // completed and shows the current sequence.
        mState = kWaiting;
        for (int8_t done = 0; done < progress; ++done)
        {
            // More saved steps than the sequences hold end as solved.
            if (mCurrentSequence >= mSequences.size())
            {
                mState = kSolved;
                break;
            }
            const std::vector<int32_t>& sequence = mSequences[mCurrentSequence];
            TM_Transform2D& turned =
                mLocks[static_cast<size_t>(sequence[mCurrentStep])]->GetTransform();
            turned.SetRotationZ(turned.GetRotationZ() + mRotationAmount);
            if (++mCurrentStep >= sequence.size())
            {
                ++mCurrentSequence;
                mCurrentStep = 0;
            }
        }
        // With two sequences of 3 steps and a byte of 6, the loop ends with mCurrentSequence at 2,
        // past the last, so the puzzle is solved. With no sequences and a byte of 0, it stays
        // waiting.
        if (mState != kSolved && mCurrentSequence >= mSequences.size() && progress > 0)
            mState = kSolved;
    }
}

TString ThreeLocksMinigame::GetCursorName() const
{
    const Settings* settings = Settings::Instance();
    // The mouse position comes from Settings. Outside kAwaitingClick, or off every lock, the base
    // cursor is used.
    if (mState == kAwaitingClick && settings != nullptr &&
        FindLockAt(TPoint{settings->mMouseX, settings->mMouseY}) >= 0)
        return mCursorOverLock;
    return GameplayScene::GetCursorName();
}
