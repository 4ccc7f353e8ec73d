// The splash screen: volume groups, branding, preloading one asset per frame, the flying-pixel
// studio logo on a locked canvas texture, the fade to black and the swap to the main menu.
#include "framework/screens/splash_screen.h"

#include "framework/sound/audio_manager.h"
#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/transforms/transform_manager.h"
#include "platform/files/file_layer.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "render/renderer/vertex_set.h"
#include "script/lua_object_wrapper.h"
#include "script/script.h"
#include "script/window_script_seam.h"
#include "ui/modal_window.h"
#include "ui/text_window.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace
{
// The source name ReportError gets for this screen's errors.
const char kSplashScreenSource[] = "splashscreen";
// Parent group ids for the music and sfx lists; the options screen's sliders set volumes on these
// same ids.
constexpr int32_t kMusicParent = 1001;
constexpr int32_t kSfxParent = 1000;
constexpr uint32_t kNoticeFadeMs = 250;
// The screen point images are centred on; DrawIntro and CanvasFrame place logo pixels around the
// same 400, 300.
constexpr float kCentreX = 400;
constexpr float kCentreY = 300;
// The anchor code of the image centre.
constexpr uint32_t kCentreAnchor = 5;
// Two triangles, corners 0-1-2 and 0-2-3, cover the four-corner quad.
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// The runtime generator cut to the 0..32767 the jitter and head start were made for; glibc's
// reaches 2^31 - 1.
uint32_t Random15()
{
    return static_cast<uint32_t>(std::rand()) & 0x7FFFu;
}

// A style's milliseconds as the screen's unsigned fields hold them; negative reads as 0.
uint32_t ReadMs(TWindowStyle& style, const char* key)
{
    int32_t value = style.GetInt(key, 0);
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}

// The size of a list table, read again on every call as the loop over it does.
int ListLength(const TLuaTable& table)
{
    // Pushes the table, reads its length and pops it, leaving the Lua stack as it was.
    lua_State* L = table.GetState();
    table.Push();
    int n = lua_getn(L, -1);
    lua_pop(L, 1);
    return n;
}

// Centres an image of the transform's size on the screen.
void Centre(TM_Transform2D& transform, uint32_t width, uint32_t height)
{
    // Sets the size, draws from the anchor kCentreAnchor selects, and places that anchor at the
    // screen centre.
    transform.mWidth = width;
    transform.mHeight = height;
    transform.GetSpec()->mFlags |= kDrawOrigin;
    SetDrawSpecAlignment(&transform, kCentreAnchor, width, height);
    transform.SetX(kCentreX);
    transform.SetY(kCentreY);
}
} // namespace

// The renderer may not exist yet; Draw looks it up again.
SplashScreen::SplashScreen()
    : mRenderer(TRenderer::Existing()), mBrandingSprite(TSprite::Create(0)),
      mScreen1Sprite(TSprite::Create(0)), mScreen2Sprite(TSprite::Create(0)),
      mBrandingTransform(&mBrandingSprite->GetSpec()),
      mScreen2Transform(&mScreen2Sprite->GetSpec()), mOverlayTransform(&mOverlaySpec),
      mNoticeTransform(&mNoticeSpec)
{
    // The overlay starts clear, so PostDraw draws nothing until StartOutro fades it in.
    mOverlaySpec.mAlpha = 0;
    const float corners[4][2] = {
        {0, 0}, {kCanvasWidth, 0}, {kCanvasWidth, kCanvasHeight}, {0, kCanvasHeight}};
    // Opaque black corners spanning the canvas; DrawBlackQuad rewrites their alpha before each
    // draw.
    for (int i = 0; i < 4; ++i)
        mBlackQuad[i] = CoverVertex{corners[i][0], corners[i][1], 0, 0.5f, 0xFF000000u, 0, 0, 0};
    mCanvasSprite = TSprite::Create(0, TTexture::Create(kCanvasWidth, kCanvasHeight, true));
    // Focusable and focused so key presses reach OnKeyDown and can skip ahead.
    AddFlagBits(kWindowFocusable);
    if (TWindowManager* manager = GetWindowManager())
        manager->SetFocus(this);
}

SplashScreen::~SplashScreen()
{
    // A handle of 0 means no logo sound was started.
    if (mSoundLogo != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->Stop(mSoundLogo, false);
    // The transforms point at this screen's specs, so they are removed before the members go; the
    // canvas transform exists only once StartStudio has run.
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->RemoveTransforms(&mBrandingTransform);
        transforms->RemoveTransforms(&mScreen2Transform);
        transforms->RemoveTransforms(&mOverlayTransform);
        transforms->RemoveTransforms(&mNoticeTransform);
        if (mCanvasTransform)
            transforms->RemoveTransforms(mCanvasTransform.get());
    }
    // The toolkit forgets a deleted focus window itself; nothing else holds this screen.
}

TWindow* SplashScreen::Create()
{
    return new SplashScreen();
}

TClassId SplashScreen::GetClassId()
{
    return reinterpret_cast<TClassId>(&SplashScreen::Create);
}

// The list is flat id, volume pairs: {5, 0.8, 6, 1} adds group 5 at 0.8 and group 6 at 1, both
// under parent. Returns false only when the key has no table.
bool SplashScreen::AddGroups(const TLuaTable& groups, const char* key, int32_t parent)
{
    std::unique_ptr<TLuaTable> list(groups.GetTable(key));
    if (!list)
        return false;
    AudioManager* audio = AudioManager::Instance();
    for (int i = 1; i <= ListLength(*list); i += 2)
    {
        double id = std::trunc(list->GetNumberAt(i, 0));
        // Ids outside int32, and NaN, become 0 first, since converting such a double to int32 is
        // undefined.
        if (!(id >= -2147483648.0 && id <= 2147483647.0))
            id = 0;
        // An odd last id gets volume 0 from the default.
        float volume = static_cast<float>(list->GetNumberAt(i + 1, 0));
        if (audio != nullptr)
            audio->AddGroup(static_cast<int32_t>(id), parent, volume);
    }
    return true;
}

void SplashScreen::PostInit(TWindowStyle& style)
{
    // Each missing table is reported and ends PostInit there, before any later set-up and before
    // GameWindow::PostInit.
    std::unique_ptr<TLuaTable> groups(style.GetTable("soundgroups"));
    if (!groups)
    {
        ReportError("soundgroups", kSplashScreenSource, 91, true);
        return;
    }
    if (!AddGroups(*groups, "music", kMusicParent))
    {
        ReportError("musicgroups", kSplashScreenSource, 96, true);
        return;
    }
    if (!AddGroups(*groups, "sfx", kSfxParent))
    {
        ReportError("sfxgroups", kSplashScreenSource, 108, true);
        return;
    }

    mPublisherDuration = ReadMs(style, "publisherduration");
    mPublisherOutro = ReadMs(style, "publisheroutro");
    mTovrixIntro = ReadMs(style, "tovrixintro");
    mTovrixDuration = ReadMs(style, "tovrixduration");
    mTovrixOutro = ReadMs(style, "tovrixoutro");

    TString screen1 = style.GetString("screen1", "");
    if (screen1.Length() != 0)
        mScreen1Sprite->SetTexture(TTexture::Get(screen1, 0));
    TString screen2 = style.GetString("screen2", "");
    if (screen2.Length() != 0)
        mScreen2Sprite->SetTexture(TTexture::Get(screen2, 0));
    // The second screen is centred by its texture size, or at size 0 with no texture, and starts
    // transparent until StartHold fades it in.
    if (std::shared_ptr<TTexture> texture = mScreen2Sprite->GetTexture())
        Centre(mScreen2Transform, texture->GetWidth(), texture->GetHeight());
    else
        Centre(mScreen2Transform, 0, 0);
    mScreen2Transform.SetAlpha(0);

    mOverlayTransform.SetAlpha(0);

    // Started here; the kStudioSetUp phase of Animate hands this handle to PlayIndex when the
    // studio logo begins.
    TString soundLogo = style.GetString("soundlogo", "");
    if (soundLogo.Length() != 0)
        if (AudioManager* audio = AudioManager::Instance())
            mSoundLogo = audio->Play(soundLogo, false);

    TString branding;
    // Branding is the first file NextFileInFolder gives for "screenbranding", unless its name
    // contains ".db"; with none the studio logo starts at once.
    if (NextFileInFolder("screenbranding", branding, false) &&
        std::strstr(branding.c_str(), ".db") == nullptr)
    {
        if (std::shared_ptr<TTexture> texture = TTexture::Get(branding, 0))
        {
            const uint32_t width = texture->GetWidth();
            const uint32_t height = texture->GetHeight();
            // Only shrinks, by the smaller ratio: an image twice the canvas width and as high as
            // it is scaled by one half.
            if (height > kCanvasHeight || width > kCanvasWidth)
                mBrandingSprite->GetSpec().mMatrix.Scale(
                    std::min(static_cast<float>(kCanvasHeight) / static_cast<float>(height),
                             static_cast<float>(kCanvasWidth) / static_cast<float>(width)));
            mBrandingSprite->SetTexture(texture);
            // Centred with the unscaled size.
            Centre(mBrandingTransform, width, height);
        }
    }
    else
    {
        StartStudio();
    }

    TWindow* notice = FindChild("copyright", kAnyDepth);
    if (notice != nullptr && notice->IsKindOf(TText::GetClassId()))
    {
        // Starts transparent; during the studio intro Draw copies mNoticeTransform's alpha onto it
        // each frame.
        mNoticeText = static_cast<TText*>(notice);
        mNoticeText->SetAlpha(0);
    }

    ReadPreloadLists(style);

    if (TModalWindow* modal = FindModalParent())
        modal->SetFocusWindow(this);
    GameWindow::PostInit(style);
}

void SplashScreen::ReadPreloadLists(TWindowStyle& style)
{
    std::unique_ptr<TLuaTable> assets(style.GetTable("assets"));
    // Without an assets table nothing is preloaded and the outro does not wait on loading.
    if (!assets)
    {
        mLoading = false;
        return;
    }
    // Both lists belong to the table; a missing one is an empty one here.
    for (const char* key : {"graphics", "audio"})
    {
        std::unique_ptr<TLuaTable> list(assets->GetTable(key));
        if (!list)
            continue;
        // The first letter tells the two keys apart.
        std::vector<TString>& names = key[0] == 'g' ? mGraphicsToLoad : mAudioToLoad;
        TLuaObjectWrapper* cursor = nullptr;
        // Each value Next returns is a new table; its string is copied and the table deleted.
        while (TLuaTable* value = list->Next(&cursor))
        {
            names.push_back(value->ToString());
            delete value;
        }
    }
}

void SplashScreen::PreloadOne()
{
    // One asset per call, graphics before audio, each list taken from its end, so names load in
    // reverse order; when both are empty mLoading clears, which the swap waits for.
    if (!mGraphicsToLoad.empty())
    {
        TString name = mGraphicsToLoad.back();
        mGraphicsToLoad.pop_back();
        if (Settings* settings = Settings::Instance())
            settings->LoadAsset(name, false);
    }
    else if (!mAudioToLoad.empty())
    {
        TString name = mAudioToLoad.back();
        mAudioToLoad.pop_back();
        if (Settings* settings = Settings::Instance())
            settings->LoadAsset(name, true);
    }
    else
    {
        mLoading = false;
    }
}

bool SplashScreen::Animate()
{
    // Any state but kIdle stops the whole sequence, clock included.
    if (mState != kIdle)
        return true;
    if (mLoading)
        PreloadOne();
    if (DeltaTime* clock = DeltaTime::Instance())
        mElapsed += clock->GetStep();
    switch (mPhase)
    {
    case kPublisher:
        if (mElapsed >= mPublisherDuration)
            StartPublisherOutro();
        break;
    case kPublisherOutro:
        if (mElapsed >= mPublisherOutro)
            StartStudio();
        break;
    case kStudioSetUp:
        // Runs once: the first frame after StartStudio hands the sound to PlayIndex, then falls
        // through to draw the first intro frame.
        if (mSoundLogo != 0)
            if (AudioManager* audio = AudioManager::Instance())
                audio->PlayIndex(mSoundLogo, nullptr);
        mPhase = kStudioIntro;
        [[fallthrough]];
    case kStudioIntro:
        if (mElapsed > mTovrixIntro)
            StartHold();
        else
            CanvasFrame(true, 502);
        break;
    case kStudioHold:
        if (mElapsed > mTovrixDuration)
            StartOutro();
        else
            CanvasFrame(false, 553);
        break;
    case kOutro:
        // The swap waits for the outro time and for preloading to end, and mSwapped keeps it to
        // one statement.
        if (mElapsed >= mTovrixOutro && !mLoading && !mSwapped)
        {
            mSwapped = true;
            // The statement takes this screen out of its modal window; the toolkit deletes it
            // only after the frame driver's walk, which steps over it from then on. Nothing of
            // this screen is touched after the statement.
            if (TScript* script = GetWindowScript())
                script->DoLuaString(kSwapStatement);
            return true;
        }
        break;
    default:
        break;
    }
    return GameWindow::Animate();
}

// Without a transform manager the alpha is set at once; otherwise one smoothed alpha change runs
// from the current value to the target over ms.
void SplashScreen::FadeAlpha(TM_Transform* target, float to, uint32_t ms)
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
    {
        target->SetAlpha(to);
        return;
    }
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Alpha(ms, to, kFromCurrent, 0, kEaseSmoothing));
    transforms->AddTransform(target, list, nullptr, nullptr);
}

// The branding fades out over publisheroutro ms, and Animate starts the studio once the same time
// has passed.
void SplashScreen::StartPublisherOutro()
{
    mElapsed = 0;
    FadeAlpha(&mBrandingTransform, 0.0f, mPublisherOutro);
    mPhase = kPublisherOutro;
}

// Turns each texel of screen1 with non-zero alpha into a PixelRecord, counting them first so the
// vector is reserved once.
void SplashScreen::StartStudio()
{
    mElapsed = 0;
    mPhase = kStudioSetUp;
    std::shared_ptr<TTexture> logo = mScreen1Sprite->GetTexture();
    if (logo)
    {
        uint32_t* texels = nullptr;
        int pitch = 0;
        if (!logo->Lock(texels, pitch))
        {
            ReportError("Failed to lock texture", kSplashScreenSource, 384, false);
            return;
        }
        const int32_t w = static_cast<int32_t>(logo->GetWidth());
        const int32_t h = static_cast<int32_t>(logo->GetHeight());
        size_t count = 0;
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                if ((texels[static_cast<size_t>(r) * pitch + c] & alphaMask) != 0)
                    ++count;
        mPixels.clear();
        mPixels.reserve(count);
        // Under 5 rows the jitter range is empty: no jitter then.
        const int32_t jitter = h / 5;
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
            {
                const uint32_t colour = texels[static_cast<size_t>(r) * pitch + c];
                if ((colour & alphaMask) == 0)
                    continue;
                // Rows get a downward nudge of h/10 less a random part below h/5: with h 100, row
                // 40 becomes 31 to 50, clamped to the logo's rows.
                int32_t v =
                    r + h / 10 - (jitter > 0 ? static_cast<int32_t>(Random15() % jitter) : 0);
                v = std::clamp(v, 0, h - 1);
                PixelRecord record;
                record.mColour = colour;
                // Head start: the row's depth in the logo times a random factor from 0.25 up to
                // about 0.583; v 50 of 100 with Random15 at 0 gives 0.125, so the pixel begins an
                // eighth of the way in.
                record.mStart = (static_cast<float>(v) / static_cast<float>(h)) *
                                (static_cast<float>(Random15()) / 32768.0f / 3.0f + 0.25f);
                // Offsets from the logo centre; the y centre is truncated, so an odd height of 101
                // uses 50.
                record.mX0 = static_cast<float>(c) - static_cast<float>(w) * 0.5f;
                // Total angle turned by the time the pixel lands, so pixels with more head start
                // spin a little further.
                record.mSpin = (record.mStart + 6.0f) * std::numbers::pi_v<float>;
                record.mY0 = static_cast<float>(r) - std::trunc(static_cast<float>(h) * 0.5f);
                mPixels.push_back(record);
            }
        logo->Unlock();
    }
    std::shared_ptr<TTexture> canvas = mCanvasSprite->GetTexture();
    if (canvas)
        canvas->Clear();
    mCanvasTransform = std::make_unique<TM_Transform2D>(&mCanvasSprite->GetSpec());
    Centre(*mCanvasTransform, kCanvasWidth, kCanvasHeight);
    mCanvasTransform->SetAlpha(0.2f);
    // The canvas rises from 0.2 to full over intro plus hold.
    FadeAlpha(mCanvasTransform.get(), 1.0f, mTovrixIntro + mTovrixDuration);
    if (mNoticeText != nullptr)
    {
        mNoticeTransform.SetAlpha(0.0f);
        FadeAlpha(&mNoticeTransform, 1.0f, kNoticeFadeMs);
    }
}

void SplashScreen::StartHold()
{
    mElapsed = 0;
    // The second screen fades in during the hold, drawn under the canvas.
    FadeAlpha(&mScreen2Transform, 1.0f, mTovrixDuration);
    mPhase = kStudioHold;
}

void SplashScreen::StartOutro()
{
    mElapsed = 0;
    // The black overlay fades in over the outro while the logo sound fades out alongside it.
    FadeAlpha(&mOverlayTransform, 1.0f, mTovrixOutro);
    mPhase = kOutro;
    if (mSoundLogo != 0)
        if (AudioManager* audio = AudioManager::Instance())
            audio->FadeOut(mSoundLogo, mTovrixOutro);
}

void SplashScreen::FadeTrail(uint32_t* pixels, int32_t pitch)
{
    // Locals: the texel stores could alias the global mask and stop the loop being vectorised.
    const uint32_t step = 4u << alphaShift;
    const uint32_t mask = alphaMask;
    for (int32_t row = 0; row < kCanvasHeight; ++row)
    {
        uint32_t* line = pixels + static_cast<size_t>(row) * pitch;
        for (int32_t col = 0; col < kCanvasWidth; ++col)
        {
            const uint32_t p = line[col];
            line[col] = (p & mask) >= step ? p - step : p;
        }
    }
}

void SplashScreen::DrawIntro(const std::vector<PixelRecord>& records, float t, uint32_t* pixels,
                             int32_t pitch)
{
    // Walked backwards so records earlier in the vector, the logo's upper rows, are written last
    // and win shared texels.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
    {
        // p runs to 1 as the pixel lands; t over 1 is capped here.
        const float p = std::min(it->mStart + t, 1.0f);
        const float theta = it->mSpin * p;
        // A spiral whose radius shrinks to 0 and a perspective divide by depth: at p 1, radius 0
        // and depth 600 give x = 400 + mX0 and y = 300 + mY0, the hold position CanvasFrame uses.
        const float radius = 400.0f * (1.0f - p);
        const float depth = 600.0f + radius * std::sin(theta);
        const float y = 300.0f + 600.0f * ((it->mY0 + 300.0f) * p - 300.0f) / depth;
        const float x = 400.0f + it->mX0 * p + 600.0f * radius * std::cos(theta) / depth;
        // Outside the int range is off the canvas anyway.
        if (!(y >= 0.0f && y < kCanvasHeight && x >= 0.0f && x < kCanvasWidth))
            continue;
        // The casts follow the range test, which also rejects NaN.
        const auto row = static_cast<int32_t>(y);
        const auto col = static_cast<int32_t>(x);
        pixels[static_cast<size_t>(row) * pitch + col] = it->mColour;
    }
}

void SplashScreen::CanvasFrame(bool intro, int line)
{
    std::shared_ptr<TTexture> canvas = mCanvasSprite->GetTexture();
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!canvas || !canvas->Lock(pixels, pitch))
    {
        ReportError("Failed to lock texture", kSplashScreenSource, line, false);
        return;
    }
    // Old texels fade each frame before the new ones are written, leaving trails behind moving
    // pixels.
    FadeTrail(pixels, pitch);
    if (intro)
    {
        // Without an intro time the logo is in place at once.
        const float t = mTovrixIntro == 0
                            ? 1.0f
                            : static_cast<float>(mElapsed) / static_cast<float>(mTovrixIntro);
        // t is elapsed over intro time, so 250 of 1000 ms gives 0.25.
        DrawIntro(mPixels, t, pixels, pitch);
    }
    else
    {
        // Each landed pixel is rewritten every frame, so FadeTrail never dims the finished logo.
        for (const PixelRecord& record : mPixels)
        {
            const float y = record.mY0 + 300.0f;
            const float x = record.mX0 + 400.0f;
            if (!(y >= 0.0f && y < kCanvasHeight && x >= 0.0f && x < kCanvasWidth))
                continue;
            pixels[static_cast<size_t>(static_cast<int32_t>(y)) * pitch + static_cast<int32_t>(x)] =
                record.mColour;
        }
    }
    canvas->Unlock();
}

void SplashScreen::DrawBlackQuad(uint32_t alpha)
{
    // Alpha goes in the top byte with the colour bytes zero, so 255 is opaque black.
    for (CoverVertex& vertex : mBlackQuad)
        vertex.diffuse = alpha << 24;
    mRenderer->SetTexture(nullptr);
    TVertexSet* set = TVertexSet::CreateColored(mBlackQuad, 4);
    mRenderer->DrawIndexedVertices(kTriangleList, *set, kQuadIndices, 6);
    TVertexSet::Release(set);
}

void SplashScreen::Draw()
{
    GameWindow::Draw();
    if (mRenderer == nullptr)
        mRenderer = TRenderer::Existing();
    if (mRenderer == nullptr)
        return;
    // Begins a 2D pass only when none is open, and ends only the pass it began.
    const bool entered = !mRenderer->InBegin2d() && mRenderer->Begin2d();
    if (!mRenderer->InBegin2d())
        return;
    // An opaque black backdrop goes under every phase.
    DrawBlackQuad(255);
    const TDrawSpec neutral;
    switch (mPhase)
    {
    case kPublisher:
    case kPublisherOutro:
        mBrandingSprite->Draw(neutral);
        break;
    case kStudioIntro:
        // The notice follows its transform only during the intro; later phases leave its last
        // alpha.
        if (mNoticeText != nullptr)
            mNoticeText->SetAlpha(mNoticeTransform.GetAlpha());
        mCanvasSprite->Draw(neutral);
        break;
    case kStudioHold:
    case kOutro:
        mScreen2Sprite->Draw(neutral);
        mCanvasSprite->Draw(neutral);
        break;
    default:
        break;
    }
    if (entered)
        mRenderer->End2d();
}

void SplashScreen::PostDraw()
{
    // The outro's black overlay is drawn after the window's content and before the base PostDraw,
    // and only once its alpha is above 0.
    if (mPhase == kOutro && mOverlayTransform.GetAlpha() > 0 && mRenderer != nullptr)
    {
        const bool entered = !mRenderer->InBegin2d() && mRenderer->Begin2d();
        if (mRenderer->InBegin2d())
            DrawBlackQuad(AlphaByte(mOverlayTransform.GetAlpha()));
        if (entered)
            mRenderer->End2d();
    }
    GameWindow::PostDraw();
}

bool SplashScreen::OnMouseDown(TPoint)
{
    // Clicks skip ahead: the branding starts fading, the studio logo jumps to the outro, and other
    // phases ignore them. Input is always consumed.
    if (mPhase == kPublisher)
        StartPublisherOutro();
    else if (mPhase == kStudioIntro || mPhase == kStudioHold)
        StartOutro();
    return true;
}

bool SplashScreen::OnKeyDown(char, int32_t)
{
    // Any key acts as a click.
    return OnMouseDown(TPoint{0, 0});
}
