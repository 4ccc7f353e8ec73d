// Hints: which strip objects have an item still to find in a scene reachable from the shown one,
// picking one in the strip, and running the hint there, switching scenes first when needed.
#include "framework/adventure/runner/gameplay.h"

#include "framework/adventure/entities/gameplay_area.h"
#include "framework/adventure/entities/gameplay_item.h"
#include "framework/adventure/hud/gameplay_hud.h"
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/adventure/scene/gameplay_event.h"
#include "framework/adventure/scene/gameplay_scene.h"
#include "framework/core/frame_services.h"
#include "framework/sound/audio_manager.h"
#include "framework/sound/sound_effect.h"

#include <algorithm>
#include <deque>

namespace
{

const char kGameplayHintsSource[] = "gameplay";

// The first active item of the scene that gives the object and is still to be found: one found a
// moment ago stays active while it fades away, and a hint on it would point at nothing.
GameplayItem* TargetIn(const GameplayScene& scene, const GameplayInventory& object)
{
    for (GameplayItem* item : scene.GetItems())
        if ((item->GetFlags() & GameplayEntity::kActive) != 0 && !item->IsFound() &&
            item->GetInventoryName() == object.GetName())
            return item;
    return nullptr;
}

} // namespace

// Starts from the event the area names for the inventory "default" and walks the chain of next
// events, returning the first scene named by an event's action that is not yet in `takenIn`. For
// example, if event A's action is "cellar", which is already taken in, and A's next event B has
// the action "attic", the result is attic. The result is null when the area has no such event, the
// chain runs out, or the chain comes back to an event already seen.
GameplayScene* Gameplay::FollowPortal(GameplayArea& area,
                                      const std::vector<GameplayScene*>& takenIn) const
{
    if (!area.HasEventForInventory("default"))
        return nullptr;
    // Self-naming and circular chains are legal content: each event is visited once.
    std::vector<GameplayEvent*> seen;
    for (GameplayEvent* event = FindEvent(area.FindEventForInventory("default"));
         event != nullptr && std::find(seen.begin(), seen.end(), event) == seen.end();
         event = FindEvent(event->GetNextEvent()))
    {
        seen.push_back(event);
        GameplayScene* scene = FindScene(event->GetAction());
        if (scene != nullptr && std::find(takenIn.begin(), takenIn.end(), scene) == takenIn.end())
            return scene;
        // An empty next name ends the chain here, without asking FindEvent to look up a blank
        // name.
        if (event->GetNextEvent().Length() == 0)
            break;
    }
    return nullptr;
}

// Breadth-first search from the shown scene, returning true as soon as a scene taken in holds a
// target for the object. Each active area adds at most one scene to the queue: the first one its
// portal chain reaches that has not yet been taken in.
bool Gameplay::FindAreaForInventory(GameplayInventory* inventory)
{
    // No object, or no scene shown yet, means there is nothing to search.
    if (inventory == nullptr || mActiveScene == nullptr)
        return false;
    std::deque<GameplayScene*> queue{mActiveScene};
    std::vector<GameplayScene*> takenIn;
    while (!queue.empty())
    {
        GameplayScene* scene = queue.front();
        queue.pop_front();
        takenIn.push_back(scene);
        if (TargetIn(*scene, *inventory) != nullptr)
            return true;
        for (GameplayArea* area : scene->GetAreas())
            if ((area->GetFlags() & GameplayEntity::kActive) != 0)
                if (GameplayScene* next = FollowPortal(*area, takenIn))
                    queue.push_back(next);
    }
    return false;
}

std::vector<GameplayInventory*> Gameplay::GetHintableInventory()
{
    // Keeps the HUD's shown order, and leaves out any object with no reachable target.
    std::vector<GameplayInventory*> objects;
    if (mHud == nullptr)
        return objects;
    for (GameplayInventory* object : mHud->GetShownInventory())
        if (FindAreaForInventory(object))
            objects.push_back(object);
    return objects;
}

// Gives the same answer as testing GetHintableInventory for emptiness, but stops at the first
// object that has a target.
bool Gameplay::HasValidHintTarget()
{
    if (mHud == nullptr)
        return false;
    for (GameplayInventory* object : mHud->GetShownInventory())
        if (FindAreaForInventory(object))
            return true;
    return false;
}

void Gameplay::BeginHintSelect()
{
    std::vector<GameplayInventory*> objects = GetHintableInventory();
    // With nothing to offer, the state is left unchanged and selection never opens.
    if (objects.empty() || mHud == nullptr)
        return;
    mHud->ShowInventorySubset(objects, StripNotice(kHintSelectReady));
    mGameplayState = kHintSelect;
    // While this is set, HandleHudInventoryMouse ignores the mouse; it is set here and not cleared
    // anywhere in this file.
    mHudBusy = 1;
}

// If the shown scene holds the target, the hint runs there as a minigame. Otherwise every scene
// reachable through portal areas is gathered, and the view switches to the first one holding a
// target, recording the request so it can run after the switch. `flag` is kept as 1 or 0 in
// mHintRequestMode.
void Gameplay::HintInventory(GameplayInventory* inventory, bool flag)
{
    if (inventory == nullptr || mActiveScene == nullptr)
        return;
    if (GameplayItem* item = TargetIn(*mActiveScene, *inventory))
    {
        mHintItem = item;
        const auto& items = mActiveScene->GetItems();
        // The minigame gets the target's index within the scene's item list; TargetIn took the
        // item from that same list, so the index is in range.
        StartMinigame(
            static_cast<uint32_t>(std::find(items.begin(), items.end(), item) - items.begin()));
        return;
    }
    // Portals only, depth first; each scene taken in once.
    std::vector<GameplayScene*> stack{mActiveScene};
    std::vector<GameplayScene*> found{mActiveScene};
    while (!stack.empty())
    {
        GameplayScene* scene = stack.back();
        stack.pop_back();
        for (GameplayArea* area : scene->GetAreas())
        {
            // Only active areas flagged as portals are followed here, while FindAreaForInventory
            // follows every active area.
            if ((area->GetFlags() & GameplayEntity::kActive) == 0 || !area->IsPortal())
                continue;
            if (GameplayScene* next = FollowPortal(*area, found))
            {
                found.push_back(next);
                stack.push_back(next);
            }
        }
    }
    // Index 0 is the shown scene, which was already checked above, so the search starts at 1 and
    // takes the scenes in the order they were discovered.
    for (size_t i = 1; i < found.size(); ++i)
        if (TargetIn(*found[i], *inventory) != nullptr)
        {
            mHintRequested = 1;
            mHintRequestMode = flag ? 1 : 0;
            mHintInventory = inventory;
            SwitchScene(found[i]->GetName());
            return;
        }
    // This error is not fatal: the hint simply does not happen, and the selection state is left as
    // it was.
    ReportError(
        TString::Format("Cannot find item to hint for inventory '%s'", inventory->GetName().c_str())
            .c_str(),
        kGameplayHintsSource, __LINE__, false);
}

// Returns true only when the object has no reachable target and the selection has been closed;
// false means the caller may go on and hint the object.
bool Gameplay::CancelPickWithoutTarget(GameplayInventory* inventory)
{
    if (FindAreaForInventory(inventory))
        return false;
    CancelHintSelect();
    return true;
}

void Gameplay::CancelHintSelect()
{
    if (mHud == nullptr)
        return;
    // Marks the HUD busy while it ends the selection and places the strip back, so mouse handling
    // stays off until that is cleared.
    mHudBusy = 1;
    mHud->EndHintSelect(false);
    mHud->PlaceInventory(StripNotice(kMinigameEnded));
}

TString Gameplay::GetHintToolTipText()
{
    return HasValidHintTarget() ? mToolTipHintValidTarget : mToolTipHintNoValidTarget;
}

void Gameplay::EndHint()
{
    mHintArmed = 0;
    if (mHud != nullptr)
        mHud->EndHintSelect(true);
}

// With a click pending, the object under the mouse is either hinted or the selection is closed.
// Otherwise the mouse is only hovering: the object is tracked, its name goes into `toolTip`, and
// the cursor changes. When nothing applies, `toolTip` is left untouched.
void Gameplay::HandleHudInventoryMouse(const TPoint& mouse, TString& toolTip)
{
    if (mHudBusy != 0 || mHud == nullptr)
        return;
    GameplayInventory* object = mHud->FindInventoryAt(mouse);
    if (mClickPending != 0)
    {
        // The object was offered when the selection opened; its target may have gone since.
        if (object != nullptr && !CancelPickWithoutTarget(object))
        {
            // The sound is scheduled rather than played, ahead of the hint, which may switch
            // scenes.
            ScheduleSound(mSoundInventoryHint);
            HintInventory(object, true);
        }
        else if (object == nullptr)
        {
            // A click on no object closes the selection.
            CancelHintSelect();
        }
        SetCursorDefault();
        return;
    }
    if (object == nullptr)
    {
        mHoveredInventory = nullptr;
        SetCursorDefault();
        return;
    }
    // The hover sound plays only when the mouse moves onto a different object, not on every move
    // over the same one.
    if (object != mHoveredInventory)
        PlaySound(mSoundInventoryHover);
    mHoveredInventory = object;
    object->SetHovered(true);
    toolTip = object->GetActualName();
    SetCursorHint();
}
