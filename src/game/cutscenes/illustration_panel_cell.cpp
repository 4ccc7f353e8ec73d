// IllustrationPanelCell: loading a cell, its per-frame step, the fades between its two looks,
// speech in turn, name look-ups, the skip text's hit test, and drawing the live look, the aged
// texture and the scrim.
#include "game/cutscenes/illustration_panel_cell.h"

#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/window_manager.h"
#include "framework/sound/audio_manager.h"
#include "framework/sound/sound_effect.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/widgets/text_object.h"
#include "game/cutscenes/cutscene_keys.h"
#include "game/cutscenes/illustration_panel_layer.h"
#include "game/cutscenes/illustration_panel_particle.h"
#include "game/cutscenes/illustration_panel_speech.h"
#include "game/cutscenes/illustration_panel_text.h"
#include "platform/log.h"
#include "platform/strings/number_pattern.h"
#include "render/renderer/renderer.h"
#include "render/renderer/vertex_set.h"
#include "render/sprites/animated_texture.h"
#include "render/sprites/sprite.h"
#include "render/text/text_sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kIllustrationPanelCellOwner = "IllustrationPanelCell";
// The source name the cell's reports carry.
const TString kIllustrationPanelCellSource("illustrationpanelcell");

// Reports the message under the cell's source name, tagged with the caller's line; Load and
// LoadSkipText call it and then give up the rest of their loading.
void Fatal(const char* message, int line)
{
    ReportError(message, kIllustrationPanelCellSource, line, true);
}

// Called whenever a render to texture could not be done, so the window manager knows textures are
// still pending.
void RaiseTextureRefresh()
{
    if (WindowManager* frames = WindowManager::Instance())
        frames->SetTexturesPending();
}

// An empty name gives no texture rather than a look-up, so a cell key left out yields a sprite
// that draws nothing.
std::shared_ptr<TTexture> ImageOf(const TString& name)
{
    return name.Length() > 0 ? TTexture::Get(name, 0) : nullptr;
}

// Top-left anchored at (0, 0).
std::shared_ptr<TSprite> AnchoredSprite(const TString& image)
{
    // ImageOf gives null for an empty name, so such a sprite is still created, with no texture.
    std::shared_ptr<TSprite> sprite = TSprite::Create(0, ImageOf(image));
    sprite->GetSpec().mFlags |= kDrawOrigin;
    return sprite;
}

// A uniform double in [0, 1) from two 32-bit draws, 53 bits of it.
double UniformDouble(TRandom& random)
{
    // m keeps the top 27 bits of one draw and k the top 26 of the next; m * 2^26 + k is a 53-bit
    // integer, and dividing by 2^53 maps it into [0, 1).
    const uint32_t m = random.Next() >> 5;
    const uint32_t k = random.Next() >> 6;
    return (static_cast<double>(m) * 67108864.0 + static_cast<double>(k)) / 9007199254740992.0;
}

float UnitFloat(TRandom& random)
{
    // Dividing the 32-bit draw by 2^32 gives a value in [0, 1) before it is narrowed to float.
    return static_cast<float>(static_cast<double>(random.Next()) / 4294967296.0);
}
} // namespace

// mInactiveTransform drives the inactive sprite's own spec, and Load never replaces that sprite,
// so the transform keeps pointing at the spec it was built on. The overlay, gradient and trim
// sprites made here are replaced in Load.
IllustrationPanelCell::IllustrationPanelCell(const TLuaTable& cell, const TLuaTable& cellInfo)
    : mOverlaySprite(TSprite::Create(0)), mInactiveSprite(TSprite::Create(0)),
      mInactiveTransform(std::make_unique<TM_Transform2D>(&mInactiveSprite->GetSpec())),
      mGradientSprite(TSprite::Create(0)), mTrimSprite(TSprite::Create(0)),
      mBlotchSprite(TAnimatedSprite::Create(0))
{
    // Load reports its own failures; the cell is still sorted and hidden, but without the skip
    // text.
    const bool loaded = Load(cell, cellInfo);
    mSpeechCursor = 0;
    // Compared as unsigned, so a negative depth lies on top of every other.
    std::stable_sort(
        mDrawList.begin(), mDrawList.end(),
        [](const IllustrationPanelEntity* a, const IllustrationPanelEntity* b)
        { return static_cast<uint32_t>(a->GetDepth()) < static_cast<uint32_t>(b->GetDepth()); });
    // Every cell starts hidden, with both looks at alpha 0 and its colour layers stopped.
    Hide();
    if (loaded)
        LoadSkipText(cellInfo);
}

template <class Entity>
void IllustrationPanelCell::Append(std::vector<std::shared_ptr<Entity>>& list, TLuaTable& table)
{
    // The list owns the entity; mDrawList keeps only a raw pointer, valid while the list holds it.
    list.push_back(std::make_shared<Entity>(table));
    mDrawList.push_back(list.back().get());
}

bool IllustrationPanelCell::Load(const TLuaTable& cell, const TLuaTable& cellInfo)
{
    mCrossfade = cell.GetBool("crossfade", false);
    // Keys read from cellInfo are shared per-cell settings; those read from cell describe this
    // cell's content.
    mBlotchBuffer = cutscene::ReadInt(cellInfo, "blotchbuffer", 0, kIllustrationPanelCellOwner);
    mSwapTime = cutscene::ReadInt(cellInfo, "timeswaptoactive", 0, kIllustrationPanelCellOwner);
    mBubbleDelay = cutscene::ReadInt(cellInfo, "timebubbledelay", 0, kIllustrationPanelCellOwner);
    mStaticMin = static_cast<float>(
        cutscene::ReadNumber(cellInfo, "staticmin", 0, kIllustrationPanelCellOwner));
    mStaticMax = static_cast<float>(
        cutscene::ReadNumber(cellInfo, "staticmax", 0, kIllustrationPanelCellOwner));
    mIntroEvent = cell.GetString("introevent", TString());
    mSkipColor = cellInfo.GetVec4("skipcolor", TVec4(0, 0, 0, 0));
    mSkipColorHilight = cellInfo.GetVec4("skipcolorhilight", TVec4(0, 0, 0, 0));

    std::unique_ptr<TLuaTable> sounds(cell.GetTable("sounds"));
    if (sounds == nullptr)
    {
        Fatal("Cannot find 'sounds' table for IllustrationPanelCell!", __LINE__);
        return false;
    }
    const double groupId =
        cutscene::ReadNumber(cellInfo, "soundgroupid", 0, kIllustrationPanelCellOwner);
    // A non-zero group id is written into each sound's table before the effect is built from it,
    // so every effect of the cell is created with the same group.
    cutscene::ForEachTable(*sounds,
                           [&](TLuaTable& entry)
                           {
                               if (groupId != 0)
                                   entry.SetNumber("groupid", groupId);
                               mSoundEffects.push_back(SoundEffect::Create(entry));
                           });

    std::unique_ptr<TLuaTable> layers(cell.GetTable("colorlayers"));
    if (layers == nullptr)
    {
        Fatal("Cannot find 'colorlayers' table for IllustrationPanelCell!", __LINE__);
        return false;
    }
    cutscene::ForEachTable(*layers, [&](TLuaTable& entry) { Append(mColorLayers, entry); });
    if (std::unique_ptr<TLuaTable> texts{cell.GetTable("text")})
        cutscene::ForEachTable(*texts, [&](TLuaTable& entry) { Append(mTexts, entry); });
    std::unique_ptr<TLuaTable> particles(cell.GetTable("particles"));
    if (particles == nullptr)
    {
        Fatal("Cannot find 'particles' table for IllustrationPanelCell!", __LINE__);
        return false;
    }
    cutscene::ForEachTable(*particles, [&](TLuaTable& entry) { Append(mParticles, entry); });

    // Parents are looked up only after every layer and text is loaded, so a parent may appear
    // later in the lists than its child. A name that matches nothing sets a null parent.
    for (const auto& layer : mColorLayers)
        if (layer->GetParentName().Length() > 0)
            layer->SetParent(FindEntity(layer->GetParentName()).get());
    for (const auto& text : mTexts)
        if (text->GetParentName().Length() > 0)
            text->SetParent(FindEntity(text->GetParentName()).get());

    std::unique_ptr<TLuaTable> bubbles(cell.GetTable("speechbubbles"));
    if (bubbles == nullptr)
    {
        Fatal("Cannot find 'speechbubbles' table for IllustrationPanelCell!", __LINE__);
        return false;
    }
    std::unique_ptr<TLuaTable> speechInfo(cellInfo.GetTable("speechinfo"));
    if (speechInfo == nullptr)
    {
        Fatal("Cannot find 'speechinfo' table for IllustrationPanelCell!", __LINE__);
        return false;
    }
    // Bubbles are read as speech_1, speech_2 and so on until the first missing number, so a gap
    // ends the list; every bubble is built with the same speechinfo table.
    for (int n = 1;; ++n)
    {
        std::unique_ptr<TLuaTable> bubble(
            bubbles->GetTable(TString::Format("speech_%d", n).c_str()));
        if (bubble == nullptr)
            break;
        mSpeechBubbles.push_back(std::make_shared<IllustrationPanelSpeech>(*speechInfo, *bubble));
    }

    const TString pattern = cellInfo.GetString("static", TString());
    const int32_t staticCount =
        cutscene::ReadInt(cellInfo, "staticcount", 0, kIllustrationPanelCellOwner);
    // The pattern is formatted with the grain's index only when it names one number. With a count
    // of 3 and a pattern naming one number, three grain sprites are made for indices 0, 1 and 2; a
    // count of 0 or less makes none.
    if (staticCount > 0 && !IsNumberPattern(pattern))
        Log("IllustrationPanelCell: the static pattern '%s' does not name one number; no static",
            pattern.c_str());
    else
        for (int32_t i = 0; i < staticCount; ++i)
            mStaticSprites.push_back(AnchoredSprite(TString::Format(pattern.c_str(), i)));
    mInactiveSprite->GetSpec().mFlags |= kDrawOrigin;

    mGradientSprite = AnchoredSprite(cellInfo.GetString("gradient", TString()));
    mTrimSprite = AnchoredSprite(cellInfo.GetString("trim", TString()));
    mOverlaySprite = AnchoredSprite(cellInfo.GetString("overlay", TString()));
    const TString blotches = cellInfo.GetString("blotches", TString());
    // With no blotches name the blotch sprite keeps its default texture.
    if (blotches.Length() > 0)
        mBlotchSprite->SetTexture(TAnimatedTexture::Get(blotches));
    return true;
}

bool IllustrationPanelCell::LoadSkipText(const TLuaTable& cellInfo)
{
    std::unique_ptr<TLuaTable> skip(cellInfo.GetTable("skiptext"));
    if (skip == nullptr)
    {
        Fatal("Cannot find 'skiptext' table for IllustrationPanelCell!", __LINE__);
        return false;
    }
    mSkipText = TextObject::Create(*skip);
    // Example: width 800, height 600, space 10 and a text 100 by 20 give a skip rectangle from
    // (680, 560) to (800, 600). The text itself is placed at (790, 590).
    const int32_t space =
        cutscene::ReadInt(cellInfo, "skipscrimspace", 0, kIllustrationPanelCellOwner);
    mWidth = cutscene::ReadInt(cellInfo, "width", 0, kIllustrationPanelCellOwner);
    mHeight = cutscene::ReadInt(cellInfo, "height", 0, kIllustrationPanelCellOwner);
    if (TM_Transform2D* place = mSkipText->GetTransform())
    {
        place->SetX(static_cast<float>(mWidth - space));
        place->SetY(static_cast<float>(mHeight - space));
    }
    TRect bounds;
    // Without a text sprite the bounds stay as a default TRect and the rectangle is sized from
    // them.
    if (mSkipText->GetTextSprite())
        mSkipText->GetTextSprite()->GetTextBounds(bounds, TDrawSpec());
    const int32_t textW = bounds.right - bounds.left;
    const int32_t textH = bounds.bottom - bounds.top;
    mSkipRect = TRect(mWidth - 2 * space - textW, mHeight - 2 * space - textH, mWidth, mHeight);

    const uint32_t colour =
        TColor(cellInfo.GetVec4("skipscrimcolor", TVec4(0, 0, 0, 0))).GetPacked();
    // The four corners run top-left, top-right, bottom-right, bottom-left; DrawScrim draws them as
    // a triangle list with six indices.
    const TVec2 corners[4] = {
        TVec2(static_cast<float>(mSkipRect.left), static_cast<float>(mSkipRect.top)),
        TVec2(static_cast<float>(mSkipRect.right), static_cast<float>(mSkipRect.top)),
        TVec2(static_cast<float>(mSkipRect.right), static_cast<float>(mSkipRect.bottom)),
        TVec2(static_cast<float>(mSkipRect.left), static_cast<float>(mSkipRect.bottom))};
    for (int i = 0; i < 4; ++i)
        mSkipVertices[i] = ScrimVertex{corners[i].x, corners[i].y, 0, 0.5f, colour, 0, 0, 0};
    return true;
}

IllustrationPanelCell::~IllustrationPanelCell()
{
    mSkipText.reset();
    mSoundEffects.clear();
    mDrawList.clear();
    mParticles.clear();
    mTexts.clear();
    mColorLayers.clear();
    mSpeechBubbles.clear();
    mStaticSprites.clear();
    mBlotchSprite.reset();
    mTrimSprite.reset();
    mGradientSprite.reset();
    // Removing a target's transforms never calls their callbacks, which point at this cell.
    if (TransformManager* manager = TransformManager::Instance())
    {
        manager->RemoveTransforms(&mLiveTransform);
        manager->RemoveTransforms(mInactiveTransform.get());
    }
    // The transform is freed before the sprite whose spec it points at.
    mInactiveTransform.reset();
    mInactiveSprite.reset();
    mOverlaySprite.reset();
}

// ---- per frame ----

void IllustrationPanelCell::Update(uint32_t elapsed, const TDrawSpec& panelSpec, int32_t mouseX,
                                   int32_t mouseY)
{
    // A returning cell does no other per-frame work; it tries the fade back each frame until the
    // aged texture exists, which may take frames after failed renders.
    if (mState == kCellReturning)
    {
        if (HasInactiveTexture())
            ReturnToInactive();
        return;
    }
    if (mState != kCellActive)
        return;
    for (IllustrationPanelEntity* entity : mDrawList)
        entity->Update(elapsed);
    for (const auto& effect : mSoundEffects)
    {
        // A negative delay means the effect is not waiting. Example: 100 left and 30 elapsed
        // leaves 70; a next step of 80 reaches it, so the effect starts and is marked -1. An
        // elapsed time equal to what is left also starts it.
        if (effect->mPending < 0)
            continue;
        if (elapsed < static_cast<uint32_t>(effect->mPending))
            effect->mPending -= static_cast<int32_t>(elapsed);
        else
        {
            effect->mPending = -1;
            effect->Start();
        }
    }
    if (!mSkipEnabled || !mSkipText)
        return;
    // The skip text is recoloured each frame by the same hit test that clicks use, so it lights
    // exactly where a click counts.
    if (mSkipText->GetTextSprite())
        mSkipText->GetTextSprite()->SetColor(
            IsOverSkipText(panelSpec, mouseX, mouseY) ? mSkipColorHilight : mSkipColor);
    // Only a text drawn from a texture renders; the others answer true.
    if (!mSkipText->RenderToTexture())
        RaiseTextureRefresh();
}

void IllustrationPanelCell::Pause()
{
    // Either manager may be missing; each pause through it is then skipped while the rest still
    // pause.
    TransformManager* manager = TransformManager::Instance();
    AudioManager* audio = AudioManager::Instance();
    for (IllustrationPanelEntity* entity : mDrawList)
        entity->Pause();
    for (const auto& bubble : mSpeechBubbles)
    {
        if (manager != nullptr)
            manager->PauseTransforms(&bubble->GetTransform());
        if (bubble->GetSound() != 0 && audio != nullptr)
            audio->Pause(bubble->GetSound());
    }
    for (const auto& effect : mSoundEffects)
        effect->Pause();
    if (manager != nullptr)
    {
        manager->PauseTransforms(&mLiveTransform);
        manager->PauseTransforms(mInactiveTransform.get());
    }
}

void IllustrationPanelCell::Resume()
{
    // A returning cell stays frozen until its fade back begins.
    if (mState == kCellReturning)
        return;
    TransformManager* manager = TransformManager::Instance();
    // A cell that is not active resumes only its two look transforms; its entities, speech and
    // sounds stay paused.
    if (mState == kCellActive)
    {
        AudioManager* audio = AudioManager::Instance();
        for (IllustrationPanelEntity* entity : mDrawList)
            entity->Resume();
        for (const auto& bubble : mSpeechBubbles)
        {
            if (manager != nullptr)
                manager->ResumeTransforms(&bubble->GetTransform());
            if (bubble->GetSound() != 0 && audio != nullptr)
                audio->Resume(bubble->GetSound());
        }
        for (const auto& effect : mSoundEffects)
            effect->Resume();
    }
    if (manager != nullptr)
    {
        manager->ResumeTransforms(&mLiveTransform);
        manager->ResumeTransforms(mInactiveTransform.get());
    }
}

// ---- looks ----

void IllustrationPanelCell::Fade(TM_Transform2D& look, float to,
                                 void (*end)(void*, TM_Transform*, uint32_t))
{
    TransformManager* manager = TransformManager::Instance();
    if (manager == nullptr)
        return;
    // The list and the end callback are allocated here and handed to the manager. The fade runs
    // from the look's current alpha, so a fade begun midway is shorter in distance but not in
    // time.
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Alpha(InstructionMs(mSwapTime), to, look.GetAlpha(), 0, kEaseSmoothing));
    manager->AddTransform(&look, list, nullptr, end != nullptr ? new Callback(this, end) : nullptr);
}

void IllustrationPanelCell::StopSounds()
{
    for (const auto& effect : mSoundEffects)
        effect->Stop();
}

void IllustrationPanelCell::Reset()
{
    // The state is set before the layers start, so StartColorLayers renders the aged texture for
    // the inactive look.
    mState = kCellInactive;
    StartColorLayers();
    mLiveTransform.SetAlpha(0);
    mInactiveTransform->SetAlpha(1);
}

void IllustrationPanelCell::Hide()
{
    mState = kCellHidden;
    StopColorLayers();
    mLiveTransform.SetAlpha(0);
    mInactiveTransform->SetAlpha(0);
}

// The live look fades in and the aged one fades out over the same time; only the live fade reports
// the end.
void IllustrationPanelCell::Activate(Callback* done)
{
    mState = kCellActive;
    StartColorLayers();
    mActivateCallback = done;
    mTransitioning = true;
    Resume();
    Fade(mLiveTransform, 1, &OnActivateDone);
    Fade(*mInactiveTransform, 0, nullptr);
}

// The state stays as it is until OnDeactivateDone, which the aged look's fade calls.
void IllustrationPanelCell::Deactivate()
{
    mTransitioning = true;
    Fade(mLiveTransform, 0, nullptr);
    Fade(*mInactiveTransform, 0, &OnDeactivateDone);
    StopSounds();
}

// Pausing first freezes the content, and the aged texture is rendered from that frozen state. If
// the render fails, Update retries it each frame before the fade back begins.
void IllustrationPanelCell::BeginReturn(Callback* done)
{
    mReturnCallback = done;
    mTransitioning = true;
    mState = kCellReturning;
    Pause();
    if (!RenderInactiveTexture())
        RaiseTextureRefresh();
}

void IllustrationPanelCell::ReturnToInactive()
{
    // The state changes before Resume, so only the two look transforms resume, the ones
    // BeginReturn paused.
    mState = kCellInactive;
    Resume();
    const bool liveShown = mLiveTransform.GetAlpha() != 0;
    if (liveShown)
        Fade(mLiveTransform, 0, &OnReturnDone);
    if (mInactiveTransform->GetAlpha() != 1)
        Fade(*mInactiveTransform, 1, nullptr);
    StopSounds();
    // No fade means no end to wait for: the panel is told at once.
    if (!liveShown)
        OnReturnDone(this, nullptr, 0);
}

void IllustrationPanelCell::OnActivateDone(void* object, TM_Transform*, uint32_t)
{
    auto* cell = static_cast<IllustrationPanelCell*>(object);
    // The callback is taken and cleared before it is called, so a notice that activates the cell
    // again can set a new one.
    Callback* done = cell->mActivateCallback;
    cell->mActivateCallback = nullptr;
    cell->mTransitioning = false;
    // The texture is needed only while the cell is not active.
    cell->mInactiveSprite->SetTexture(nullptr);
    if (done != nullptr)
        done->Call(nullptr, 0);
}

void IllustrationPanelCell::OnDeactivateDone(void* object, TM_Transform*, uint32_t)
{
    auto* cell = static_cast<IllustrationPanelCell*>(object);
    cell->mState = kCellHidden;
    cell->StopColorLayers();
    cell->mTransitioning = false;
}

void IllustrationPanelCell::OnReturnDone(void* object, TM_Transform*, uint32_t value)
{
    // An immediate call from ReturnToInactive passes a null transform and 0 as the value.
    auto* cell = static_cast<IllustrationPanelCell*>(object);
    Callback* done = cell->mReturnCallback;
    cell->mReturnCallback = nullptr;
    cell->mTransitioning = false;
    cell->mState = kCellInactive;
    if (done != nullptr)
        done->Call(nullptr, value);
}

void IllustrationPanelCell::StartColorLayers()
{
    for (const auto& layer : mColorLayers)
        if (layer->IsActive())
            layer->Start();
    // Only an inactive cell needs the aged texture; a failed render asks for a texture refresh.
    if (mState == kCellInactive && !RenderInactiveTexture())
        RaiseTextureRefresh();
}

void IllustrationPanelCell::StopColorLayers()
{
    for (const auto& layer : mColorLayers)
        layer->Stop();
}

// ---- speech ----

bool IllustrationPanelCell::StartNextSpeech(Callback* done)
{
    // Returns false once every bubble has spoken or StopSpeech has run; the cursor advances only
    // in OnSpeechDone.
    if (mSpeechCursor >= mSpeechBubbles.size())
        return false;
    mSpeechCallback = done;
    mSpeechBubbles[mSpeechCursor]->Start(&mSpeechHook);
    return true;
}

void IllustrationPanelCell::StopSpeech()
{
    if (mSpeechCursor >= mSpeechBubbles.size())
        return;
    IllustrationPanelSpeech& bubble = *mSpeechBubbles[mSpeechCursor];
    // The bubble's done callback is cleared before it is stopped, so stopping it does not advance
    // the cursor or call the panel.
    bubble.ClearDoneCallback();
    if (bubble.GetSound() != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->StopIndex(bubble.GetSound());
    bubble.Stop();
    // Moving the cursor past the end makes StartNextSpeech refuse any later speech.
    mSpeechCursor = mSpeechBubbles.size();
}

void IllustrationPanelCell::OnSpeechDone(void* object, TM_Transform*, uint32_t value)
{
    auto* cell = static_cast<IllustrationPanelCell*>(object);
    if (cell->mSpeechCursor >= cell->mSpeechBubbles.size())
        return;
    // The finished bubble's post event is kept before the cursor moves on, so the panel can read
    // it from the callback.
    cell->mPostEvent = cell->mSpeechBubbles[cell->mSpeechCursor]->GetPostEvent();
    ++cell->mSpeechCursor;
    Callback* done = cell->mSpeechCallback;
    cell->mSpeechCallback = nullptr;
    if (done != nullptr)
        done->Call(nullptr, value);
}

// ---- look-ups ----

bool IllustrationPanelCell::IsOverSkipText(const TDrawSpec& panelSpec, int32_t mouseX,
                                           int32_t mouseY) const
{
    // The skip text is never hit while the cell is fading or not active.
    if (!mSkipEnabled || mTransitioning || mState != kCellActive)
        return false;
    // Only the translation of the combined spec is taken off, so the mouse is tested in cell space
    // against a half-open rectangle. With the cell at (100, 50) and the rectangle above, a mouse
    // at (780, 610) is (680, 560) in cell space and hits.
    const TDrawSpec combined = mLiveSpec.Combine(panelSpec);
    const auto x = static_cast<int32_t>(static_cast<float>(mouseX) - combined.mMatrix.m[2][0]);
    const auto y = static_cast<int32_t>(static_cast<float>(mouseY) - combined.mMatrix.m[2][1]);
    return mSkipRect.left <= x && x < mSkipRect.right && mSkipRect.top <= y && y < mSkipRect.bottom;
}

std::shared_ptr<IllustrationPanelLayer> IllustrationPanelCell::FindEntity(const TString& name) const
{
    for (const auto& layer : mColorLayers)
        if (layer->GetName() == name)
            return layer;
    for (const auto& text : mTexts)
        if (text->GetName() == name)
            return text;
    return nullptr;
}

std::shared_ptr<IllustrationPanelParticle>
IllustrationPanelCell::FindParticle(const TString& name) const
{
    // The first particle with the name wins; null when none matches.
    for (const auto& particle : mParticles)
        if (particle->GetName() == name)
            return particle;
    return nullptr;
}

std::shared_ptr<SoundEffect> IllustrationPanelCell::FindSound(const TString& name) const
{
    // The first effect with the name wins; null when none matches.
    for (const auto& effect : mSoundEffects)
        if (effect->mName == name)
            return effect;
    return nullptr;
}

// ---- drawing ----

void IllustrationPanelCell::Draw(const TDrawSpec& parent)
{
    TRenderer* renderer = TRenderer::Instance();
    // A 2D pass is opened only when none is open, and only a pass opened here is closed.
    const bool opened = !renderer->InBegin2d() && renderer->Begin2d();
    // The live content draws whenever the aged look is not fully opaque, and the aged sprite
    // whenever it is not fully clear, so both draw during a fade.
    if (mInactiveTransform->GetAlpha() != 1.0f)
    {
        const TDrawSpec combined = mLiveSpec.Combine(parent);
        for (IllustrationPanelEntity* entity : mDrawList)
            entity->Draw(combined);
        for (const auto& bubble : mSpeechBubbles)
        {
            const TDrawSpec spec = bubble->GetSpec().Combine(combined);
            bubble->GetSprite()->Draw(spec);
            if (bubble->GetTextObject())
                bubble->GetTextObject()->Draw(spec);
        }
        if (mSkipEnabled)
            DrawScrim(combined);
        mOverlaySprite->Draw(combined);
    }
    if (mInactiveTransform->GetAlpha() != 0.0f)
        mInactiveSprite->Draw(parent);
    if (opened)
        renderer->End2d();
}

void IllustrationPanelCell::DrawScrim(const TDrawSpec& combined)
{
    // Example: a combined alpha of 0.5 gives 127.5, stored as 127. The scrim colour's own alpha is
    // replaced by this value.
    const float scaled = std::clamp(combined.mAlpha * 255.0f, 0.0f, 255.0f);
    const auto alpha = static_cast<uint8_t>(scaled);
    if (alpha == 0)
        return;
    const float dx = combined.mMatrix.m[2][0];
    const float dy = combined.mMatrix.m[2][1];
    ScrimVertex moved[4];
    for (int i = 0; i < 4; ++i)
    {
        moved[i] = mSkipVertices[i];
        moved[i].x += dx;
        moved[i].y += dy;
        TColor colour(moved[i].diffuse);
        colour.SetA(alpha);
        moved[i].diffuse = colour.GetPacked();
    }
    TRenderer* renderer = TRenderer::Instance();
    // The 2D pass is ended and begun again before the coloured vertices are drawn; it is left open
    // afterwards for Draw to close.
    renderer->End2d();
    renderer->Begin2d();
    // The scrim is flat colour: no texture left bound by an earlier draw may tint it.
    renderer->SetTexture(nullptr);
    TVertexSet* set = TVertexSet::CreateColored(moved, 4);
    renderer->DrawIndexedVertices(kTriangleList, *set, mSkipIndices, 6);
    TVertexSet::Release(set);
    if (mSkipText)
        mSkipText->Draw(combined);
}

// ---- the aged look ----

void IllustrationPanelCell::InactiveSize(uint32_t& width, uint32_t& height)
{
    // The overlay's size sets the aged texture, so the aged look matches the drawn overlay.
    std::shared_ptr<TTexture> overlay = mOverlaySprite->GetTexture();
    width = overlay ? overlay->GetWidth() : 0;
    height = overlay ? overlay->GetHeight() : 0;
    if (width != 0 && height != 0)
        return;
    // Without an overlay no size would ever do and a returning cell would wait for ever.
    if (!mSizeFallbackLogged)
        Log("IllustrationPanelCell: no overlay image; the aged look takes the cell's %d x %d",
            mWidth, mHeight);
    // One flag serves both size look-ups, so only the first fallback of either kind is logged.
    // Negative cell sizes become 0.
    mSizeFallbackLogged = true;
    width = static_cast<uint32_t>(std::max(mWidth, 0));
    height = static_cast<uint32_t>(std::max(mHeight, 0));
}

void IllustrationPanelCell::TrimSize(uint32_t& width, uint32_t& height)
{
    std::shared_ptr<TTexture> trim = mTrimSprite->GetTexture();
    width = trim ? trim->GetWidth() : 0;
    height = trim ? trim->GetHeight() : 0;
    if (width != 0 && height != 0)
        return;
    if (!mSizeFallbackLogged)
        Log("IllustrationPanelCell: no trim image; the blotches take the cell's %d x %d", mWidth,
            mHeight);
    mSizeFallbackLogged = true;
    width = static_cast<uint32_t>(std::max(mWidth, 0));
    height = static_cast<uint32_t>(std::max(mHeight, 0));
}

bool IllustrationPanelCell::HasInactiveTexture() const
{
    return mInactiveSprite->GetTexture() != nullptr;
}

bool IllustrationPanelCell::RenderInactiveTexture()
{
    // An active or hidden cell shows no aged look, so nothing is rendered and the call counts as
    // done.
    if (mState == kCellActive || mState == kCellHidden)
        return true;
    if (!mInactiveSprite->GetTexture())
    {
        uint32_t width = 0;
        uint32_t height = 0;
        InactiveSize(width, height);
        // The texture is created once and reused by later renders until OnActivateDone or a failed
        // render clears it.
        mInactiveSprite->SetTexture(TTexture::Create(width, height, true));
        if (!mInactiveSprite->GetTexture())
        {
            ReportError("TTexture::Create", kIllustrationPanelCellSource, __LINE__, false);
            return false;
        }
    }
    const std::shared_ptr<TTexture> texture = mInactiveSprite->GetTexture();
    TRenderer* renderer = TRenderer::Instance();
    if (!renderer->BeginRenderTarget(texture, 1))
    {
        ReportError("BeginRenderTarget", kIllustrationPanelCellSource, __LINE__, false);
        // Clearing the texture makes HasInactiveTexture false, so a returning cell keeps waiting
        // and the next try creates the texture again.
        mInactiveSprite->SetTexture(nullptr);
        return false;
    }
    DrawAged();
    renderer->EndDraw();
    // The trim is drawn in a second pass over the same texture, above the aged content.
    if (!renderer->BeginRenderTarget(texture, 4))
    {
        ReportError("BeginRenderTarget", kIllustrationPanelCellSource, __LINE__, false);
        mInactiveSprite->SetTexture(nullptr);
        return false;
    }
    renderer->Begin2d();
    mTrimSprite->Draw(TDrawSpec());
    renderer->End2d();
    renderer->EndDraw();
    return true;
}

void IllustrationPanelCell::DrawAged()
{
    DeltaTime* clock = DeltaTime::Instance();
    // Seeding from the frame time makes the blotch scatter and grain alphas depend only on the
    // frame the texture was rendered in.
    mRandom.Seed(clock != nullptr ? clock->GetFrameTime() : 0);
    TRenderer* renderer = TRenderer::Instance();
    const bool opened = !renderer->InBegin2d() && renderer->Begin2d();
    const TDrawSpec plain;
    for (IllustrationPanelEntity* entity : mDrawList)
        entity->DrawInactive(plain);

    const int32_t frames = mBlotchSprite->GetFrameCount();
    uint32_t width = 0;
    uint32_t height = 0;
    TrimSize(width, height);
    const double b = mBlotchBuffer;
    TMat3& matrix = mBlotchSprite->GetSpec().mMatrix;
    // Each frame of the blotch sprite is drawn once at a random place. x is a whole number in [-b,
    // width + b]: width 100 and buffer 10 allow -10 to 110, so blotches may hang past the edges.
    for (int32_t i = 0; i < frames; ++i)
    {
        mBlotchSprite->SetFrame(i);
        const double x = -b + std::floor(UniformDouble(mRandom) * (width + 2 * b + 1));
        const double y = -b + std::floor(UniformDouble(mRandom) * (height + 2 * b + 1));
        matrix.m[2][0] = static_cast<float>(x);
        matrix.m[2][1] = static_cast<float>(y);
        matrix.Rotate(UnitFloat(mRandom));
        mBlotchSprite->Draw(plain);
    }
    // The matrix is reset after the loop so the scatter does not carry into later draws of the
    // sprite.
    matrix.SetIdentity();

    for (const auto& grain : mStaticSprites)
    {
        // Example: static min 0.2, max 0.6 and a draw of 0.5 give the grain an alpha of 0.4.
        grain->GetSpec().mAlpha = mStaticMin + (mStaticMax - mStaticMin) * UnitFloat(mRandom);
        grain->Draw(plain);
    }
    // The gradient draws last, over the content, blotches and grain.
    mGradientSprite->Draw(plain);
    if (opened)
        renderer->End2d();
}
