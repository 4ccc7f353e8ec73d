// The HUD: its pictures from the style, the strip's visible range and layout, merging gained
// objects, the subset slide for the hint choice and back, the progress bar and its two bytes.
#include "framework/adventure/hud/gameplay_hud.h"

#include "framework/adventure/entities/gameplay_item.h"
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/transforms/transform_instructions.h"
#include "framework/widgets/framework_button.h"
#include "framework/widgets/mask_collision_sprite.h"
#include "platform/log.h"
#include "render/renderer/renderer.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lua_object_wrapper.h"
#include "ui/window_style.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{

// Source name passed to every error and missing-picture report made from this file.
const char kGameplayHudSource[] = "gameplayhud";

// A picture table into its sprite: the texture, and the top left at ("x", "y").
void LoadPicture(const TLuaTable& table, TDrawSpec& spec)
{
    spec.mFlags |= kDrawOrigin;
    spec.mOrigin = TVec2(0, 0);
    spec.mMatrix.m[2][0] = static_cast<float>(table.GetNumber("x", 0));
    spec.mMatrix.m[2][1] = static_cast<float>(table.GetNumber("y", 0));
}

// A picture it names that the game lacks is said.
std::shared_ptr<TTexture> LoadTexture(const TLuaTable& table, const TString& owner)
{
    // Only a non-empty name whose texture cannot be got is reported; a table without "image" gives
    // a null texture silently.
    const TString image = table.GetString("image");
    std::shared_ptr<TTexture> texture = TTexture::Get(image, 0);
    if (texture == nullptr && image.Length() > 0)
        ReportMissingPicture(owner, image, kGameplayHudSource, __LINE__);
    return texture;
}

void LoadPicture(const TLuaTable& table, TSprite& sprite, const TString& owner)
{
    sprite.SetTexture(LoadTexture(table, owner));
    LoadPicture(table, sprite.GetSpec());
}

// Queues one eased alpha instruction from the current alpha to `to` over `ms` on the target; with
// no transform manager nothing happens and the target keeps its alpha.
void Fade(TM_Transform* target, int32_t ms, float to)
{
    TransformManager* transforms = TransformManager::Instance();
    if (transforms == nullptr)
        return;
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Alpha(InstructionMs(ms), to, kFromCurrent, 0, kEaseSmoothing));
    transforms->AddTransform(target, list);
}

// The strip's objects slide one after another: the one `order` places behind the first waits that
// many steps, up to the longest wait an int holds (a negative step counts as none).
int32_t SlideDelay(size_t order, int32_t step)
{
    // Worked numbers: order 3, step 150 gives 450; step -20 counts as 0 and gives 0; with step 150
    // any order above 2147483647 / 150 = 14316557 returns the int maximum instead of overflowing.
    const int64_t limit = std::numeric_limits<int32_t>::max();
    const int64_t each = std::max(step, 0);
    if (each != 0 && order > static_cast<size_t>(limit / each))
        return static_cast<int32_t>(limit);
    return static_cast<int32_t>(static_cast<int64_t>(order) * each);
}

// Half-open: left and top count, right and bottom do not, so in a rect from 0 to 10 the point x =
// 10 is outside.
bool Holds(const TRect& rect, int32_t x, int32_t y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

} // namespace

// The three sprites exist from construction so that PostInit only has to give them textures and
// places.
GameplayHud::GameplayHud()
    : mBackground(TSprite::Create(0)), mForeground(TSprite::Create(0)),
      mProgressBar(TSprite::Create(0))
{
}

// The hint fade's transforms point at a member, so they are taken from the manager before the
// member goes.
GameplayHud::~GameplayHud()
{
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(&mHintTransform);
    // Objects may outlive the strip: the slide ends they carry reach nothing.
    for (const std::shared_ptr<WaitToken>& end : mSlideEnds)
        end->Cancel();
}

WaitHandle GameplayHud::SlideEnd(const Callback& end)
{
    // Tokens already told are pruned first, so the list does not grow with every slide; the rest
    // stay so the destructor can cancel them.
    std::erase_if(mSlideEnds, [](const std::shared_ptr<WaitToken>& token) { return token->mTold; });
    auto token = std::make_shared<WaitToken>();
    token->mReport = end;
    mSlideEnds.push_back(token);
    return WaitHandle(std::move(token));
}

TWindow* GameplayHud::Create()
{
    return new GameplayHud();
}

TClassId GameplayHud::GetClassId()
{
    // The address of this class's factory serves as its class id, so each class with its own
    // Create gets its own id.
    return reinterpret_cast<TClassId>(&GameplayHud::Create);
}

void GameplayHud::PostInit(TWindowStyle& style)
{
    TWindow::PostInit(style);
    const struct
    {
        const char* key;
        TSprite* sprite;
        const char* message;
        int line;
    } pictures[] = {
        {"background", mBackground.get(), "No background table for GameplayHud!", 60},
        {"foreground", mForeground.get(), "No foreground table for GameplayHud!", 72},
        {"progressbar", mProgressBar.get(), "No progressbar table for GameplayHud!", 84},
    };
    // Each of the three pictures is required: a missing table is reported and PostInit returns,
    // leaving bounds, timings and buttons unread.
    for (const auto& picture : pictures)
    {
        std::unique_ptr<TLuaTable> table = style.GetTableOnly(picture.key);
        if (table == nullptr)
        {
            ReportError(picture.message, kGameplayHudSource, picture.line, true);
            return;
        }
        LoadPicture(*table, *picture.sprite, GetName());
    }
    // Nothing of the bar shows until the first SetProgress.
    TDrawSpec& bar = mProgressBar->GetSpec();
    // A source rect of zero width and full texture height shows none of the bar until SetProgress
    // widens it.
    bar.mFlags |= kDrawSourceRect;
    const std::shared_ptr<TTexture> barTexture = mProgressBar->GetTexture();
    bar.mSourceRect =
        TRect(0, 0, 0, barTexture != nullptr ? static_cast<int32_t>(barTexture->GetHeight()) : 0);

    // The hint background is optional; without its texture Draw tints the background instead.
    if (std::unique_ptr<TLuaTable> hint = style.GetTableOnly("hintbackground"))
    {
        mHintTexture = LoadTexture(*hint, GetName());
        LoadPicture(*hint, mHintSpec);
    }
    std::unique_ptr<TLuaTable> bounds = style.GetTableOnly("inventorybounds");
    if (bounds == nullptr)
    {
        ReportError("No inventorybounds table for GameplayHud!", kGameplayHudSource, 108, true);
        return;
    }
    const int32_t x = ScriptNumberToInt(bounds->GetNumber("x", 0));
    const int32_t y = ScriptNumberToInt(bounds->GetNumber("y", 0));
    const int32_t w = ScriptNumberToInt(bounds->GetNumber("w", 0));
    const int32_t h = ScriptNumberToInt(bounds->GetNumber("h", 0));
    // Bounds come from x, y, w, h: x 100, w 600 gives left 100 and right 700.
    mBounds = TRect(x, y, x + w, y + h);
    mProgressBarSlack = style.GetInt("progressbarcollisionextension", 0);
    mHintFadeTime = style.GetInt("hintbackgroundfadetime", 0);
    mMinGap = static_cast<float>(style.GetNumber("inventoryminhorzgap", 0));
    mStripY = static_cast<float>(style.GetNumber("inventoryvertplacement", 0));
    mHideDelay = style.GetInt("inventoryhidedelay", 0);
    // Read as the layout always has; it changes nothing.
    (void)style.GetNumber("inventoryminwidth", 0);
    // Any of the three buttons may be absent; every later use checks for null.
    mLeftButton = TVButton::Cast(FindChild("inventoryleft", kAnyDepth));
    mRightButton = TVButton::Cast(FindChild("inventoryright", kAnyDepth));
    mPauseButton = TVButton::Cast(FindChild("pause", kAnyDepth));
    const TRect screen = GetScreenRect();
    // The strip is drawn shifted by minus the window's screen top left; IsOverProgressBar adds the
    // same shift to a point.
    mStripSpec.mMatrix.m[2][0] = static_cast<float>(-screen.left);
    mStripSpec.mMatrix.m[2][1] = static_cast<float>(-screen.top);
    mHintTransform.SetAlpha(0.0f);
    mHintColor = style.GetColor("colorhintbackground", 0, 0, 0, 1);
    // Both scroll buttons start disabled until ComputeRange finds which ends are reached.
    if (mLeftButton != nullptr)
        mLeftButton->SetEnabled(false, false);
    if (mRightButton != nullptr)
        mRightButton->SetEnabled(false, false);
}

// --- the strip ----------------------------------------------------------------------------------

int32_t GameplayHud::WidthOf(size_t index) const
{
    // The index must be below mShown.size(); callers keep to that.
    return mShown[index]->GetImageWidth();
}

float GameplayHud::OutsideLeft(size_t index) const
{
    // A place just past the left edge: bounds left 100, width 64, gap 8 gives 28, so the object is
    // fully outside; OutsideRight mirrors it (right 700 gives 772).
    return static_cast<float>(mBounds.left - WidthOf(index)) - mMinGap;
}

float GameplayHud::OutsideRight(size_t index) const
{
    return static_cast<float>(mBounds.right + WidthOf(index)) + mMinGap;
}

// Picks the contiguous range [mRangeFirst, mRangeLast] that fits the bounds: a step of zero or
// less moves the last index right by -step and packs leftwards from it, a positive step moves the
// first index left by step and packs rightwards, then the range widens while room is left.
// Example: five widths of 50, gap 10, room 200, range 0..0, step -2: last becomes 2, used goes 10,
// 70, 130, 190 with no overflow, so first stays 0, and widening stops since 190 + 60 passes 200.
void GameplayHud::ComputeRange(int32_t step)
{
    const size_t n = mShown.size();
    if (n == 0)
    {
        mRangeFirst = mRangeLast = 0;
        mAtLeftEnd = mAtRightEnd = true;
        EnableScrollButtons(true);
        return;
    }
    // A range left behind by a strip that changed under it.
    mRangeLast = std::min(mRangeLast, n - 1);
    mRangeFirst = std::min(mRangeFirst, mRangeLast);
    if (n > 1)
    {
        const float room = static_cast<float>(mBounds.Width());
        const float gap = mMinGap;
        auto take = [&](size_t i) { return static_cast<float>(WidthOf(i)) + gap; };
        float used = gap;
        if (step <= 0)
        {
            const size_t by = static_cast<size_t>(-static_cast<int64_t>(step));
            // Written as a comparison so that last + by cannot pass n - 1 or wrap.
            mRangeLast = n - 1 - mRangeLast < by ? n - 1 : mRangeLast + by;
            // Counts down from mRangeLast to mRangeFirst; the post-decrement test avoids wrapping
            // below zero.
            for (size_t i = mRangeLast + 1; i-- > mRangeFirst;)
            {
                used += take(i);
                if (used > room)
                {
                    // The moving edge's own object stays, however wide.
                    if (i != mRangeLast)
                    {
                        used -= take(i);
                        ++i;
                    }
                    mRangeFirst = i;
                    break;
                }
            }
        }
        else
        {
            const size_t by = static_cast<size_t>(step);
            // Saturates at 0 instead of wrapping the unsigned index.
            mRangeFirst = mRangeFirst < by ? 0 : mRangeFirst - by;
            for (size_t i = mRangeFirst; i <= mRangeLast; ++i)
            {
                used += take(i);
                if (used > room)
                {
                    if (i != mRangeFirst)
                    {
                        used -= take(i);
                        --i;
                    }
                    mRangeLast = i;
                    break;
                }
            }
        }
        // Widening, the narrower neighbour first; it stops at the strip's ends, which matters when
        // widths and the gap are 0 (objects whose textures are not made yet).
        for (;;)
        {
            // At an end the missing neighbour counts as the whole room, so the other side is
            // always chosen; with both ends reached the loop breaks.
            const bool leftEnd = mRangeFirst == 0;
            const bool rightEnd = mRangeLast == n - 1;
            const float a = leftEnd ? room : static_cast<float>(WidthOf(mRangeFirst - 1));
            const float b = rightEnd ? room : static_cast<float>(WidthOf(mRangeLast + 1));
            if (b > a)
            {
                if (leftEnd || used + a + gap > room)
                    break;
                --mRangeFirst;
                used += a + gap;
            }
            else
            {
                if (rightEnd || used + b + gap > room)
                    break;
                ++mRangeLast;
                used += b + gap;
            }
        }
    }
    else
    {
        mRangeFirst = mRangeLast = 0;
    }
    // These two flags decide which scroll buttons can be enabled.
    mAtLeftEnd = mRangeFirst == 0;
    mAtRightEnd = mRangeLast == n - 1;
    EnableScrollButtons(true);
}

std::vector<float> GameplayHud::RangeCentres() const
{
    std::vector<float> centres;
    if (mShown.empty())
        return centres;
    // The range's widths each plus a gap, and one leading gap, are taken from the bounds' width;
    // what is left is split into range size + 1 equal parts, truncated to whole pixels.
    float total = mMinGap;
    for (size_t i = mRangeFirst; i <= mRangeLast; ++i)
        total += static_cast<float>(WidthOf(i)) + mMinGap;
    // Worked: bounds 200 wide at left 100, three widths 50, gap 10: total 190, count 4, spacing
    // int(10 / 4) = 2; x starts at 112, centres are 137, 199 and 261.
    const auto count = static_cast<float>(mRangeLast - mRangeFirst + 2);
    const auto spacing = static_cast<float>(
        static_cast<int32_t>((static_cast<float>(mBounds.Width()) - total) / count));
    float x = static_cast<float>(mBounds.left) + mMinGap + spacing;
    for (size_t i = mRangeFirst; i <= mRangeLast; ++i)
    {
        const int32_t width = WidthOf(i);
        // Integer half width: 51 gives 25. Centres are in range order, so index i maps to i -
        // mRangeFirst.
        centres.push_back(x + static_cast<float>(width / 2));
        x += static_cast<float>(width) + mMinGap + spacing;
    }
    return centres;
}

bool GameplayHud::IsInView(size_t index) const
{
    if (index >= mRangeFirst && index <= mRangeLast)
        return true;
    // Outside the range an object is still in view while its rect overlaps the bounds, such as
    // during a slide out.
    const TRect rect = mShown[index]->GetRect();
    return rect.left < mBounds.right && rect.right > mBounds.left && rect.top < mBounds.bottom &&
           rect.bottom > mBounds.top;
}

void GameplayHud::ArrangeInventory(int32_t step, bool animate, WaitHandle&& report)
{
    // Objects before the range go out left, those after go out right, the range goes to its
    // centres; only the last in-range placement carries the report.
    ComputeRange(step);
    if (mShown.empty())
    {
        // An empty strip still answers the report, on the next Update.
        CallLater(std::move(report));
        return;
    }
    auto place = [&](size_t i, float x, WaitHandle&& carried)
    {
        if (animate)
            mShown[i]->MoveTo(x, mStripY, std::move(carried), 0);
        else
            mShown[i]->SetPosition(x, mStripY);
    };
    for (size_t i = 0; i < mRangeFirst; ++i)
        place(i, OutsideLeft(i), nullptr);
    for (size_t i = mRangeLast + 1; i < mShown.size(); ++i)
        place(i, OutsideRight(i), nullptr);
    const std::vector<float> centres = RangeCentres();
    for (size_t i = mRangeFirst; i < mRangeLast; ++i)
        place(i, centres[i - mRangeFirst], nullptr);
    place(mRangeLast, centres[mRangeLast - mRangeFirst], std::move(report));
    // Not taken without a move: told by the next Update.
    CallLater(std::move(report));
}

bool GameplayHud::HasInventory(const TString& name) const
{
    for (GameplayInventory* object : mShown)
        if (object->GetName() == name)
            return true;
    return false;
}

void GameplayHud::RemoveInventory(GameplayInventory* object)
{
    // Removing an object not in the strip changes nothing but the error.
    auto it = std::find(mShown.begin(), mShown.end(), object);
    if (it == mShown.end())
    {
        ReportError("Attempted to remove inventory from HUD that wasn't in HUD.",
                    kGameplayHudSource, 247, false);
        return;
    }
    const auto index = static_cast<size_t>(it - mShown.begin());
    mShown.erase(it);
    // Indices at or before a range edge shift down with the removal; edges already at 0 stay.
    if (index <= mRangeFirst && mRangeFirst > 0)
        --mRangeFirst;
    if (index <= mRangeLast && mRangeLast > 0)
        --mRangeLast;
    ArrangeInventory(0, true, nullptr);
}

void GameplayHud::ScrollToInventory(GameplayInventory* object)
{
    // An object not in the strip gives index == size, which takes the second branch.
    const auto index =
        static_cast<int64_t>(std::find(mShown.begin(), mShown.end(), object) - mShown.begin());
    const auto first = static_cast<int64_t>(mRangeFirst);
    const auto last = static_cast<int64_t>(mRangeLast);
    // Scrolls just far enough: first 3 and object at 1 gives step +2; last 5 and object at 8 gives
    // -3.
    if (index < first)
        ArrangeInventory(static_cast<int32_t>(first - index), true, nullptr);
    else if (index > last)
        ArrangeInventory(static_cast<int32_t>(last - index), true, nullptr);
}

void GameplayHud::OnItemArrived(const GameplayItem& item)
{
    OnItemArrived(item.GetInventoryName(), item.GetInventoryParts());
}

void GameplayHud::OnItemArrived(const TString& inventoryName, const std::vector<int32_t>& parts)
{
    // Progress counts every arrival, even one whose name matches no shown object.
    SetProgress(mProgress + 1);
    for (GameplayInventory* object : mShown)
    {
        if (!(object->GetName() == inventoryName))
            continue;
        bool first = true;
        for (int32_t part : parts)
        {
            // Only the first part of an arrival counts toward the object's found parts; the rest
            // are only marked found.
            object->AddPart(part, first);
            first = false;
        }
        return;
    }
}

std::vector<TString> GameplayHud::GetShownInventoryNames() const
{
    std::vector<TString> names;
    for (GameplayInventory* object : mShown)
        if (object->GetPartCount() == object->GetPartsFound())
            names.push_back(object->GetName());
    return names;
}

GameplayInventory* GameplayHud::FindInventoryAt(const TPoint& point) const
{
    if (mShown.empty())
        return nullptr;
    // Only objects in the range are tested, in strip order, against the mask sprite's bounds under
    // the image's spec; the first hit wins.
    for (size_t i = mRangeFirst; i <= mRangeLast && i < mShown.size(); ++i)
    {
        GameplayInventory* object = mShown[i];
        TRect rect;
        object->GetMaskSprite()->GetBounds(rect, object->GetImageSprite()->GetSpec(), 0);
        if (Holds(rect, point.x, point.y))
            return object;
    }
    return nullptr;
}

bool GameplayHud::IsOverProgressBar(const TPoint& point) const
{
    const int32_t x = point.x + static_cast<int32_t>(mStripSpec.mMatrix.m[2][0]);
    const int32_t y = point.y + static_cast<int32_t>(mStripSpec.mMatrix.m[2][1]);
    TDrawSpec& spec = mProgressBar->GetSpec();
    const uint32_t flags = spec.mFlags;
    // The source-rect flag is lifted for the bounds and put back, so the whole bar counts, not
    // only its filled part.
    spec.mFlags &= ~kDrawSourceRect;
    TRect rect;
    mProgressBar->GetBounds(rect, TDrawSpec(), 0);
    spec.mFlags = flags;
    const int32_t s = mProgressBarSlack;
    // The slack widens every side: slack 4 turns 10..110 into 6..114.
    return Holds(TRect(rect.left - s, rect.top - s, rect.right + s, rect.bottom + s), x, y);
}

void GameplayHud::SetProgress(int32_t value)
{
    mProgress = value;
    const std::shared_ptr<TTexture> texture = mProgressBar->GetTexture();
    const int64_t width = texture != nullptr ? texture->GetWidth() : 0;
    const int32_t height = texture != nullptr ? static_cast<int32_t>(texture->GetHeight()) : 0;
    // No full value yet (a location without items): an empty bar; past it, a full one.
    int64_t filled = 0;
    if (mProgressMax > 0)
        filled = std::clamp<int64_t>(width * value / mProgressMax, 0, width);
    mProgressBar->GetSpec().mSourceRect = TRect(0, 0, static_cast<int32_t>(filled), height);
}

void GameplayHud::EnableScrollButtons(bool fade)
{
    // A button is on only while buttons are enabled overall and its end is not reached.
    if (mLeftButton != nullptr)
        mLeftButton->SetEnabled(mButtonsEnabled && !mAtLeftEnd, fade);
    if (mRightButton != nullptr)
        mRightButton->SetEnabled(mButtonsEnabled && !mAtRightEnd, fade);
}

void GameplayHud::SetButtonsEnabled(bool enabled)
{
    // Acts only on a change, so repeated calls start no fades.
    if (enabled == mButtonsEnabled)
        return;
    mButtonsEnabled = enabled;
    EnableScrollButtons(true);
}

bool GameplayHud::MergePendingInventory(bool animate, WaitHandle&& report)
{
    if (mPending.empty())
        return false;
    // Pending objects join the end of the strip with their textures requested.
    const size_t firstNew = mShown.size();
    for (GameplayInventory* object : mPending)
    {
        object->RefreshCollisionMask();
        mShown.push_back(object);
    }
    mPending.clear();
    // Counts the objects past the current last visible one: 5 shown with last 4, plus 2 pending,
    // gives 2, and the negative step moves the range right by that much.
    const size_t after = mShown.size() - 1 - std::min(mRangeLast, mShown.size() - 1);
    ArrangeInventory(-static_cast<int32_t>(after), animate, nullptr);
    for (size_t i = firstNew; i < mShown.size(); ++i)
    {
        // Only new objects inside the new range fade in; the rest appear at once.
        if (animate && i >= mRangeFirst && i <= mRangeLast)
        {
            mShown[i]->PlaceInHud(std::move(report), true);
        }
        else
        {
            // Shown and visible at once (flags 0x81) with its textures.
            mShown[i]->PlaceInHud(nullptr, false);
        }
    }
    // A report no fade took is told on the next Update.
    CallLater(std::move(report));
    return true;
}

bool GameplayHud::CanEndMerge() const
{
    // True while reports wait for Update, or while some object holds a report and its motion is
    // still running.
    if (!mLateReports.empty())
        return true;
    return std::any_of(mShown.begin(), mShown.end(),
                       [](const GameplayInventory* object)
                       { return object->HoldsReport() && object->IsMotionRunning(); });
}

// --- subset for the hint choice -----------------------------------------------------------------

void GameplayHud::ShowInventorySubset(std::vector<GameplayInventory*> objects, WaitHandle&& report)
{
    // The whole strip is kept so that PlaceInventory can slide it back in later.
    mSavedStrip = mShown;
    mSubset = std::move(objects);
    mSubsetReport = std::move(report);
    if (mShown.empty())
    {
        // No object carries the slide's end: it counts as ended.
        mSlideState = 1;
    }
    else
    {
        // In-range objects leave left one after another, each later by its order times the hide
        // delay; the last has the longest delay, so its move ends last and carries the slide end,
        // which sets slide state 1 for Update.
        for (size_t i = mRangeFirst; i <= mRangeLast; ++i)
            mShown[i]->MoveTo(OutsideLeft(i), mStripY,
                              i == mRangeLast ? SlideEnd(mOnLeftOut) : nullptr,
                              SlideDelay(i - mRangeFirst, mHideDelay));
        // Objects already out of range jump outside at once.
        for (size_t i = 0; i < mRangeFirst; ++i)
            mShown[i]->SetPosition(OutsideLeft(i), mStripY);
    }
    SetButtonsEnabled(false);
}

void GameplayHud::PlaceInventory(WaitHandle&& report)
{
    if (mShown.empty())
    {
        mSlideState = 2;
    }
    else
    {
        // The reverse slide goes right, starting with the last in range; the first has the longest
        // delay and carries the slide end, which sets state 2.
        for (size_t i = mRangeLast + 1; i-- > mRangeFirst;)
            mShown[i]->MoveTo(OutsideRight(i), mStripY,
                              i == mRangeFirst ? SlideEnd(mOnRightOut) : nullptr,
                              SlideDelay(mRangeLast - i, mHideDelay));
        for (size_t i = 0; i < mRangeFirst; ++i)
            mShown[i]->SetPosition(OutsideRight(i), mStripY);
    }
    // Stored after the slide starts; Update's SlideRangeIn passes it to the landing object.
    mSubsetReport = std::move(report);
    FadeOutHintBackground();
}

void GameplayHud::OnLeftOut(void* object, TM_Transform*, uint32_t)
{
    // The state is only read by the next unpaused Update, which then slides the subset in.
    static_cast<GameplayHud*>(object)->mSlideState = 1;
}

void GameplayHud::OnRightOut(void* object, TM_Transform*, uint32_t)
{
    static_cast<GameplayHud*>(object)->mSlideState = 2;
}

void GameplayHud::SlideRangeIn(const std::vector<GameplayInventory*>& strip, bool lifted,
                               bool fromRight)
{
    mShown = strip;
    // The range is rebuilt from index 0 for the new strip.
    mRangeFirst = mRangeLast = 0;
    ComputeRange(0);
    for (GameplayInventory* object : mShown)
        object->SetLiftedParts(lifted);
    // The report leaves mSubsetReport here, so a later slide starts without it.
    WaitHandle report = std::move(mSubsetReport);
    if (!mShown.empty())
    {
        for (size_t i = 0; i < mRangeFirst; ++i)
            mShown[i]->SetPosition(OutsideLeft(i), mStripY);
        for (size_t i = mRangeLast + 1; i < mShown.size(); ++i)
            mShown[i]->SetPosition(OutsideRight(i), mStripY);
        const std::vector<float> centres = RangeCentres();
        for (size_t i = mRangeFirst; i <= mRangeLast; ++i)
        {
            mShown[i]->SetPosition(fromRight ? OutsideRight(i) : OutsideLeft(i), mStripY);
            // From the right the first object leads; from the left the last one starts at once,
            // so it lands first and carries the callback.
            const size_t order = fromRight ? i - mRangeFirst : mRangeLast - i;
            mShown[i]->MoveTo(centres[i - mRangeFirst], mStripY,
                              i == mRangeLast ? std::move(report) : nullptr,
                              SlideDelay(order, mHideDelay));
        }
    }
    // With an empty strip, or a move that did not take it, the report is told on the next Update.
    CallLater(std::move(report));
}

// --- hint background, pause, state --------------------------------------------------------------

void GameplayHud::FadeInHintBackground()
{
    Fade(&mHintTransform, mHintFadeTime, 1.0f);
}

void GameplayHud::FadeOutHintBackground()
{
    // A running fade-in is dropped first so the two fades do not fight over the alpha.
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->RemoveTransforms(&mHintTransform);
    Fade(&mHintTransform, mHintFadeTime, 0.0f);
}

void GameplayHud::Pause()
{
    // Only the hint fade is paused here; mPaused stops Update, and with it the strip's objects and
    // queued reports.
    mPaused = true;
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->PauseTransforms(&mHintTransform);
}

void GameplayHud::Resume()
{
    mPaused = false;
    if (TransformManager* transforms = TransformManager::Instance())
        transforms->ResumeTransforms(&mHintTransform);
}

void GameplayHud::SaveState(std::vector<uint8_t>& out)
{
    // Two bytes: the full value, then the progress, each cut to its low eight bits; LoadState
    // reads them in that order.
    out.push_back(static_cast<uint8_t>(mProgressMax));
    out.push_back(static_cast<uint8_t>(mProgress));
}

bool GameplayHud::LoadState(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < GetSavedStateSize())
    {
        Log("ERROR: The HUD's saved state needs %u bytes, %u are left",
            static_cast<unsigned>(GetSavedStateSize()), static_cast<unsigned>(size));
        return false;
    }
    // The full value comes first, so SetProgress measures the bar against it.
    mProgressMax = data[0];
    SetProgress(data[1]);
    return true;
}

void GameplayHud::CallLater(WaitHandle&& report)
{
    // An empty handle is not queued.
    if (report.IsHeld())
        mLateReports.push_back(std::move(report));
}

// --- per frame ----------------------------------------------------------------------------------

void GameplayHud::Update()
{
    if (mPaused)
        return;
    // The state is read and cleared before acting, so a slide end set during this frame waits for
    // the next.
    const int32_t slide = mSlideState;
    mSlideState = 0;
    if (slide == 1)
    {
        // The subset comes in from the right with lifted parts, and the hint background fades in.
        SetButtonsEnabled(true);
        SlideRangeIn(mSubset, true, true);
        FadeInHintBackground();
    }
    else if (slide == 2)
    {
        SlideRangeIn(mSavedStrip, false, false);
    }
    if (!mLateReports.empty())
    {
        std::vector<WaitHandle> due;
        // Swapped out first: reports queued while these are told go into a fresh list for the next
        // frame.
        due.swap(mLateReports);
        for (WaitHandle& report : due)
            report.Tell(nullptr, 0);
    }
    DeltaTime* clock = DeltaTime::Instance();
    // Without a clock, objects are updated with a step of 0.
    const uint32_t step = clock != nullptr ? clock->GetStep() : 0;
    for (GameplayInventory* object : mShown)
        object->Update(step);
}

bool GameplayHud::ContainsPoint(const TPoint& point)
{
    const TRect screen = GetScreenRect();
    const TVec2 local(static_cast<float>(point.x - screen.left),
                      static_cast<float>(point.y - screen.top));
    return mForeground->HitTest(local, TDrawSpec(), 127, -1) ||
           mBackground->HitTest(local, TDrawSpec(), 127, -1);
}

void GameplayHud::Draw()
{
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr)
        return;
    // Begins 2D only when no begin is open, and ends only what it began.
    const bool entered = !renderer->InBegin2d() && renderer->Begin2d();
    mBackground->Draw(TDrawSpec(), -1);
    const float hintAlpha = mHintSpec.mAlpha;
    if (hintAlpha > 0.0f)
    {
        if (mHintTexture == nullptr)
        {
            // Without a picture of its own the hint background is the background again, tinted
            // and added.
            TDrawSpec& spec = mBackground->GetSpec();
            // The background's own spec is copied and restored, so its plain draw is unchanged
            // after the tinted one.
            const TDrawSpec saved = spec;
            spec.mColor = mHintColor;
            spec.mAlpha = mHintColor.w * hintAlpha;
            renderer->SetBlendMode(2);
            mBackground->Draw(TDrawSpec(), -1);
            renderer->SetBlendMode(0);
            spec = saved;
        }
        else
        {
            mHintTexture->Draw(mHintSpec);
        }
    }
    for (size_t i = 0; i < mShown.size(); ++i)
        if ((mShown[i]->GetFlags() & GameplayInventory::kHeld) == 0 && IsInView(i))
            mShown[i]->Draw(mStripSpec);
    DrawHints();
    mForeground->Draw(TDrawSpec(), -1);
    // Foreground and progress bar come after the strip, so they cover it.
    mProgressBar->Draw(TDrawSpec(), -1);
    if (entered)
        renderer->End2d();
}
