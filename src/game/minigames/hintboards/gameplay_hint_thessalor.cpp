// Thessalor's board: the loader, the set-up of a run (drifts, shuffle, goals, mask), the clicks,
// the timer, the mask overlay and the extensions of the frame's operations.
#include "game/minigames/hintboards/gameplay_hint_thessalor.h"

#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/window_manager.h"
#include "framework/sound/sound_effect.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/widgets/text_object.h"
#include "game/cutscenes/cutscene_keys.h"
#include "game/minigames/hintboards/gameplay_hint_thessalor_goal.h"
#include "game/minigames/hintboards/gameplay_hint_thessalor_text.h"
#include "platform/log.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/text/text_sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"
#include "ui/window_style.h"

#include <algorithm>
#include <set>

namespace
{

// The source name given with error reports.
const char kGameplayHintThessalorSource[] = "gameplayhintthessalor";

// A text object drawn from a texture is rendered again; a failure asks the frame driver to
// rebuild the textures later.
void Rerender(TextObject& text)
{
    if (!text.RenderToTexture())
        if (WindowManager* frames = WindowManager::Instance())
            frames->SetTexturesPending();
}

bool HasEntries(const TLuaTable& table)
{
    // Only the first entry is asked for, and its key wrapper is freed. An empty table gives false.
    TLuaObjectWrapper* key = nullptr;
    std::unique_ptr<TLuaTable> first(table.Next(&key));
    delete key;
    return first != nullptr;
}

bool SameColour(const TVec4& a, const TVec4& b)
{
    // Exact comparison works here because FillGoals copies each goal's colour straight from a
    // piece.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace

GameplayHintThessalor::GameplayHintThessalor()
    : mTimer(TSprite::Create(0)),
      mTimerTransform(std::make_unique<TM_Transform2D>(&mTimer->GetSpec())),
      mBackground(TSprite::Create(0)), mForeground(TSprite::Create(0)),
      mTimerBackground(TSprite::Create(0)), mMask(TSprite::Create(0)),
      mMaskOverlay(TSprite::Create(0)), mPlacedCallback(this, &GameplayHintThessalor::PlacedAdapter)
{
    // The goal and piece layers start invisible, and the intro's end fades them in.
    mGoalTransform.SetAlpha(0.0f);
    mPieceTransform.SetAlpha(0.0f);
    DeltaTime* clock = DeltaTime::Instance();
    // The seed is the frame time, so the drawn texts and colours change from game to game. Without
    // a clock the seed is 0.
    mRandom.Seed(clock != nullptr ? clock->GetFrameTime() : 0);
}

GameplayHintThessalor::~GameplayHintThessalor()
{
    RemoveOwnTransforms(true, true);
    // The renderer must not keep copying frames into a texture nobody shows.
    if (TRenderer* renderer = TRenderer::Existing();
        renderer != nullptr && mMaskOverlay->GetTexture() != nullptr &&
        renderer->GetFrameTexture() == mMaskOverlay->GetTexture())
        renderer->SetFrameTexture(nullptr);
    mTimerTransform.reset();
    mPieces.clear();
    mGoals.clear();
}

TWindow* GameplayHintThessalor::Create()
{
    return new GameplayHintThessalor();
}

TClassId GameplayHintThessalor::GetClassId()
{
    // The address of Create is unique to this class, so it can serve as the id that IsKindOf and
    // FindKind compare.
    return reinterpret_cast<TClassId>(&GameplayHintThessalor::Create);
}

// layers covers the goal and piece layers, and timer covers the hand.
void GameplayHintThessalor::RemoveOwnTransforms(bool layers, bool timer)
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    if (layers)
    {
        transforms->RemoveTransforms(&mGoalTransform);
        transforms->RemoveTransforms(&mPieceTransform);
    }
    if (timer && mTimerTransform != nullptr)
        transforms->RemoveTransforms(mTimerTransform.get());
}

bool GameplayHintThessalor::LoadPieces(TWindowStyle& style)
{
    if (std::unique_ptr<TLuaTable> strings = style.GetTableOnly("validstrings"))
    {
        TLuaObjectWrapper* key = nullptr;
        // Each value is turned into a string and freed, and the key wrapper is reused across calls
        // to Next.
        while (TLuaTable* value = strings->Next(&key))
        {
            mValidStrings.push_back(value->ToString());
            delete value;
        }
    }
    else
        Log("ERROR: GameplayHintThessalor has no validstrings table; its letters get no text");
    if (std::unique_ptr<TLuaTable> colours = style.GetTableOnly("colors"))
    {
        // Lua arrays are indexed from 1, so the indices run from 1 to n.
        const int32_t n = cutscene::ArrayLength(*colours);
        for (int32_t i = 1; i <= n; ++i)
            mColors.push_back(colours->GetVec4At(i, TVec4(0, 0, 0, 0)));
    }
    else
        Log("ERROR: GameplayHintThessalor has no colors table; its letters keep their font's "
            "colour");
    std::unique_ptr<TLuaTable> goals = style.GetTableOnly("goaltext");
    if (goals == nullptr)
        Log("ERROR: GameplayHintThessalor has no goaltext table; the board has no goals");
    const int32_t textMax = style.GetInt("textmax", 0);
    std::unique_ptr<TLuaTable> textInfo = style.GetTableOnly("textinfo");
    // Only textinfo is fatal, and only when something would read it: letters (textMax above 0) or
    // a non-empty goal table. For example, textMax 0 with no goals loads with textInfo null, and
    // nothing dereferences it.
    if (textInfo == nullptr && (textMax > 0 || (goals != nullptr && HasEntries(*goals))))
    {
        ReportError("Cannot find textinfo table.", kGameplayHintThessalorSource, 120, true);
        return false;
    }
    for (int32_t i = 0; i < textMax; ++i)
        mPieces.push_back(std::make_shared<GameplayHintThessalorText>(*textInfo, mRandom));
    if (goals != nullptr)
        cutscene::ForEachTable(
            *goals, [&](const TLuaTable& goal)
            { mGoals.push_back(std::make_shared<GameplayHintThessalorGoal>(goal, *textInfo)); });
    return true;
}

void GameplayHintThessalor::LoadImages(TWindowStyle& style)
{
    LoadBoardPictures(style, *mBackground, *mForeground, *mTimer, *mTimerBackground, mTimerPlace);
    mMask->SetTexture(TTexture::Get(style.GetString("mask", ""), 0));
    PlaceSpec(mMask->GetSpec(), 400.0f, 300.0f);
    TDrawSpec& overlay = mMaskOverlay->GetSpec();
    PlaceSpec(overlay, 0.0f, 0.0f);
    overlay.mOrigin = TVec2(0, 0);
    overlay.mFlags |= kDrawOrigin;
}

void GameplayHintThessalor::DrawPieceLooks()
{
    for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
    {
        // An empty list leaves nothing to draw from: the letter keeps its empty text or its
        // font's colour.
        if (!mValidStrings.empty())
        {
            const int count = static_cast<int>(mValidStrings.size());
            // The bounds are inclusive, so every text and every colour can be drawn. Text and
            // colour are drawn separately for each letter.
            const int index = mRandom.NextInt(0, count - 1);
            piece->GetTextObject()->SetText(mValidStrings[static_cast<size_t>(index)]);
        }
        if (!mColors.empty())
        {
            const int count = static_cast<int>(mColors.size());
            const int index = mRandom.NextInt(0, count - 1);
            piece->GetTextObject()->GetTextSprite()->SetColor(mColors[static_cast<size_t>(index)]);
        }
    }
    // The repair needs the free draw done first. Rerendering follows because texts may have
    // changed since the letters' textures were made.
    GiveEveryGoalALetter();
    for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
        Rerender(*piece->GetTextObject());
}

void GameplayHintThessalor::GiveEveryGoalALetter()
{
    // The free draw may repeat texts until fewer distinct ones are left than goals, which would
    // leave a goal empty: letters repeating an earlier one take texts nobody has yet, as many as
    // the goals lack and the lists and letters allow. A board drawn well enough is left as drawn.
    std::set<TString> unused(mValidStrings.begin(), mValidStrings.end());
    // For example, with texts A, B and C, three goals and letters that drew A, A and A: unused
    // ends as {B, C}, drawn as {A} and repeats holds two letters. The first repeat takes one of B
    // or C and the second takes the other, so drawn reaches 3.
    std::set<TString> drawn;
    std::vector<TextObject*> repeats;
    for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
    {
        const TString text = piece->GetText();
        unused.erase(text);
        if (!drawn.insert(text).second)
            repeats.push_back(piece->GetTextObject().get());
    }
    for (TextObject* repeat : repeats)
    {
        if (drawn.size() >= mGoals.size() || unused.empty())
            return;
        auto pick = unused.begin();
        std::advance(pick, mRandom.NextInt(0, static_cast<int>(unused.size()) - 1));
        repeat->SetText(*pick);
        drawn.insert(*pick);
        unused.erase(pick);
    }
}

void GameplayHintThessalor::PostInit(TWindowStyle& style)
{
    // A failed load leaves the window hidden, and the frame's own PostInit is skipped.
    if (!LoadPieces(style))
    {
        // The game is quitting; until then nothing of the board shows.
        ClearFlagBits(kWindowVisible);
        return;
    }
    LoadBoardSounds(style, mSoundCorrect, mSoundPlaced);
    LoadImages(style);
    mMinigameLength = style.GetInt("minigamelength", 0);
    mTimerRotation = static_cast<float>(style.GetNumber("timerrotation", 0));
    mTextFadeTime = style.GetInt("textfadetime", 0);
    mClickableDelayMax = style.GetInt("clickabledelaymax", 0);
    mBounds = ReadBounds(style);
    DrawPieceLooks();
    // The frame's PostInit comes last: it finds the buttons and dialogs and hides the window until
    // Start.
    GameplayHintMinigame::PostInit(style);
}

void GameplayHintThessalor::FillGoals()
{
    std::set<TString> used;
    size_t goal = 0;
    // Goals take the first letter with each new text, in the shuffled order, together with its
    // colour. A letter with the same text but another colour will not match that goal in
    // FindGoalFor.
    for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
    {
        if (goal == mGoals.size())
            break;
        const TString text = piece->GetText();
        if (used.count(text) != 0)
            continue;
        GameplayHintThessalorGoal& target = *mGoals[goal];
        target.Clear();
        TextObject& object = *target.GetTextObject();
        object.GetTextSprite()->SetColor(piece->GetTextObject()->GetTextSprite()->GetColor());
        object.SetText(text);
        Rerender(object);
        used.insert(text);
        ++goal;
    }
    if (goal == mGoals.size())
        return;
    // Fewer distinct letters than goals: the goals left over stay empty and count as solved, so
    // the board can still be won.
    Log("ERROR: GameplayHintThessalor has %u distinct letters for %u goals; %u goals left empty",
        static_cast<unsigned>(goal), static_cast<unsigned>(mGoals.size()),
        static_cast<unsigned>(mGoals.size() - goal));
    for (; goal < mGoals.size(); ++goal)
    {
        mGoals[goal]->Clear();
        mGoals[goal]->MarkSolved();
    }
}

void GameplayHintThessalor::OnIntroDone(int32_t value)
{
    TransformManager* transforms = TransformManager::Instance();
    for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
    {
        // Each letter becomes clickable after its own random delay, up to mClickableDelayMax. A
        // negative maximum counts as 0.
        const int32_t delay = mRandom.NextInt(0, std::max(mClickableDelayMax, 0));
        piece->SetInPlay(true);
        if (transforms != nullptr)
            transforms->RemoveTransforms(&piece->GetTransform());
        piece->GetTransform().SetAlpha(1.0f);
        piece->Drift(Ms(delay));
        piece->StartSpin();
    }
    // The goals are filled after the shuffle, so the letters that give them their texts change
    // from run to run.
    Shuffle(mPieces);
    FillGoals();
    PrepareMaskTexture();
    // The goals fade in first, then the letters (from OnGoalsShown), then the timer starts (from
    // OnPiecesShown).
    AddFade(&mGoalTransform, mTextFadeTime, kFromCurrent, 1.0f, 0,
            new Callback(this, &GameplayHintThessalor::GoalsShownAdapter));
    // The frame's part comes last. It sets kPlaying and may open the tutorial, which then pauses
    // these fades.
    GameplayHintMinigame::OnIntroDone(value);
}

void GameplayHintThessalor::OnGoalsShown()
{
    // A board left while its goals were fading in keeps its letters hidden.
    if (mState == kPlaying)
        FadeInPieces();
}

void GameplayHintThessalor::FadeInPieces()
{
    AddFade(&mPieceTransform, mTextFadeTime, kFromCurrent, 1.0f, 0,
            new Callback(this, &GameplayHintThessalor::PiecesShownAdapter));
}

void GameplayHintThessalor::OnPiecesShown()
{
    StartTimer();
}

void GameplayHintThessalor::StartTimer()
{
    // A board left while its letters were fading in must not come back to play.
    if (mState != kPlaying)
        return;
    StartTimerTurn(*mTimerTransform, mMinigameLength, mTimerRotation, this,
                   &GameplayHintThessalor::TimeUpAdapter);
}

void GameplayHintThessalor::PrepareMaskTexture()
{
    if (LendOverlayAsFrameTexture(*mMaskOverlay, kMaskWidth, kMaskHeight,
                                  kGameplayHintThessalorSource, 544))
        mMaskPending = 1;
}

bool GameplayHintThessalor::RenderMask()
{
    // Nothing pending counts as success.
    if (mMaskPending == 0)
        return true;
    return PaintMaskIntoOverlay(*mMaskOverlay, *mMask, mBounds, kGameplayHintThessalorSource, 560);
}

size_t GameplayHintThessalor::FindGoalFor(GameplayHintThessalorText& piece)
{
    const TString text = piece.GetText();
    const TVec4 colour = piece.GetTextObject()->GetTextSprite()->GetColor();
    // The first unsolved goal with the same text and exactly the same colour wins, and the letter
    // is aimed at its position and rotation. mGoals.size() stands for no match.
    for (size_t i = 0; i < mGoals.size(); ++i)
    {
        GameplayHintThessalorGoal& goal = *mGoals[i];
        if (goal.IsSolved() || goal.GetText() != text ||
            !SameColour(goal.GetTextObject()->GetTextSprite()->GetColor(), colour))
            continue;
        const TIntPoint at = goal.GetPosition();
        piece.SetTarget(at.x, at.y, goal.GetRotation());
        return i;
    }
    return mGoals.size();
}

bool GameplayHintThessalor::AllGoalsSolved() const
{
    return std::all_of(mGoals.begin(), mGoals.end(),
                       [](const auto& goal) { return goal->IsSolved(); });
}

bool GameplayHintThessalor::OnMouseDown(TPoint point)
{
    // Clicks are ignored outside play, during a penalty and once the board is solved. The result
    // is always false.
    if (mState != kPlaying || mPenalty || mSolved)
        return false;
    const TIntPoint at{point.x, point.y};
    bool hit = false;
    for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
    {
        if (!piece->HitTest(at))
            continue;
        const size_t goal = FindGoalFor(*piece);
        // A letter under the click with no goal to fill is noted, but later letters under the same
        // point may still match.
        if (goal == mGoals.size())
        {
            hit = true;
            continue;
        }
        mGoals[goal]->MarkSolved();
        // Only the first matching letter is sent, and the click ends there. OnPiecePlaced runs
        // when it lands.
        piece->FlyTo(&mPlacedCallback);
        Arm(mSoundCorrect);
        if (AllGoalsSolved())
            mSolved = true;
        return false;
    }
    // The penalty comes only when every letter hit had no goal.
    if (hit)
        StartPenalty();
    return false;
}

void GameplayHintThessalor::OnPiecePlaced()
{
    Arm(mSoundPlaced);
    // The outro waits for the last letter to land, not for the click that solved the board.
    if (mSolved)
        BeginOutro();
}

void GameplayHintThessalor::OnTimeUp()
{
    // A board solved before time runs out ignores the timer's end.
    if (!mSolved)
        ShowFailDialog();
}

bool GameplayHintThessalor::Update()
{
    // A failed paint keeps the mask pending, so it is tried again every frame until it succeeds.
    if (mMaskPending != 0 && RenderMask())
        mMaskPending = 0;
    if (mState != kIdle)
    {
        const uint32_t dt = DeltaTime::Instance() != nullptr ? DeltaTime::Instance()->GetStep() : 0;
        for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
            piece->Update(dt);
        for (const std::shared_ptr<SoundEffect>& sound : {mSoundCorrect, mSoundPlaced})
            if (sound != nullptr)
                sound->Update(dt);
    }
    return GameplayHintMinigame::Update();
}

void GameplayHintThessalor::Draw()
{
    TRenderer* renderer = TRenderer::Instance();
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    // The frame's scrim is drawn first, under everything on the board.
    GameplayHintMinigame::Draw();
    if (mState != kIdle)
    {
        const TDrawSpec& panel = mPanelSpec;
        const TDrawSpec pieces = mPieceSpec.Combine(panel);
        // With the piece layer's alpha exactly 0, the letters and the mask overlay are skipped.
        const bool piecesShown = mPieceTransform.GetAlpha() != 0.0f;
        mBackground->Draw(panel, -1);
        if (piecesShown)
        {
            // Letters in play sit under the mask overlay, clipped to the bounds.
            renderer->PushClipRect(mBounds);
            for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
                if (piece->IsInPlay())
                    piece->Draw(pieces);
            mMaskOverlay->Draw(panel, -1);
            renderer->PopClipRect();
        }
        mTimerBackground->Draw(panel, -1);
        mTimer->Draw(mTimerPlace.Combine(panel), -1);
        mForeground->Draw(panel, -1);
        // Letters out of play are drawn unclipped above the foreground.
        if (piecesShown)
            for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
                if (!piece->IsInPlay())
                    piece->Draw(pieces);
        // Goals are drawn last, through the goal layer combined with the panel.
        const TDrawSpec goals = mGoalSpec.Combine(panel);
        for (const std::shared_ptr<GameplayHintThessalorGoal>& goal : mGoals)
            goal->GetTextObject()->Draw(goals);
    }
    if (entered)
        renderer->End2d();
}

void GameplayHintThessalor::Pause()
{
    // The frame pauses its own layers and sounds first. While the tutorial is open, only the timer
    // is paused here as well.
    GameplayHintMinigame::Pause();
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    if (mState != kTutorial)
    {
        for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
            transforms->PauseTransforms(&piece->GetTransform());
        for (const std::shared_ptr<SoundEffect>& sound : {mSoundCorrect, mSoundPlaced})
            if (sound != nullptr)
                sound->Pause();
        transforms->PauseTransforms(&mGoalTransform);
        transforms->PauseTransforms(&mPieceTransform);
    }
    // The hand is paused in every state, so time does not run while any dialog is open.
    transforms->PauseTransforms(mTimerTransform.get());
}

void GameplayHintThessalor::Resume()
{
    GameplayHintMinigame::Resume();
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr || IsHeldByDialog())
        return;
    for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
        transforms->ResumeTransforms(&piece->GetTransform());
    for (const std::shared_ptr<SoundEffect>& sound : {mSoundCorrect, mSoundPlaced})
        if (sound != nullptr)
            sound->Resume();
    transforms->ResumeTransforms(&mGoalTransform);
    transforms->ResumeTransforms(&mPieceTransform);
    // A solved board's hand stays paused, so time cannot run out after the win.
    if (!mSolved)
        transforms->ResumeTransforms(mTimerTransform.get());
}

bool GameplayHintThessalor::RecreateTextures()
{
    // The first failure stops the rebuild with false, so it is asked for again.
    for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
        if (!piece->GetTextObject()->RenderToTexture())
            return false;
    for (const std::shared_ptr<GameplayHintThessalorGoal>& goal : mGoals)
        if (!goal->GetTextObject()->RenderToTexture())
            return false;
    // The overlay's picture went with the display: the mask is painted again.
    if (mMaskOverlay->GetTexture() != nullptr && mState != kIdle)
        mMaskPending = 1;
    if (!RenderMask())
        return false;
    mMaskPending = 0;
    return true;
}

void GameplayHintThessalor::BeginOutro()
{
    // After the first landing that ends the board, later landings, which also call BeginOutro, do
    // nothing.
    if (mState == kOutro)
        return;
    // The fades replace the fade-ins, whose ends must not start the pieces or the timer now.
    RemoveOwnTransforms(true, true);
    AddFade(&mGoalTransform, mTextFadeTime, kFromCurrent, 0.0f, 0, nullptr);
    AddFade(&mPieceTransform, mTextFadeTime, kFromCurrent, 0.0f, 0, nullptr);
    GameplayHintMinigame::BeginOutro();
}

void GameplayHintThessalor::EndMinigame()
{
    if (mState != kPlaying)
        return;
    // The hand's instructions are dropped first, so its end cannot open the fail dialog once the
    // run has ended.
    RemoveOwnTransforms(false, true);
    if (mState == kPlaying)
        Finish();
}

void GameplayHintThessalor::Finish()
{
    // Any fade on the piece layer is dropped, and the letters fade out over mHideDelay, which is
    // also the delay before the panel fades.
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(&mPieceTransform);
    AddFade(&mPieceTransform, mHideDelay, kFromCurrent, 0.0f, 0, nullptr);
    RemoveOwnTransforms(false, true);
    GameplayHintMinigame::Finish();
}

void GameplayHintThessalor::Reset()
{
    for (const std::shared_ptr<GameplayHintThessalorText>& piece : mPieces)
        piece->Reset();
    for (const std::shared_ptr<GameplayHintThessalorGoal>& goal : mGoals)
        goal->Clear();
    mGoalTransform.SetAlpha(0.0f);
    mPieceTransform.SetAlpha(0.0f);
    // The hand returns to its start angle for the next run.
    mTimerTransform->SetRotationZ(0.0f);
    RemoveOwnTransforms(true, true);
    GameplayHintMinigame::Reset();
}

// These handlers ignore the value passed by the manager.
void GameplayHintThessalor::GoalsShownAdapter(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayHintThessalor*>(object)->OnGoalsShown();
}

void GameplayHintThessalor::PiecesShownAdapter(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayHintThessalor*>(object)->OnPiecesShown();
}

void GameplayHintThessalor::TimeUpAdapter(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayHintThessalor*>(object)->OnTimeUp();
}

void GameplayHintThessalor::PlacedAdapter(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayHintThessalor*>(object)->OnPiecePlaced();
}
