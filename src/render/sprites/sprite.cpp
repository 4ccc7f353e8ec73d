// Sprites: the tree with its layer order, drawing, bounds and the hit test through a 4 x 4 alpha
// render target; animated sprites over their frame state and its script tasks.
#include "render/sprites/sprite.h"

#include "platform/shell/application.h"
#include "platform/config/config.h"
#include "platform/shell/task.h"
#include "render/sprites/animated_texture.h"
#include "render/renderer/renderer.h"
#include "render/textures/texture.h"
#include "script/script.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
// Counts sprites across every thread; each constructor and destructor publishes the new total, so
// the config value follows the count without anyone polling it.
std::atomic<int> gSpriteCount{0};

void PublishSpriteCount(int count)
{
    SetConfig("current_sprite_count", TString::Format("%d", count));
}

// Owns the hit test's target for the application's lifetime: the restore-task list deletes it at
// teardown, so no texture outlives the display it was made for.
class THitTestTargetOwner : public TTask
{
public:
    explicit THitTestTargetOwner(std::shared_ptr<TTexture> texture) : mTexture(std::move(texture))
    {
    }
    bool Run() override { return true; }

private:
    std::shared_ptr<TTexture> mTexture;
};

// The shared 4 x 4 alpha texture, made on first use.
std::shared_ptr<TTexture> HitTestTarget()
{
    // Only a weak reference is held here, so the texture lives as long as its owner task (or the
    // kept copy below); once that lets go, the next call makes a fresh one.
    static std::weak_ptr<TTexture> shared;
    if (auto existing = shared.lock())
        return existing;
    auto texture = TTexture::Create(4, 4, true);
    if (!texture)
        return nullptr;
    shared = texture;
    if (TApplication* application = TApplication::Get())
    {
        application->AddRestoreTask(new THitTestTargetOwner(texture));
    }
    else
    {
        // A display without an application (tools, benchmarks) keeps it for the process.
        static std::shared_ptr<TTexture> kept;
        kept = texture;
    }
    return texture;
}

// Truncated toward zero.
int32_t Truncate(float v)
{
    return static_cast<int32_t>(std::trunc(v));
}
} // namespace

TSprite::TSprite(int32_t layer) : mLayer(layer)
{
    // The count is bumped and published in the same expression, so the published string is the
    // value this construction produced.
    PublishSpriteCount(++gSpriteCount);
}

TSprite::~TSprite()
{
    // Children hold only a raw back pointer to their parent, so it is cleared before this sprite
    // goes away.
    for (auto& child : mChildren)
        child->mParent = nullptr;
    PublishSpriteCount(--gSpriteCount);
}

int TSprite::GetSpriteCount()
{
    return gSpriteCount;
}

std::shared_ptr<TSprite> TSprite::Create(int32_t layer, const std::shared_ptr<TTexture>& texture)
{
    auto sprite = std::make_shared<TSprite>(layer);
    if (texture)
        sprite->SetTexture(texture);
    return sprite;
}

void TSprite::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    mTexture = texture;
}

uint32_t TSprite::GetTextureWidth() const
{
    return mTexture != nullptr ? mTexture->GetWidth() : 0;
}

void TSprite::SetLayer(int32_t layer)
{
    if (layer == mLayer)
        return;
    // The parent keeps its children sorted by layer, so a change has to re-sort the parent's list;
    // an unchanged layer returns early and skips the sort.
    mLayer = layer;
    if (mParent)
        mParent->SortChildren();
}

void TSprite::SortChildren()
{
    // The sort is stable, so children on equal layers keep the order they were added in; Draw
    // relies on this order to split the children into those behind and those in front of the
    // texture.
    std::stable_sort(mChildren.begin(), mChildren.end(),
                     [](const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b)
                     { return a->mLayer < b->mLayer; });
}

void TSprite::AddChild(const std::shared_ptr<TSprite>& child)
{
    // A null child, the sprite itself, or a child already here is ignored, so a child never
    // appears twice in the list.
    if (!child || child->mParent == this || child.get() == this)
        return;
    // Held here while the old parent lets go of its reference.
    std::shared_ptr<TSprite> keep = child;
    if (child->mParent)
        child->mParent->RemoveChild(child);
    mChildren.push_back(child);
    SortChildren();
    child->mParent = this;
}

bool TSprite::RemoveChild(const std::shared_ptr<TSprite>& child)
{
    auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found == mChildren.end())
        return false;
    child->mParent = nullptr;
    mChildren.erase(found);
    return true;
}

void TSprite::RemoveAllChildren()
{
    for (auto& child : mChildren)
        child->mParent = nullptr;
    mChildren.clear();
}

// Depth counts down by one per level; a negative depth never reaches 0, so the whole subtree is
// drawn.
void TSprite::Draw(const TDrawSpec& parent, int depth)
{
    if (!mVisible)
        return;
    const TDrawSpec spec = mSpec.Combine(parent);
    size_t next = 0;
    // Children on negative layers come first in the sorted list and are drawn behind this sprite's
    // texture; the second loop resumes at the same index and draws the rest in front.
    if (depth != 0)
        for (; next < mChildren.size() && mChildren[next]->mLayer < 0; ++next)
            mChildren[next]->Draw(spec, depth - 1);
    if (mTexture)
        mTexture->Draw(spec);
    if (depth != 0)
        for (; next < mChildren.size(); ++next)
            mChildren[next]->Draw(spec, depth - 1);
}

void TSprite::GetBounds(TRect& out, const TDrawSpec& parent, int depth)
{
    const TDrawSpec spec = mSpec.Combine(parent);
    // Starts as an inverted box, so a sprite without a texture contributes no area of its own.
    out = TRect(10000000, 10000000, -10000000, -10000000);
    if (mTexture)
    {
        float width = static_cast<float>(mTexture->GetWidth());
        float height = static_cast<float>(mTexture->GetHeight());
        if (mSpec.mFlags & kDrawSourceRect)
        {
            // The drawn part's size wherever the rectangle lies in the image.
            width = static_cast<float>(mSpec.mSourceRect.Width());
            height = static_cast<float>(mSpec.mSourceRect.Height());
        }
        const TVec2 topLeft =
            (mSpec.mFlags & kDrawOrigin) ? -mSpec.mOrigin : TVec2(-width / 2, -height / 2);
        const TVec2 corners[4] = {topLeft, topLeft + TVec2(width, 0),
                                  topLeft + TVec2(width, height), topLeft + TVec2(0, height)};
        TVec2 first = corners[0] * spec.mMatrix;
        float minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
        for (int i = 1; i < 4; ++i)
        {
            const TVec2 p = corners[i] * spec.mMatrix;
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // The four transformed corners give an axis-aligned box; truncation moves toward zero, so
        // 1.7 becomes 1 and -0.5 becomes 0.
        out = TRect(Truncate(minX), Truncate(minY), Truncate(maxX), Truncate(maxY));
    }
    if (depth != 0)
        for (auto& child : mChildren)
        {
            TRect box;
            child->GetBounds(box, spec, depth - 1);
            out.SetUnion(out, box);
        }
}

bool TSprite::HitTest(const TVec2& point, const TDrawSpec& parent, int threshold, int depth)
{
    static const TString kChildren("hittestchildren");
    // A sprite without a texture can be hit only when "hittestchildren" is enabled.
    if (!mTexture && !IsEnabled(kChildren))
        return false;
    if (!mVisible)
        return false;
    TRect bounds;
    GetBounds(bounds, parent, depth);
    if (point.x < static_cast<float>(bounds.left) || point.y < static_cast<float>(bounds.top) ||
        point.x >= static_cast<float>(bounds.right) || point.y >= static_cast<float>(bounds.bottom))
        return false;
    // A negative threshold stops after the bounds test and never touches the renderer.
    if (threshold < 0)
        return true;
    TRenderer* renderer = TRenderer::Existing();
    if (!renderer)
        return false;
    std::shared_ptr<TTexture> target = HitTestTarget();
    // The alpha target: its alpha is the drawn coverage, so transparent texels miss.
    if (!target || !renderer->BeginRenderTarget(target, 4))
        return false;
    // Clears the single texel at (1, 1) to zero alpha; the translation below moves the tested
    // point onto that texel, so only what covers the point adds alpha there.
    renderer->FillRect(TRect(1, 1, 2, 2), TVec4(0, 0, 0, 0), target);
    TDrawSpec moved = parent;
    moved.mMatrix.m[2][0] += 1 - point.x;
    moved.mMatrix.m[2][1] += 1 - point.y;
    if (renderer->Begin2d())
    {
        Draw(moved, depth);
        renderer->End2d();
    }
    renderer->EndDraw();
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!target->Lock(pixels, pitch))
        return false;
    // Thresholds above 240 are rounded down to a multiple of 16 when the renderer reports 16-bit
    // mode, for example 250 becomes 240.
    if (renderer->GetOption("16bitmode").ToInt() != 0 && threshold > 240)
        threshold &= ~0xF;
    // Reads the texel at row 1, column 1, the one the point was moved onto; the top byte of the
    // 32-bit pixel is its alpha.
    const int alpha = static_cast<int>(pixels[pitch + 1] >> 24);
    target->Unlock();
    return alpha >= threshold;
}

TAnimationFrameState::~TAnimationFrameState()
{
    // Runs twice: the first pass deletes each running script and promotes a pending one that the
    // application still held, and the second pass deletes that promoted script. After both,
    // neither slot owns a task.
    ShiftAnimationTasks(*this);
    ShiftAnimationTasks(*this);
}

void ShiftAnimationTasks(TAnimationFrameState& state)
{
    for (TAnimationTaskSlot& slot : state.mSlots)
    {
        delete slot.mRunning;
        slot.mRunning = nullptr;
        TApplication* application = TApplication::Get();
        // The pending script is adopted only when the application actually removed it from its
        // idle list; otherwise it is dropped from the slot without being deleted here.
        if (slot.mPending && application && application->RemoveTask(slot.mPending))
        {
            slot.mRunning = slot.mPending;
            // Started: its first step runs now, outside the idle list.
            slot.mRunning->Animate();
        }
        slot.mPending = nullptr;
        // Every shift resets the slot's playback rate to 1.
        slot.mRate = 1.0f;
    }
}

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int32_t layer)
{
    return std::make_shared<TAnimatedSprite>(layer);
}

TAnimatedSprite::~TAnimatedSprite() = default;

void TAnimatedSprite::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    TSprite::SetTexture(texture);
    mState.mTexture = TAnimatedTexture::FromTexture(texture);
}

void TAnimatedSprite::SetFrame(int32_t frame)
{
    if (frame < -1)
        return;
    // The requested frame is stored even when it is past the texture's last frame; it reaches the
    // texture only when it is in range.
    mState.mFrame = frame;
    if (mState.mTexture && frame < mState.mTexture->GetFrameCount())
        mState.mTexture->SetFrame(frame);
}

int32_t TAnimatedSprite::GetFrameCount() const
{
    return mState.mTexture ? mState.mTexture->GetFrameCount() : 1;
}

void TAnimatedSprite::ShowFrame()
{
    // The animated texture can be shared by several sprites, so each sprite sets its own frame
    // before it is drawn or hit-tested.
    if (mState.mTexture)
        mState.mTexture->SetFrame(mState.mFrame);
}

void TAnimatedSprite::Draw(const TDrawSpec& parent, int depth)
{
    ShowFrame();
    TSprite::Draw(parent, depth);
}

bool TAnimatedSprite::HitTest(const TVec2& point, const TDrawSpec& parent, int threshold, int depth)
{
    ShowFrame();
    return TSprite::HitTest(point, parent, threshold, depth);
}

void TAnimatedSprite::GetBounds(TRect& out, const TDrawSpec& parent, int depth)
{
    // Uses the texture's current frame, which is the frame ShowFrame last set on it.
    const TAnimationFrame* frame =
        mState.mTexture ? mState.mTexture->GetFrameRecord(mState.mTexture->GetFrame()) : nullptr;
    if (!frame)
    {
        TSprite::GetBounds(out, parent, depth);
        return;
    }
    // The spec is altered only for the base-class call below and then restored, so the frame
    // transform and registration never stay on the sprite.
    const TDrawSpec saved = mSpec;
    if (frame->HasTransform())
    {
        const float* t = frame->mTransform;
        mSpec.mMatrix = TMat3(t[0], t[1], 0, t[2], t[3], 0, t[4], t[5], 1) * mSpec.mMatrix;
    }
    if (!(saved.mFlags & kDrawOrigin))
    {
        TVec2 origin(static_cast<float>(frame->mRegX), static_cast<float>(frame->mRegY));
        if (saved.mFlags & kDrawMirrorX)
            origin.x = static_cast<float>(frame->mW) - origin.x;
        if (saved.mFlags & kDrawMirrorY)
            origin.y = static_cast<float>(frame->mH) - origin.y;
        mSpec.mOrigin = origin;
        mSpec.mFlags |= kDrawOrigin;
    }
    TSprite::GetBounds(out, parent, depth);
    mSpec = saved;
}
