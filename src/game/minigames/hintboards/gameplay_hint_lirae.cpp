// Lirae's board: the loader, the layout of a run, the clicks, the timer, the ghost view of the
// scene and the extensions of the frame's operations.
#include "game/minigames/hintboards/gameplay_hint_lirae.h"

#include "framework/adventure/scene/gameplay_scene.h"
#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/sound/sound_effect.h"
#include "framework/transforms/transform_instructions.h"
#include "game/minigames/hintboards/gameplay_hint_lirae_clickable.h"
#include "game/minigames/hintboards/gameplay_hint_lirae_token.h"
#include "particles/lua_particle_system.h"
#include "platform/log.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

#include <algorithm>

namespace
{

const char kGameplayHintLiraeSource[] = "gameplayhintlirae";

} // namespace

// mTimerTransform takes the address of mTimer's spec, so it relies on mTimer already being built;
// every sprite starts without a texture until LoadImages.
GameplayHintLirae::GameplayHintLirae()
    : mTimer(TSprite::Create(0)),
      mTimerTransform(std::make_unique<TM_Transform2D>(&mTimer->GetSpec())),
      mBackground(TSprite::Create(0)), mForeground(TSprite::Create(0)),
      mTimerBackground(TSprite::Create(0)), mGhostOverlay(TSprite::Create(0)),
      mGhostMask(TSprite::Create(0)), mPlacedCallback(this, &GameplayHintLirae::PlacedAdapter)
{
    // With no clock the seed is 0. Each clickable's own seed is later drawn from this source in
    // LoadPieces.
    DeltaTime* clock = DeltaTime::Instance();
    mRandom.Seed(clock != nullptr ? clock->GetFrameTime() : 0);
}

GameplayHintLirae::~GameplayHintLirae()
{
    // The ghost and timer transforms are taken out of the manager before these members are
    // destroyed, so the manager never steps a freed transform.
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->RemoveTransforms(&mGhostTransform);
        transforms->RemoveTransforms(mTimerTransform.get());
    }
    // The renderer must not keep copying frames into a texture nobody shows.
    if (TRenderer* renderer = TRenderer::Existing();
        renderer != nullptr && mGhostOverlay->GetTexture() != nullptr &&
        renderer->GetFrameTexture() == mGhostOverlay->GetTexture())
        renderer->SetFrameTexture(nullptr);
    mTimerTransform.reset();
    // Clearing the clickables runs their destructors, which remove their own sprite and pulse
    // transforms.
    mClickables.clear();
    mTokens.clear();
}

TWindow* GameplayHintLirae::Create()
{
    return new GameplayHintLirae();
}

TClassId GameplayHintLirae::GetClassId()
{
    // The address of the Create factory serves as the id of this class.
    return reinterpret_cast<TClassId>(&GameplayHintLirae::Create);
}

bool GameplayHintLirae::LoadPieces(TWindowStyle& style)
{
    // A missing count reads 0 and loads no pieces of that kind, but the tables are still required.
    const int32_t clickableCount = style.GetInt("clickablecount", 0);
    int32_t tokenCount = style.GetInt("tokencount", 0);
    std::unique_ptr<TLuaTable> clickable = style.GetTableOnly("clickable");
    // A missing table fails the load, and PostInit then hides the board.
    if (clickable == nullptr)
    {
        ReportError("Cannot find clickable table.", kGameplayHintLiraeSource, 51, true);
        return false;
    }
    // All clickables read the same table, but each gets its own seed from mRandom, so their drift
    // passes differ.
    for (int32_t i = 0; i < clickableCount; ++i)
        mClickables.push_back(
            std::make_shared<GameplayHintLiraeClickable>(*clickable, mRandom.Next()));
    std::unique_ptr<TLuaTable> token = style.GetTableOnly("token");
    if (token == nullptr)
    {
        ReportError("Cannot find token table.", kGameplayHintLiraeSource, 63, true);
        return false;
    }
    // The destinations form a flat list of x, y pairs, indexed from 1 as in Lua.
    std::unique_ptr<TLuaTable> destinations(token->GetTable("destinations"));
    if (destinations == nullptr)
    {
        ReportError("Cannot find destination table.", kGameplayHintLiraeSource, 71, true);
        return false;
    }
    // A token takes the picture of the clickable of its index: more tokens than clickables would
    // read past them.
    const int32_t available = std::max(clickableCount, 0);
    // Example: tokencount 5 with clickablecount 3 logs an error and uses 3 tokens. A negative
    // clickablecount allows 0 tokens.
    if (tokenCount > available)
    {
        Log("ERROR: tokencount %d is above clickablecount %d; %d tokens used", tokenCount,
            clickableCount, available);
        tokenCount = available;
    }
    for (int32_t i = 0; i < tokenCount; ++i)
    {
        mTokens.push_back(std::make_shared<GameplayHintLiraeToken>(*token));
        // Token i reads entries 2i+1 and 2i+2, so token 0 uses entries 1 and 2 and token 1 uses 3
        // and 4. A missing entry reads 0.
        mDestinations.emplace_back(static_cast<float>(destinations->GetNumberAt(2.0 * i + 1, 0)),
                                   static_cast<float>(destinations->GetNumberAt(2.0 * i + 2, 0)));
    }
    return true;
}

void GameplayHintLirae::LoadImages(TWindowStyle& style)
{
    LoadBoardPictures(style, *mBackground, *mForeground, *mTimer, *mTimerBackground, mTimerPlace);
    mGhostMask->SetTexture(TTexture::Get(style.GetString("ghostmask", ""), 0));
    // Mask and overlay are both placed at (0, 0) and drawn from their top-left corner, so they
    // cover the same area.
    for (TSprite* sprite : {mGhostMask.get(), mGhostOverlay.get()})
    {
        PlaceSpec(sprite->GetSpec(), 0.0f, 0.0f);
        sprite->GetSpec().mOrigin = TVec2(0, 0);
        sprite->GetSpec().mFlags |= kDrawOrigin;
    }
}

void GameplayHintLirae::PostInit(TWindowStyle& style)
{
    if (!LoadPieces(style))
    {
        // The game is quitting; until then nothing of the board shows.
        ClearFlagBits(kWindowVisible);
        return;
    }
    LoadImages(style);
    // The ghost view starts invisible, and OnIntroDone fades it in.
    mGhostTransform.SetAlpha(0.0f);
    if (std::unique_ptr<TLuaTable> rect = style.GetTableOnly("foregroundrect"))
    {
        auto entry = [&](int i)
        {
            const double v = rect->GetNumberAt(i, 0);
            // Values outside the int32 range, and NaN, become 0 instead of overflowing the cast.
            // For example, 3e9 gives 0.
            return v > -2147483648.0 && v < 2147483648.0 ? static_cast<int32_t>(v) : 0;
        };
        // The entries are x, y, width and height. For example, 10, 20, 100, 50 gives the rect (10,
        // 20) to (110, 70).
        const int32_t x = entry(1), y = entry(2), w = entry(3), h = entry(4);
        // Stored without the source-rectangle flag, as the content expects: the whole image.
        mForeground->GetSpec().mSourceRect = TRect(x, y, x + w, y + h);
    }
    LoadBoardSounds(style, mSoundCorrect, mSoundPlaced);
    // A missing minigamelength or timeghostfade leaves 0 ms.
    mMinigameLength = style.GetInt("minigamelength", 0);
    mGhostFadeTime = style.GetInt("timeghostfade", 0);
    mTimerRotation = static_cast<float>(style.GetNumber("timerrotation", 0));
    mBounds = ReadBounds(style);
    // The base PostInit runs last, after every board value is set.
    GameplayHintMinigame::PostInit(style);
}

void GameplayHintLirae::Start(uint32_t flag, GameplayScene* scene, const HintCallbacks& callbacks)
{
    // The base Start runs first, and the rest lays out this run's pieces.
    GameplayHintMinigame::Start(flag, scene, callbacks);
    mScene = scene;
    TransformManager* transforms = TransformManager::Instance();
    for (size_t i = 0; i < mClickables.size(); ++i)
    {
        GameplayHintLiraeClickable& clickable = *mClickables[i];
        clickable.SetActive(true);
        // Before shuffling, clickable i gets frame i, so each clickable shows its own picture.
        clickable.GetSprite()->SetFrame(static_cast<int32_t>(i));
        // The pulse of an unmatched clickable still loops from the last run: a second one on the
        // same target would pile up with every run.
        if (transforms != nullptr)
        {
            transforms->RemoveTransforms(&clickable.GetSpriteTransform());
            transforms->RemoveTransforms(&clickable.GetPulseTransform());
        }
        // A delay max below the min is read as the min. For example, min 500 and max 200 give 500
        // ms.
        const int32_t lo = clickable.GetDelayMin();
        const int32_t delay =
            clickable.GetRandom().NextInt(lo, std::max(lo, clickable.GetDelayMax()));
        clickable.StartPass(Ms(delay));
        clickable.StartPulse();
    }
    Shuffle(mClickables);
    for (size_t j = 0; j < mTokens.size(); ++j)
    {
        GameplayHintLiraeToken& token = *mTokens[j];
        // A token still moving from the last run must not carry on.
        if (transforms != nullptr)
            transforms->RemoveTransforms(&token.GetTransform());
        // The scale first: a scale moves the translation with it.
        token.GetTransform().SetUniformScale(1.0f);
        token.GetTransform().SetPosition(token.GetStartPosition().x, token.GetStartPosition().y,
                                         1.0f);
        // Token j copies the frame of the clickable at index j at this point. Because tokenCount
        // never exceeds clickableCount, the index stays in range.
        token.GetSprite()->SetFrame(mClickables[j]->GetSprite()->GetFrame());
    }
    Shuffle(mClickables);
    // Matching starts with token 0.
    mCurrentToken = 0;
    // A random part of an 800 x 475 scene, as large as the bounds, shows inside them; bounds
    // larger than the scene leave no room to draw from.
    const int32_t rangeX = std::max(kSceneWidth - mBounds.Width(), 0);
    const int32_t rangeY = std::max(kSceneHeight - mBounds.Height(), 0);
    // Example: bounds right 600, bottom 400, width 300, height 200 give rangeX 500 and rangeY 275,
    // so x runs from -200 to 300. At -200 the scene's right edge meets the bounds' right edge, and
    // at 300 its left edge meets the bounds' left edge.
    const int32_t x = (mBounds.right - kSceneWidth) + mRandom.NextInt(0, rangeX);
    const int32_t y = (mBounds.bottom - kSceneHeight) + mRandom.NextInt(0, rangeY);
    PlaceSpec(mSceneSpec, static_cast<float>(x), static_cast<float>(y));
}

void GameplayHintLirae::OnIntroDone(int32_t value)
{
    // The timer turns for minigamelength ms at timerrotation and calls TimeUpAdapter when it
    // finishes.
    StartTimerTurn(*mTimerTransform, mMinigameLength, mTimerRotation, this,
                   &GameplayHintLirae::TimeUpAdapter);
    GameplayHintMinigame::OnIntroDone(value);
    // The first-time help dialog has the board (state 5): clicks must wait for it to close.
    if (mState == kIntro || mState == kPlaying)
        mState = kPlaying;
    // The overlay is lent as the frame texture now, and the mask is painted into it on a later
    // Update.
    PrepareGhostTexture();
    // The ghost view fades from 0 to 1 over timeghostfade ms.
    AddFade(&mGhostTransform, mGhostFadeTime, 0.0f, 1.0f, 0, nullptr);
}

void GameplayHintLirae::PrepareGhostTexture()
{
    // The pending flag is set only if the lending succeeded.
    if (LendOverlayAsFrameTexture(*mGhostOverlay, kGhostWidth, kGhostHeight,
                                  kGameplayHintLiraeSource, 523))
        mGhostPending = 1;
}

bool GameplayHintLirae::RenderGhostMask()
{
    // If nothing is pending, this counts as done.
    if (mGhostPending == 0)
        return true;
    // Update clears the pending flag only when this returns true, so a false result retries on the
    // next Update.
    return PaintMaskIntoOverlay(*mGhostOverlay, *mGhostMask, mBounds, kGameplayHintLiraeSource,
                                539);
}

bool GameplayHintLirae::RecreateTextures()
{
    // Outside play there is no ghost overlay to rebuild.
    if (mState != kPlaying)
        return true;
    // A lost texture is created again at the ghost size before it is drawn into.
    if (mGhostOverlay->GetTexture() == nullptr)
    {
        std::shared_ptr<TTexture> texture = TTexture::Create(kGhostWidth, kGhostHeight, true);
        if (texture == nullptr)
        {
            ReportError("TTexture::Create()", kGameplayHintLiraeSource, 385, false);
            return false;
        }
        mGhostOverlay->SetTexture(texture);
    }
    TRenderer* renderer = TRenderer::Instance();
    // The first pass draws the top modal window into the overlay, and the second pass draws the
    // mask after it.
    if (!renderer->BeginRenderTarget(mGhostOverlay->GetTexture(), 1))
    {
        ReportError("BeginRenderTarget", kGameplayHintLiraeSource, 392, false);
        return false;
    }
    TWindowManager* manager = GetWindowManager();
    if (TWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr)
        top->Render(0);
    renderer->EndDraw();
    if (!renderer->BeginRenderTarget(mGhostOverlay->GetTexture(), 4))
    {
        ReportError("BeginRenderTarget", kGameplayHintLiraeSource, 403, false);
        return false;
    }
    // Begin2d may not enter 2D mode; End2d is called only when this call entered it.
    const bool entered = renderer->Begin2d();
    mGhostMask->Draw(TDrawSpec(), -1);
    if (entered)
        renderer->End2d();
    renderer->EndDraw();
    return true;
}

bool GameplayHintLirae::OnMouseDown(TPoint point)
{
    // Clicks are ignored outside play, during a penalty, and after the last match.
    if (mState != kPlaying || mPenalty || mSolved)
        return false;
    // Hit tests use the same ghost-over-panel spec that Draw uses for the clickables, so a click
    // tests where a clickable appears.
    const TDrawSpec hit = mGhostSpec.Combine(mPanelSpec);
    const TVec2 at(static_cast<float>(point.x), static_cast<float>(point.y));
    GameplayHintLiraeClickable* match = nullptr;
    if (mCurrentToken < mTokens.size())
    {
        // Only the current token's frame can match. The first active clickable under the point
        // with that frame wins.
        const int32_t wanted = mTokens[mCurrentToken]->GetSprite()->GetFrame();
        for (const std::shared_ptr<GameplayHintLiraeClickable>& clickable : mClickables)
        {
            if (!clickable->IsActive())
                continue;
            // The picture's bounds: a glyph faded by its pass still counts where it is.
            if (!clickable->GetSprite()->HitTest(at, clickable->GetOwnSpec().Combine(hit), -1, -1))
                continue;
            if (clickable->GetSprite()->GetFrame() == wanted)
            {
                match = clickable.get();
                break;
            }
        }
    }
    // Any miss starts a penalty. This includes a click on nothing, on the wrong picture, or when
    // no token is left.
    if (match == nullptr)
    {
        StartPenalty();
        return true;
    }
    const size_t k = mCurrentToken;
    // The target is the destination minus the scene's translation. For example, destination (400,
    // 300) with the scene placed at (-50, 20) gives target (450, 280).
    match->SetTarget(TVec2(mDestinations[k].x - mSceneSpec.mMatrix.m[2][0],
                           mDestinations[k].y - mSceneSpec.mMatrix.m[2][1]));
    // When the flight lands, OnFlightDone fires mPlacedCallback, which reaches OnClickablePlaced.
    match->FlyToDestination(&mPlacedCallback);
    mTokens[k]->MoveToDestination(mDestinations[k]);
    AdvanceToken();
    Arm(mSoundCorrect);
    // The board is solved once every token is matched. The outro waits for the last flight to
    // land.
    if (mCurrentToken == mTokens.size())
        mSolved = true;
    return true;
}

void GameplayHintLirae::AdvanceToken()
{
    // The index never steps past the end, so repeated calls stay at mTokens.size().
    if (mCurrentToken < mTokens.size())
        ++mCurrentToken;
    // Only the next token fades in, and Draw shows tokens up to the current index.
    if (mCurrentToken < mTokens.size())
        mTokens[mCurrentToken]->FadeIn();
}

void GameplayHintLirae::OnClickablePlaced()
{
    Arm(mSoundPlaced);
    // The outro starts only after the last match, so earlier landings just play the sound.
    if (mSolved)
        BeginOutro();
}

void GameplayHintLirae::OnTimeUp()
{
    // Time running out after the last match shows no failure dialog.
    if (!mSolved)
        ShowFailDialog();
}

bool GameplayHintLirae::Update()
{
    // With no clock the step is 0, so clickables and sounds do not advance that frame.
    const uint32_t dt = DeltaTime::Instance() != nullptr ? DeltaTime::Instance()->GetStep() : 0;
    for (const std::shared_ptr<GameplayHintLiraeClickable>& clickable : mClickables)
        clickable->Update(dt);
    for (const std::shared_ptr<SoundEffect>& sound : {mSoundPlaced, mSoundCorrect})
        if (sound != nullptr)
            sound->Update(dt);
    // Painting the mask is retried every frame until it reports success.
    if (mGhostPending != 0 && RenderGhostMask())
        mGhostPending = 0;
    return GameplayHintMinigame::Update();
}

void GameplayHintLirae::Draw()
{
    TRenderer* renderer = TRenderer::Instance();
    // Begin2d is entered only if not already inside it, and End2d is called only in that case.
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    GameplayHintMinigame::Draw();
    if (mState != kIdle)
    {
        const TDrawSpec& panel = mPanelSpec;
        mBackground->Draw(panel, -1);
        if (mGhostTransform.GetAlpha() != 0.0f)
        {
            // The scene, particles, clickables and overlay are all clipped to the bounds.
            renderer->PushClipRect(mBounds);
            const TDrawSpec ghost = mGhostSpec.Combine(panel);
            if (mScene != nullptr)
            {
                // The scene is drawn with its random offset from Start, under the ghost spec.
                const TDrawSpec scene = mGhostSpec.Combine(mSceneSpec.Combine(panel));
                mScene->Draw(scene);
                mScene->DrawEffects(scene);
            }
            for (const std::shared_ptr<GameplayHintLiraeClickable>& clickable : mClickables)
            {
                if (const std::shared_ptr<TLuaParticleSystem>& particles =
                        clickable->GetParticles())
                    particles->Draw(TVec3(ghost.mMatrix.m[2][0], ghost.mMatrix.m[2][1], 0.0f));
                clickable->GetSprite()->Draw(clickable->GetOwnSpec().Combine(ghost), -1);
            }
            // The overlay is drawn after the scene and clickables, on top of them.
            mGhostOverlay->Draw(panel, -1);
            renderer->PopClipRect();
        }
        mTimerBackground->Draw(panel, -1);
        mTimer->Draw(mTimerPlace.Combine(panel), -1);
        mForeground->Draw(panel, -1);
        // Tokens up to and including the current one are drawn. For example, with 3 tokens and
        // mCurrentToken 1, tokens 0 and 1 show; once all are matched, all three show.
        const size_t last = std::min(mCurrentToken + 1, mTokens.size());
        for (size_t i = 0; i < last; ++i)
            mTokens[i]->GetSprite()->Draw(panel, -1);
    }
    if (entered)
        renderer->End2d();
}

void GameplayHintLirae::Pause()
{
    GameplayHintMinigame::Pause();
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    // In the tutorial state only the timer is paused; otherwise the pieces, tokens and sounds
    // pause as well.
    if (mState != kTutorial)
    {
        for (const std::shared_ptr<GameplayHintLiraeClickable>& clickable : mClickables)
        {
            transforms->PauseTransforms(&clickable->GetSpriteTransform());
            transforms->PauseTransforms(&clickable->GetPulseTransform());
        }
        for (const std::shared_ptr<GameplayHintLiraeToken>& token : mTokens)
            transforms->PauseTransforms(&token->GetTransform());
        for (const std::shared_ptr<SoundEffect>& sound : {mSoundCorrect, mSoundPlaced})
            if (sound != nullptr)
                sound->Pause();
    }
    transforms->PauseTransforms(mTimerTransform.get());
}

void GameplayHintLirae::Resume()
{
    GameplayHintMinigame::Resume();
    TransformManager* transforms = TransformManager::Instance();
    // While a dialog holds the board, everything stays paused.
    if (transforms == nullptr || IsHeldByDialog())
        return;
    for (const std::shared_ptr<GameplayHintLiraeClickable>& clickable : mClickables)
    {
        transforms->ResumeTransforms(&clickable->GetSpriteTransform());
        transforms->ResumeTransforms(&clickable->GetPulseTransform());
    }
    for (const std::shared_ptr<GameplayHintLiraeToken>& token : mTokens)
        transforms->ResumeTransforms(&token->GetTransform());
    for (const std::shared_ptr<SoundEffect>& sound : {mSoundCorrect, mSoundPlaced})
        if (sound != nullptr)
            sound->Resume();
    // After solving, the timer stays stopped.
    if (!mSolved)
        transforms->ResumeTransforms(mTimerTransform.get());
}

void GameplayHintLirae::BeginOutro()
{
    // A second call during the outro does nothing, so the fade is not added twice.
    if (mState == kOutro)
        return;
    // The ghost fades out from its current alpha.
    AddFade(&mGhostTransform, mGhostFadeTime, kFromCurrent, 0.0f, 0, nullptr);
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(mTimerTransform.get());
    GameplayHintMinigame::BeginOutro();
}

void GameplayHintLirae::EndMinigame()
{
    // Only a running game can be ended here.
    if (mState != kPlaying)
        return;
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(mTimerTransform.get());
    if (mState == kPlaying)
        Finish();
}

void GameplayHintLirae::Finish()
{
    GameplayHintMinigame::Finish();
    // The ghost fades out from its current alpha over mHideDelay.
    AddFade(&mGhostTransform, mHideDelay, kFromCurrent, 0.0f, 0, nullptr);
}

void GameplayHintLirae::Reset()
{
    GameplayHintMinigame::Reset();
    // The timer's rotation returns to 0 for the next run.
    mTimerTransform->SetRotationZ(0.0f);
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(mTimerTransform.get());
}

void GameplayHintLirae::TimeUpAdapter(void* object, TM_Transform*, uint32_t)
{
    // The object pointer is the board that registered this callback.
    static_cast<GameplayHintLirae*>(object)->OnTimeUp();
}

void GameplayHintLirae::PlacedAdapter(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayHintLirae*>(object)->OnClickablePlaced();
}
