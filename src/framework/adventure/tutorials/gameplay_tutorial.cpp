// Tutorial prompts: built from the shared "info" look and each entry, the text fitted into its
// bounds, the fades and the endless bob of the arrow; the controller over a location's prompts.
#include "framework/adventure/tutorials/gameplay_tutorial.h"

#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/transforms/transform_instructions.h"
#include "platform/log.h"
#include "platform/shell/application.h"
#include "platform/strings/string_table.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/text/text_sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"

#include <algorithm>
#include <cmath>

namespace
{

// This is the source name given with each report, together with a number of its own.
const char kGameplayTutorialSource[] =
    "Framework\\src\\casual adventure\\gameplaytutorialcontroller";
// A nudge: two dips to a third of the prompt's alpha, 120 ms down and 120 ms up each.
constexpr uint32_t kNudgeBlinks = 2;
constexpr uint32_t kNudgeStepMs = 120;
constexpr float kNudgeAlpha = 0.35f;

// A missing key reads as 0.
float Number(const TLuaTable& table, const char* key)
{
    return static_cast<float>(table.GetNumber(key, 0));
}

// The result is one eased move from `from` to `to`. TM_Move takes the target position first.
TM_InstructionList* MoveList(uint32_t ms, const TVec2& from, const TVec2& to)
{
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Move(ms, true, to, from, 0, kEaseSmoothing));
    return list;
}

} // namespace

// Build fills these sprites; the arrow's transform drives the arrow sprite's spec.
GameplayTutorial::GameplayTutorial()
    : mArrowSprite(TSprite::Create(0)), mArrowTransform(&mArrowSprite->GetSpec()),
      mDialogSprite(TSprite::Create(0))
{
}

GameplayTutorial::~GameplayTutorial()
{
    // Both transforms carry callbacks or moves on this prompt, so they are dropped before it goes.
    if (TransformManager* transforms = TransformManager::Instance())
    {
        transforms->RemoveTransforms(&mArrowTransform);
        transforms->RemoveTransforms(&mSpecTransform);
    }
}

// Null when Build fails, which happens after its fatal report.
std::shared_ptr<GameplayTutorial> GameplayTutorial::Create(const TLuaTable& info,
                                                           const TLuaTable& entry)
{
    auto tutorial = std::make_shared<GameplayTutorial>();
    if (!tutorial->Build(info, entry))
        return nullptr;
    return tutorial;
}

bool GameplayTutorial::Build(const TLuaTable& info, const TLuaTable& entry)
{
    mName = entry.GetString("name");
    mIndex = ScriptNumberToInt(entry.GetNumber("index", 0));
    mFadeTime = ScriptNumberToInt(info.GetNumber("fadetime", 0));
    mArrowTime = ScriptNumberToInt(info.GetNumber("arrowtime", 0));
    mArrowDist = Number(info, "arrowdist");
    std::unique_ptr<TLuaTable> bounds(info.GetTable("bounds"));
    // A missing bounds or font table is reported as fatal, and Build fails.
    if (bounds == nullptr)
    {
        ReportError("No bounds table.", kGameplayTutorialSource, 36, true);
        return false;
    }
    std::unique_ptr<TLuaTable> font(info.GetTable("font"));
    if (font == nullptr)
    {
        ReportError("No font table.", kGameplayTutorialSource, 44, true);
        return false;
    }
    // The font size is position 2 of the font table, as the text sprite reads it, and the fitting
    // loop lowers it.
    mFontSize = ScriptNumberToInt(font->GetNumberAt(2, 0));
    const float rotation = Number(entry, "arrowrotation");

    // Turned before it is placed: the framework's rotation turns the translation as well.
    mArrowSprite->SetTexture(TTexture::Get(info.GetString("arrowimage"), 0));
    mArrowTransform.SetRotationZ(-rotation);
    mArrowTransform.SetPosition(Number(entry, "arrowx"), Number(entry, "arrowy"), 1.0f);
    TDrawSpec& arrow = mArrowSprite->GetSpec();
    arrow.mOrigin = TVec2(Number(info, "arrowcenterx"), Number(info, "arrowcentery"));
    arrow.mFlags |= kDrawOrigin;

    const TString dialogName = info.GetString("dialog");
    std::shared_ptr<TTexture> dialog = TTexture::Get(dialogName, 0);
    // A missing dialog picture is only logged. Its size then counts as 0, so the origin is (0, 0).
    if (dialog == nullptr)
        Log("ERROR: Tutorial '%s' has no dialog picture '%s'; it is drawn without one",
            mName.c_str(), dialogName.c_str());
    mDialogSprite->SetTexture(dialog);
    TDrawSpec& box = mDialogSprite->GetSpec();
    box.mMatrix.m[2][0] = Number(entry, "dialogx");
    box.mMatrix.m[2][1] = Number(entry, "dialogy");
    const uint32_t width = dialog != nullptr ? dialog->GetWidth() : 0;
    const uint32_t height = dialog != nullptr ? dialog->GetHeight() : 0;
    // Integer halves: a picture 101 wide gets an origin x of 50.
    box.mOrigin = TVec2(static_cast<float>(width / 2), static_cast<float>(height / 2));
    box.mFlags |= kDrawOrigin;

    mTextSprite = TTextSprite::Create(
        ScriptNumberToInt(bounds->GetNumber("w", 0)), ScriptNumberToInt(bounds->GetNumber("h", 0)),
        0, font->GetStringAt(1), mFontSize, font->GetVec4At(3, TVec4(0, 0, 0, 0)), 0);
    TDrawSpec& text = mTextSprite->GetSpec();
    text.mMatrix.m[2][0] = Number(*bounds, "x");
    text.mMatrix.m[2][1] = Number(*bounds, "y");
    // As a child of the dialog, the text is drawn with it, at the bounds' x and y.
    mDialogSprite->AddChild(mTextSprite);
    TApplication* application = TApplication::Get();
    TStringTable* strings = application != nullptr ? application->GetStringTable() : nullptr;
    // The prompt's text is its name looked up in the string table, or the name itself when there
    // is no table.
    mTextSprite->SetText(strings != nullptr ? strings->GetString(mName) : mName);
    // Shrunk a size at a time while lines do not fit, down to the floor.
    while (mFontSize > kMinFontSize && mTextSprite->CountFittingLines(TDrawSpec()) > 0)
        mTextSprite->SetFontSize(--mFontSize);
    mTextSprite->SetAlignment(5);

    // The base is the arrow's position after rotating and placing it.
    mArrowBase = TVec2(mArrowTransform.GetX(), mArrowTransform.GetY());
    // `rotation` is in turns. 0.25 with a distance of 20 gives an angle of π/2 and a tip at base +
    // (0, 20).
    const float a = rotation * 6.2831854820251465f;
    mArrowTip =
        TVec2(mArrowBase.x + mArrowDist * std::cos(a), mArrowBase.y + mArrowDist * std::sin(a));
    return true;
}

void GameplayTutorial::Show(const TVec2& position)
{
    // A position of (0, 0) keeps the built place. Otherwise the base moves there and the tip keeps
    // its offset: base (100, 50) and tip (120, 50) moved to (300, 200) put the tip at (320, 200).
    if (position.x != 0.0f || position.y != 0.0f)
    {
        mArrowTip = TVec2(position.x + (mArrowTip.x - mArrowBase.x),
                          position.y + (mArrowTip.y - mArrowBase.y));
        mArrowBase = position;
    }
    TransformManager* transforms = TransformManager::Instance();
    if (transforms != nullptr)
    {
        auto* fade = new TM_InstructionList;
        // The prompt fades in from 0 to 1, and OnShown marks it shown at the end.
        fade->push_back(new TM_Alpha(InstructionMs(mFadeTime), 1.0f, 0.0f, 0, kEaseSmoothing));
        transforms->AddTransform(&mSpecTransform, fade,
                                 new Callback(this, &GameplayTutorial::OnShown));
        // One bob at a time: a second showing would otherwise add another endless one.
        transforms->RemoveTransforms(&mArrowTransform);
        // The arrow moves from tip to base. The base-to-tip list is given to the same id through
        // FindTransform, and SetLooping on that id keeps it going.
        const uint32_t id = transforms->AddTransform(
            &mArrowTransform, MoveList(InstructionMs(mArrowTime), mArrowTip, mArrowBase));
        transforms->FindTransform(id, MoveList(InstructionMs(mArrowTime), mArrowBase, mArrowTip));
        transforms->SetLooping(id);
    }
    // The state is set even when no transform manager exists.
    mState = kFadingIn;
}

void GameplayTutorial::Hide(WaitHandle&& report)
{
    mState = kFadingOut;
    // Only a held report is kept, and OnHidden tells it.
    if (report.IsHeld())
        mPendingReport = std::move(report);
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
    {
        // Nothing would end a fade: hidden at once.
        OnHidden(this, nullptr, 0);
        return;
    }
    // A blink still running would fight the fade over the prompt's alpha.
    if (mNudging)
        transforms->RemoveTransforms(&mSpecTransform);
    mNudging = false;
    auto* fade = new TM_InstructionList;
    // The prompt fades out from 1 to 0, and OnHidden ends the hide.
    fade->push_back(new TM_Alpha(InstructionMs(mFadeTime), 0.0f, 1.0f, 0, kEaseSmoothing));
    transforms->AddTransform(&mSpecTransform, fade,
                             new Callback(this, &GameplayTutorial::OnHidden));
}

bool GameplayTutorial::CanEndHide() const
{
    const TransformManager* transforms = TransformManager::Instance();
    // True only while some transform runs on the prompt's fade.
    return transforms != nullptr && transforms->HasTransforms(&mSpecTransform);
}

void GameplayTutorial::Nudge()
{
    TransformManager* transforms = TransformManager::Instance();
    // Only a fully shown prompt blinks.
    if (transforms == nullptr || mState != kShown)
        return;
    transforms->RemoveTransforms(&mSpecTransform);
    // The steps of one list run side by side: each waits for those before it.
    auto* blink = new TM_InstructionList;
    // The delays fall at 0 and 120 for the first blink and at 240 and 360 for the second, so a
    // nudge lasts 480 ms.
    for (uint32_t step = 0; step < 2 * kNudgeBlinks; step += 2)
    {
        blink->push_back(
            new TM_Alpha(kNudgeStepMs, kNudgeAlpha, 1.0f, step * kNudgeStepMs, kEaseSmoothing));
        blink->push_back(new TM_Alpha(kNudgeStepMs, 1.0f, kNudgeAlpha, (step + 1) * kNudgeStepMs,
                                      kEaseSmoothing));
    }
    transforms->AddTransform(&mSpecTransform, blink,
                             new Callback(this, &GameplayTutorial::OnNudged));
    mNudging = true;
}

void GameplayTutorial::OnNudged(void* object, TM_Transform*, uint32_t)
{
    // Once the blink ends, Hide has no blink to remove.
    static_cast<GameplayTutorial*>(object)->mNudging = false;
}

void GameplayTutorial::OnShown(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayTutorial*>(object)->mState = kShown;
}

void GameplayTutorial::OnHidden(void* object, TM_Transform*, uint32_t id)
{
    auto* tutorial = static_cast<GameplayTutorial*>(object);
    tutorial->mState = kHidden;
    // The report is moved out first, so the prompt holds none afterwards.
    WaitHandle report = std::move(tutorial->mPendingReport);
    report.Tell(nullptr, id);
}

void GameplayTutorial::Draw()
{
    // Both sprites are drawn with mSpec, so the fades and blinks act on dialog and arrow together.
    mDialogSprite->Draw(mSpec, -1);
    mArrowSprite->Draw(mSpec, -1);
}

GameplayTutorialController::GameplayTutorialController(const TLuaTable& tutorials)
{
    std::unique_ptr<TLuaTable> info(tutorials.GetTable("info"));
    if (info == nullptr)
    {
        // An empty table has no prompt that would need the shared look: the location plays as
        // one without prompts, where every prompt counts as seen.
        TLuaObjectWrapper* first = nullptr;
        // The key wrapper that Next fills is deleted here.
        std::unique_ptr<TLuaTable> any(tutorials.Next(&first));
        delete first;
        if (any == nullptr)
        {
            ReportError("The gameplay window's \"tutorials\" table is empty (no \"info\" and no "
                        "prompt): the location shows no tutorial prompt",
                        kGameplayTutorialSource, 24, false);
            return;
        }
        ReportError("No info table: the gameplay window's \"tutorials\" has prompts but no "
                    "\"info\" table, the look they share",
                    kGameplayTutorialSource, 24, true);
        return;
    }
    TLuaObjectWrapper* key = nullptr;
    while (TLuaTable* value = tutorials.Next(&key))
    {
        std::unique_ptr<TLuaTable> entry(value);
        // The shared look is skipped, since it is no prompt.
        if (key->ToString() == TString("info"))
            continue;
        if (!entry->IsTable())
        {
            Log("ERROR: Tutorial entry '%s' is not a table", key->ToString().c_str());
            continue;
        }
        std::shared_ptr<GameplayTutorial> tutorial = GameplayTutorial::Create(*info, *entry);
        // The prompts built so far are kept.
        if (tutorial == nullptr)
        {
            // The fatal report ends the game; nothing more is built.
            delete key;
            return;
        }
        mTutorials.push_back(std::move(tutorial));
    }
}

void GameplayTutorialController::ShowTutorial(const TString& name, const TVec2& position)
{
    // The first prompt with the name becomes active. An unknown name leaves the active prompt as
    // it was.
    for (const std::shared_ptr<GameplayTutorial>& tutorial : mTutorials)
        if (tutorial->GetName() == name)
        {
            mActive = tutorial.get();
            mActive->Show(position);
            return;
        }
}

int32_t GameplayTutorialController::GetTutorialIndex(const TString& name) const
{
    for (const std::shared_ptr<GameplayTutorial>& tutorial : mTutorials)
        if (tutorial->GetName() == name)
            return tutorial->GetIndex();
    // -1 when no prompt has the name.
    return -1;
}

TString GameplayTutorialController::GetActiveTutorialName() const
{
    return mActive != nullptr ? mActive->GetName() : TString();
}

void GameplayTutorialController::Draw()
{
    if (mActive == nullptr || mActive->GetState() == GameplayTutorial::kHidden)
        return;
    TRenderer* renderer = TRenderer::Instance();
    // 2D mode is opened only when it is not already open, and closed only by the call that opened
    // it.
    const bool entered = renderer != nullptr && !renderer->InBegin2d() && renderer->Begin2d();
    mActive->Draw();
    if (entered)
        renderer->End2d();
}
