// The cut-scene screen: its style and instructions, the strip's layout, the per-frame sequence of
// cells, scrolls and fades, the drops and the particle line, the events and animations fired on
// the current cell, drawing in the strip's order, and the three script functions.
#include "game/cutscenes/illustration_panel.h"

#include "framework/adventure/player_data.h"
#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/sound/audio_manager.h"
#include "framework/sound/sound_effect.h"
#include "framework/sound/sound_play_record.h"
#include "framework/transforms/transform_instructions.h"
#include "game/cutscenes/cutscene_keys.h"
#include "game/cutscenes/illustration_panel_animation.h"
#include "game/cutscenes/illustration_panel_cell.h"
#include "game/cutscenes/illustration_panel_event.h"
#include "game/cutscenes/illustration_panel_layer.h"
#include "game/cutscenes/illustration_panel_particle.h"
#include "game/dialogs/blood_streak.h"
#include "particles/lua_particle_system.h"
#include "platform/log.h"
#include "render/renderer/renderer.h"
#include "render/renderer/vertex_set.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lua_bind.h"
#include "script/lua_object_wrapper.h"
#include "script/script.h"
#include "script/window_script_seam.h"
#include "ui/button.h"
#include "ui/window_style.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

// The source name given to every ReportError this panel raises.
const char kIllustrationPanelSource[] = "illustrationpanel";
// These names must match the names bound in the constructor, because the destructor unbinds
// exactly these.
const char* const kScriptFunctions[] = {"CompletePanels", "PausePanel", "ResumePanel"};
// Private focus messages; OnMessage handles them and consumes them.
constexpr int32_t kFocusLost = kUserMessageBase + 1;
constexpr int32_t kFocusBack = kUserMessageBase + 2;
// The location whose strip ends in black.
constexpr int32_t kFadeToBlackLocation = 8;

// A negative style time becomes 0 before the unsigned conversion, so -5 gives 0 and 300 gives 300.
uint32_t Ms(int32_t value)
{
    return static_cast<uint32_t>(std::max(value, 0));
}

// A picture drawn from its top-left corner.
void TopLeft(const std::shared_ptr<TSprite>& sprite, const TString& image)
{
    // An empty image name leaves the sprite without a texture; DrawFilmDots then draws nothing,
    // and the sprite's Draw gets no texture.
    sprite->SetTexture(image.Length() != 0 ? TTexture::Get(image, 0) : nullptr);
    sprite->GetSpec().mOrigin = TVec2(0, 0);
    sprite->GetSpec().mFlags |= kDrawOrigin;
}

void PlaceAt(const std::shared_ptr<TSprite>& sprite, float x, float y)
{
    // The position goes into the matrix's third row; DrawFilmDots reads the scroll offset from the
    // same place in mScrollSpec.
    sprite->GetSpec().mMatrix.m[2][0] = x;
    sprite->GetSpec().mMatrix.m[2][1] = y;
}

float StyleFloat(const TWindowStyle& style, const char* key)
{
    // A non-finite style number (infinity, NaN) becomes 0, so the layout sums and the loop steps
    // built from it stay finite.
    const double value = style.GetNumber(key, 0);
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
}

} // namespace

IllustrationPanel::IllustrationPanel()
    : mTopFiller(TSprite::Create(0)), mBottomFiller(TSprite::Create(0)),
      mBackground(TSprite::Create(0)), mFilmDot(TSprite::Create(0))
{
    // Seeded from the current time, so the intervals between streaks differ from run to run.
    mRandom.Seed(DeltaTime::Now());
    // Corners of a full-screen quad for the fade overlay, in order from the top-left; the six
    // overlay indices draw it as two triangles.
    const float corners[4][2] = {
        {0, 0}, {kScreenWidth, 0}, {kScreenWidth, kScreenHeight}, {0, kScreenHeight}};
    for (int i = 0; i < 4; ++i)
    {
        mOverlay[i].x = corners[i][0];
        mOverlay[i].y = corners[i][1];
        mOverlay[i].w = 0.5f;
    }
    // The overlay starts fully transparent; Draw skips it while its alpha is 0.
    mOverlayTransform.SetAlpha(0);
    // Without a script state, nothing is bound and the script cannot call the three functions on
    // this panel.
    if (lua_State* L = GetWindowScriptState())
    {
        LuaBindMember(L, "CompletePanels", this, &IllustrationPanel::CompletePanels);
        LuaBindMember(L, "PausePanel", this, &IllustrationPanel::PausePanel);
        LuaBindMember(L, "ResumePanel", this, &IllustrationPanel::ResumePanel);
    }
}

IllustrationPanel::~IllustrationPanel()
{
    // A later panel may hold the names now; it keeps them.
    if (lua_State* L = GetWindowScriptState())
        for (const char* name : kScriptFunctions)
            LuaUnbindMemberIfBound(L, name, this);
    // The cells hold the panel's callbacks; they go first.
    mCells.clear();
    // A zero handle means no film sound was started in PostInit.
    if (mFilmSound != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Stop(mFilmSound, false);
    // The member transforms are removed from the manager so it does not keep driving them after
    // the panel is gone.
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->RemoveTransforms(&mOverlayTransform);
        transforms->RemoveTransforms(&mScrollTransform);
    }
    mParticleLine.reset();
    mStreaks.clear();
    mEvents.clear();
    mAnimations.clear();
    mBloodInfo.reset();
}

TWindow* IllustrationPanel::Create()
{
    return new IllustrationPanel();
}

TClassId IllustrationPanel::GetClassId()
{
    // The factory function's address serves as the class id, so each class that has its own Create
    // has its own id.
    return reinterpret_cast<TClassId>(&IllustrationPanel::Create);
}

// --- loading ------------------------------------------------------------------------------------

void IllustrationPanel::PostInit(TWindowStyle& style)
{
    GameWindow::PostInit(style);
    // Stored as the map stores itself: a start after a crash shows the cut-scene again, not the
    // map before it.
    if (PlayerData* record = PlayerData::Instance())
    {
        record->SetGameState(PlayerData::kInCutScene);
        record->SaveProfile();
    }

    // Only location kFadeToBlackLocation changes the sequence: its last cell fades to black
    // instead of returning.
    mCurrentLocation = style.GetInt("currentlocation", 0);
    TopLeft(mBackground, style.GetString("background", ""));
    TopLeft(mFilmDot, style.GetString("filmdot", ""));
    mTimeBloodMin = style.GetInt("timebloodmin", 0);
    mTimeBloodMax = style.GetInt("timebloodmax", 0);
    mFilmDotDist = StyleFloat(style, "filmdotdist");
    mCellScrollDistance = StyleFloat(style, "cellscrolldistance");
    mCellScrollTime = style.GetInt("cellscrolltime", 0);
    mCellTimeMinimum = style.GetInt("celltimeminimum", 0);
    const TString particleLine = style.GetString("particleline", "");
    if (particleLine.Length() != 0)
    {
        mParticleLine = std::make_shared<TLuaParticleSystem>();
        mParticleLine->Load(particleLine);
    }
    mParticleLineDist = StyleFloat(style, "particlelinedist");
    // With cellx 10, celly 20, cellw 300 and cellh 200, the rectangle runs from (10,20) to
    // (310,220); Draw clips cells to it.
    const int32_t cellH = style.GetInt("cellh", 0);
    const int32_t cellW = style.GetInt("cellw", 0);
    const int32_t cellY = style.GetInt("celly", 0);
    const int32_t cellX = style.GetInt("cellx", 0);
    mCellRect = TRect(cellX, cellY, cellX + cellW, cellY + cellH);
    mBloodInfo = style.GetTableOnly("bloodinfo");
    const TString filmSound = style.GetString("filmsound", "");
    // A zero handle, left when there is no name or no audio manager, disables PlayFilmSound and
    // the pause, resume and stop calls.
    if (filmSound.Length() != 0)
        if (AudioManager* audio = AudioManager::Instance())
            mFilmSound = audio->Play(filmSound, false);
    mFilmSoundFade = style.GetInt("filmsoundfade", 0);
    const TString filler = style.GetString("cellfiller", "");
    TopLeft(mTopFiller, filler);
    TopLeft(mBottomFiller, filler);

    // Each missing table ends loading early with a reported error; the values read so far stay
    // set, and with no cells CurrentCell is null, so the sequence does nothing.
    if (mBloodInfo == nullptr)
        return ReportError("Cannot find 'bloodinfo' for IllustrationPanel!",
                           kIllustrationPanelSource, 0, true);
    TScript* script = GetWindowScript();
    std::unique_ptr<TLuaTable> instructions(
        script != nullptr ? script->GetGlobalTable("panelinstructions") : nullptr);
    if (instructions == nullptr || !instructions->IsTable())
        return ReportError("Cannot find panelinstructions global table!", kIllustrationPanelSource,
                           0, true);
    std::unique_ptr<TLuaTable> events(instructions->GetTable("events"));
    if (events == nullptr || !events->IsTable())
        return ReportError("Cannot find events table!", kIllustrationPanelSource, 0, true);
    // ForEachTable skips entries that are not tables, so a stray value in events creates no event.
    cutscene::ForEachTable(*events, [this](const TLuaTable& event)
                           { mEvents.push_back(std::make_shared<IllustrationPanelEvent>(event)); });
    std::unique_ptr<TLuaTable> animations(instructions->GetTable("animations"));
    if (animations == nullptr || !animations->IsTable())
        return ReportError("Cannot find animations table!", kIllustrationPanelSource, 0, true);
    cutscene::ForEachTable(
        *animations, [this](const TLuaTable& animation)
        { mAnimations.push_back(std::make_shared<IllustrationPanelAnimation>(animation)); });
    // The same cellinfo table is passed to every cell.
    std::unique_ptr<TLuaTable> cellInfo = style.GetTableOnly("cellinfo");
    const float firstY = StyleFloat(style, "celly");
    const float firstX = StyleFloat(style, "cellx");
    if (cellInfo == nullptr)
        return ReportError("Cannot find cellinfo table for IllustrationPanel!",
                           kIllustrationPanelSource, 0, true);
    // Cells are read as cell_1, cell_2, and so on until the first missing or non-table key; with
    // cell_1, cell_2 and cell_4, only two cells are loaded.
    for (int n = 1;; ++n)
    {
        const std::string key = "cell_" + std::to_string(n);
        std::unique_ptr<TLuaTable> cell(instructions->GetTable(key.c_str()));
        if (cell == nullptr || !cell->IsTable())
            break;
        mCells.push_back(std::make_shared<IllustrationPanelCell>(*cell, *cellInfo));
    }

    // The strip: a crossfade cell's successor takes its place; the position after the first
    // shows its aged look from the start, the rest wait hidden.
    PlaceAt(mTopFiller, firstX, firstY - mCellScrollDistance);
    float y = firstY;
    bool secondShown = false;
    for (size_t i = 0; i < mCells.size(); ++i)
    {
        IllustrationPanelCell& cell = *mCells[i];
        // With cells A, B (crossfade), C and D: A is hidden here and reset after the loop, B is
        // reset and marked as the second, C is hidden because B is a crossfade, and D is hidden
        // because a second is already shown. The positions are y0, y0+d, y0+d and y0+2d, and the
        // bottom filler sits at y0+3d.
        if (i == 0 || mCells[i - 1]->IsCrossfade() || secondShown)
            cell.Hide();
        else
        {
            cell.Reset();
            secondShown = true;
        }
        cell.GetLiveTransform().SetPosition(firstX, y, 1.0f);
        cell.GetInactiveTransform().SetPosition(firstX, y, 1.0f);
        if (!cell.IsCrossfade())
            y += mCellScrollDistance;
    }
    // The bottom filler sits one step below the last position, closing the strip.
    PlaceAt(mBottomFiller, firstX, y);
    if (!mCells.empty())
    {
        mCells.back()->SetSkipEnabled(false);
        // The first cell is reset after the loop, which hid it.
        mCells.front()->Reset();
    }
    mCurrent = 0;
    // Spawns the first streak and sets the first interval for the countdown in Update.
    SpawnBloodStreak();
}

// --- the sequence -------------------------------------------------------------------------------

IllustrationPanelCell* IllustrationPanel::CurrentCell() const
{
    // After the last cell returns, the index sits one past the end and every caller gets null.
    return mCurrent < mCells.size() ? mCells[mCurrent].get() : nullptr;
}

bool IllustrationPanel::Animate()
{
    // The sequence moves only while the window state is kIdle; the window's own fades leave the
    // cells where they are.
    if (mState == kIdle)
        Update();
    return GameWindow::Animate();
}

void IllustrationPanel::Update()
{
    // Paused, the strip stands still as a whole: its timers, drops and particle line too.
    if (mPaused)
        return;
    DeltaTime* clock = DeltaTime::Instance();
    // Without a clock the step is 0, so timers and countdowns stand still.
    const uint32_t dt = clock != nullptr ? clock->GetStep() : 0;
    IllustrationPanelCell* cell = CurrentCell();
    switch (mPanelState)
    {
    // On the first running frame, cell 0 is entered: its intro event fires and it activates.
    case kPanelStarting:
        mPanelState = kPanelPlaying;
        EnterCell();
        break;
    // A callback only marks the step as done; the next speech starts here on the following frame.
    case kPanelStepDone:
        if (cell != nullptr)
            cell->StartNextSpeech(&mSpeechCallback);
        mPanelState = kPanelPlaying;
        break;
    case kPanelPlaying:
    case kPanelWaitAnimation:
        // The cell time accumulates until it reaches celltimeminimum; the frame that reaches it
        // only adds, and the speech check runs on the next frame. The step is clamped so the cast
        // stays in range.
        if (mCellTimer < mCellTimeMinimum)
        {
            mCellTimer += static_cast<int32_t>(std::min<uint32_t>(dt, 0x7FFFFFFF));
            break;
        }
        // The cell advances only once every speech bubble has been shown and no animation with a
        // callback is being awaited.
        if (cell != nullptr && mPanelState != kPanelWaitAnimation &&
            cell->GetSpeechCursor() >= cell->GetSpeechBubbles().size())
        {
            // On location kFadeToBlackLocation's last cell, the state is set before FadeToBlack,
            // so the next check skips AdvanceCell; the state then falls to the default case, so
            // the fade starts once.
            if (mCurrentLocation == kFadeToBlackLocation && mCurrent + 1 == mCells.size())
            {
                mPanelState = kPanelFadeToBlack;
                mCellTimer = 0;
                FadeToBlack();
            }
            if (mPanelState != kPanelFadeToBlack)
                AdvanceCell();
        }
        break;
    // The scroll waits until the new current cell has its inactive texture; the film sound plays
    // with ramps spanning the scroll.
    case kPanelWaitScroll:
        if (cell != nullptr && cell->HasInactiveTexture())
        {
            StartScroll();
            mPanelState = kPanelTransition;
            PlayFilmSound();
        }
        break;
    default:
        break;
    }

    const Settings* settings = Settings::Instance();
    const int32_t mouseX = settings != nullptr ? settings->mMouseX : 0;
    const int32_t mouseY = settings != nullptr ? settings->mMouseY : 0;
    // A cell's update may fire callbacks that change the list's current cell, never the list.
    for (const auto& each : mCells)
        each->Update(dt, mScrollSpec, mouseX, mouseY);
    // The index moves on only when nothing was erased, so the next streak is not skipped.
    for (size_t i = 0; i < mStreaks.size();)
    {
        mStreaks[i]->Reveal();
        if (mStreaks[i]->IsFinished())
            mStreaks.erase(mStreaks.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // The countdown spawns a streak when the remaining time is no more than this step, with a
    // negative timer counted as 0: timer 10 and step 16 spawn one, while timer 40 and step 16
    // leave 24.
    if (static_cast<uint32_t>(std::max(mBloodTimer, 0)) <= dt)
        SpawnBloodStreak();
    else
        mBloodTimer -= static_cast<int32_t>(dt);
    if (mParticleLine != nullptr)
        mParticleLine->Update(static_cast<int32_t>(std::min<uint32_t>(dt, 0x7FFFFFFF)));
}

void IllustrationPanel::EnterCell()
{
    IllustrationPanelCell* cell = CurrentCell();
    if (cell == nullptr)
        return;
    // The intro event fires before Activate; the cell is already current, so its layer, particle
    // and sound names resolve in this cell.
    if (cell->GetIntroEvent().Length() != 0)
        ActivateEvent(cell->GetIntroEvent());
    cell->Activate(&mActivatedCallback);
}

void IllustrationPanel::AdvanceCell()
{
    IllustrationPanelCell* cell = CurrentCell();
    if (cell == nullptr)
        return;
    // A crossfade cell is deactivated and its successor entered directly, with no return
    // transition and no scroll.
    if (cell->IsCrossfade())
    {
        cell->Deactivate();
        ++mCurrent;
        mCellTimer = 0;
        // A last cell with the flag set has no successor to take its place: the strip ends.
        if (CurrentCell() == nullptr)
        {
            mPanelState = kPanelTransition;
            ContinueForward();
            return;
        }
        EnterCell();
        return;
    }
    // A normal cell plays its return; OnCellReturned then moves the index on and waits for the
    // scroll.
    cell->BeginReturn(&mReturnedCallback);
    mPanelState = kPanelTransition;
    mCellTimer = 0;
}

void IllustrationPanel::RevealNextCell()
{
    // From the current index, the first cell that is not a crossfade is found and the cell after
    // it is reset, ready to scroll in. With cell 2 a crossfade and cell 3 not, cell 4 is reset.
    for (size_t i = mCurrent; i < mCells.size(); ++i)
    {
        if (mCells[i]->IsCrossfade())
            continue;
        if (i + 1 < mCells.size())
            mCells[i + 1]->Reset();
        return;
    }
}

void IllustrationPanel::HideOldCells()
{
    bool keptOne = false;
    // Walks backward from the cell before the current one, skipping crossfade cells; the nearest
    // normal cell stays visible and older ones are hidden. With mCurrent 4 and no crossfades, cell
    // 3 stays and cells 2, 1 and 0 are hidden. The min guards an index past the end.
    for (size_t i = std::min(mCurrent, mCells.size()); i-- > 0;)
    {
        if (mCells[i]->IsCrossfade())
            continue;
        if (!keptOne)
            keptOne = true;
        else
            mCells[i]->Hide();
    }
}

void IllustrationPanel::StartScroll()
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    auto* list = new TM_InstructionList;
    // One cell distance of vertical movement over cellscrolltime; when it ends, OnScrollDone
    // enters the new cell.
    list->push_back(new TM_Move(Ms(mCellScrollTime), false, TVec2(0, -mCellScrollDistance),
                                TVec2(0, 0), 0, kEaseSmoothing));
    transforms->AddTransform(&mScrollTransform, list,
                             new Callback(this, &IllustrationPanel::OnScrollDone));
}

void IllustrationPanel::PlayFilmSound()
{
    AudioManager* audio = AudioManager::Instance();
    if (mFilmSound == 0 || audio == nullptr)
        return;
    auto* record = new SoundPlayRecord(false, nullptr, 0);
    // The sound rises from 0 to 1 over filmsoundfade and falls back to 0 as the scroll ends; a
    // fade longer than the scroll makes Ms turn the negative difference into 0.
    record->AddRamp(new SoundFade(Ms(mFilmSoundFade), 0, 0.0f, 1.0f));
    record->AddRamp(
        new SoundFade(Ms(mCellScrollTime), Ms(mCellScrollTime - mFilmSoundFade), 1.0f, 0.0f));
    audio->PlayIndex(mFilmSound, record);
}

void IllustrationPanel::SpawnBloodStreak()
{
    // A longest interval below the shortest would wrap round: the shortest holds.
    const double span = std::max(0.0, static_cast<double>(mTimeBloodMax) - mTimeBloodMin);
    const double next = mTimeBloodMin + std::trunc(mRandom.NextDouble() * (span + 1.0));
    mBloodTimer = static_cast<int32_t>(std::clamp(next, 0.0, 2147483647.0));
    // The timer is set even without bloodinfo, so Update does not try to spawn again on every
    // frame.
    if (mBloodInfo == nullptr)
        return;
    std::shared_ptr<BloodStreak> streak = BloodStreak::Create(*mBloodInfo);
    if (streak == nullptr)
    {
        // The failure is logged once per panel, but every later attempt still returns here.
        if (!mReportedMissingStreak)
            Log("IllustrationPanel \"%s\": the streak's images cannot be loaded; no streaks",
                GetName().c_str());
        mReportedMissingStreak = true;
        return;
    }
    // A streak spawned while the strip is paused starts paused, matching the rest of the strip.
    if (mPaused)
        streak->Pause();
    mStreaks.push_back(streak);
}

void IllustrationPanel::FadeToBlack()
{
    if (TransformManager* transforms = TransformManager::Instance())
    {
        auto* list = new TM_InstructionList;
        // The overlay alpha is animated over kFadeToBlackMs while all audio fades out over the
        // same time; OnFadeToBlackDone then continues forward.
        list->push_back(new TM_Alpha(kFadeToBlackMs, 1.0f, 0.0f, 0, kEaseSmoothing));
        transforms->AddTransform(&mOverlayTransform, list,
                                 new Callback(this, &IllustrationPanel::OnFadeToBlackDone));
    }
    if (AudioManager* audio = AudioManager::Instance())
        audio->FadeOut(0, kFadeToBlackMs);
}

void IllustrationPanel::ContinueForward()
{
    // The guard makes the script's ContinueForward run once, however many paths reach the end of
    // the strip.
    if (mContinued != 0)
        return;
    mContinued = 1;
    if (TScript* script = GetWindowScript())
        script->DoLuaString("ContinueForward();");
}

void IllustrationPanel::SetStepDone()
{
    // While the panel waits on an animation, a cell's callback cannot end the wait;
    // OnAnimationDone decides instead.
    if (mPanelState != kPanelWaitAnimation)
        mPanelState = kPanelStepDone;
}

void IllustrationPanel::OnCellActivated(void* object, TM_Transform*, uint32_t)
{
    // These static callbacks receive the panel as their object.
    auto* panel = static_cast<IllustrationPanel*>(object);
    // The film sound that accompanied the scroll is stopped once the cell has activated.
    if (panel->mFilmSound != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->StopIndex(panel->mFilmSound);
    panel->SetStepDone();
}

void IllustrationPanel::OnCellSpeechDone(void* object, TM_Transform*, uint32_t)
{
    auto* panel = static_cast<IllustrationPanel*>(object);
    // The current cell's post event, if any, fires before the step is marked done.
    if (IllustrationPanelCell* cell = panel->CurrentCell();
        cell != nullptr && cell->GetPostEvent().Length() != 0)
        panel->ActivateEvent(TString(cell->GetPostEvent()));
    panel->SetStepDone();
}

void IllustrationPanel::OnCellReturned(void* object, TM_Transform*, uint32_t)
{
    auto* panel = static_cast<IllustrationPanel*>(object);
    // The index never goes past one beyond the last cell; once there, the strip continues forward.
    if (panel->mCurrent < panel->mCells.size())
        ++panel->mCurrent;
    if (panel->CurrentCell() == nullptr)
    {
        panel->ContinueForward();
        return;
    }
    panel->mPanelState = kPanelWaitScroll;
    panel->RevealNextCell();
}

void IllustrationPanel::OnScrollDone(void* object, TM_Transform*, uint32_t)
{
    auto* panel = static_cast<IllustrationPanel*>(object);
    // After the scroll, the new cell is entered and only the nearest earlier normal cell is left
    // visible.
    panel->mPanelState = kPanelPlaying;
    panel->EnterCell();
    panel->HideOldCells();
}

void IllustrationPanel::OnFadeToBlackDone(void* object, TM_Transform*, uint32_t)
{
    static_cast<IllustrationPanel*>(object)->ContinueForward();
}

// --- events and animations ----------------------------------------------------------------------

void IllustrationPanel::ActivateEvent(const TString& name)
{
    // Linear search by name; with duplicate names, the first event wins.
    auto found = std::find_if(mEvents.begin(), mEvents.end(),
                              [&](const auto& event) { return event->GetName() == name; });
    if (found == mEvents.end())
    {
        const std::string message = std::string("Cannot find event '") + name.c_str() + "'.";
        ReportError(message.c_str(), kIllustrationPanelSource, 0, true);
        return;
    }
    // Held: an animation's callback must not see the event go.
    const std::shared_ptr<IllustrationPanelEvent> event = *found;
    // The steps run in a fixed order: activations before deactivations, then animations. A layer,
    // particle or sound named in both lists ends up deactivated.
    for (const TString& each : event->mActivateLayers)
        ActivateLayer(each);
    for (const TString& each : event->mDeactivateLayers)
        DeactivateLayer(each);
    for (const TString& each : event->mActivateParticles)
        ActivateParticle(each);
    for (const TString& each : event->mDeactivateParticles)
        DeactivateParticle(each);
    for (const TString& each : event->mActivateSounds)
        ActivateSound(each);
    for (const TString& each : event->mDeactivateSounds)
        DeactivateSound(each);
    for (const TString& each : event->mAnimations)
        StartAnimation(each);
}

void IllustrationPanel::ActivateLayer(const TString& name)
{
    // These act only on the current cell; an unknown name is ignored without a log.
    if (IllustrationPanelCell* cell = CurrentCell())
        if (std::shared_ptr<IllustrationPanelLayer> layer = cell->FindEntity(name))
            layer->Activate();
}

void IllustrationPanel::DeactivateLayer(const TString& name)
{
    if (IllustrationPanelCell* cell = CurrentCell())
        if (std::shared_ptr<IllustrationPanelLayer> layer = cell->FindEntity(name))
            layer->Deactivate();
}

void IllustrationPanel::ActivateParticle(const TString& name)
{
    if (IllustrationPanelCell* cell = CurrentCell())
        if (std::shared_ptr<IllustrationPanelParticle> particle = cell->FindParticle(name))
            particle->Activate();
}

void IllustrationPanel::DeactivateParticle(const TString& name)
{
    if (IllustrationPanelCell* cell = CurrentCell())
        if (std::shared_ptr<IllustrationPanelParticle> particle = cell->FindParticle(name))
            particle->Deactivate();
}

void IllustrationPanel::ActivateSound(const TString& name)
{
    IllustrationPanelCell* cell = CurrentCell();
    std::shared_ptr<SoundEffect> sound = cell != nullptr ? cell->FindSound(name) : nullptr;
    if (sound == nullptr)
        return;
    // The sound is armed again: its end callback is cleared and its pending counter is set to its
    // start delay.
    sound->mEndCallback = nullptr;
    sound->mPending = sound->GetStartDelay();
}

void IllustrationPanel::DeactivateSound(const TString& name)
{
    IllustrationPanelCell* cell = CurrentCell();
    if (std::shared_ptr<SoundEffect> sound = cell != nullptr ? cell->FindSound(name) : nullptr)
        sound->Stop();
}

bool IllustrationPanel::StartAnimation(const TString& name)
{
    auto found = std::find_if(mAnimations.begin(), mAnimations.end(),
                              [&](const auto& animation) { return animation->GetName() == name; });
    if (found == mAnimations.end())
        return false;
    // Held for the same reason as the event in ActivateEvent.
    const std::shared_ptr<IllustrationPanelAnimation> animation = *found;
    IllustrationPanelCell* cell = CurrentCell();
    std::shared_ptr<IllustrationPanelLayer> layer =
        cell != nullptr ? cell->FindEntity(animation->GetLayer()) : nullptr;
    if (layer == nullptr)
    {
        const std::string message =
            std::string("Cannot find Layer: ") + animation->GetLayer().c_str();
        ReportError(message.c_str(), kIllustrationPanelSource, 0, false);
        return false;
    }
    // The animation's layer is activated first if needed, so the animation plays on a visible
    // layer.
    if (!layer->IsActive())
        layer->Activate();
    // Only an animation with a callback makes the panel wait; the return value tells
    // OnAnimationDone whether a chained start is waited on.
    const bool wait = animation->HasCallback();
    if (wait)
        mPanelState = kPanelWaitAnimation;
    animation->Play(wait ? &mAnimationCallback : nullptr, layer->GetImage());
    for (const TString& sound : animation->GetActivateSounds())
        ActivateSound(sound);
    for (const TString& sound : animation->GetDeactivateSounds())
        DeactivateSound(sound);
    return wait;
}

void IllustrationPanel::OnAnimationDone(void* object, TM_Transform*, uint32_t)
{
    auto* panel = static_cast<IllustrationPanel*>(object);
    // The panel keeps waiting if any playing animation has a callback; the first reporting
    // animation's next animations start, and any of them that waits keeps the wait going.
    bool waiting = false;
    std::shared_ptr<IllustrationPanelAnimation> ended;
    for (const auto& animation : panel->mAnimations)
    {
        if (animation->GetState() == IllustrationPanelAnimation::kPlaying &&
            animation->HasCallback())
            waiting = true;
        if (ended == nullptr && animation->GetState() == IllustrationPanelAnimation::kReporting)
            ended = animation;
    }
    if (ended != nullptr)
        for (const TString& next : std::vector<TString>(ended->GetNextAnimations()))
            if (panel->StartAnimation(next))
                waiting = true;
    // With nothing left to wait on, the step is done and the next speech starts on the next frame.
    if (!waiting)
        panel->mPanelState = kPanelStepDone;
}

// --- script functions ---------------------------------------------------------------------------

void IllustrationPanel::CompletePanels(const TString& statement)
{
    // Only an idle window can be completed; the statement goes to the window fade and the strip is
    // paused.
    if (mState != kIdle)
        return;
    FadeOut(statement);
    PausePanel();
}

void IllustrationPanel::PausePanel()
{
    for (const auto& cell : mCells)
        cell->Pause();
    for (const auto& streak : mStreaks)
        streak->Pause();
    mPaused = true;
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->PauseTransforms(&mScrollTransform);
    if (mFilmSound != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Pause(mFilmSound);
}

void IllustrationPanel::ResumePanel()
{
    // A strip on its way out (CompletePanels' fade, the close) stays still. One paused while the
    // screen still fades in goes on: it would otherwise stand paused for ever once the fade ends,
    // nothing left to resume it.
    if (mState == kFadingOut || mState == kClosePending || mState == kClosing)
        return;
    for (const auto& cell : mCells)
        cell->Resume();
    for (const auto& streak : mStreaks)
        streak->Resume();
    mPaused = false;
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->ResumeTransforms(&mScrollTransform);
    if (mFilmSound != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Resume(mFilmSound);
}

// --- input --------------------------------------------------------------------------------------

bool IllustrationPanel::OnMouseDown(TPoint point)
{
    IllustrationPanelCell* cell = CurrentCell();
    if (cell == nullptr)
        return false;
    // Where it was pressed: the pointer may have moved on since, or come with the press.
    TPoint mouse = point;
    // The press point is converted to screen coordinates for the skip-text test against the
    // scrolled cell.
    ClientToScreen(mouse);
    if (!cell->IsOverSkipText(mScrollSpec, mouse.x, mouse.y))
        return false;
    // A skip stops the speech and advances at once, bypassing the minimum cell time and any
    // remaining bubbles.
    cell->StopSpeech();
    AdvanceCell();
    return true;
}

bool IllustrationPanel::OnMessage(TMessage* message)
{
    if (message->mType == kFocusLost && !mPaused)
    {
        // A child named "menu" at any depth is fired only if it is a button; the message is
        // consumed either way.
        TWindow* menu = FindChild("menu", kAnyDepth);
        if (menu != nullptr && menu->IsKindOf(TButton::GetClassId()))
            static_cast<TButton*>(menu)->Fire();
        return true;
    }
    if (message->mType == kFocusBack && mPaused)
    {
        // Focus coming back to a paused panel pauses it again rather than resuming.
        PausePanel();
        Update();
        return true;
    }
    return GameWindow::OnMessage(message);
}

void IllustrationPanel::OnClose()
{
    // With no cells, CurrentCell is null, so later updates, input and events act on no cell.
    mCells.clear();
    mCurrent = 0;
}

bool IllustrationPanel::Refresh()
{
    // Stops at the first cell whose texture fails to render and reports false; later cells are not
    // rendered.
    for (const auto& cell : mCells)
        if (!cell->RenderInactiveTexture())
            return false;
    return true;
}

// --- drawing ------------------------------------------------------------------------------------

void IllustrationPanel::DrawFilmDots()
{
    const std::shared_ptr<TTexture> texture = mFilmDot->GetTexture();
    if (texture == nullptr)
        return;
    // The right column sits one dot width in from the screen's right edge and moves with the
    // scroll.
    const float right = kScreenWidth - static_cast<float>(texture->GetWidth());
    const TDrawSpec rightSpec = TDrawSpec(TVec2(right, 0)).Combine(mScrollSpec);
    TDrawSpec& dot = mFilmDot->GetSpec();
    const float offset = mScrollSpec.mMatrix.m[2][1];
    // A step of nothing would never end: one row at the offset.
    const bool oneRow = !(mFilmDotDist > 0);
    // Rows run every filmdotdist from the scroll offset down the screen; rows at or above minus
    // one step are skipped. With offset -250 and step 100, rows at -250 and -150 are skipped, and
    // -50, 50 and so on are drawn. The stored y is relative to the offset, because the dot is
    // drawn through mScrollSpec.
    for (float y = offset; y < kScreenHeight; y += mFilmDotDist)
    {
        if (oneRow || y > -mFilmDotDist)
        {
            dot.mMatrix.m[2][0] = 0;
            dot.mMatrix.m[2][1] = y - offset;
            dot.mFlags |= kDrawMirrorX;
            mFilmDot->Draw(mScrollSpec);
            dot.mFlags &= ~kDrawMirrorX;
            mFilmDot->Draw(rightSpec);
        }
        if (oneRow)
            break;
    }
}

void IllustrationPanel::DrawParticleLine()
{
    // A distance so negative that even the first row would fall outside the screen draws nothing.
    if (mParticleLine == nullptr || kScreenHeight + mParticleLineDist < 0)
        return;
    if (!(mParticleLineDist > 0))
    {
        mParticleLine->Draw(TVec3(0, 0, 0));
        return;
    }
    // Rows from 0 to the screen height plus one step; with height H and step 100, every 100 pixels
    // from 0 up to H + 100.
    for (float y = 0; y <= kScreenHeight + mParticleLineDist; y += mParticleLineDist)
        mParticleLine->Draw(TVec3(0, y, 0));
}

void IllustrationPanel::DrawOverlay(float alpha)
{
    TRenderer* renderer = TRenderer::Instance();
    // The alpha becomes a byte in the top bits of each vertex colour, with the colour bits zero:
    // 0.5 gives 127.
    const auto byte = static_cast<uint32_t>(std::clamp(std::trunc(alpha * 255.0f), 0.0f, 255.0f));
    for (OverlayVertex& vertex : mOverlay)
        vertex.diffuse = byte << 24;
    // An open 2D batch is ended and begun again before the untextured overlay is drawn.
    if (renderer->InBegin2d())
    {
        renderer->End2d();
        renderer->Begin2d();
    }
    renderer->SetTexture(nullptr);
    TVertexSet* set = TVertexSet::CreateColored(mOverlay, 4);
    // Four vertices and six indices form the two triangles of the full-screen quad.
    renderer->DrawIndexedVertices(kTriangleList, *set, mOverlayIndices, 6);
    TVertexSet::Release(set);
}

void IllustrationPanel::Draw()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    // Begin2d is called only when no batch is open, and only a batch begun here is ended here.
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    const TRect clip = renderer->GetClipRect();
    GameWindow::Draw();
    // Drawing order: background, fillers, cells, film dots, streaks, particle line, and the
    // overlay last over everything.
    mBackground->Draw(TDrawSpec());
    mTopFiller->Draw(mScrollSpec);
    mBottomFiller->Draw(mScrollSpec);
    for (const auto& cell : mCells)
    {
        if (cell->GetState() == IllustrationPanelCell::kCellHidden)
            continue;
        // Only a cell showing part of its live look is held inside the cell's rectangle.
        const bool clipped = cell->GetInactiveTransform().GetAlpha() != 1.0f;
        if (clipped)
        {
            TRect inside;
            // The cell's clip is the intersection of the current clip and the cell rectangle, so
            // it never widens the clip.
            inside.SetIntersection(clip, mCellRect);
            renderer->PushClipRect(inside);
        }
        cell->Draw(mScrollSpec);
        if (clipped)
            renderer->PopClipRect();
    }
    DrawFilmDots();
    for (const auto& streak : mStreaks)
        streak->Draw(TDrawSpec());
    DrawParticleLine();
    const float overlay = mOverlayTransform.GetAlpha();
    if (overlay != 0.0f)
        DrawOverlay(overlay);
    if (entered)
        renderer->End2d();
}
