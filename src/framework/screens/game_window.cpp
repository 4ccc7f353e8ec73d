// The screen base class: fades, scrim, music, pause while covered, widget enabling and the
// particle systems pop-ups hand on.
#include "framework/screens/game_window.h"

#include "framework/sound/audio_manager.h"
#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/widgets/framework_button.h"
#include "framework/widgets/slider.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "framework/core/window_manager.h"
#include "particles/lua_particle_system.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "render/renderer/vertex_set.h"
#include "script/lua_bind.h"
#include "script/script.h"
#include "script/window_script_seam.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// The name under which FadeOut is bound into the window script state; the destructor unbinds by
// the same name.
const char kFadeOutName[] = "FadeOut";

// Shared by every UIEnabler in the process and null until SetButtonEnabler installs one; once set,
// it replaces the built-in button and slider handling for every window visited.
GameWindow::UIEnabler::WidgetEnabler gButtonEnabler = nullptr;

// A style's whole milliseconds: truncated, negative and NaN read as 0, too large as the most a
// u32 holds.
uint32_t ReadMilliseconds(TWindowStyle& style, const char* key, uint32_t def)
{
    double value = style.GetNumber(key, def);
    // The negated test also catches NaN, because any comparison with NaN is false.
    if (!(value > 0))
        return 0;
    // Checked before the cast, because converting a double outside the u32 range is undefined: 5e9
    // gives 4294967295, and 250.7 gives 250.
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

// A style's edge moved by the window's place, held inside 32 bits whatever the style said.
int32_t Offset(int32_t origin, int32_t edge)
{
    // Summing in 64 bits cannot overflow: origin 2147483000 plus edge 1000 gives 2147484000, which
    // clamps to INT32_MAX.
    int64_t sum = static_cast<int64_t>(origin) + edge;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

template <void (GameWindow::*Done)()> void CallDone(void* object, TM_Transform*, uint32_t)
{
    (static_cast<GameWindow*>(object)->*Done)();
}
} // namespace

// Two triangles, 0-1-2 and 0-2-3, over the corners in the order the constructor lays them out:
// top-left, top-right, bottom-right, bottom-left.
const uint16_t GameWindow::kCoverIndices[6] = {0, 1, 2, 0, 2, 3};

GameWindow::GameWindow() : mSprite(TSprite::Create(0)), mTransform(&mSprite->GetSpec())
{
    const float corners[4][2] = {
        {0, 0}, {kCoverWidth, 0}, {kCoverWidth, kCoverHeight}, {0, kCoverHeight}};
    for (int i = 0; i < 4; ++i)
        mCoverQuad[i] = CoverVertex{corners[i][0], corners[i][1], 0, 0.5f, 0, 0, 0, 0};
    mMessageListener = new MessageListener(this);
    if (TWindowManager* manager = GetWindowManager())
    {
        manager->AddMessageListener(mMessageListener);
        manager->PostMessage(new TMessage(kUserMessageBase, TString()));
    }
    else
    {
        // Without a manager the listener is dropped again, so the destructor's null check skips
        // removing it.
        delete mMessageListener;
        mMessageListener = nullptr;
    }
}

GameWindow::~GameWindow()
{
    // A non-zero handle means PlayMusic started the music for this window; music another window
    // already played leaves this at 0 and is not stopped here.
    if (mMusic != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Stop(mMusic, false);
    // The manager deletes its listeners when it goes before its windows: the listener is then
    // no longer registered and is not deleted here.
    TWindowManager* manager = GetWindowManager();
    if (mMessageListener != nullptr && manager != nullptr &&
        manager->RemoveMessageListener(mMessageListener))
        delete mMessageListener;
    mMessageListener = nullptr;
    // A script must not reach a window that is gone; a name a later window took stays its own.
    if (mFadeOutBound)
        if (lua_State* L = GetWindowScriptState())
            LuaUnbindMemberIfBound(L, kFadeOutName, this);
    // Releases this window's references; a system that was handed to another screen stays alive in
    // that screen's map.
    mParticleSystems.clear();
}

TWindow* GameWindow::Create()
{
    return new GameWindow();
}

TClassId GameWindow::GetClassId()
{
    return reinterpret_cast<TClassId>(&GameWindow::Create);
}

void GameWindow::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    mScrimAlpha = static_cast<float>(style.GetNumber("scrimalpha", 0.85));
    mScrimTime = ReadMilliseconds(style, "scrimtime", 200);
    mFadeTime = ReadMilliseconds(style, "fadetime", 250);
    mMusicFadeTime = ReadMilliseconds(style, "musicfadetime", 1000);
    mPauseMusicOnPause = style.GetBool("pausemusiconpause", false) ? 1 : 0;
    mPopChildren = style.GetBool("popchildren", false) ? 1 : 0;

    // Three paths follow: neither flag reads only the timings above, "fade" sets up the black
    // cover, and "scrim" sets up the dimming layer. "scrim" wins when both are set.
    if (!style.GetBool("scrim", false))
    {
        if (!style.GetBool("fade", false))
            return;
        if (lua_State* L = GetWindowScriptState())
        {
            // Lets scripts call FadeOut on this window; mFadeOutBound tells the destructor to
            // unbind it.
            LuaBindMember(L, kFadeOutName, this, &GameWindow::FadeOut);
            mFadeOutBound = true;
        }
        if (style.GetBool("skipintro", false))
        {
            // Skipping the intro leaves the cover transparent and mCoverActive at 0, so PostDraw
            // draws no cover and the widgets stay enabled.
            mTransform.SetAlpha(0);
            mState = kIdle;
            return;
        }
        mState = kFadingIn;
        mCoverActive = 1;
        // The cover starts opaque and fades to clear over fadetime, for example 1 to 0 in 250 ms;
        // OnFadeInDone then re-enables the widgets that are disabled here and again in PostInit.
        StartFade(1, 0, mFadeTime, &GameWindow::OnFadeInDone);
        SetWidgetsEnabled(false);
        return;
    }

    mIsScrim = 1;
    // Scrims are not stacked: over a screen that shows one already, this window shows none. The
    // search ends at the grandparent.
    TWindow* parent = GetParent();
    TWindow* grandparent = parent != nullptr ? parent->GetParent() : nullptr;
    if (grandparent != nullptr)
    {
        TWindow* found = grandparent->FindChild("gamewindow", 1);
        // The match must be another window, a GameWindow, and one that kept its scrim; otherwise
        // this window goes on to set up its own.
        if (found != nullptr && found != this && found->IsKindOf(GetClassId()) &&
            static_cast<GameWindow*>(found)->mIsScrim != 0)
        {
            mIsScrim = 0;
            return;
        }
    }

    TString image = style.GetString("scrimimage", "");
    if (image.Length() != 0)
    {
        mSprite->SetTexture(TTexture::Get(image, 0));
        const TRect& rect = GetRect();
        uint32_t width = static_cast<uint32_t>(rect.right) - static_cast<uint32_t>(rect.left);
        uint32_t height = static_cast<uint32_t>(rect.bottom) - static_cast<uint32_t>(rect.top);
        // The sprite is centred on the window: a rect from 0,0 to 800,600 gives x 400 and y 300.
        mTransform.SetX(static_cast<float>(width / 2));
        mTransform.SetY(static_cast<float>(height / 2));
    }
    else
    {
        mScrimRect.left = style.GetInt("scrimleft", 0);
        mScrimRect.top = style.GetInt("scrimtop", 0);
        mScrimRect.right = style.GetInt("scrimright", 0);
        mScrimRect.bottom = style.GetInt("scrimbottom", 0);
        // The rectangle counts only when it has both width and height; with the all-zero defaults
        // Draw pushes no clip, and the scrim covers whatever clip is current.
        mHasScrimRect = mScrimRect.right != mScrimRect.left && mScrimRect.bottom != mScrimRect.top;
    }

    if (style.GetBool("skipintro", false))
    {
        mTransform.SetAlpha(mScrimAlpha);
        mState = kIdle;
        return;
    }
    mState = kScrimFadingIn;
    // Alpha is zeroed before the fade starts so the first frame is clear; it then rises to
    // scrimalpha over scrimtime, for example 0 to 0.85 in 200 ms.
    mTransform.SetAlpha(0);
    StartFade(0, mScrimAlpha, mScrimTime, &GameWindow::OnScrimInDone);
}

void GameWindow::PostInit(TWindowStyle& style)
{
    TWindow::PostInit(style);
    // The children exist only now: the ones a fading screen declares stay disabled until its
    // fade-in ends.
    if (mState == kFadingIn)
        SetWidgetsEnabled(false);
    // An empty name makes PlayMusic return at once.
    PlayMusic(style.GetString("music", ""));
    if (DeltaTime* clock = DeltaTime::Instance())
    {
        clock->SkipNext();
        clock->SetStep(0);
        if (WindowManager* frames = WindowManager::Instance())
            clock->SetFrameTime(frames->GetTime());
    }
}

void GameWindow::PlayMusic(const TString& name)
{
    AudioManager* audio = AudioManager::Instance();
    if (name.Length() == 0 || audio == nullptr)
        return;
    // A track that is already playing is not restarted and mMusic stays unchanged, so music shared
    // with the previous screen plays on uninterrupted.
    if (audio->GetSoundState(name) == SoundEntry::kPlaying)
        return;
    // The handle this window holds; a second play of the same music only adds a reference.
    if (mMusic != 0)
        audio->Stop(mMusic, false);
    mMusic = audio->Play(name, true);
    // A paused track is faded back in over fadetime. Otherwise, music that is not already running
    // gets a fade-in from 0 to 1 and a fade from 1 to 0 tied to its end, both over musicfadetime.
    if (audio->GetSoundState(name) == SoundEntry::kPaused)
    {
        mMusicStopped = 0;
        audio->FadeIn(mMusic, mFadeTime);
    }
    else if (mMusicStopped != 0 && mMusic != 0)
    {
        mMusicStopped = 0;
        audio->PlayWithCallback(mMusic, new SoundFade(mMusicFadeTime, 0, 0, 1),
                                new SoundFade(mMusicFadeTime, SoundFade::kAtEnd, 1, 0),
                                new SoundPlayRecord(true, nullptr, 0));
    }
}

void GameWindow::FadeOutMusic()
{
    // A second call does nothing; mMusicStopped stays set until PlayMusic starts music again.
    if (mMusicStopped != 0 || mMusic == 0)
        return;
    mMusicStopped = 1;
    if (AudioManager* audio = AudioManager::Instance())
        audio->FadeOut(mMusic, mFadeTime);
}

void GameWindow::StartFade(float from, float to, uint32_t ms, void (GameWindow::*done)())
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
    {
        // Nothing would ever run the fade: it ends at once.
        mTransform.SetAlpha(to);
        (this->*done)();
        return;
    }
    Callback::Function call = nullptr;
    // Callback takes a plain function, so the handler is matched to its CallDone instantiation.
    // Any pointer other than the first three falls to OnScrimOutDone.
    if (done == &GameWindow::OnFadeInDone)
        call = &CallDone<&GameWindow::OnFadeInDone>;
    else if (done == &GameWindow::OnFadeOutDone)
        call = &CallDone<&GameWindow::OnFadeOutDone>;
    else if (done == &GameWindow::OnScrimInDone)
        call = &CallDone<&GameWindow::OnScrimInDone>;
    else
        call = &CallDone<&GameWindow::OnScrimOutDone>;
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Alpha(ms, to, from, 0, kEaseSmoothing));
    // The fade runs on mTransform, the same target that Pause and Resume freeze and thaw.
    transforms->AddTransform(&mTransform, list, new Callback(this, call), nullptr);
}

void GameWindow::SetWidgetsEnabled(bool enable)
{
    // Stored in the spider because Visit reads the flag for every window it reaches.
    mUIEnabler.mEnable = enable ? 1 : 0;
    VisitChildren(mUIEnabler, false);
}

void GameWindow::Pause()
{
    // Music pauses only when the style set pausemusiconpause and this window holds a handle; the
    // transform pause freezes any running fade while the window is covered.
    if (mPauseMusicOnPause != 0 && mMusic != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Pause(mMusic);
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->PauseTransforms(&mTransform);
}

void GameWindow::Resume()
{
    if (mPauseMusicOnPause != 0 && mMusic != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Resume(mMusic);
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->ResumeTransforms(&mTransform);
}

void GameWindow::FadeOut(const TString& script)
{
    // From idle, the fade runs: FadeOut("x") goes to kFadingOut, and after fadetime ms
    // OnFadeOutDone sets kClosePending, so the next Animate runs "x".
    if (mState == kIdle)
    {
        mState = kFadingOut;
        mCoverActive = 1;
        StartFade(0, 1, mFadeTime, &GameWindow::OnFadeOutDone);
        SetWidgetsEnabled(false);
        FadeOutMusic();
    }
    // With an empty script, OnFadeOutDone returns to idle and the cover stays opaque, because
    // mCoverActive remains set at alpha 1.
    mCloseScript = script;
}

void GameWindow::CloseScrim(const TString& script)
{
    if (mState != kIdle)
        return;
    mState = kClosing;
    mCloseScript = script;
    FadeOutMusic();
    if (mIsScrim != 0)
        StartFade(kFromCurrent, 0, mScrimTime, &GameWindow::OnScrimOutDone);
    else
        OnScrimOutDone();
}

void GameWindow::OnScrimInDone()
{
    mState = kIdle;
}

void GameWindow::OnScrimOutDone()
{
    mState = kIdle;
}

void GameWindow::OnFadeInDone()
{
    mState = kIdle;
    SetWidgetsEnabled(true);
}

void GameWindow::OnFadeOutDone()
{
    // Only a non-empty script arms the close that Animate performs; otherwise the window simply
    // becomes idle.
    if (mCloseScript.Length() != 0)
    {
        mState = kClosePending;
        mClosePending = 1;
    }
    else
    {
        mState = kIdle;
    }
}

bool GameWindow::Animate()
{
    // A covered window does nothing else this frame, so its close script and its particle systems
    // wait as well.
    if (mCovered != 0)
        return true;
    if (mClosePending != 0 && mState == kClosePending)
    {
        // With popchildren set, the first frame deletes the children and clears the flag; the next
        // frame runs OnClose and then the script.
        if (mPopChildren == 0)
        {
            // Cleared before OnClose and the script so the close runs once, even though mState
            // stays kClosePending.
            mClosePending = 0;
            OnClose();
            // Copied: the script may replace this window's script or end the window.
            TString script = mCloseScript;
            if (TScript* windowScript = GetWindowScript())
                windowScript->DoLuaString(script);
        }
        else
        {
            // The children go one frame before the script runs.
            mPopChildren = 0;
            DeleteChildren();
        }
    }
    // Without a frame clock, the particle systems update with a step of 0.
    uint32_t step = DeltaTime::Instance() != nullptr ? DeltaTime::Instance()->GetStep() : 0;
    for (auto it = mParticleSystems.begin(); it != mParticleSystems.end();)
    {
        it->first->Update(static_cast<int32_t>(step));
        // A system whose update leaves no particles is erased along with its function list, which
        // drops this map's references to both.
        if (it->first->GetParticleCount() == 0)
            it = mParticleSystems.erase(it);
        else
            ++it;
    }
    return true;
}

void GameWindow::Draw()
{
    // Only a window that kept its scrim draws one.
    if (mIsScrim == 0)
        return;
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    // A 2D pass is begun only when none is open, and `entered` makes sure only that pass is ended
    // here.
    bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    if (mHasScrimRect != 0)
    {
        // The rectangle is in the window's own coordinates and stays inside the window's clip.
        TRect screen = GetScreenRect();
        TRect rect(Offset(screen.left, mScrimRect.left), Offset(screen.top, mScrimRect.top),
                   Offset(screen.left, mScrimRect.right), Offset(screen.top, mScrimRect.bottom));
        TRect clip;
        // Intersecting with the current clip keeps the scrim inside the clip already in force; the
        // pop below matches this push.
        clip.SetIntersection(renderer->GetClipRect(), rect);
        renderer->PushClipRect(clip);
    }
    if (!mSprite->GetTexture())
    {
        // An untextured scrim is black with the fade's alpha: alpha 0.85 gives byte 217, so
        // diffuse is 0xD9000000 over the fixed 800 x 600 quad.
        uint32_t diffuse = AlphaByte(mTransform.GetAlpha()) << 24;
        for (CoverVertex& vertex : mCoverQuad)
            vertex.diffuse = diffuse;
        renderer->SetTexture(nullptr);
        TVertexSet* set = TVertexSet::CreateColored(mCoverQuad, 4);
        renderer->DrawIndexedVertices(kTriangleList, *set, kCoverIndices, 6);
        TVertexSet::Release(set);
    }
    else
    {
        mSprite->Draw(TDrawSpec());
    }
    if (entered)
        renderer->End2d();
    if (mHasScrimRect != 0)
        renderer->PopClipRect();
}

void GameWindow::PostDraw()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    uint32_t alpha = AlphaByte(mTransform.GetAlpha());
    // Any open 2D pass is closed and a fresh one begun, so the cover and the particles draw over
    // the children; the earlier pass is reopened at the end.
    bool wasIn2d = renderer->InBegin2d();
    if (wasIn2d)
        renderer->End2d();
    if (!renderer->Begin2d())
        return;
    // The cover is drawn only after a fade has switched it on and while it is not fully clear.
    if (mCoverActive != 0 && alpha != 0)
    {
        for (CoverVertex& vertex : mCoverQuad)
            vertex.diffuse = alpha << 24;
        renderer->SetTexture(nullptr);
        TVertexSet* set = TVertexSet::CreateColored(mCoverQuad, 4);
        renderer->DrawIndexedVertices(kTriangleList, *set, kCoverIndices, 6);
        TVertexSet::Release(set);
    }
    for (auto& entry : mParticleSystems)
        entry.first->Draw(TVec3(0, 0, 0));
    renderer->End2d();
    if (wasIn2d)
        renderer->Begin2d();
}

void GameWindow::OnModalPopped()
{
    // Nothing to hand over: no search and no report.
    if (mParticleSystems.empty())
        return;
    TWindowManager* manager = GetWindowManager();
    TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
    // When the modal now on top is itself a TScreen, the systems stay with this window.
    if (top != nullptr && top->IsKindOf(TScreen::GetClassId()))
        return;
    TWindow* found = top != nullptr ? top->FindChild("gamewindow", kAnyDepth) : nullptr;
    if (found == nullptr || !found->IsKindOf(GetClassId()))
    {
        ReportError("Cannot find gamewindow!", "gamewindow", 349, false);
        return;
    }
    auto* screen = static_cast<GameWindow*>(found);
    // The shared pointers are copied, so both windows hold each system; this window's copies go
    // when it is destroyed.
    for (auto& entry : mParticleSystems)
        screen->AddParticleSystem(entry.first, entry.second);
}

void GameWindow::AddParticleSystem(const std::shared_ptr<TLuaParticleSystem>& system,
                                   const ParticleFunctions& functions)
{
    // A null system is ignored, and emplace keeps an existing entry, so a system added twice keeps
    // its first function list.
    if (system != nullptr)
        mParticleSystems.emplace(system, functions);
}

bool GameWindow::IsOnDeliveryPath() const
{
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr)
        return false;
    // The walk starts at the focus window or, when nothing has focus, at the top modal.
    TWindow* target = manager->GetFocus() != nullptr
                          ? manager->GetFocus()
                          : static_cast<TWindow*>(manager->GetTopModal());
    // The same walk as the window's message delivery: up to the first modal window, then that
    // modal's focus window.
    for (TWindow* w = target; w != nullptr; w = w->GetParent())
    {
        if (w == this)
            return true;
        // The first modal ancestor ends the walk: the message reaches this window only if that
        // modal is a TModalWindow whose focus window is this one.
        if ((w->GetFlags() & kWindowModal) == 0)
            continue;
        return w->IsKindOf(TModalWindow::GetClassId()) &&
               static_cast<TModalWindow*>(w)->GetFocusWindow() == this;
    }
    return false;
}

void GameWindow::CheckCovered()
{
    TWindowManager* manager = GetWindowManager();
    TModalWindow* modal = FindModalParent();
    // Covered means the window sits inside a modal window that is not the top modal.
    bool covered = modal != nullptr && manager != nullptr && modal != manager->GetTopModal();
    // Unchanged coverage returns early, so repeated messages never pause or resume twice.
    if (covered == (mCovered != 0))
        return;
    mCovered = covered ? 1 : 0;
    if (covered)
        Pause();
    else
        Resume();
}

uint32_t GameWindow::AlphaByte(float alpha)
{
    // NaN and values at or below 0 give 0; 0.5 gives 127.5, which lround makes 128.
    if (!(alpha > 0))
        return 0;
    if (alpha >= 1)
        return 255;
    return static_cast<uint32_t>(std::lround(alpha * 255.0f));
}

bool GameWindow::MessageListener::OnMessage(TMessage* message)
{
    // Closed modals and the message each new GameWindow posts trigger a coverage check; any other
    // message is forwarded to the window unless normal delivery already reaches it.
    if (message->mType == kModalClosed || message->mType == kUserMessageBase)
        mWindow->CheckCovered();
    else if (!mWindow->IsOnDeliveryPath())
        mWindow->OnMessage(message);
    return false;
}

void GameWindow::UIEnabler::SetButtonEnabler(WidgetEnabler enabler)
{
    // Affects every UIEnabler, including those of windows already created.
    gButtonEnabler = enabler;
}

bool GameWindow::UIEnabler::Visit(TWindow* window)
{
    // An installed enabler is called for every window in the subtree, not only for widgets.
    if (gButtonEnabler != nullptr)
        gButtonEnabler(window, mEnable != 0);
    else if (window->IsKindOf(TVButton::GetClassId()))
        static_cast<TVButton*>(window)->SetEnabled(mEnable != 0, true);
    else if (window->IsKindOf(Slider::GetClassId()))
        static_cast<Slider*>(window)->SetDisabled(mEnable == 0);
    // Visit recurses itself, so the whole subtree is reached; returning true continues the outer
    // visit.
    window->VisitChildren(*this, false);
    return true;
}
