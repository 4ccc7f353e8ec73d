// The hint-minigame frame: its style, the scrim and finale drawing, the intro, outro and exit
// fades, the tutorial and fail dialogs, the penalty, the two script functions and the notices.
#include "game/minigames/hintboards/gameplay_hint_minigame.h"

#include "framework/adventure/dialog/gameplay_dialog.h"
#include "framework/adventure/player_data.h"
#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/sound/sound_effect.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/widgets/framework_button.h"
#include "framework/widgets/text_object.h"
#include "render/renderer/renderer.h"
#include "render/textures/texture.h"
#include "render/sprites/sprite.h"
#include "script/lua_bind.h"
#include "script/lua_object_wrapper.h"
#include "script/window_script_seam.h"
#include "ui/window_style.h"

#include <algorithm>

namespace
{

// Script function names, bound in Start and unbound in Finish or the destructor.
const char kGameplayHintMinigameSource[] = "gameplayhintminigame";
const char kShowTutorialName[] = "ShowHintMinigameTutorial";
const char kEndMinigameName[] = "EndHintMinigame";

// A style without the key gives a null sound, and every user of these sounds checks for null.
std::shared_ptr<SoundEffect> LoadSound(TWindowStyle& style, const char* key)
{
    std::unique_ptr<TLuaTable> table = style.GetTableOnly(key);
    return table != nullptr ? SoundEffect::Create(*table) : nullptr;
}

// A child of the given kind anywhere below the frame; another kind counts as absent.
template <class T> T* FindKind(TWindow* frame, const char* name)
{
    TWindow* child = frame->FindChild(name, kAnyDepth);
    return child != nullptr && child->IsKindOf(T::GetClassId()) ? static_cast<T*>(child) : nullptr;
}

} // namespace

// The two close records route the help and fail dialogs' close events to this frame through the
// static adapters.
GameplayHintMinigame::GameplayHintMinigame()
    : mTutorialClosedRecord(this, &GameplayHintMinigame::TutorialClosedAdapter),
      mFailClosedRecord(this, &GameplayHintMinigame::FailClosedAdapter)
{
    // A quad covering the whole 800 by 600 view, corners clockwise from the top-left. Its colour
    // is rewritten in every Draw from the scrim layer's alpha.
    const float corners[4][2] = {{0, 0}, {800, 0}, {800, 600}, {0, 600}};
    for (int i = 0; i < 4; ++i)
        mScrim[i] = TColoredVertex{corners[i][0], corners[i][1], 0.0f, 0.5f, 0, 0, 0.0f, 0.0f};
    // All three layers start invisible, so nothing shows until Start fades them in.
    mScrimTransform.SetAlpha(0.0f);
    mPanelTransform.SetAlpha(0.0f);
    mFinaleTransform.SetAlpha(0.0f);
}

GameplayHintMinigame::~GameplayHintMinigame()
{
    // A frame destroyed mid-run must not leave script functions that call into it, nor the
    // renderer copying frames into a texture nobody shows.
    if (lua_State* L = GetWindowScriptState())
    {
        LuaUnbindMemberIfBound(L, kShowTutorialName, this);
        LuaUnbindMemberIfBound(L, kEndMinigameName, this);
    }
    // The frame texture can only have been lent while a run is active. OnHidden already clears it
    // when the run ends in the normal way.
    if (mState != kIdle)
        if (TRenderer* renderer = TRenderer::Existing())
            renderer->SetFrameTexture(nullptr);
    for (std::shared_ptr<SoundEffect>* sound :
         {&mSoundMusic, &mSoundIntro, &mSoundOutro, &mSoundShowHint})
        sound->reset();
    mFinaleText.reset();
    // These transforms are members of this object, so the manager must drop them before the
    // object's memory goes.
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->RemoveTransforms(&mFinaleTransform);
        transforms->RemoveTransforms(&mPanelTransform);
        transforms->RemoveTransforms(&mScrimTransform);
    }
}

void GameplayHintMinigame::PostInit(TWindowStyle& style)
{
    // Without a finaletext table there is no finale text, and PostDraw draws nothing.
    if (std::unique_ptr<TLuaTable> text = style.GetTableOnly("finaletext"))
    {
        mFinaleText = TextObject::Create(*text);
        if (mFinaleText != nullptr)
            mFinaleText->SetText(style.GetString("finalestring", ""));
    }
    mSoundMusic = LoadSound(style, "soundmusic");
    mSoundIntro = LoadSound(style, "soundintro");
    mSoundOutro = LoadSound(style, "soundoutro");
    mSoundShowHint = LoadSound(style, "soundshowhint");
    // Keys the style lacks give 0, so, for example, a missing fade time makes that fade instant.
    mTutorialIndex = style.GetInt("tutorialindex", 0);
    mScrimFadeTime = style.GetInt("scrimfadetime", 0);
    mScrimFadeMax = static_cast<float>(style.GetNumber("scrimfademax", 0));
    mBasicFadeTime = style.GetInt("basicfadetime", 0);
    mBasicScaleMin = static_cast<float>(style.GetNumber("basicscalemin", 0));
    mBasicPosition = TVec2(static_cast<float>(style.GetNumber("basicpositionx", 0)),
                           static_cast<float>(style.GetNumber("basicpositiony", 0)));
    mFinaleFadeTime = style.GetInt("finalefadetime", 0);
    mFinaleTimeToShow = style.GetInt("finaletimetoshow", 0);
    mHideDelay = style.GetInt("hidedelay", 0);
    // A child that is missing, or of another kind, leaves the pointer null. Every user of these
    // four pointers checks for null.
    mTutorialButton = FindKind<TVButton>(this, "tutorialbutton");
    mExitButton = FindKind<TVButton>(this, "exitbutton");
    mHelpDialog = FindKind<GameplayDialog>(this, "help");
    mFailDialog = FindKind<GameplayDialog>(this, "fail");
    // No sizing to the children: hit tests keep the style's rectangle.
    ClearFlagBits(kWindowVisible);
}

bool GameplayHintMinigame::Update()
{
    // Without a clock the step is 0, so the sounds and the outro timer stand still for that frame.
    const uint32_t dt = DeltaTime::Instance() != nullptr ? DeltaTime::Instance()->GetStep() : 0;
    const float alpha = mPanelTransform.GetAlpha();
    // The buttons take the panel layer's alpha, so they fade with the panel in the intro and in
    // Finish.
    for (TVButton* button : {mTutorialButton, mExitButton})
        if (button != nullptr)
            button->SetAlpha(alpha);
    for (const std::shared_ptr<SoundEffect>& sound :
         {mSoundMusic, mSoundIntro, mSoundOutro, mSoundShowHint})
        if (sound != nullptr)
            sound->Update(dt);
    // The outro lasts mFinaleTimeToShow ms of summed frame steps. For example, 2000 ms at 16 ms
    // steps ends on the 125th frame, which calls Finish.
    if (mState == kOutro)
    {
        mOutroTimer += dt;
        if (mOutroTimer >= static_cast<uint32_t>(mFinaleTimeToShow))
            Finish();
    }
    return false;
}

void GameplayHintMinigame::Draw()
{
    TRenderer* renderer = TRenderer::Instance();
    // 2D mode is ended below only if this call began it, so a caller already inside Begin2d keeps
    // its mode.
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    if (mState != kIdle)
    {
        const float alpha = mScrimTransform.GetAlpha();
        // The scrim alpha becomes the top byte of the diffuse colour, with the other bytes zero.
        // For example, alpha 0.5 gives 127, or 0x7F000000.
        const uint32_t byte = static_cast<uint32_t>(static_cast<int32_t>(alpha * 255.0f)) & 0xFF;
        for (TColoredVertex& vertex : mScrim)
            vertex.diffuse = byte << 24;
        // The vertex set is built from the current vertices and released again every frame.
        TVertexSet* set = TVertexSet::CreateColored(mScrim, 4);
        if (set != nullptr)
        {
            renderer->DrawIndexedVertices(kTriangleList, *set, mScrimIndices, 6);
            TVertexSet::Release(set);
        }
    }
    if (entered)
        renderer->End2d();
}

void GameplayHintMinigame::PostDraw()
{
    TRenderer* renderer = TRenderer::Instance();
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    if (mFinaleText != nullptr)
        mFinaleText->Draw(mFinaleSpec);
    if (entered)
        renderer->End2d();
}

void GameplayHintMinigame::Arm(const std::shared_ptr<SoundEffect>& sound)
{
    if (sound == nullptr)
        return;
    // The sound is armed rather than played: its end callback is cleared and mPending gets the
    // start delay, which the sound's own Update, called each frame from Update, works from. A null
    // sound is ignored.
    sound->mEndCallback = nullptr;
    sound->mPending = sound->GetStartDelay();
}

void GameplayHintMinigame::AddFade(TM_Transform* target, int32_t ms, float from, float to,
                                   int32_t delay, Callback* callback)
{
    // The callback is owned here until it is handed to the manager. Without a manager it is
    // deleted, so its handler never runs.
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
    {
        delete callback;
        return;
    }
    auto* list = new TM_InstructionList;
    // TM_Alpha takes the target alpha before the start alpha, and negative times and delays are
    // clamped to 0.
    list->push_back(new TM_Alpha(Ms(ms), to, from, Ms(delay), kEaseSmoothing));
    transforms->AddTransform(target, list, callback);
}

void GameplayHintMinigame::SetButtons(bool enabled, bool fade)
{
    for (TVButton* button : {mTutorialButton, mExitButton})
        if (button != nullptr)
            button->SetEnabled(enabled, fade);
}

bool GameplayHintMinigame::LendOverlayAsFrameTexture(TSprite& overlay, int32_t width,
                                                     int32_t height, const char* source,
                                                     int32_t line)
{
    // The texture is created on the first run only, and later runs reuse it. If creation fails,
    // the renderer's frame texture is left as it was.
    if (overlay.GetTexture() == nullptr)
    {
        std::shared_ptr<TTexture> texture = TTexture::Create(width, height, true);
        if (texture == nullptr)
        {
            ReportError("TTexture::Create()", source, line, false);
            return false;
        }
        overlay.SetTexture(texture);
    }
    // From here on the renderer copies each frame into the overlay's texture, until
    // SetFrameTexture(nullptr) is called in OnHidden or a destructor.
    TRenderer::Instance()->SetFrameTexture(overlay.GetTexture());
    return true;
}

bool GameplayHintMinigame::PaintMaskIntoOverlay(TSprite& overlay, TSprite& mask,
                                                const TRect& bounds, const char* source,
                                                int32_t line)
{
    TRenderer* renderer = TRenderer::Instance();
    // If the render target cannot be begun, nothing is drawn. The false result lets the caller
    // keep the mask pending and try again.
    if (!renderer->BeginRenderTarget(overlay.GetTexture(), 4))
    {
        ReportError("BeginRenderTarget", source, line, false);
        return false;
    }
    const bool entered = renderer->Begin2d();
    // The mask is painted only within the board's bounds.
    renderer->PushClipRect(bounds);
    mask.Draw(TDrawSpec(), -1);
    renderer->PopClipRect();
    if (entered)
        renderer->End2d();
    renderer->EndDraw();
    return true;
}

uint32_t GameplayHintMinigame::Ms(int32_t ms)
{
    return static_cast<uint32_t>(std::max(ms, 0));
}

void GameplayHintMinigame::PlaceSpec(TDrawSpec& spec, float x, float y)
{
    // Only the translation row of the matrix is written. Scale and rotation stay as they are.
    spec.mMatrix.m[2][0] = x;
    spec.mMatrix.m[2][1] = y;
}

void GameplayHintMinigame::LoadBoardPictures(TWindowStyle& style, TSprite& background,
                                             TSprite& foreground, TSprite& timer,
                                             TSprite& timerBackground, TDrawSpec& timerPlace)
{
    background.SetTexture(TTexture::Get(style.GetString("background", ""), 0));
    // The background is centred on the 800 by 600 view. matrix refers to the background's spec, so
    // it is read after this placement.
    PlaceSpec(background.GetSpec(), 400.0f, 300.0f);
    const TMat3& matrix = background.GetSpec().mMatrix;
    foreground.SetTexture(TTexture::Get(style.GetString("foreground", ""), 0));
    // The foreground, the timer's place and the dial all copy the background's matrix and sit
    // exactly over it.
    foreground.GetSpec().mMatrix = matrix;
    timer.SetTexture(TTexture::Get(style.GetString("timer", ""), 0));
    timerPlace.mMatrix = matrix;
    TDrawSpec& hand = timer.GetSpec();
    hand.mFlags |= kDrawOrigin;
    // The hand turns about a point halfway across its texture, using integer division (a width of
    // 45 gives 22), at the style's timercentery height. The dial uses the same height, so both
    // turn about one point.
    hand.mOrigin = TVec2(static_cast<float>(timer.GetTextureWidth() / 2),
                         static_cast<float>(style.GetNumber("timercentery", 0)));
    timerBackground.SetTexture(TTexture::Get(style.GetString("timerbackground", ""), 0));
    TDrawSpec& dial = timerBackground.GetSpec();
    dial.mMatrix = matrix;
    dial.mFlags |= kDrawOrigin;
    dial.mOrigin = TVec2(static_cast<float>(timerBackground.GetTextureWidth() / 2), hand.mOrigin.y);
}

void GameplayHintMinigame::LoadBoardSounds(TWindowStyle& style,
                                           std::shared_ptr<SoundEffect>& correct,
                                           std::shared_ptr<SoundEffect>& placed)
{
    // A missing table leaves the caller's pointer as it was.
    for (auto [key, sound] :
         {std::pair{"soundcorrect", &correct}, std::pair{"soundplaced", &placed}})
        if (std::unique_ptr<TLuaTable> table = style.GetTableOnly(key))
            *sound = SoundEffect::Create(*table);
}

TRect GameplayHintMinigame::ReadBounds(TWindowStyle& style)
{
    const int32_t h = style.GetInt("boundsh", 0);
    const int32_t w = style.GetInt("boundsw", 0);
    const int32_t y = style.GetInt("boundsy", 0);
    const int32_t x = style.GetInt("boundsx", 0);
    // TRect takes two corners. For example, boundsx 100 and boundsw 600 give a right edge of 700.
    return TRect(x, y, x + w, y + h);
}

void GameplayHintMinigame::StartTimerTurn(TM_Transform2D& timer, int32_t lengthMs, float rotation,
                                          void* owner, Callback::Function timeUp)
{
    if (TransformManager* transforms = TransformManager::Instance())
    {
        auto* list = new TM_InstructionList;
        // One rotate turns the hand from 0 to rotation over the whole length. The callback then
        // calls timeUp on owner.
        list->push_back(new TM_Rotate(Ms(lengthMs), false, rotation, 0.0f, 0, 1.0f));
        transforms->AddTransform(&timer, list, new Callback(owner, timeUp));
    }
}

void GameplayHintMinigame::Notify(HintCallback*& callback)
{
    // The slot is cleared before the call, so a callback that re-enters sees null. Each hint
    // callback fires at most once until Start copies in a new set.
    HintCallback* held = callback;
    callback = nullptr;
    if (held != nullptr)
        held->Call(nullptr, 0);
}

void GameplayHintMinigame::Start(uint32_t flag, GameplayScene* scene,
                                 const HintCallbacks& callbacks)
{
    mFlag = flag;
    mScene = scene;
    // Reset runs first, so instructions left from an earlier run cannot fire into this one.
    Reset();
    mCallbacks = callbacks;
    mState = kIntro;
    // The scrim fades up only to mScrimFadeMax, not to full opacity.
    AddFade(&mScrimTransform, mScrimFadeTime, kFromCurrent, mScrimFadeMax, 0, nullptr);
    if (TransformManager* transforms = TransformManager::Instance())
    {
        auto* list = new TM_InstructionList;
        const uint32_t ms = Ms(mBasicFadeTime);
        // The panel fades to opaque, grows from mBasicScaleMin to 1 and moves from mBasicPosition
        // to the origin, all over one time. When it is done, IntroDoneAdapter leads to
        // OnIntroDone.
        list->push_back(new TM_Alpha(ms, 1.0f, kFromCurrent, 0, kEaseSmoothing));
        list->push_back(new TM_Scale(ms, 1.0f, mBasicScaleMin, 0, kEaseSmoothing));
        list->push_back(new TM_Move(ms, true, TVec2(0, 0), mBasicPosition, 0, kEaseSmoothing));
        transforms->AddTransform(&mPanelTransform, list,
                                 new Callback(this, &GameplayHintMinigame::IntroDoneAdapter));
    }
    // Only the tutorial button is disabled during the intro. OnIntroDone enables both buttons.
    if (mTutorialButton != nullptr)
        mTutorialButton->SetEnabled(false, true);
    AddFlagBits(kWindowVisible);
    if (lua_State* L = GetWindowScriptState())
    {
        LuaBindMember(L, kShowTutorialName, this, &GameplayHintMinigame::ShowTutorial);
        LuaBindMember(L, kEndMinigameName, this, &GameplayHintMinigame::EndMinigame);
    }
    Arm(mSoundIntro);
}

void GameplayHintMinigame::OnIntroDone(int32_t)
{
    mState = kPlaying;
    SetButtons(true, true);
    Arm(mSoundMusic);
    // Only the low five bits are used, giving an index from 0 to 31. For example, 33 gives 1 and
    // -1 gives 31.
    const int index = static_cast<int>(static_cast<uint32_t>(mTutorialIndex) & 31u);
    PlayerData* player = PlayerData::Instance();
    if (player != nullptr && !player->IsTutorialShown(index))
    {
        // Marked before showing, so a missing dialog is reported once only.
        player->SetTutorialShown(index);
        ShowTutorial();
    }
}

void GameplayHintMinigame::ShowTutorial()
{
    if (mHelpDialog == nullptr)
    {
        ReportError("No tutorial to show.", kGameplayHintMinigameSource, 0, false);
        return;
    }
    if (mState != kPlaying)
    {
        ReportError("In bad state to show tutorial.", kGameplayHintMinigameSource, 0, false);
        return;
    }
    // Pause runs while the state is still kPlaying, so it pauses the board's layers rather than
    // the dialog's transform.
    Pause();
    mHelpDialog->Show(&mTutorialClosedRecord);
    mState = kTutorial;
    SetButtons(false, true);
}

void GameplayHintMinigame::OnTutorialClosed(int32_t)
{
    mState = kPlaying;
    SetButtons(true, true);
    Resume();
}

void GameplayHintMinigame::ShowFailDialog()
{
    // Without a fail dialog the run finishes at once, whatever the state.
    if (mFailDialog == nullptr)
    {
        ReportError("No fail dialog to show.", kGameplayHintMinigameSource, 0, false);
        OnFailDialogClosed(0);
        return;
    }
    if (mState != kPlaying)
    {
        ReportError("In bad state to show fail dialog.", kGameplayHintMinigameSource, 0, false);
        return;
    }
    // The same order as in ShowTutorial: the layers are paused before the state changes.
    Pause();
    mFailDialog->Show(&mFailClosedRecord);
    mState = kFailDialog;
    SetButtons(false, true);
}

void GameplayHintMinigame::OnFailDialogClosed(int32_t)
{
    Finish();
}

void GameplayHintMinigame::BeginOutro()
{
    // Update counts mOutroTimer from this point and calls Finish once mFinaleTimeToShow has
    // passed.
    mState = kOutro;
    AddFade(&mFinaleTransform, mFinaleFadeTime, kFromCurrent, 1.0f, 0, nullptr);
    SetButtons(false, false);
    Notify(mCallbacks.hintEarned);
    Arm(mSoundShowHint);
}

void GameplayHintMinigame::EndMinigame()
{
    // Only a run in play can be ended from script. Other states ignore the call.
    if (mState == kPlaying)
        Finish();
}

void GameplayHintMinigame::StartPenalty()
{
    // Without a crazyClick callback there is no penalty: the buttons stay enabled and mPenalty
    // stays false.
    if (mCallbacks.crazyClick == nullptr)
        return;
    SetButtons(false, false);
    // While mPenalty is set, the board ignores clicks until EndPenalty clears it.
    mPenalty = true;
    mCallbacks.crazyClick->Call(nullptr, 0);
}

void GameplayHintMinigame::EndPenalty()
{
    mPenalty = false;
    SetButtons(true, true);
}

void GameplayHintMinigame::Finish()
{
    // Everything fades out after mHideDelay. The panel's end calls HiddenAdapter, which leads to
    // OnHidden.
    AddFade(&mScrimTransform, mScrimFadeTime, kFromCurrent, 0.0f, mHideDelay, nullptr);
    if (TransformManager* transforms = TransformManager::Instance())
    {
        auto* list = new TM_InstructionList;
        const uint32_t ms = Ms(mBasicFadeTime);
        const uint32_t delay = Ms(mHideDelay);
        list->push_back(new TM_Alpha(ms, 0.0f, kFromCurrent, delay, kEaseSmoothing));
        list->push_back(new TM_Scale(ms, mBasicScaleMin, kFromCurrent, delay, kEaseSmoothing));
        list->push_back(
            new TM_Move(ms, true, mBasicPosition, kFromCurrent2, delay, kEaseSmoothing));
        transforms->AddTransform(&mPanelTransform, list,
                                 new Callback(this, &GameplayHintMinigame::HiddenAdapter));
    }
    // This is checked before the state becomes kFinishing. Only a run ending from the outro fades
    // the finale and tells tokenMove.
    if (mState == kOutro)
    {
        AddFade(&mFinaleTransform, mFinaleFadeTime, kFromCurrent, 0.0f, 0, nullptr);
        Notify(mCallbacks.tokenMove);
    }
    SetButtons(false, false);
    mState = kFinishing;
    if (lua_State* L = GetWindowScriptState())
    {
        LuaUnbindMember(L, kShowTutorialName, this);
        LuaUnbindMember(L, kEndMinigameName, this);
    }
    Arm(mSoundOutro);
}

void GameplayHintMinigame::OnHidden(int32_t)
{
    mState = kIdle;
    // The window stays hidden until the next Start.
    ClearFlagBits(kWindowVisible);
    // The board's ghost view asked the renderer to keep each frame; nothing shows it now.
    if (TRenderer* renderer = TRenderer::Existing())
        renderer->SetFrameTexture(nullptr);
    Notify(mCallbacks.leave);
    // The music's track is given back, not only stopped: a location's playlist may hold the same
    // track and frees it outright when the location ends, before this window goes.
    if (mSoundMusic != nullptr)
    {
        mSoundMusic->Stop();
        mSoundMusic->Release();
    }
}

void GameplayHintMinigame::Pause()
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms != nullptr)
    {
        // While the tutorial is open only its dialog's transform is paused, because ShowTutorial
        // already paused the layers before changing the state.
        if (mState == kTutorial)
        {
            if (mHelpDialog != nullptr)
                transforms->PauseTransforms(&mHelpDialog->GetTransform());
        }
        else
        {
            transforms->PauseTransforms(&mScrimTransform);
            transforms->PauseTransforms(&mPanelTransform);
            transforms->PauseTransforms(&mFinaleTransform);
        }
    }
    // The frame's sounds are paused in every state.
    for (const std::shared_ptr<SoundEffect>& sound :
         {mSoundMusic, mSoundIntro, mSoundOutro, mSoundShowHint})
        if (sound != nullptr)
            sound->Pause();
}

void GameplayHintMinigame::Resume()
{
    TransformManager* transforms = TransformManager::Instance();
    if (mState == kTutorial && mHelpDialog != nullptr && transforms != nullptr)
        transforms->ResumeTransforms(&mHelpDialog->GetTransform());
    // What the help or fail dialog paused stays paused until that dialog closes.
    if (IsHeldByDialog())
        return;
    if (transforms != nullptr)
    {
        transforms->ResumeTransforms(&mScrimTransform);
        transforms->ResumeTransforms(&mPanelTransform);
        transforms->ResumeTransforms(&mFinaleTransform);
    }
    for (const std::shared_ptr<SoundEffect>& sound :
         {mSoundMusic, mSoundIntro, mSoundOutro, mSoundShowHint})
        if (sound != nullptr)
            sound->Resume();
}

void GameplayHintMinigame::Reset()
{
    mSolved = false;
    mScrimTransform.SetAlpha(0.0f);
    mPanelTransform.SetAlpha(0.0f);
    mFinaleTransform.SetAlpha(0.0f);
    // The finale's alpha is zeroed here, but its instructions are only removed in the destructor.
    mOutroTimer = 0;
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->RemoveTransforms(&mScrimTransform);
        transforms->RemoveTransforms(&mPanelTransform);
    }
    // The music is only stopped here. Giving its track back happens in OnHidden.
    if (mSoundMusic != nullptr)
        mSoundMusic->Stop();
}

// Static handlers for the manager's and the dialogs' callbacks. Each one casts the owner pointer
// back and passes the value on as int32_t.
void GameplayHintMinigame::IntroDoneAdapter(void* object, TM_Transform*, uint32_t value)
{
    static_cast<GameplayHintMinigame*>(object)->OnIntroDone(static_cast<int32_t>(value));
}

void GameplayHintMinigame::HiddenAdapter(void* object, TM_Transform*, uint32_t value)
{
    static_cast<GameplayHintMinigame*>(object)->OnHidden(static_cast<int32_t>(value));
}

void GameplayHintMinigame::TutorialClosedAdapter(void* object, TM_Transform*, uint32_t value)
{
    static_cast<GameplayHintMinigame*>(object)->OnTutorialClosed(static_cast<int32_t>(value));
}

void GameplayHintMinigame::FailClosedAdapter(void* object, TM_Transform*, uint32_t value)
{
    static_cast<GameplayHintMinigame*>(object)->OnFailDialogClosed(static_cast<int32_t>(value));
}
