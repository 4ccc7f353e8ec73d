// AnimatedBitmap: reading the table or style, the image sources, frame stepping, the blocks'
// transforms with their countdowns and sounds, children, drawing and the restart operations.
#include "framework/widgets/animated_bitmap.h"

#include "framework/core/delta_time.h"
#include "framework/core/frame_services.h"
#include "framework/core/settings.h"
#include "framework/sound/sound_effect.h"
#include "framework/transforms/transform_instructions.h"
#include "platform/files/file_layer.h"
#include "render/sprites/animated_texture.h"
#include "render/renderer/draw_spec.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/lua.h"
#include "script/lua_object_wrapper.h"
#include "ui/window_style.h"

#include <algorithm>
#include <cmath>

namespace
{

// The "no anchor given" value of "xcenter" and "ycenter".
constexpr float kNoCenter = 1e8f;

// Delays that each fit an int may pass what one holds together: their sum stops at the longest wait
// an int holds, since past it the countdown would turn negative, which means "not scheduled".
int32_t AddDelays(int32_t first, int32_t second)
{
    // Example: 2,000,000,000 + 500,000,000 is summed in 64 bits and stops at 2,147,483,647; a
    // negative sum becomes 0.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{first} + second, 0, INT32_MAX));
}

// A negative delay counts as none: a block's countdown below zero means "not scheduled", so the
// block would never start and its end would never be reported.
int32_t ReadDelay(const TLuaTable& table, const char* key)
{
    return std::max(ScriptNumberToInt(table.GetNumber(key, 0)), 0);
}

// Each name gives an instruction smoothing: 1 is linear, and the others shift the logistic curve,
// whose middle falls where elapsed / duration equals minus the smoothing. 'intro' reaches half at
// three quarters of the time, 'outro' starts at half, and any other name, 'none' included, is
// linear.
float Smoothing(const TString& name)
{
    if (name == "introoutro")
        return -0.5f;
    if (name == "intro")
        return -0.75f;
    if (name == "outro")
        return 0.0f;
    return 1.0f;
}

// 'nowrap' runs back and forth; an empty or unknown name plays once.
int32_t FrameModeOf(const TString& name)
{
    if (name == "wrap")
        return AnimatedBitmap::kWrap;
    if (name == "nowrap")
        return AnimatedBitmap::kBounce;
    if (name == "random")
        return AnimatedBitmap::kRandom;
    return AnimatedBitmap::kPlayOnce;
}

// An empty or unknown name gives turns on a timer, which ReadChildren reports when the name is not
// empty.
int32_t ChildActionOf(const TString& name)
{
    if (name == "showall")
        return AnimatedBitmap::kShowAll;
    if (name == "random")
        return AnimatedBitmap::kRandomAfterCycle;
    if (name == "linear")
        return AnimatedBitmap::kInTurnAfterCycle;
    if (name == "randomnowait")
        return AnimatedBitmap::kRandomOnTimer;
    return AnimatedBitmap::kInTurnOnTimer;
}

} // namespace

// Lets Load read the same keys from a script table or from a window style; Int reads a number with
// default 0 through ScriptNumberToInt.
class AnimatedBitmap::KeySource
{
public:
    virtual ~KeySource() = default;
    virtual double Number(const char* key, double def) const = 0;
    virtual TString String(const char* key) const = 0;
    virtual bool Bool(const char* key, bool def) const = 0;
    // White when absent.
    virtual TVec4 Colour(const char* key) const = 0;
    // Owned by the caller; null when absent.
    virtual TLuaTable* Table(const char* key) const = 0;

    int32_t Int(const char* key) const { return ScriptNumberToInt(Number(key, 0)); }
};

namespace
{
// Holds a reference, so the table must outlive the Load that reads it.
class TableKeys : public AnimatedBitmap::KeySource
{
public:
    explicit TableKeys(const TLuaTable& table) : mTable(table) {}
    double Number(const char* key, double def) const override { return mTable.GetNumber(key, def); }
    TString String(const char* key) const override { return mTable.GetString(key, TString()); }
    bool Bool(const char* key, bool def) const override { return mTable.GetBool(key, def); }
    TVec4 Colour(const char* key) const override { return mTable.GetVec4(key, TVec4(1, 1, 1, 1)); }
    TLuaTable* Table(const char* key) const override { return mTable.GetTable(key); }

private:
    const TLuaTable& mTable;
};

class StyleKeys : public AnimatedBitmap::KeySource
{
public:
    explicit StyleKeys(TWindowStyle& style) : mStyle(style) {}
    double Number(const char* key, double def) const override { return mStyle.GetNumber(key, def); }
    TString String(const char* key) const override { return mStyle.GetString(key, TString()); }
    bool Bool(const char* key, bool def) const override { return mStyle.GetBool(key, def); }
    TVec4 Colour(const char* key) const override { return mStyle.GetColor(key, 1, 1, 1, 1); }
    TLuaTable* Table(const char* key) const override { return mStyle.GetTable(key); }

private:
    TWindowStyle& mStyle;
};
} // namespace

// Both constructors fill the bitmap through Load and differ only in where the keys come from.
AnimatedBitmap::AnimatedBitmap(const TLuaTable& table)
{
    Load(TableKeys(table));
}

AnimatedBitmap::AnimatedBitmap(TWindowStyle& style)
{
    Load(StyleKeys(style));
}

// The transform is released after the children, sounds and frames but before the sprite, since it
// writes into the sprite's draw spec.
AnimatedBitmap::~AnimatedBitmap()
{
    mChildren.clear();
    for (Block& block : mBlocks)
        block.mSound.reset();
    mFrameTextures.clear();
    // The transform's end removes the bitmap's transforms, so no end handler reaches it later.
    mTransform.reset();
    mSprite.reset();
}

std::shared_ptr<AnimatedBitmap> AnimatedBitmap::Create(const TLuaTable& table)
{
    return std::make_shared<AnimatedBitmap>(table);
}

// The sprite comes first: the transform is built over its draw spec.
void AnimatedBitmap::Load(const KeySource& keys)
{
    mSprite = TAnimatedSprite::Create(keys.Int("depth"));
    mTransform = std::make_unique<PlacedTransform2D>(&mSprite->GetSpec());
    mName = keys.String("name");
    // The frame speed and cross-fade are read now but stored only after the image source, just
    // before CreateSprites, which starts the frames when the speed is not 0.
    int32_t frameTime = keys.Int("framespeed");
    // A negative pause would let Update's catch-up loop run for ever: read it as none.
    mFrameDelay = std::max(keys.Int("framespeeddelay"), 0);
    mCenter.y = static_cast<float>(keys.Number("ycenter", kNoCenter));
    mCenter.x = static_cast<float>(keys.Number("xcenter", kNoCenter));
    mFlags = keys.Int("flags");
    bool crossFade = keys.Bool("crossfade", false);
    mFitToPixel = keys.Bool("fittopixel", false);
    // 0/0 or 1/0 would put the picture nowhere on screen: read as the key's default, and said.
    const auto finite = [&](const char* key, double def)
    {
        const double value = keys.Number(key, def);
        if (std::isfinite(value))
            return static_cast<float>(value);
        // Written as a script makes such a value.
        const char* written = std::isnan(value) ? "0/0" : value > 0 ? "1/0" : "-1/0";
        ReportError(TString::Format("Picture '%s' has \"%s\" = %s, no finite number: it is "
                                    "taken as %g",
                                    mName.c_str(), key, written, def)
                        .c_str(),
                    __FILE__, __LINE__, false);
        return static_cast<float>(def);
    };
    mTransform->SetUniformScale(finite("initialscale", 1.0));
    mTransform->SetRotationZ(finite("rotation", 0));
    mTransform->SetAlpha(finite("initialalpha", 1.0));
    mTransform->SetY(finite("y", 0));
    mTransform->SetX(finite("x", 0));
    mSprite->GetSpec().mColor = keys.Colour("tint");
    ReadImageSource(keys.String("image"));
    mFrameTime = frameTime;
    mCrossFade = crossFade;
    // With initialload false no textures load here, so SetFrameMode below finds no frames and the
    // sequence stays still until a later CreateSprites starts it.
    if (keys.Bool("initialload", true))
        CreateSprites();

    const TString mode = keys.String("animation");
    const int32_t initialFrame = keys.Int("initialframe");
    // Placed after CreateSprites so that the frame count it checks includes the loaded frames.
    SetFrameMode(mode, initialFrame, frameTime, crossFade);

    // The index is cast to the block kind, so this order is the kinds' order, the same order as
    // the end handlers in StartBlock.
    static const char* const kBlockKeys[kBlockCount] = {"move", "rotate", "alpha",
                                                        "fade", "path",   "scale"};
    for (int kind = 0; kind < kBlockCount; ++kind)
    {
        std::unique_ptr<TLuaTable> table(keys.Table(kBlockKeys[kind]));
        if (table == nullptr)
            continue;
        LoadBlock(static_cast<BlockKind>(kind), *table);
        // The path fault is reported here once, naming the picture; LoadBlock marked the block, so
        // its motion stays silent about it.
        if (kind == kPath)
            SayPathFault(TString::Format("Picture '%s'", mName.c_str()), mBlocks[kPath].mFileName);
    }
    std::unique_ptr<TLuaTable> children(keys.Table("children"));
    if (children != nullptr)
        ReadChildren(*children);
}

// A name with an .xml or .anm file beside it is an animation file; otherwise the name is read as a
// folder of frame files.
void AnimatedBitmap::ReadImageSource(const TString& image)
{
    mAnimationFile = TString();
    mFrameNames.clear();
    if (image.Length() == 0)
        return;
    if (FileExists(image + ".xml") || FileExists(image + ".anm"))
    {
        mAnimationFile = image;
        return;
    }
    // A folder of frame files: thumbnail databases are skipped, and only names as long as the
    // first belong to the series.
    TString cursor;
    while (NextFileInFolder(image, cursor, true))
    {
        if (cursor.Find(".db", 0, 0) >= 0)
            continue;
        // Example: after 'f001.png', 'f002.png' is kept and 'f1.png' is skipped.
        if (!mFrameNames.empty() && cursor.Length() != mFrameNames.front().Length())
            continue;
        mFrameNames.push_back(cursor);
    }
    // When no frame file is found, the name itself is the single frame.
    if (mFrameNames.empty())
        mFrameNames.push_back(image);
}

void AnimatedBitmap::ReadChildren(const TLuaTable& table)
{
    // Read before the list, because the first switch countdown below draws from these delays.
    mChildMinDelay = ReadDelay(table, "mindelay");
    mChildMaxDelay = ReadDelay(table, "maxdelay");
    const TString action = table.GetString("action", TString());
    mChildAction = ChildActionOf(action);
    // Any other word means the children take turns on a timer: one misspelt is said, as the
    // way it meant never comes.
    if (action.Length() > 0 && mChildAction == kInTurnOnTimer)
        ReportError(TString::Format("Picture '%s' has the \"children\" \"action\" '%s', which is "
                                    "none of 'showall', 'random', 'linear' and 'randomnowait': "
                                    "its children take turns on a timer",
                                    mName.c_str(), action.c_str())
                        .c_str(),
                    __FILE__, __LINE__, false);
    std::unique_ptr<TLuaTable> list(table.GetTable("list"));
    if (list == nullptr)
    {
        ReportError(TString::Format("Picture '%s' has a \"children\" table without its \"list\" "
                                    "of child pictures",
                                    mName.c_str())
                        .c_str(),
                    __FILE__, __LINE__, true);
        return;
    }
    TLuaObjectWrapper* key = nullptr;
    // Next hands over each entry, which is owned and freed here; entries that are not tables are
    // skipped.
    while (TLuaTable* entry = list->Next(&key))
    {
        std::unique_ptr<TLuaTable> owned(entry);
        if (owned->IsTable())
            mChildren.push_back(Create(*owned));
    }
    mChildCountdown = RandomInt(mChildMinDelay, mChildMaxDelay);
    // A stable sort, so children on the same layer keep the list's order; the turn then starts at
    // the first child after sorting.
    std::stable_sort(
        mChildren.begin(), mChildren.end(),
        [](const std::shared_ptr<AnimatedBitmap>& a, const std::shared_ptr<AnimatedBitmap>& b)
        { return a->mSprite->GetLayer() < b->mSprite->GetLayer(); });
    mCurrentChild = 0;
}

int32_t AnimatedBitmap::RandomInt(int32_t low, int32_t high)
{
    return mRandom.NextInt(low, high);
}

// True when the picture asks for it or a loaded move block does.
bool AnimatedBitmap::FitsToPixel() const
{
    return mFitToPixel || (mBlocks[kMove].mPresent && mBlocks[kMove].mFitToPixel);
}

// ---- images ----

int32_t AnimatedBitmap::GetFrameCount() const
{
    // An animation file counts the texture's frames, 0 when it failed to load; frame files count
    // the loaded textures, of which there are none before CreateSprites and after ReleaseTextures.
    if (mAnimationFile.Length() > 0)
    {
        std::shared_ptr<TAnimatedTexture> texture = mSprite->GetAnimatedTexture();
        return texture ? texture->GetFrameCount() : 0;
    }
    return static_cast<int32_t>(mFrameTextures.size());
}

void AnimatedBitmap::CreateSprites()
{
    if (mAnimationFile.Length() > 0)
    {
        // The width and height come from the texture or the first frame, and are 0 when it is
        // missing.
        std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(mAnimationFile);
        mSprite->SetTexture(texture);
        mWidth = texture ? static_cast<int32_t>(texture->GetWidth()) : 0;
        mHeight = texture ? static_cast<int32_t>(texture->GetHeight()) : 0;
    }
    else
    {
        mFrameTextures.clear();
        for (const TString& name : mFrameNames)
            mFrameTextures.push_back(TTexture::Get(name, 0));
        const std::shared_ptr<TTexture> first =
            mFrameTextures.empty() ? nullptr : mFrameTextures.front();
        mSprite->SetTexture(first);
        mWidth = first ? static_cast<int32_t>(first->GetWidth()) : 0;
        mHeight = first ? static_cast<int32_t>(first->GetHeight()) : 0;
    }
    const int32_t count = GetFrameCount();
    // A play-once sequence marked as finished shows its last frame, also through the step below.
    if (mCurrentFrame == -1)
        mCurrentFrame = mNextFrame = count - 1;
    // Frames run only when there are two or more and the frame time is not 0; the step shows
    // mNextFrame at once.
    if (count > 1 && mFrameTime != 0)
    {
        mAnimating = true;
        FrameStep();
    }

    TDrawSpec& spec = mSprite->GetSpec();
    spec.mFlags |= kDrawOrigin;
    // An origin given by both centre keys wins; otherwise flags 0 to 10 pick an alignment point of
    // the size just read, and any other flags leave the origin as it was.
    if (mCenter.x == kNoCenter || mCenter.y == kNoCenter)
    {
        if (mFlags >= 0 && mFlags < 11)
            SetDrawSpecAlignment(mTransform.get(), static_cast<uint32_t>(mFlags),
                                 static_cast<uint32_t>(mWidth), static_cast<uint32_t>(mHeight));
    }
    else
    {
        spec.mOrigin = mCenter;
    }
    for (auto& child : mChildren)
        child->CreateSprites();
}

// Children first; then this sprite shows no texture.
void AnimatedBitmap::ReleaseTextures()
{
    for (auto& child : mChildren)
        child->ReleaseTextures();
    mSprite->SetTexture(nullptr);
    mFrameTextures.clear();
    // Without frames a sequence played once cannot step to its end: it is put there (shown when
    // the frames come back), and its report is told, as the sequence will not end by itself.
    if (mAnimating && mFrameMode == kPlayOnce)
    {
        mAnimating = false;
        mCurrentFrame = -1;
        mCycleEnd.CutShort();
    }
}

int32_t AnimatedBitmap::GetWidth() const
{
    // The sprite's texture comes first; the current frame's texture stands in only for a series of
    // two or more frames whose current frame is in range; otherwise 0.
    if (std::shared_ptr<TTexture> texture = mSprite->GetTexture())
        return static_cast<int32_t>(texture->GetWidth());
    if (mFrameTextures.size() >= 2 && mCurrentFrame >= 0 &&
        static_cast<size_t>(mCurrentFrame) < mFrameTextures.size() &&
        mFrameTextures[static_cast<size_t>(mCurrentFrame)])
        return static_cast<int32_t>(mFrameTextures[static_cast<size_t>(mCurrentFrame)]->GetWidth());
    return 0;
}

int32_t AnimatedBitmap::GetHeight() const
{
    if (std::shared_ptr<TTexture> texture = mSprite->GetTexture())
        return static_cast<int32_t>(texture->GetHeight());
    if (mFrameTextures.size() >= 2 && mCurrentFrame >= 0 &&
        static_cast<size_t>(mCurrentFrame) < mFrameTextures.size() &&
        mFrameTextures[static_cast<size_t>(mCurrentFrame)])
        return static_cast<int32_t>(
            mFrameTextures[static_cast<size_t>(mCurrentFrame)]->GetHeight());
    return 0;
}

TVec2 AnimatedBitmap::GetPosition()
{
    TVec2 position(mTransform->GetX(), mTransform->GetY());
    // Example: (10.7, -0.5) becomes (10, -1).
    if (FitsToPixel())
        position = TVec2(std::floor(position.x), std::floor(position.y));
    return position;
}

TRect AnimatedBitmap::GetBounds(const TDrawSpec& parent)
{
    // Positions are cut to whole numbers through ScriptNumberToInt. Example: translation (100,
    // 50), origin (16, 16) and size 32 x 32 give (84, 34) to (116, 66); without the origin flag
    // the box is centred.
    const TDrawSpec spec = mSprite->GetSpec().Combine(parent);
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    int32_t left = ScriptNumberToInt(spec.mMatrix.m[2][0]);
    int32_t top = ScriptNumberToInt(spec.mMatrix.m[2][1]);
    if (spec.mFlags & kDrawOrigin)
    {
        left -= ScriptNumberToInt(spec.mOrigin.x);
        top -= ScriptNumberToInt(spec.mOrigin.y);
    }
    else
    {
        left -= width / 2;
        top -= height / 2;
    }
    return TRect(left, top, left + width, top + height);
}

std::vector<TString> AnimatedBitmap::CollectNames() const
{
    // The picture's own frame names come first, then each child's, depth first; an animation file
    // is not listed.
    std::vector<TString> names = mFrameNames;
    for (const auto& child : mChildren)
    {
        std::vector<TString> more = child->CollectNames();
        names.insert(names.end(), more.begin(), more.end());
    }
    return names;
}

std::vector<TString> AnimatedBitmap::GetMissingPictures() const
{
    std::vector<TString> missing;
    if (mAnimationFile.Length() > 0)
    {
        if (mSprite->GetAnimatedTexture() == nullptr)
            missing.push_back(mAnimationFile);
    }
    else
    {
        // Only frames that were loaded are checked, so before CreateSprites nothing counts as
        // missing.
        for (size_t i = 0; i < mFrameNames.size() && i < mFrameTextures.size(); ++i)
            if (mFrameNames[i].Length() > 0 && mFrameTextures[i] == nullptr)
                missing.push_back(mFrameNames[i]);
    }
    for (const auto& child : mChildren)
    {
        std::vector<TString> more = child->GetMissingPictures();
        missing.insert(missing.end(), more.begin(), more.end());
    }
    return missing;
}

std::vector<TString> AnimatedBitmap::CollectEntries() const
{
    std::vector<TString> entries;
    if (mName.Length() > 0)
        entries.push_back(mName);
    for (const auto& child : mChildren)
    {
        std::vector<TString> more = child->CollectEntries();
        entries.insert(entries.end(), more.begin(), more.end());
    }
    return entries;
}

// ---- frames ----

void AnimatedBitmap::SetFrameMode(const TString& mode, int32_t initialFrame, int32_t frameTime,
                                  bool crossFade, const Callback* cycleEnd)
{
    // A callback pointer is wrapped as a handle that reports only the end; null gives an empty
    // handle.
    SetFrameMode(mode, initialFrame, frameTime, crossFade,
                 cycleEnd != nullptr ? WaitHandle::EndOnly(*cycleEnd) : WaitHandle());
}

void AnimatedBitmap::SetFrameMode(const TString& mode, int32_t initialFrame, int32_t frameTime,
                                  bool crossFade, WaitHandle cycleEnd)
{
    // The sequence it replaces will not end: its report is told, once the new one is in place
    // (whoever hears it may load this bitmap again).
    WaitHandle replaced = std::move(mCycleEnd);
    mCycleEnd = std::move(cycleEnd);
    mFrameMode = FrameModeOf(mode);
    mForward = frameTime >= 0;
    // A negative frame time plays backwards at its size; the max keeps the negation from
    // overflowing, so -2147483648 becomes 2147483647.
    mFrameTime = frameTime >= 0 ? frameTime : -std::max(frameTime, -2147483647);
    mCrossFade = crossFade;
    mAnimating = mFrameTime > 0 && GetFrameCount() >= 2;
    mTimeLeft = mFrameTime;
    mNextFrame = initialFrame;
    // The step shows initialFrame and may already end the cycle (play-once at the last frame, for
    // example), telling the new handle; a running sequence then goes on from frame 0 to frame 1.
    FrameStep();
    if (mAnimating)
    {
        mNextFrame = 1;
        mCurrentFrame = 0;
    }
    replaced.CutShort();
}

void AnimatedBitmap::ShowFrame(int32_t frame)
{
    // Frame files switch texture only for an index in range, so -1 or one past the end leaves the
    // shown texture in place.
    if (mAnimationFile.Length() > 0)
        mSprite->SetFrame(frame);
    else if (frame >= 0 && static_cast<size_t>(frame) < mFrameTextures.size())
        mSprite->SetTexture(mFrameTextures[static_cast<size_t>(frame)]);
}

void AnimatedBitmap::FrameStep()
{
    const int32_t count = GetFrameCount();
    // Without frames there is nothing to show: the step would index frame -1.
    if (count <= 0)
        return;
    mCurrentFrame = mNextFrame;
    ShowFrame(mCurrentFrame);

    bool cycleEnded = false;
    // Random mode never ends a cycle; its loop needs two frames to find a different one.
    if (mFrameMode == kRandom)
    {
        // A single frame has no other to go to: it stays.
        if (count < 2)
            mNextFrame = mCurrentFrame;
        else
            do
                mNextFrame = RandomInt(0, count - 1);
            while (mNextFrame == mCurrentFrame);
    }
    else if (mForward)
    {
        // Example with three frames: wrap runs 0, 1, 2, 0, ending its cycle at 2; back and forth
        // runs 0, 1, 2, 1, 0 and ends its cycle only on reaching 0 again; play once stops at 2.
        if (mCurrentFrame == count - 1)
        {
            if (mFrameMode == kPlayOnce)
            {
                mAnimating = false;
                cycleEnded = true;
            }
            else if (mFrameMode == kWrap)
            {
                mNextFrame = 0;
                cycleEnded = true;
            }
            else
            {
                mForward = false;
                mNextFrame = mCurrentFrame - 1;
            }
        }
        else
        {
            // The min turns a current frame past the end, which an initial frame may be, into a
            // step to the last frame.
            mNextFrame = std::min(mCurrentFrame + 1, count - 1);
        }
    }
    else
    {
        if (mCurrentFrame == 0)
        {
            if (mFrameMode == kPlayOnce)
            {
                mAnimating = false;
                cycleEnded = true;
            }
            else if (mFrameMode == kWrap)
            {
                mNextFrame = count - 1;
                cycleEnded = true;
            }
            else
            {
                mForward = true;
                mNextFrame = 1;
                cycleEnded = true;
            }
        }
        else
        {
            mNextFrame = mCurrentFrame - 1;
        }
    }

    if (cycleEnded)
    {
        mCycleEnded = true;
        // The pause after a cycle lengthens the wait before the next frame.
        mTimeLeft = AddDelays(mTimeLeft, mFrameDelay);
        // Last: the report may load this bitmap again.
        mCycleEnd.Tell(mTransform.get(), 0);
    }
}

// ---- per frame ----

void AnimatedBitmap::Update()
{
    if (mPaused)
        return;
    const DeltaTime* clock = DeltaTime::Instance();
    // Milliseconds since the last frame; without a clock nothing advances.
    const uint32_t step = clock != nullptr ? clock->GetStep() : 0;

    mCycleEnded = false;
    if (mAnimating && mFrameTime > 0)
    {
        // Catches up on several frames in one call. Example: frame time 100, 30 left and a step of
        // 250 give three steps that leave 20 elapsed, so 80 remain. The loop stops early when a
        // play-once sequence ends.
        int64_t e = step;
        if (e > mTimeLeft)
        {
            do
            {
                e -= mTimeLeft;
                mTimeLeft = mFrameTime;
                FrameStep();
            } while (mAnimating && e > mTimeLeft);
        }
        // After such an end, the elapsed time can exceed what is left and make the remainder
        // negative; the floor keeps it within an int.
        mTimeLeft = static_cast<int32_t>(std::max<int64_t>(mTimeLeft - e, INT32_MIN));
    }

    for (Block& block : mBlocks)
    {
        SoundEffect* sound = block.mSound.get();
        // A pending of -1 means no sound waits. Example: 50 with steps of 16 counts down 34, 18, 2
        // and starts on the fourth update.
        if (sound == nullptr || sound->mPending < 0)
            continue;
        if (static_cast<uint32_t>(sound->mPending) <= step)
        {
            sound->mPending = -1;
            sound->Start();
        }
        else
        {
            sound->mPending -= static_cast<int32_t>(step);
        }
    }

    if (!mChildren.empty())
    {
        if (mChildAction == kShowAll)
        {
            for (auto& child : mChildren)
                child->Update();
        }
        else
        {
            // The after-cycle actions move the countdown only in updates where the current child's
            // previous update ended a cycle, while the timer actions count every update. Only the
            // current child is updated, so the other children stand still.
            const bool waitForCycle =
                mChildAction == kRandomAfterCycle || mChildAction == kInTurnAfterCycle;
            if (!waitForCycle || mChildren[mCurrentChild]->mCycleEnded)
            {
                if (mChildCountdown <= static_cast<int64_t>(step))
                {
                    const bool random =
                        mChildAction == kRandomAfterCycle || mChildAction == kRandomOnTimer;
                    // A random pick may choose the same child again.
                    mCurrentChild = random ? static_cast<size_t>(RandomInt(
                                                 0, static_cast<int32_t>(mChildren.size()) - 1))
                                           : (mCurrentChild + 1) % mChildren.size();
                    mChildCountdown = RandomInt(mChildMinDelay, mChildMaxDelay);
                }
                else
                {
                    mChildCountdown -= static_cast<int32_t>(step);
                }
            }
            mChildren[mCurrentChild]->Update();
        }
    }

    for (int kind = 0; kind < kBlockCount; ++kind)
    {
        Block& block = mBlocks[kind];
        // A countdown of -1 means the block waits for nothing, and 0 starts it at the next update
        // even with a step of 0. It is set to -1 before StartBlock, so a start that finds no
        // manager leaves the block stopped.
        if (block.mCountdown < 0)
            continue;
        if (static_cast<uint32_t>(block.mCountdown) <= step)
        {
            block.mCountdown = -1;
            StartBlock(static_cast<BlockKind>(kind));
        }
        else
        {
            block.mCountdown -= static_cast<int32_t>(step);
        }
    }
}

// ---- blocks ----

void AnimatedBitmap::LoadBlock(BlockKind kind, const TLuaTable& table, const Callback* endCallback)
{
    LoadBlock(kind, table,
              endCallback != nullptr ? WaitHandle::EndOnly(*endCallback) : WaitHandle());
}

void AnimatedBitmap::LoadBlock(BlockKind kind, const TLuaTable& table, WaitHandle end)
{
    Block& block = mBlocks[kind];
    // The block it replaces will not end: its report is told once this one is in place (whoever
    // hears it may load this bitmap again).
    WaitHandle replaced = std::move(block.mEndReport);
    // Resets every field, the sound included.
    block = Block();
    block.mPresent = true;
    auto number = [&table](const char* key, double def = 0)
    { return static_cast<float>(table.GetNumber(key, def)); };
    auto integer = [&table](const char* key) { return ScriptNumberToInt(table.GetNumber(key, 0)); };
    auto delay = [&table](const char* key) { return ReadDelay(table, key); };
    block.mLoop = table.GetBool("loop", false);
    block.mOscillate = table.GetBool("oscillate", false);
    block.mSmoothing = Smoothing(table.GetString("smoothing", "none"));
    // A negative duration is kept here and read as 0 when the instructions are made.
    block.mDuration = integer("duration");
    block.mInitialDelay = delay("initialdelay");
    switch (kind)
    {
    case kMove:
        block.mBegin = TVec2(number("beginx"), number("beginy"));
        block.mEnd = TVec2(number("endx"), number("endy"));
        block.mMinDelay = delay("mindelay");
        block.mMaxDelay = delay("maxdelay");
        block.mFitToPixel = table.GetBool("fittopixel", false);
        block.mAnchored = table.GetBool("anchored", true);
        block.mRandomStart = table.GetBool("randomstart", false);
        break;
    case kRotate:
        block.mBegin.x = number("beginrotation");
        block.mEnd.x = number("endrotation");
        block.mDelay = delay("forwarddelay");
        block.mBackDelay = delay("backwarddelay");
        break;
    case kAlpha:
        block.mBegin.x = number("minopacity");
        block.mEnd.x = number("maxopacity");
        block.mMinDelay = delay("mindelay");
        block.mMaxDelay = delay("maxdelay");
        block.mRandomOpacity = table.GetBool("randomopacity", false);
        break;
    case kFade:
        block.mBegin.x = number("beginopacity");
        block.mEnd.x = number("endopacity");
        block.mDelay = delay("delay");
        break;
    case kPath:
        block.mFileName = table.GetString("filename", TString());
        block.mRotate = table.GetBool("rotate", false);
        block.mDelay = delay("delay");
        // Said once by whoever wrote the motion (the picture's own table, or an animation), not at
        // each start: a looping path is loaded again at every run.
        block.mPathUnread = PathFault(block.mFileName).Length() > 0;
        break;
    case kScale:
        block.mBegin.x = number("beginscale");
        block.mEnd.x = number("endscale");
        block.mDelay = delay("delay");
        break;
    default:
        return;
    }
    // The end report and the sound are set before the first start, because a random-start move
    // begins at once and schedules its sound.
    block.mEndReport = std::move(end);
    std::unique_ptr<TLuaTable> sound(table.GetTable("sound"));
    if (sound != nullptr)
        block.mSound = SoundEffect::Create(*sound);

    switch (kind)
    {
    case kMove:
        // A random-start move begins now from a point along its way; otherwise the first run waits
        // the initial delay plus one random pause.
        if (block.mRandomStart)
            StartMoveFromRandomPoint();
        else
            block.mCountdown =
                AddDelays(block.mInitialDelay, RandomInt(block.mMinDelay, block.mMaxDelay));
        break;
    case kRotate:
        block.mCountdown = AddDelays(block.mInitialDelay, block.mDelay);
        break;
    case kAlpha:
        // The flicker's first wait is one random pause, with no initial delay.
        block.mCountdown = RandomInt(block.mMinDelay, block.mMaxDelay);
        break;
    default:
        block.mCountdown = AddDelays(block.mInitialDelay, block.mDelay);
        break;
    }
    replaced.CutShort();
}

// An empty result means the path can be moved along; otherwise the text completes a sentence after
// "whose \"filename\"". An empty or unreadable file gives 'cannot be read', and a readable one is
// loaded by a silent probe to count its points; one point, for example, gives "holds 1 point".
TString AnimatedBitmap::PathFault(const TString& fileName)
{
    TFile file;
    if (fileName.Length() > 0 && file.Open(fileName, kFileReadBinary) && file.Length() > 0)
    {
        file.Close();
        // Read as the motion reads it: fewer than two points give no way to move along.
        const TM_MovePath probe(0, fileName, kFromCurrent2, false, 0.0f, 0.0f, false);
        if (probe.mPoints.size() >= 2)
            return TString();
        return TString::Format("'%s' holds %zu point%s: it needs two or more to move along",
                               fileName.c_str(), probe.mPoints.size(),
                               probe.mPoints.size() == 1 ? "" : "s");
    }
    return fileName.Length() == 0
               ? TString("is missing: it does not move along it")
               : TString::Format("'%s' cannot be read: it does not move along it",
                                 fileName.c_str());
}

void AnimatedBitmap::SayPathFault(const TString& who, const TString& fileName)
{
    // who is the sentence's subject, such as "Picture 'name'".
    const TString fault = PathFault(fileName);
    if (fault.Length() > 0)
        ReportError(TString::Format("%s has a \"path\" motion whose \"filename\" %s", who.c_str(),
                                    fault.c_str())
                        .c_str(),
                    __FILE__, __LINE__, false);
}

void AnimatedBitmap::RemoveTransforms()
{
    if (TransformManager* manager = TransformManager::Instance())
        manager->RemoveTransforms(mTransform.get());
    // A block still counting down starts later and ends as usual; one that was running has lost
    // its transform, and with it its end.
    for (Block& block : mBlocks)
        if (block.mCountdown < 0)
            block.mEndReport.CutShort();
}

// True while a held end report can still come, because its block waits to start or the manager
// still knows its transform id (0 means none), or while a held cycle report has a running sequence
// of two or more frames.
bool AnimatedBitmap::CanStillReport() const
{
    const TransformManager* manager = TransformManager::Instance();
    for (const Block& block : mBlocks)
        if (block.mEndReport.IsHeld() &&
            (block.mCountdown >= 0 || (manager != nullptr && block.mTransformId != 0 &&
                                       manager->HasTransform(block.mTransformId))))
            return true;
    return mCycleEnd.IsHeld() && mAnimating && mFrameTime > 0 && GetFrameCount() >= 2;
}

void AnimatedBitmap::ScheduleSound(Block& block)
{
    // The sound's own start delay is counted down by Update from the next update on.
    if (block.mSound)
        block.mSound->mPending = block.mSound->GetStartDelay();
}

// Builds one instruction list for the block and gives it to the manager with an end callback for
// the block's kind; without a manager nothing starts and the block stays stopped.
void AnimatedBitmap::StartBlock(BlockKind kind)
{
    TransformManager* manager = TransformManager::Instance();
    if (manager == nullptr)
        return;
    Block& block = mBlocks[kind];
    auto* list = new TM_InstructionList;
    const uint32_t duration = InstructionMs(block.mDuration);
    // Indexed by kind, in the order of kBlockKeys.
    static const Callback::Function kHandlers[kBlockCount] = {
        &OnMoveEnd, &OnRotateEnd, &OnAlphaEnd, &OnFadeEnd, &OnPathEnd, &OnScaleEnd};
    // Oscillation adds the way back; the alpha and path cases set it otherwise below.
    bool back = block.mOscillate;
    switch (kind)
    {
    case kMove:
        list->push_back(
            new TM_Move(duration, block.mAnchored, block.mEnd, block.mBegin, 0, block.mSmoothing));
        break;
    case kRotate:
        list->push_back(
            new TM_Rotate(duration, true, block.mEnd.x, block.mBegin.x, 0, block.mSmoothing));
        break;
    case kAlpha:
        if (block.mRandomOpacity)
        {
            // Alpha runs for 1 ms, a jump to a new opacity rather than a fade. With random opacity
            // both ends are drawn from the begin..end span: 0.2..0.8 with draws 0.5 and 0.25 gives
            // a jump from 0.5 to 0.35.
            const float span = block.mEnd.x - block.mBegin.x;
            const auto from = static_cast<float>(block.mBegin.x + span * mRandom.NextDouble());
            const auto to = static_cast<float>(block.mBegin.x + span * mRandom.NextDouble());
            list->push_back(new TM_Alpha(1, to, from, 0, 1.0f));
        }
        else
        {
            list->push_back(new TM_Alpha(1, block.mEnd.x, block.mBegin.x, 0, 1.0f));
        }
        // A fixed flicker always jumps back after a random pause; a random flicker and the path
        // never get a way back.
        back = !block.mRandomOpacity;
        break;
    case kFade:
        list->push_back(new TM_Alpha(duration, block.mEnd.x, block.mBegin.x, 0, block.mSmoothing));
        break;
    case kPath:
        list->push_back(new TM_MovePath(duration, block.mFileName, kFromCurrent2, block.mRotate,
                                        0.0f, block.mSmoothing, !block.mPathUnread));
        back = false;
        break;
    case kScale:
        list->push_back(new TM_Scale(duration, block.mEnd.x, block.mBegin.x, 0, block.mSmoothing));
        break;
    default:
        // No other kind has an instruction, so the list is freed, as nothing took it.
        delete list;
        return;
    }
    // The id is kept for CanStillReport and names the transform that the way back joins.
    const uint32_t id =
        manager->AddTransform(mTransform.get(), list, nullptr, new Callback(this, kHandlers[kind]));
    block.mTransformId = id;
    if (back)
        AppendBackList(kind, id);
    ScheduleSound(block);
}

void AnimatedBitmap::StartMoveFromRandomPoint()
{
    TransformManager* manager = TransformManager::Instance();
    Block& block = mBlocks[kMove];
    // The move starts now, not on a countdown; with no manager it does not start at all.
    block.mCountdown = -1;
    if (manager == nullptr)
        return;
    // r lies in 0..1; the move starts at that share of the way and takes the remaining share of
    // its time. Example: begin (0, 0), end (100, 0), 1000 ms and r 0.25 give a move from (25, 0)
    // in 750 ms.
    const double r = static_cast<double>(mRandom.Next()) / 4294967296.0;
    const TVec2 from(static_cast<float>(block.mBegin.x + (block.mEnd.x - block.mBegin.x) * r),
                     static_cast<float>(block.mBegin.y + (block.mEnd.y - block.mBegin.y) * r));
    const auto duration =
        static_cast<uint32_t>(static_cast<double>(InstructionMs(block.mDuration)) * (1.0 - r));
    auto* list = new TM_InstructionList;
    list->push_back(new TM_Move(duration, block.mAnchored, block.mEnd, from, 0, block.mSmoothing));
    const uint32_t id =
        manager->AddTransform(mTransform.get(), list, nullptr, new Callback(this, &OnMoveEnd));
    block.mTransformId = id;
    if (block.mOscillate)
        AppendBackList(kMove, id);
    ScheduleSound(block);
}

// The way back runs from end to begin after its own delay: a random pause for move and alpha, the
// backward delay for rotate, and the delay for fade and scale. It is passed to the manager's
// FindTransform with the forward transform's id.
void AnimatedBitmap::AppendBackList(BlockKind kind, uint32_t id)
{
    Block& block = mBlocks[kind];
    const uint32_t duration = InstructionMs(block.mDuration);
    auto* list = new TM_InstructionList;
    switch (kind)
    {
    case kMove:
        list->push_back(new TM_Move(duration, block.mAnchored, block.mBegin, block.mEnd,
                                    InstructionMs(RandomInt(block.mMinDelay, block.mMaxDelay)),
                                    block.mSmoothing));
        break;
    case kRotate:
        list->push_back(new TM_Rotate(duration, true, block.mBegin.x, block.mEnd.x,
                                      InstructionMs(block.mBackDelay), block.mSmoothing));
        break;
    case kAlpha:
        list->push_back(new TM_Alpha(1, block.mBegin.x, block.mEnd.x,
                                     InstructionMs(RandomInt(block.mMinDelay, block.mMaxDelay)),
                                     1.0f));
        break;
    case kFade:
        list->push_back(new TM_Alpha(duration, block.mBegin.x, block.mEnd.x,
                                     InstructionMs(block.mDelay), block.mSmoothing));
        break;
    case kScale:
        list->push_back(new TM_Scale(duration, block.mBegin.x, block.mEnd.x,
                                     InstructionMs(block.mDelay), block.mSmoothing));
        break;
    default:
        delete list;
        return;
    }
    TransformManager::Instance()->FindTransform(id, list);
}

// Schedules the next run, then tells the report last, since whoever hears it may load this bitmap
// again. A looping move and the flicker wait a random pause; other looping kinds wait their delay
// without the initial delay; non-looping blocks stay stopped.
void AnimatedBitmap::OnBlockEnd(BlockKind kind, uint32_t id)
{
    Block& block = mBlocks[kind];
    switch (kind)
    {
    case kMove:
        if (block.mLoop)
            block.mCountdown = RandomInt(block.mMinDelay, block.mMaxDelay);
        break;
    case kAlpha:
        // The flicker never stops.
        block.mCountdown = RandomInt(block.mMinDelay, block.mMaxDelay);
        break;
    default:
        if (block.mLoop)
            block.mCountdown = block.mDelay;
        break;
    }
    block.mEndReport.Tell(mTransform.get(), id);
}

// Static handlers for the manager's callback: the object is the bitmap given to Callback in
// StartBlock.
void AnimatedBitmap::OnMoveEnd(void* object, TM_Transform*, uint32_t id)
{
    static_cast<AnimatedBitmap*>(object)->OnBlockEnd(kMove, id);
}

void AnimatedBitmap::OnRotateEnd(void* object, TM_Transform*, uint32_t id)
{
    static_cast<AnimatedBitmap*>(object)->OnBlockEnd(kRotate, id);
}

void AnimatedBitmap::OnAlphaEnd(void* object, TM_Transform*, uint32_t id)
{
    static_cast<AnimatedBitmap*>(object)->OnBlockEnd(kAlpha, id);
}

void AnimatedBitmap::OnFadeEnd(void* object, TM_Transform*, uint32_t id)
{
    static_cast<AnimatedBitmap*>(object)->OnBlockEnd(kFade, id);
}

void AnimatedBitmap::OnPathEnd(void* object, TM_Transform*, uint32_t id)
{
    static_cast<AnimatedBitmap*>(object)->OnBlockEnd(kPath, id);
}

void AnimatedBitmap::OnScaleEnd(void* object, TM_Transform*, uint32_t id)
{
    static_cast<AnimatedBitmap*>(object)->OnBlockEnd(kScale, id);
}

// ---- drawing, pausing ----

void AnimatedBitmap::Draw(const TDrawSpec& parent)
{
    TDrawSpec spec = parent;
    if (FitsToPixel())
    {
        // So that the combined position falls on whole pixels.
        const float px = mTransform->GetX();
        const float py = mTransform->GetY();
        // Example: a parent x of 10.4 and an own x of 5.7 give 10 + 5 - 5.7 = 9.3, which with the
        // own 5.7 makes 15.
        spec.mMatrix.m[2][0] = std::floor(spec.mMatrix.m[2][0]) + std::floor(px) - px;
        spec.mMatrix.m[2][1] = std::floor(spec.mMatrix.m[2][1]) + std::floor(py) - py;
    }
    // Children on layer 0 or below are drawn first, behind the picture; only the current child is
    // drawn unless all are shown.
    const TDrawSpec childSpec = mSprite->GetSpec().Combine(spec);
    const bool all = mChildAction == kShowAll;
    for (size_t i = 0; i < mChildren.size(); ++i)
        if ((all || i == mCurrentChild) && mChildren[i]->mSprite->GetLayer() <= 0)
            mChildren[i]->Draw(childSpec);

    if (mCrossFade && GetFrameCount() >= 2 && mFrameTime > 0)
    {
        // f is the share of the frame's time still left: with a frame time of 100 and 25 left, the
        // next frame is drawn at 0.75 and the current one at 0.25. The current frame is shown
        // last, so the sprite is left on it.
        const float f = static_cast<float>(mTimeLeft) / static_cast<float>(mFrameTime);
        ShowFrame(mNextFrame);
        mSprite->Draw(TDrawSpec(TVec2(0, 0), 1.0f - f, 1.0f).Combine(spec), -1);
        ShowFrame(mCurrentFrame);
        mSprite->Draw(TDrawSpec(TVec2(0, 0), f, 1.0f).Combine(spec), -1);
    }
    else
    {
        ShowFrame(mCurrentFrame);
        mSprite->Draw(spec, -1);
    }

    // Children on layer 1 or above are drawn after the picture, from a whole-pixel position.
    TDrawSpec above = childSpec;
    above.mMatrix.m[2][0] = std::floor(above.mMatrix.m[2][0]);
    above.mMatrix.m[2][1] = std::floor(above.mMatrix.m[2][1]);
    for (size_t i = 0; i < mChildren.size(); ++i)
        if ((all || i == mCurrentChild) && mChildren[i]->mSprite->GetLayer() >= 1)
            mChildren[i]->Draw(above);
}

void AnimatedBitmap::Pause()
{
    // The flag stops Update; the transforms, sounds and children are paused along with it.
    mPaused = true;
    if (TransformManager* manager = TransformManager::Instance())
        manager->PauseTransforms(mTransform.get());
    for (Block& block : mBlocks)
        if (block.mSound)
            block.mSound->Pause();
    for (auto& child : mChildren)
        child->Pause();
}

void AnimatedBitmap::Resume()
{
    mPaused = false;
    if (TransformManager* manager = TransformManager::Instance())
        manager->ResumeTransforms(mTransform.get());
    for (Block& block : mBlocks)
        if (block.mSound)
            block.mSound->Resume();
    for (auto& child : mChildren)
        child->Resume();
}

// ---- restart operations ----

void AnimatedBitmap::RestartFrames(const TString& mode, int32_t initialFrame, int32_t frameTime,
                                   bool crossFade)
{
    // A play-once sequence with a frame time is not played again: it is marked finished (-1, which
    // CreateSprites turns into the last frame) and its report is cut. Every other case starts over
    // through SetFrameMode.
    if (FrameModeOf(mode) == kPlayOnce && frameTime != 0)
    {
        mCurrentFrame = -1;
        // The sequence that ran is put at its end: it will not end by itself any more.
        mCycleEnd.CutShort();
        return;
    }
    SetFrameMode(mode, initialFrame, frameTime, crossFade);
}

void AnimatedBitmap::RestartMove(const TLuaTable& table)
{
    // A looping block is loaded again and runs anew; otherwise the motion jumps to where it would
    // stop, which is begin when it oscillates and end otherwise.
    if (table.GetBool("loop", false))
    {
        LoadBlock(kMove, table);
        return;
    }
    const bool oscillate = table.GetBool("oscillate", false);
    const auto x = static_cast<float>(table.GetNumber(oscillate ? "beginx" : "endx", 0));
    const auto y = static_cast<float>(table.GetNumber(oscillate ? "beginy" : "endy", 0));
    // Anchored values are a place; otherwise they are added. Example: a current x of 40 and an
    // endx of 20 give 20 when anchored and 60 when not.
    if (table.GetBool("anchored", true))
    {
        mTransform->SetX(x);
        mTransform->SetY(y);
    }
    else
    {
        mTransform->SetX(mTransform->GetX() + x);
        mTransform->SetY(mTransform->GetY() + y);
    }
}

void AnimatedBitmap::RestartRotate(const TLuaTable& table)
{
    if (table.GetBool("loop", false))
    {
        LoadBlock(kRotate, table);
        return;
    }
    const bool oscillate = table.GetBool("oscillate", false);
    mTransform->SetRotationZ(
        static_cast<float>(table.GetNumber(oscillate ? "beginrotation" : "endrotation", 0)));
}

void AnimatedBitmap::RestartFade(const TLuaTable& table)
{
    if (table.GetBool("loop", false))
    {
        LoadBlock(kFade, table);
        return;
    }
    const bool oscillate = table.GetBool("oscillate", false);
    mTransform->SetAlpha(
        static_cast<float>(table.GetNumber(oscillate ? "beginopacity" : "endopacity", 0)));
}

void AnimatedBitmap::RestartScale(const TLuaTable& table)
{
    if (table.GetBool("loop", false))
    {
        LoadBlock(kScale, table);
        return;
    }
    const bool oscillate = table.GetBool("oscillate", false);
    mTransform->SetUniformScale(
        static_cast<float>(table.GetNumber(oscillate ? "beginscale" : "endscale", 0)));
}

void AnimatedBitmap::RestartPath(const TLuaTable& table)
{
    // Set up in place rather than through LoadBlock, so the block's end report, sound and other
    // keys stay. The path starts at once with no countdown, and mPathUnread keeps its motion
    // silent about a faulty file.
    Block& block = mBlocks[kPath];
    block.mPresent = true;
    block.mFileName = table.GetString("filename", TString());
    block.mDuration = ScriptNumberToInt(table.GetNumber("duration", 0));
    block.mRotate = table.GetBool("rotate", false);
    block.mLoop = table.GetBool("loop", false);
    block.mDelay = ReadDelay(table, "delay");
    block.mSmoothing = Smoothing(table.GetString("smoothing", "none"));
    block.mPathUnread = PathFault(block.mFileName).Length() > 0;
    block.mCountdown = -1;
    StartBlock(kPath);
}
