// The game's HUD: its medallions built from the style, drawn, updated with the mouse and asked
// for hits; objects merged by character; the hint selection; the four saved bytes.
#include "game/hud/mkw_gameplay_hud.h"

#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/core/delta_time.h"
#include "framework/core/settings.h"
#include "framework/widgets/framework_button.h"
#include "game/hud/gameplay_hint.h"
#include "game/inventory/mkw_gameplay_inventory.h"
#include "platform/log.h"
#include "render/renderer/renderer.h"
#include "script/lua_object_wrapper.h"
#include "ui/window_style.h"

#include <algorithm>

namespace
{

// Source tag passed to every ReportError call in this file.
const char kMkwGameplayHudSource[] = "mkwgameplayhud";

// Returns the character mark of an MKWGameplayInventory; any other kind of object, or a null
// pointer (dynamic_cast yields null), counts as kNoCharacter and so never joins the strip in
// MergePendingInventory.
int32_t MarkOf(GameplayInventory* object)
{
    auto* game = dynamic_cast<MKWGameplayInventory*>(object);
    return game != nullptr ? game->GetCharacterMark() : MKWGameplayInventory::kNoCharacter;
}

} // namespace

MKWGameplayHud::MKWGameplayHud()
{
    // A width of 4 makes the colour a four-component value for the particle script under "dColor";
    // SelectHint later writes only its first three components.
    mHintParticleColor.mWidth = 4;
    mHintParticles.RegisterFunction("dColor", &mHintParticleColor);
}

MKWGameplayHud::~MKWGameplayHud() = default;

TWindow* MKWGameplayHud::Create()
{
    return new MKWGameplayHud();
}

TClassId MKWGameplayHud::GetClassId()
{
    // The class id is the address of this class's own factory, so it is distinct from any other
    // class that has its own Create.
    return reinterpret_cast<TClassId>(&MKWGameplayHud::Create);
}

void MKWGameplayHud::PostInit(TWindowStyle& style)
{
    // A fatal report runs a statement in the window script, which lets go of the style's table:
    // what this HUD reads of its style is taken before anything can report.
    std::unique_ptr<TLuaTable> info = style.GetTableOnly("hintinfo");
    std::unique_ptr<TLuaTable> lirae = style.GetTableOnly("hintlirae");
    std::unique_ptr<TLuaTable> thessalor = style.GetTableOnly("hintthessalor");
    const TVec4 liraeColor = style.GetColor("hintliraecolor", 0, 0, 0, 1);
    const TVec4 thessalorColor = style.GetColor("hintthessalorcolor", 0, 0, 0, 1);
    const TVec4 miniHintColor = style.GetColor("hintminicolor", 0, 0, 0, 1);

    // The base PostInit runs only after every style value this HUD needs has been copied into
    // locals.
    GameplayHud::PostInit(style);
    // Each missing table is a fatal report followed by an early return. A missing hintinfo or
    // hintlirae leaves both medallions null; a missing hintthessalor leaves Thessalor's medallion,
    // the journal button and the three colours unset. Medallions() and the null checks elsewhere
    // tolerate this.
    if (info == nullptr)
    {
        ReportError("No hintinfo table for GameplayHud", kMkwGameplayHudSource, __LINE__, true);
        return;
    }
    if (lirae == nullptr)
    {
        ReportError("No hintlirae table for GameplayHud", kMkwGameplayHudSource, __LINE__, true);
        return;
    }
    // Both medallions are built from the same shared hintinfo table, each with its own character
    // table.
    mLiraeMedallion = std::make_shared<GameplayHint>(*lirae, *info);
    if (thessalor == nullptr)
    {
        ReportError("No hintthessalor table for GameplayHud", kMkwGameplayHudSource, __LINE__,
                    true);
        return;
    }
    mThessalorMedallion = std::make_shared<GameplayHint>(*thessalor, *info);
    // The result may be null; SetButtonsEnabled checks for this before use.
    mJournalButton = TVButton::Cast(FindChild("journal", kAnyDepth));
    mLiraeColor = liraeColor;
    mThessalorColor = thessalorColor;
    mMiniHintColor = miniHintColor;
}

std::vector<GameplayHint*> MKWGameplayHud::Medallions() const
{
    std::vector<GameplayHint*> medallions;
    // Lirae always comes before Thessalor and null medallions are skipped. Loops that stop at the
    // first match, such as EndHintSelect and GetClickedHintPosition, therefore favour Lirae.
    for (GameplayHint* medallion : {mLiraeMedallion.get(), mThessalorMedallion.get()})
        if (medallion != nullptr)
            medallions.push_back(medallion);
    return medallions;
}

TVec2 MKWGameplayHud::GetHudOffset() const
{
    // The HUD offset is the translation row of the strip's draw matrix.
    return TVec2(mStripSpec.mMatrix.m[2][0], mStripSpec.mMatrix.m[2][1]);
}

TIntPoint MKWGameplayHud::ToHud(const TPoint& point) const
{
    const TVec2 offset = GetHudOffset();
    // The offset is truncated before it is added. For example, point (10, 20) with offset (3.7,
    // -2.5) gives (13, 18).
    return {point.x + static_cast<int32_t>(offset.x), point.y + static_cast<int32_t>(offset.y)};
}

// --- per frame ----------------------------------------------------------------------------------

void MKWGameplayHud::Update()
{
    // While paused, neither the particles nor the medallions advance, but the base Update still
    // runs.
    if (!mPaused)
    {
        DeltaTime* clock = DeltaTime::Instance();
        mHintParticles.Update(static_cast<int32_t>(clock != nullptr ? clock->GetStep() : 0));
        Settings* settings = Settings::Instance();
        const TVec2 offset = GetHudOffset();
        const float x = settings != nullptr ? static_cast<float>(settings->mMouseX) : 0.0f;
        const float y = settings != nullptr ? static_cast<float>(settings->mMouseY) : 0.0f;
        // Unlike ToHud, this adds the float offset before truncating. Mouse (100, 50) with offset
        // (-20.5, 0) gives (79, 50) here, whereas ToHud would give (80, 50).
        const TIntPoint point{static_cast<int32_t>(x + offset.x),
                              static_cast<int32_t>(y + offset.y)};
        for (GameplayHint* medallion : Medallions())
            medallion->Update(point);
    }
    GameplayHud::Update();
}

void MKWGameplayHud::Draw()
{
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr)
        return;
    // The 2D pass is only ended below when this call was the one that began it, so an enclosing
    // pass is left open.
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    GameplayHud::Draw();
    // Trackers are drawn after the base HUD so that they sit on top of it.
    for (GameplayHint* medallion : Medallions())
        medallion->DrawTrackers(TDrawSpec());
    // The effect is drawn in screen coordinates and is not clipped to the HUD.
    const TRect clip = renderer->GetClipRect();
    // The current clip and viewport are saved, popped for the effect, then pushed back in the same
    // order so the caller's state is restored.
    const TRect viewport = renderer->GetViewport();
    renderer->PopClipRect();
    renderer->PopViewport();
    mHintParticles.Draw(TVec3(0.0f, 0.0f, 0.0f));
    renderer->PushClipRect(clip);
    renderer->PushViewport(viewport);
    if (entered)
        renderer->End2d();
}

void MKWGameplayHud::DrawHints()
{
    // Only the medallions are drawn here; their trackers are drawn in Draw.
    for (GameplayHint* medallion : Medallions())
        medallion->DrawMedallion(TDrawSpec());
}

void MKWGameplayHud::Pause()
{
    // The base pauses first, then each medallion; Resume keeps the same order.
    GameplayHud::Pause();
    for (GameplayHint* medallion : Medallions())
        medallion->Pause();
}

void MKWGameplayHud::Resume()
{
    GameplayHud::Resume();
    for (GameplayHint* medallion : Medallions())
        medallion->Resume();
}

void MKWGameplayHud::SetButtonsEnabled(bool enabled)
{
    // The journal button is set on every call, but the scroll buttons are refreshed only when the
    // flag actually changes.
    if (mJournalButton != nullptr)
        mJournalButton->SetEnabled(enabled, true);
    if (enabled == mButtonsEnabled)
        return;
    mButtonsEnabled = enabled;
    EnableScrollButtons(true);
}

// --- the strip ----------------------------------------------------------------------------------

bool MKWGameplayHud::MergePendingInventory(bool animate, WaitHandle&& report)
{
    // With nothing pending, the report is left untouched and nothing is arranged.
    if (mPending.empty())
        return false;
    // These are working copies of the visible range, shifted as objects are inserted in front of
    // it.
    size_t first = mRangeFirst;
    size_t last = mRangeLast;
    // All pending masks are refreshed before any object is placed.
    for (GameplayInventory* object : mPending)
        object->RefreshCollisionMask();
    bool toFront = false;
    for (GameplayInventory* object : mPending)
    {
        // Lirae objects are appended at the back. Thessalor objects go to the front and push the
        // range one slot per insert, so the same objects stay in view: range 0..2 plus two
        // Thessalor objects becomes 2..4. Objects of neither mark are never added.
        const int32_t mark = MarkOf(object);
        if (mark == MKWGameplayInventory::kLirae)
        {
            mShown.push_back(object);
        }
        else if (mark == MKWGameplayInventory::kThessalor)
        {
            mShown.insert(mShown.begin(), object);
            ++first;
            ++last;
            toFront = true;
        }
    }
    const size_t count = mShown.size();
    // An index past the end steps back by only one. For example, with count 3, a last of 3 becomes
    // 2.
    mRangeFirst = count != 0 && first >= count ? first - 1 : first;
    mRangeLast = count != 0 && last >= count ? last - 1 : last;
    // Inserting at the front scrolls to the first visible slot. Otherwise the negative value
    // counts slots back from the end: with count 5 and last 2, that is -(5-1-2) = -2.
    if (toFront)
        ArrangeInventory(static_cast<int32_t>(mRangeFirst), animate, nullptr);
    else
        ArrangeInventory(-static_cast<int32_t>(count - 1 - std::min(mRangeLast, count - 1)),
                         animate, nullptr);
    // The whole strip is walked, but only objects that were just merged are placed.
    for (size_t i = 0; i < mShown.size(); ++i)
    {
        GameplayInventory* object = mShown[i];
        if (std::find(mPending.begin(), mPending.end(), object) == mPending.end())
            continue;
        // Only an object that lands inside the visible range is animated and handed the report.
        if (animate && i >= mRangeFirst && i <= mRangeLast)
        {
            object->PlaceInHud(std::move(report), true);
        }
        else
        {
            // Shown and visible at once (flags 0x81), its mask refreshed.
            object->PlaceInHud(nullptr, false);
        }
    }
    // No object took the report (all unmarked, or none in view): its caller is not left waiting.
    CallLater(std::move(report));
    // Pending is emptied, which includes objects of neither mark that never joined the strip.
    mPending.clear();
    return true;
}

// --- saved state --------------------------------------------------------------------------------

void MKWGameplayHud::SaveState(std::vector<uint8_t>& out)
{
    // Each medallion's available mask takes one byte ahead of the base HUD's bytes, and a missing
    // medallion saves 0. LoadState reads these back as data[0] and data[1].
    out.push_back(mLiraeMedallion != nullptr ? mLiraeMedallion->GetAvailableMask() : 0);
    out.push_back(mThessalorMedallion != nullptr ? mThessalorMedallion->GetAvailableMask() : 0);
    GameplayHud::SaveState(out);
}

bool MKWGameplayHud::LoadState(const uint8_t* data, size_t size)
{
    // The size is checked before any byte is read, so a short buffer changes nothing.
    if (data == nullptr || size < GetSavedStateSize())
    {
        Log("ERROR: The HUD's saved state needs %u bytes, %u are left",
            static_cast<unsigned>(GetSavedStateSize()), static_cast<unsigned>(size));
        return false;
    }
    if (mLiraeMedallion != nullptr)
        mLiraeMedallion->SetAvailableMask(data[0]);
    if (mThessalorMedallion != nullptr)
        mThessalorMedallion->SetAvailableMask(data[1]);
    // Bytes 2 and 3 are read here as the progress maximum and the progress, with the maximum set
    // first.
    mProgressMax = data[2];
    SetProgress(data[3]);
    return true;
}

// --- hint selection -----------------------------------------------------------------------------

bool MKWGameplayHud::TestHintClick(const TPoint& point, bool availableOnly)
{
    // The point is used as given, without the ToHud offset that ContainsPoint applies.
    const TIntPoint at{point.x, point.y};
    for (GameplayHint* medallion : Medallions())
        if (medallion->HitTracker(at, TDrawSpec(), availableOnly))
            return true;
    return false;
}

void MKWGameplayHud::SelectHint(const TPoint& point)
{
    const TIntPoint at{point.x, point.y};
    // Every medallion receives the click, not just the first one hit.
    for (GameplayHint* medallion : Medallions())
        medallion->SelectTrackerAt(at, TDrawSpec());
    const struct
    {
        GameplayHint* medallion;
        const TVec4& colour;
    } choices[] = {{mLiraeMedallion.get(), mLiraeColor},
                   {mThessalorMedallion.get(), mThessalorColor}};
    // The first medallion with a selection (Lirae before Thessalor) sets the particle colour and
    // mSelectedMedallion. If neither has one, both keep their previous values.
    for (const auto& choice : choices)
    {
        if (choice.medallion == nullptr || choice.medallion->GetSelectedMask() == 0)
            continue;
        // Only red, green and blue are copied; the effect's fourth component keeps its value.
        for (int i = 0; i < 3; ++i)
            mHintParticleColor.mValue[i] = (&choice.colour.x)[i];
        mSelectedMedallion = choice.medallion;
        return;
    }
}

void MKWGameplayHud::EndHintSelect(bool spend)
{
    for (GameplayHint* medallion : Medallions())
    {
        const uint8_t selected = medallion->GetSelectedMask();
        if (selected == 0)
            continue;
        // Spending removes the selected bits from the available mask. For example, available 0111
        // with selected 0010 leaves 0101.
        if (spend)
            medallion->SetAvailableMask(
                static_cast<uint8_t>(medallion->GetAvailableMask() & ~selected));
        // The selection is cleared whether or not it was spent, and only on the first medallion
        // that has one.
        medallion->SetSelectedMask(0);
        return;
    }
}

TVec2 MKWGameplayHud::GetClickedHintPosition()
{
    const TVec2 offset = GetHudOffset();
    // The negated offset maps the medallion's HUD position back to screen space.
    const TDrawSpec toScreen(TVec2(-offset.x, -offset.y));
    for (GameplayHint* medallion : Medallions())
    {
        if (medallion->GetSelectedMask() == 0)
            continue;
        const TIntPoint at = medallion->GetClickedPosition(toScreen);
        return TVec2(static_cast<float>(at.x), static_cast<float>(at.y));
    }
    // When no hint is selected, the error is non-fatal and the caller gets (0, 0).
    ReportError("GameplayHud::GetClickedHintPosition() with no clicked hints!",
                kMkwGameplayHudSource, __LINE__, false);
    return TVec2(0, 0);
}

void MKWGameplayHud::FadeInHintBackground()
{
    // Lirae's colour wins if both medallions have a selection; with neither, mHintColor keeps its
    // previous value.
    if (mLiraeMedallion != nullptr && mLiraeMedallion->GetSelectedMask() != 0)
        mHintColor = mLiraeColor;
    else if (mThessalorMedallion != nullptr && mThessalorMedallion->GetSelectedMask() != 0)
        mHintColor = mThessalorColor;
    GameplayHud::FadeInHintBackground();
}

// --- medallions for the scene runner ------------------------------------------------------------

bool MKWGameplayHud::ContainsPoint(const TPoint& point)
{
    // The medallions are tested in HUD space through ToHud, while the base receives the raw point.
    return HitMedallionsIfMissing(ToHud(point), false) || GameplayHud::ContainsPoint(point);
}

int32_t MKWGameplayHud::HitMedallions(const TIntPoint& point)
{
    // The result is 2 for Lirae, 1 for Thessalor and 0 for no hit, with Lirae tested first. These
    // are the only marks SpinMedallion and RequestMedallionGlow act on.
    if (mLiraeMedallion != nullptr && mLiraeMedallion->HitMedallion(point, TDrawSpec(), false))
        return 2;
    if (mThessalorMedallion != nullptr &&
        mThessalorMedallion->HitMedallion(point, TDrawSpec(), false))
        return 1;
    return 0;
}

int32_t MKWGameplayHud::HitTrackers(const TIntPoint& point)
{
    if (mLiraeMedallion != nullptr && mLiraeMedallion->HitTracker(point, TDrawSpec(), false))
        return 2;
    if (mThessalorMedallion != nullptr &&
        mThessalorMedallion->HitTracker(point, TDrawSpec(), false))
        return 1;
    return 0;
}

void MKWGameplayHud::SpinMedallion(int32_t mark, bool play)
{
    // Marks other than 1 and 2 are ignored before any lookup.
    if (mark != 1 && mark != 2)
        return;
    if (GameplayHint* medallion = Medallion(mark))
        medallion->Spin(play);
}

void MKWGameplayHud::RequestMedallionGlow(int32_t mark)
{
    if (mark != 1 && mark != 2)
        return;
    if (GameplayHint* medallion = Medallion(mark))
        medallion->RequestHover();
}

bool MKWGameplayHud::HitMedallionsIfMissing(const TIntPoint& point, bool onlyIfMissing)
{
    // The flag is passed straight through to each medallion, and the loop returns true at the
    // first hit.
    for (GameplayHint* medallion : Medallions())
        if (medallion->HitMedallion(point, TDrawSpec(), onlyIfMissing))
            return true;
    return false;
}

int32_t MKWGameplayHud::GetFirstMissingTracker(int32_t mark)
{
    GameplayHint* medallion = Medallion(mark);
    // Returns -1 when there is no medallion for the mark.
    return medallion != nullptr ? medallion->GetFirstMissingTracker() : -1;
}

TIntPoint MKWGameplayHud::GetMissingTrackerPosition(int32_t mark, int32_t index)
{
    TIntPoint at;
    if (GameplayHint* medallion = Medallion(mark))
        at = medallion->GetTrackerPosition(index);
    else
        ReportError("No missing trackers!", kMkwGameplayHudSource, __LINE__, false);
    // Subtracting the offset reverses ToHud. With offset (3.7, 0), a HUD x of 13 becomes 10. When
    // the medallion is missing, a default point is converted after the report.
    const TVec2 offset = GetHudOffset();
    return {at.x - static_cast<int32_t>(offset.x), at.y - static_cast<int32_t>(offset.y)};
}

std::shared_ptr<TAnimatedTexture> MKWGameplayHud::GetMissingTrackerTexture(int32_t mark,
                                                                           int32_t index)
{
    GameplayHint* medallion = Medallion(mark);
    // A missing medallion gives a non-fatal report and a null texture.
    if (medallion == nullptr)
    {
        ReportError("No missing trackers!", kMkwGameplayHudSource, __LINE__, false);
        return nullptr;
    }
    return medallion->GetTrackerTexture(index);
}
