// The transform instructions, their progress curve, the path loader and the instruction list.
#include "framework/transforms/transform_instructions.h"

#include "framework/core/frame_services.h"
#include "framework/transforms/transform_target.h"
#include "platform/files/file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// Timed instructions that drive a TM_Transform's alpha, scale, rotation and position, plus a path
// follower read from a file and a list that runs instructions by delay. Each instruction's Start
// binds it to a target and, where the begin value is the kFromCurrent marker, takes the target's
// current value. Reset then recomputes the delta, and Update(time) steps with time counted from
// the list's start, returning false once finished. TM_InstructionList::Update fixes its start time
// on its first call and moves instructions from mWaiting to mRunning once their delay has passed.
// It drops those whose Update returns false and reports true while either set is non-empty.
const TVec2 kFromCurrent2(kFromCurrent, kFromCurrent);
const TVec3 kFromCurrent3(kFromCurrent, kFromCurrent, kFromCurrent);

namespace
{
// pi / 2 as the float the heading arithmetic uses.
constexpr float kHalfPi = 1.5707963705062866f;
constexpr float kTwoPi = 6.2831855f;

// The heading of a direction of travel, pi/2 - atan2(x, y) radians, in the unit the target
// counts its rotation in: turns for a 2-D target, radians otherwise.
float Heading(TM_Transform* target, float dx, float dy)
{
    // Moving along +x (dx 1, dy 0) gives pi/2 - pi/2 = 0. Moving along +y gives pi/2.
    float radians = kHalfPi - std::atan2(dx, dy);
    // Dividing by 2 pi turns pi/2 radians into 0.25 turns.
    return dynamic_cast<TM_Transform2D*>(target) != nullptr ? radians / kTwoPi : radians;
}

// One stepping rule for every single-valued instruction: absolute sets begin + delta x progress,
// relative adds the change of progress since the last step.
template <class V, class Get, class Set>
bool StepValue(TM_Instruction& in, uint32_t time, const V& begin, const V& end, const V& delta,
               Get get, Set set)
{
    if (in.mAbsolute != 0)
    {
        // Past the end the exact end value is set, so the curve's rounding never leaves the value
        // short.
        if (time >= in.mEndTime)
        {
            set(end);
            return false;
        }
        in.ComputeProgress(time);
        set(begin + delta * in.mProgress);
        return true;
    }
    // In relative mode, delta 10 with progress 0.3 last step and 0.5 now adds 2. At the end the
    // remaining 1 - old share is added, so the total added is exactly delta even if something else
    // also moves the value.
    float old = in.mProgress;
    if (time >= in.mEndTime)
    {
        set(get() + delta * (1.0f - old));
        return false;
    }
    in.ComputeProgress(time);
    set(get() + delta * (in.mProgress - old));
    return true;
}
} // namespace

// A delay and a duration that together pass what the clock's 32 bits count end at the last time
// they count, rather than wrapping round to an end before the start.
TM_Instruction::TM_Instruction(uint32_t duration, uint32_t delay, bool absolute, float smoothing)
    : mAbsolute(absolute ? 1 : 0), mDuration(duration), mDelay(delay),
      mEndTime(static_cast<uint32_t>(
          std::min<uint64_t>(uint64_t{delay} + duration, std::numeric_limits<uint32_t>::max()))),
      mSmoothing(smoothing)
{
}

void TM_Instruction::ComputeProgress(uint32_t time)
{
    // Unsigned subtraction. The list only steps an instruction once time has reached its delay.
    double elapsed = static_cast<double>(static_cast<uint32_t>(time - mDelay));
    // A zero duration never reaches this line from these callers: with mEndTime equal to the
    // delay, the time >= mEndTime test ends the step first.
    double share = elapsed / static_cast<double>(mDuration);
    if (mSmoothing == 1.0f)
        mProgress = static_cast<float>(share);
    else
        mProgress = static_cast<float>(1.0 / (1.0 + std::exp(-12.0 * (share + mSmoothing))));
}

// ---- TM_Alpha ----

TM_Alpha::TM_Alpha(uint32_t duration, float end, float begin, uint32_t delay, float smoothing)
    : TM_Instruction(duration, delay, true, smoothing), mBegin(begin), mEnd(end)
{
}

void TM_Alpha::Start(TM_Transform* target)
{
    mTarget = target;
    // Only the marker reads the target. An explicit begin value is kept.
    if (mBegin == kFromCurrent)
        mBegin = target->GetAlpha();
    Reset();
}

void TM_Alpha::Reset()
{
    mDelta = mEnd - mBegin;
    mProgress = 0;
}

bool TM_Alpha::Update(uint32_t time)
{
    TM_Transform* t = mTarget;
    return StepValue(
        *this, time, mBegin, mEnd, mDelta, [t] { return t->GetAlpha(); },
        [t](float v) { t->SetAlpha(v); });
}

// ---- TM_Scale ----

TM_Scale::TM_Scale(uint32_t duration, float end, float begin, uint32_t delay, float smoothing)
    : TM_Instruction(duration, delay, true, smoothing), mBegin(begin, begin, begin),
      mEnd(end, end, end)
{
}

void TM_Scale::Start(TM_Transform* target)
{
    mTarget = target;
    // The whole vector must equal the marker for the target's scale to be read.
    if (mBegin == kFromCurrent3)
        mBegin = target->GetScale();
    Reset();
}

void TM_Scale::Reset()
{
    mDelta = mEnd - mBegin;
    mProgress = 0;
}

bool TM_Scale::Update(uint32_t time)
{
    TM_Transform* t = mTarget;
    return StepValue(
        *this, time, mBegin, mEnd, mDelta, [t] { return t->GetScale(); },
        [t](const TVec3& v) { t->SetScale(v); });
}

// ---- TM_Rotate ----

TM_Rotate::TM_Rotate(uint32_t duration, bool absolute, float end, float begin, uint32_t delay,
                     float smoothing)
    : TM_Instruction(duration, delay, absolute, smoothing), mBegin(begin, begin, begin),
      mEnd(end, end, end)
{
}

// The vector form gives each axis its own ends, with no delay and always absolute.
TM_Rotate::TM_Rotate(uint32_t duration, const TVec3& end, const TVec3& begin, float smoothing)
    : TM_Instruction(duration, 0, true, smoothing), mBegin(begin), mEnd(end)
{
}

void TM_Rotate::Start(TM_Transform* target)
{
    mTarget = target;
    if (mBegin == kFromCurrent3)
        mBegin = target->GetRotation();
    Reset();
}

void TM_Rotate::Reset()
{
    mDelta = mEnd - mBegin;
    mProgress = 0;
}

bool TM_Rotate::Update(uint32_t time)
{
    TM_Transform* t = mTarget;
    return StepValue(
        *this, time, mBegin, mEnd, mDelta, [t] { return t->GetRotation(); },
        [t](const TVec3& v) { t->SetRotation(v); });
}

// ---- TM_Move ----

TM_Move::TM_Move(uint32_t duration, bool absolute, const TVec2& end, const TVec2& begin,
                 uint32_t delay, float smoothing)
    : TM_Instruction(duration, delay, absolute, smoothing),
      mBegin(begin == kFromCurrent2 ? kFromCurrent3 : TVec3(begin, 1.0f)), mEnd(end, 1.0f)
{
}

// The vector form takes z as given. The 2-D form sets z to 1 on both ends.
TM_Move::TM_Move(uint32_t duration, const TVec3& end, const TVec3& begin, float smoothing)
    : TM_Instruction(duration, 0, true, smoothing), mBegin(begin), mEnd(end)
{
}

void TM_Move::Start(TM_Transform* target)
{
    mTarget = target;
    // A 2-D from-current begin was turned into the 3-D marker at construction, so it is caught
    // here as well.
    if (mBegin == kFromCurrent3)
        mBegin = target->GetPosition();
    Reset();
}

void TM_Move::Reset()
{
    mDelta = mEnd - mBegin;
    mProgress = 0;
}

bool TM_Move::Update(uint32_t time)
{
    TM_Transform* t = mTarget;
    // With mFaceDirection set, the target is turned to its travel heading on any step made while
    // progress is still 0.
    if (mFaceDirection != 0 && mProgress == 0)
        t->SetRotationZ(Heading(t, mDelta.x, mDelta.y));
    return StepValue(
        *this, time, mBegin, mEnd, mDelta, [t] { return t->GetPosition(); },
        [t](const TVec3& v) { t->SetPosition(v); });
}

// ---- TM_MovePath ----

TM_MovePath::TM_MovePath(uint32_t duration, const TString& fileName, const TVec2& startPosition,
                         bool orientAlongPath, float startFraction, float smoothing,
                         bool sayUnreadable)
    : TM_Instruction(duration, 0, true, smoothing), mOrientAlongPath(orientAlongPath ? 1 : 0),
      mStartFraction(startFraction), mSayUnreadable(sayUnreadable)
{
    LoadPath(fileName, startPosition);
}

// Reads "count, x, y, x, y, ..." from the file and shifts the points to startPosition. It finds
// the segment where mStartFraction of the length falls and stores each point's share of the total
// length. An unopenable or empty file leaves no points, and Update then finishes at once.
void TM_MovePath::LoadPath(const TString& fileName, const TVec2& startPosition)
{
    mPoints.clear();
    mFractions.clear();
    mStartIndex = 0;
    mStartPoint = TVec3();

    TFile file;
    if (!file.Open(fileName, kFileReadBinary))
    {
        if (mSayUnreadable)
            ReportError(fileName.c_str(), "tminstruction", 213, false);
        return;
    }
    int length = file.Length();
    // One byte beyond the file length holds the terminator that strtok needs.
    std::vector<char> text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    int got = length > 0 ? file.Read(text.data(), length) : 0;
    if (got <= 0)
    {
        if (mSayUnreadable)
            ReportError("Unable to read file", "tminstruction", 223, false);
        return;
    }
    text[static_cast<size_t>(got)] = '\0';

    // Commas alone separate tokens (a run of them counts as one); white space and line breaks
    // stay inside a token, where the number reading skips them.
    std::vector<const char*> tokens;
    for (char* token = std::strtok(text.data(), ","); token != nullptr;
         token = std::strtok(nullptr, ","))
        tokens.push_back(token);
    if (tokens.empty())
        return;
    // The count only reserves room, and never more than the pairs actually read.
    long count = std::strtol(tokens[0], nullptr, 10);
    // For example, "3,0,0,10,0,10,5" gives seven tokens and three pairs.
    size_t pairs = (tokens.size() - 1) / 2;
    if (count > 0)
        mPoints.reserve(std::min(static_cast<size_t>(count), pairs));
    // A lone last value (an x without its y) is left out.
    for (size_t i = 1; i + 1 < tokens.size(); i += 2)
    {
        float x = static_cast<float>(std::strtod(tokens[i], nullptr));
        float y = static_cast<float>(std::strtod(tokens[i + 1], nullptr));
        mPoints.push_back(TVec3(x, y, 0));
    }
    if (mPoints.empty())
        return;

    // lengths[0] is 0, so lengths[i] is the length of the segment that ends at point i.
    std::vector<double> lengths(1, 0.0);
    double total = 0;
    for (size_t i = 1; i < mPoints.size(); ++i)
    {
        TVec3 d = mPoints[i] - mPoints[i - 1];
        double segment = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y);
        lengths.push_back(segment);
        total += segment;
    }

    // The whole path is translated, keeping its shape, so that its first point lands on
    // startPosition.
    if (startPosition != kFromCurrent2 &&
        (startPosition.x != mPoints[0].x || startPosition.y != mPoints[0].y))
    {
        TVec3 shift(startPosition.x - mPoints[0].x, startPosition.y - mPoints[0].y, 0);
        for (TVec3& point : mPoints)
            point += shift;
    }

    if (mStartFraction > 0)
    {
        // For segments of 10, 10 and 20 (total 40), a fraction of 0.5 gives goal 20. The loop
        // counts the first segment, stops at the second with sum 20, and so starts at point 1.
        double goal = static_cast<double>(mStartFraction) * total;
        double sum = 0;
        uint32_t index = 0;
        for (size_t i = 1; i < lengths.size(); ++i)
        {
            sum += lengths[i];
            if (!(sum < goal))
                break;
            ++index;
        }
        // A fraction beyond the end starts on the last segment, which has a next point.
        if (mPoints.size() >= 2)
            index = std::min(index, static_cast<uint32_t>(mPoints.size() - 2));
        mStartIndex = index;
    }
    mStartPoint = mPoints[mStartIndex];

    double sum = 0;
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        sum += lengths[i];
        // For segments of 10, 10 and 20 the fractions are 0, 0.25, 0.5 and 1. A path of zero total
        // length gets all zeros.
        mFractions.push_back(static_cast<float>(total > 0 ? sum / total : 0.0));
    }
}

void TM_MovePath::Start(TM_Transform* target)
{
    mTarget = target;
    Reset();
}

void TM_MovePath::Reset()
{
    mProgress = 0;
    // With fewer than two points there is no segment, so the segment fields keep their old values.
    if (mPoints.size() < 2)
        return;
    mSegmentIndex = mStartIndex;
    mSegmentStart = mStartPoint;
    mSegmentDelta = mPoints[mSegmentIndex + 1] - mSegmentStart;
}

bool TM_MovePath::Finish()
{
    // Snaps to the last point at z 1 and ends the instruction.
    mTarget->SetPosition(mPoints.back());
    mTarget->SetZ(1.0f);
    return false;
}

bool TM_MovePath::Update(uint32_t time)
{
    if (mPoints.size() < 2)
        return false;
    // Time is shifted forward by the start fraction's share of the duration. For example, 4000 ms
    // at 0.5 begins at 2000 and finishes 2000 ms sooner.
    uint32_t offset = mStartFraction > 0
                          ? static_cast<uint32_t>(static_cast<float>(mDuration) * mStartFraction)
                          : 0;
    uint32_t t = time + offset;
    // Once, while progress is 0, the target is turned toward the end of its current segment.
    if (mOrientAlongPath != 0 && mProgress == 0)
    {
        TVec3 d = mPoints[mSegmentIndex + 1] - mSegmentStart;
        mTarget->SetRotationZ(Heading(mTarget, d.x, d.y));
    }
    if (t >= mEndTime)
        return Finish();
    ComputeProgress(t);
    // A segment of length 0 has no share of the path: it counts as passed.
    auto share = [this]
    {
        double span = mFractions[mSegmentIndex + 1] - mFractions[mSegmentIndex];
        return span > 0 ? (mProgress - mFractions[mSegmentIndex]) / span : 1.0;
    };
    double f = share();
    // Moves past every segment the progress has passed in this step. Beyond the last segment, the
    // target snaps to the end.
    while (f >= 1)
    {
        if (mSegmentIndex + 2 >= mPoints.size())
            return Finish();
        ++mSegmentIndex;
        mSegmentStart = mPoints[mSegmentIndex];
        mSegmentDelta = mPoints[mSegmentIndex + 1] - mSegmentStart;
        f = share();
    }
    TVec3 position = mSegmentStart + mSegmentDelta * static_cast<float>(f);
    if (mOrientAlongPath != 0)
    {
        const TVec3& current = mTarget->GetPosition();
        float heading = Heading(mTarget, position.x - current.x, position.y - current.y);
        float r = mTarget->GetRotationZ();
        // Eased: each step turns a tenth of the remaining difference. For example, going from 0
        // toward 0.2 turns gives 0.02.
        mTarget->SetRotationZ(r + (heading - r) / 10);
    }
    mTarget->SetPosition(position);
    mTarget->SetZ(1.0f);
    return true;
}

// ---- TM_InstructionList ----

TM_InstructionList::~TM_InstructionList()
{
    // The list owns its instructions and deletes each one.
    for (TM_Instruction* instruction : mInstructions)
        delete instruction;
}

void TM_InstructionList::Start(TM_Transform* target)
{
    for (TM_Instruction* instruction : mInstructions)
        instruction->Start(target);
    // All instructions wait again until their delay falls due.
    mWaiting = mInstructions;
    mTarget = target;
}

void TM_InstructionList::Reset()
{
    for (TM_Instruction* instruction : mInstructions)
        instruction->Reset();
    // Rewinds to the state before the first Update, so the next Update takes a new start time.
    mWaiting = mInstructions;
    mRunning.clear();
    mStartTime = 0;
    mStarted = false;
}

bool TM_InstructionList::Update(uint32_t now)
{
    if (!mStarted)
    {
        mStarted = true;
        mStartTime = now;
    }
    // Unsigned difference, so a clock that wraps between the start and now still gives the elapsed
    // time.
    uint32_t t = now - mStartTime;
    auto due = [t](TM_Instruction* in) { return in->mDelay <= t; };
    // Copying and then erasing with the same predicate moves the due instructions over in their
    // original order.
    std::copy_if(mWaiting.begin(), mWaiting.end(), std::back_inserter(mRunning), due);
    std::erase_if(mWaiting, due);
    // Every running instruction gets the same t, measured from the list's start. An instruction is
    // dropped on the step its Update returns false.
    std::erase_if(mRunning, [t](TM_Instruction* in) { return !in->Update(t); });
    return !mWaiting.empty() || !mRunning.empty();
}
