// Locations written at random and then spoiled at random, each judged by the author's location
// check (tools/locationcheck, as the guide runs it) and played by the game. A location is a chain
// of steps over two or three scenes (a hub and the scenes its doors lead to): an object found in
// parts and used on an area, a group of areas each completed by its own click, or an object hung
// on a holding area of a group; each step's event switches on the next step's areas and hands out
// its object, and the last one ends the location. Nothing of a step can be done before the step
// before it, so the order the writer knows is the location's only one, up to finds and clicks that
// commute and the order of the scenes they are made in (tried each way where a way is spoilt):
// the game's play of it tells whether the location can be finished. The spoils: a way
// switched off or completed by an event, a use given to another object, an item moved near or past
// the picture's edge, a group completed by an event, an event renamed. No location the check calls
// unfinishable does the game finish, and each it lets pass the game plays to its end.
// MURKWELL_RANDOM_SEED=<n> plays seed n alone and shows its location.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_test_support.h"
#include "e2e/random_run.h"
#include "support/shell.h"

namespace
{
// Its own names: the end-to-end tests are compiled together.
namespace randomlocations
{
using namespace e2etest;

const std::string kLocation = "scripts/dev/location.lua";
// The seeds of the long run.
constexpr uint32_t kSeeds = 300;

// The game's objects of the strip a location hands out, and the pictures of their items (one a
// part).
struct Object
{
    const char* name;
    const char* image;
    std::vector<const char*> items;
};
const Object kObjects[] = {
    {"gatekey", "inventory/gatekey", {"items/key_half1", "items/key_half2"}},
    {"oilcan", "inventory/oilcan", {"items/oilcan"}},
    {"lampglass", "inventory/lampglass", {"items/lampglass"}},
    {"wick", "inventory/wick", {"items/wick"}},
};

// Where a scene's things stand: the top left corners of a grid of cells, clear of the doors
// (x 20 to 120 on the left, 580 to 790 on the right, y 150 to 350) and of the HUD's bar. An area
// (a chest, 120 x 100) fills a cell; an item lies at the middle of one.
constexpr int kColumns[] = {140, 290, 430};
constexpr int kRows[] = {30, 145, 260, 385};
constexpr int kCells = 12;
constexpr int kAreaWidth = 120;
constexpr int kAreaHeight = 100;
// The first place of the strip, where the only object handed out at a time lies.
const char kStripPlace[] = "376 550";

struct Rect
{
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Item
{
    std::string name;
    std::string image;
    std::string scene;
    // The item's point, the middle of its picture.
    int x = 0;
    int y = 0;
    std::string object;
    int part = 1;
};

struct Area
{
    std::string name;
    std::string scene;
    // The top left corner.
    int x = 0;
    int y = 0;
    std::string group;
    // The object used on it, or hung on it when it holds; none for a plain click.
    std::string takes;
    bool holds = false;
    // The event its use or its plain click runs.
    std::string event;
    bool door = false;
    Rect Box() const
    {
        return door ? Rect{x, y, x + 100, y + 200} : Rect{x, y, x + kAreaWidth, y + kAreaHeight};
    }
};

struct Event
{
    std::string name;
    std::map<std::string, std::vector<std::string>> lists;
    std::string action;
    std::string next;
};

// One move of the writer's order: an item found, an object used on an area, an area clicked; or
// a walk into a scene (named), which the check says loses the location.
struct Move
{
    enum Kind
    {
        kFind,
        kUse,
        kClick,
        kWalk
    } kind;
    std::string name;
};

struct Location
{
    std::vector<std::string> scenes;
    std::vector<Item> items;
    std::vector<Area> areas;
    std::vector<Event> events;
    std::vector<std::string> objects;
    std::map<std::string, std::string> groups;
    std::vector<Move> order;
    std::string spoil;

    Event& FindEvent(const std::string& name)
    {
        return *std::find_if(events.begin(), events.end(),
                             [&](const Event& e) { return e.name == name; });
    }
    const Area* FindArea(const std::string& name) const
    {
        const auto it =
            std::find_if(areas.begin(), areas.end(), [&](const Area& a) { return a.name == name; });
        return it == areas.end() ? nullptr : &*it;
    }
    const Item* FindItem(const std::string& name) const
    {
        const auto it =
            std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.name == name; });
        return it == items.end() ? nullptr : &*it;
    }
};

std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string LuaList(const std::vector<std::string>& names)
{
    std::string list = "{ ";
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : ", ") + Quote(names[i]);
    return list + " }";
}

class Writer
{
public:
    explicit Writer(uint32_t seed) : mDice(seed) {}

    Location Write()
    {
        Location l;
        l.scenes = {"dev_a", "dev_b"};
        if (mDice.Chance(50))
            l.scenes.push_back("dev_c");
        for (const std::string& scene : l.scenes)
            mFree[scene] = std::vector<bool>(kCells, true);
        // The hub's doors lead out, each other scene's door back.
        Event start{"dev_start", {}, "", ""};
        for (size_t s = 0; s < l.scenes.size(); ++s)
        {
            start.lists["layerstoactivate"].push_back(l.scenes[s] + "_bg");
            if (s == 0)
                continue;
            const std::string there = l.scenes[s];
            const std::string suffix = there.substr(4);
            l.areas.push_back({"way_" + suffix, "dev_a", s == 1 ? 690 : 580, 150, "", "", false,
                               "go_" + suffix, true});
            l.areas.push_back(
                {"back_" + suffix, there, 20, 150, "", "", false, "ret_" + suffix, true});
            l.events.push_back({"go_" + suffix, {}, there, ""});
            l.events.push_back({"ret_" + suffix, {}, "dev_a", ""});
            start.lists["areastoactivate"].push_back("way_" + suffix);
            start.lists["areastoactivate"].push_back("back_" + suffix);
        }
        l.events.insert(l.events.begin(), start);
        std::vector<int> unused = {0, 1, 2, 3};
        const int steps = mDice.Between(2, 3);
        // The event that ends each step, which opens the next.
        std::string before = "dev_start";
        for (int k = 1; k <= steps; ++k)
        {
            const std::string id = std::to_string(k);
            const std::string done = "use_" + id;
            const int kind = unused.empty() ? 5 : mDice.Between(0, 9);
            std::vector<std::string> opened;
            if (kind <= 4 || kind >= 8)
            {
                const int pick = mDice.Between(0, static_cast<int>(unused.size()) - 1);
                const Object& object = kObjects[unused[pick]];
                unused.erase(unused.begin() + pick);
                l.objects.push_back(object.name);
                l.FindEvent(before).lists["inventorytoactivate"].push_back(object.name);
                for (size_t part = 0; part < object.items.size(); ++part)
                {
                    Item item;
                    item.name = std::string("item_") + object.name + "_" + std::to_string(part + 1);
                    item.image = object.items[part];
                    item.object = object.name;
                    item.part = static_cast<int>(part) + 1;
                    PlaceItem(l, item);
                    l.items.push_back(item);
                    l.order.push_back({Move::kFind, item.name});
                }
                Area area;
                area.takes = object.name;
                if (kind <= 4)
                {
                    area.name = "area_" + id;
                    area.event = done;
                    PlaceArea(l, area, RandomScene(l));
                    l.areas.push_back(area);
                    l.events.push_back({done, {{"areastocomplete", {area.name}}}, "", ""});
                }
                else
                {
                    area.name = "hook_" + id;
                    area.holds = true;
                    area.group = "group_" + id;
                    const std::string scene = RandomScene(l);
                    PlaceArea(l, area, scene);
                    l.areas.push_back(area);
                    l.groups[area.group] = done;
                    l.events.push_back({done, {}, "", ""});
                    if (mDice.Chance(50))
                        GroupClick(l, area.group, id, 1, scene, opened);
                }
                opened.insert(opened.begin(), area.name);
                l.order.push_back({Move::kUse, area.name});
            }
            else
            {
                const std::string scene = RandomScene(l);
                const std::string group = "group_" + id;
                l.groups[group] = done;
                l.events.push_back({done, {}, "", ""});
                const int count = mDice.Between(2, 3);
                for (int j = 1; j <= count; ++j)
                    GroupClick(l, group, id, j, scene, opened);
            }
            for (const std::string& name : opened)
                l.FindEvent(before).lists["areastoactivate"].push_back(name);
            before = done;
        }
        l.FindEvent(before).next = "dev_done";
        l.events.push_back({"dev_done", {}, "scene_complete", ""});
        Spoil(l);
        return l;
    }

private:
    std::string RandomScene(const Location& l)
    {
        return l.scenes[mDice.Between(0, static_cast<int>(l.scenes.size()) - 1)];
    }

    // A free cell of `scene` (another scene's when it is full).
    int TakeCell(const Location& l, std::string& scene)
    {
        for (int tries = 0; tries < 8; ++tries)
        {
            std::vector<int> free;
            for (int c = 0; c < kCells; ++c)
                if (mFree[scene][c])
                    free.push_back(c);
            if (!free.empty())
            {
                const int cell = free[mDice.Between(0, static_cast<int>(free.size()) - 1)];
                mFree[scene][cell] = false;
                return cell;
            }
            scene = RandomScene(l);
        }
        return -1;
    }

    void PlaceItem(const Location& l, Item& item)
    {
        item.scene = RandomScene(l);
        const int cell = TakeCell(l, item.scene);
        item.x = kColumns[cell % 3] + kAreaWidth / 2;
        item.y = kRows[cell / 3] + kAreaHeight / 2;
    }

    void PlaceArea(const Location& l, Area& area, std::string scene)
    {
        const int cell = TakeCell(l, scene);
        area.scene = scene;
        area.x = kColumns[cell % 3];
        area.y = kRows[cell / 3];
    }

    // An area of `group` completed by its own click.
    void GroupClick(Location& l, const std::string& group, const std::string& id, int j,
                    const std::string& scene, std::vector<std::string>& opened)
    {
        Area area;
        area.name = "click_" + id + "_" + std::to_string(j);
        area.group = group;
        area.event = area.name;
        PlaceArea(l, area, scene);
        l.areas.push_back(area);
        l.events.push_back({area.name, {{"areastocomplete", {area.name}}}, "", ""});
        opened.push_back(area.name);
        l.order.push_back({Move::kClick, area.name});
    }

    std::string RandomEvent(const Location& l, bool withStart)
    {
        std::vector<std::string> names;
        for (const Event& e : l.events)
            if (e.name != "dev_done" && (withStart || e.name != "dev_start"))
                names.push_back(e.name);
        return names[mDice.Between(0, static_cast<int>(names.size()) - 1)];
    }

    void Spoil(Location& l)
    {
        int kind = mDice.Between(0, 4);
        std::vector<Area*> uses;
        for (Area& a : l.areas)
            if (!a.takes.empty() && !a.holds)
                uses.push_back(&a);
        if (kind == 1 && (l.objects.size() < 2 || uses.empty()))
            kind = 2;
        if (kind == 2 && l.items.empty())
            kind = 3;
        if (kind == 3 && l.groups.empty())
            kind = 0;
        switch (kind)
        {
        case 0:
        {
            std::vector<std::string> ways;
            for (const Area& a : l.areas)
                if (a.door)
                    ways.push_back(a.name);
            const std::string way = ways[mDice.Between(0, static_cast<int>(ways.size()) - 1)];
            const std::string event = RandomEvent(l, true);
            const char* key = mDice.Chance(50) ? "areastodeactivate" : "areastocomplete";
            l.FindEvent(event).lists[key].push_back(way);
            l.spoil = "way " + way + " in event " + event + "'s " + key;
            break;
        }
        case 1:
        {
            // An area's use given to another object: the other is then wanted twice.
            Area& area = *uses[mDice.Between(0, static_cast<int>(uses.size()) - 1)];
            std::vector<std::string> others;
            for (const std::string& o : l.objects)
                if (o != area.takes)
                    others.push_back(o);
            const std::string other = others[mDice.Between(0, static_cast<int>(others.size()) - 1)];
            l.spoil = "area " + area.name + " takes " + other + " in place of " + area.takes;
            area.takes = other;
            break;
        }
        case 2:
        {
            Item& item = l.items[mDice.Between(0, static_cast<int>(l.items.size()) - 1)];
            const int xs[] = {-50, 2, 798, 805, 860};
            const int ys[] = {3, 497, 505, 560};
            if (mDice.Chance(50))
                item.x = xs[mDice.Between(0, 4)];
            else
                item.y = ys[mDice.Between(0, 3)];
            l.spoil = "item " + item.name + " moved to (" + std::to_string(item.x) + ", " +
                      std::to_string(item.y) + ")";
            break;
        }
        case 3:
        {
            auto group = l.groups.begin();
            std::advance(group, mDice.Between(0, static_cast<int>(l.groups.size()) - 1));
            std::vector<std::string> members;
            for (const Area& a : l.areas)
                if (a.group == group->first)
                    members.push_back(a.name);
            const std::string event = RandomEvent(l, true);
            for (const std::string& name : members)
                l.FindEvent(event).lists["areastocomplete"].push_back(name);
            l.spoil = "group " + group->first + " completed by event " + event;
            break;
        }
        default:
        {
            const std::string event = RandomEvent(l, false);
            l.FindEvent(event).name += "_renamed";
            l.spoil = "event " + event + " renamed";
            break;
        }
        }
    }

    Dice mDice;
    std::map<std::string, std::vector<bool>> mFree;
};

// The location's tables, in place of the development location's own.
std::string Tables(const Location& l)
{
    std::string lua = "gameplayinstructions = {\n    conversations = {},\n    animations = {},\n"
                      "    events = {\n";
    for (const Event& e : l.events)
    {
        lua += "        { name = " + Quote(e.name);
        for (const auto& [key, names] : e.lists)
            lua += ", " + key + " = " + LuaList(names);
        if (!e.action.empty())
            lua += ", action = " + Quote(e.action);
        if (!e.next.empty())
            lua += ", nextevent = " + Quote(e.next);
        lua += " },\n";
    }
    lua += "    },\n    groupevents = {";
    for (const auto& [group, event] : l.groups)
        lua += " " + group + " = " + Quote(event) + ",";
    lua += " },\n    inventory = {\n";
    for (const std::string& name : l.objects)
    {
        const Object& o = *std::find_if(std::begin(kObjects), std::end(kObjects),
                                        [&](const Object& x) { return x.name == name; });
        lua += "        { name = " + Quote(o.name) + ", actualname = " + Quote("inv_" + name) +
               ", image = " + Quote(o.image) +
               ", homescene = \"dev_a\", partcount = " + std::to_string(o.items.size()) +
               ", type = \"thessalor\" },\n";
    }
    lua += "    },\n    scenes = " + LuaList(l.scenes) + ",\n";
    for (size_t s = 0; s < l.scenes.size(); ++s)
    {
        const std::string& scene = l.scenes[s];
        lua += "    " + scene + " = {\n        layers = { { name = " + Quote(scene + "_bg") +
               ", image = " + Quote(s == 1 ? "dev/bg_b" : "dev/bg_a") +
               ", x = 0, y = 0, depth = 100 } },\n        items = {\n";
        for (const Item& i : l.items)
            if (i.scene == scene)
                lua += "            { name = " + Quote(i.name) + ", image = " + Quote(i.image) +
                       ", x = " + std::to_string(i.x) + ", y = " + std::to_string(i.y) +
                       ", depth = 30, inventory = " + Quote(i.object) + ", inventoryparts = { " +
                       std::to_string(i.part) + " } },\n";
        lua += "        },\n        areas = {\n";
        for (const Area& a : l.areas)
        {
            if (a.scene != scene)
                continue;
            lua += "            { name = " + Quote(a.name) + ", x = " + std::to_string(a.x) +
                   ", y = " + std::to_string(a.y) + ", hasactiveframe = true, ";
            if (a.door)
                lua += "image = \"dev/door\", depth = 50, isportal = true, actualname = "
                       "\"dev_door_name\", ";
            else
                lua += "image = \"dev/chest\", depth = 40, hascompletedframe = true, actualname "
                       "= \"dev_chest_name\", ";
            if (!a.group.empty())
                lua += "groupid = " + Quote(a.group) + ", ";
            if (a.holds)
                lua += "holdableinventory = { " + Quote(a.takes) +
                       " }, correctinventorytohold = { " + Quote(a.takes) + " }, events = {} },\n";
            else
                lua += "events = { [" + Quote(a.takes.empty() ? "default" : a.takes) +
                       "] = { eventname = " + Quote(a.event) + " } } },\n";
        }
        lua += "        },\n    },\n";
    }
    return lua + "    initial_event = \"dev_start\",\n    active_scene = \"dev_a\",\n}\n";
}

// A point of the item's picture that a click takes: where its mask is solid, on the picture and
// above the HUD's bar, away from the doors when it can be; none when no such point shows.
std::optional<std::pair<int, int>> ItemPoint(const fs::path& assets, const Location& l,
                                             const Item& item)
{
    const Picture mask = ReadPicture(assets / (item.image + ".png"));
    if (mask.mWidth == 0)
        return std::nullopt;
    const int left = item.x - static_cast<int>(mask.mWidth) / 2;
    const int top = item.y - static_cast<int>(mask.mHeight) / 2;
    const auto solid = [&](int px, int py)
    {
        return px >= 0 && py >= 0 && px < static_cast<int>(mask.mWidth) &&
               py < static_cast<int>(mask.mHeight) &&
               mask.mPixels[(static_cast<size_t>(py) * mask.mWidth + px) * 4 + 3] == 255;
    };
    std::optional<std::pair<int, int>> best;
    int bestScore = -1;
    for (int py = 0; py < static_cast<int>(mask.mHeight); ++py)
        for (int px = 0; px < static_cast<int>(mask.mWidth); ++px)
        {
            const int x = left + px;
            const int y = top + py;
            if (x < 0 || x >= 800 || y < 0 || y >= 500 || !solid(px, py))
                continue;
            // Well inside the solid part, and off every door.
            int score = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    score += solid(px + dx, py + dy) && x + dx >= 0 && x + dx < 800 &&
                                     y + dy >= 0 && y + dy < 500
                                 ? 1
                                 : 0;
            const bool onDoor =
                std::any_of(l.areas.begin(), l.areas.end(),
                            [&](const Area& a)
                            { return a.door && a.scene == item.scene && a.Box().Holds(x, y); });
            score += onDoor ? 0 : 100;
            if (score > bestScore)
            {
                bestScore = score;
                best = std::make_pair(x, y);
            }
        }
    return best;
}

// The writer's order with each run of finds (which commute) made where the player stands first,
// in the next move's scene last and in the other scenes between, their order given by `choice`'s
// bit for the run (`runs` counts the runs that have one). A way spoilt to be walked once, or to be
// shut by another walk, leaves the location finishable only by the fewest walks in the right order
// of scenes: one of these orders.
std::vector<Move> WalkedOrder(const Location& l, unsigned choice, unsigned& runs)
{
    std::vector<Move> order = l.order;
    std::string at = "dev_a";
    runs = 0;
    for (size_t first = 0; first < order.size();)
    {
        size_t end = first;
        while (end < order.size() && order[end].kind == Move::kFind)
            ++end;
        const std::string next = end < order.size() ? l.FindArea(order[end].name)->scene : at;
        std::vector<std::string> between;
        for (size_t i = first; i < end; ++i)
        {
            const std::string& scene = l.FindItem(order[i].name)->scene;
            if (scene != at && scene != next &&
                std::find(between.begin(), between.end(), scene) == between.end())
                between.push_back(scene);
        }
        if (between.size() > 1 && ((choice >> runs++) & 1) != 0)
            std::reverse(between.begin(), between.end());
        const auto rank = [&](const Move& move)
        {
            const std::string& scene = l.FindItem(move.name)->scene;
            if (scene == at)
                return 0;
            if (scene == next)
                return 1 + static_cast<int>(between.size());
            return 1 + static_cast<int>(std::find(between.begin(), between.end(), scene) -
                                        between.begin());
        };
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                         order.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](const Move& a, const Move& b) { return rank(a) < rank(b); });
        if (end < order.size())
            at = next;
        first = end + 1;
    }
    return order;
}

// The writer's order as the game's input: each move made in its scene, walked to through the
// hub's doors.
std::string Script(const fs::path& assets, const Location& l, const std::vector<Move>& order)
{
    const auto click = [](int x, int y, int wait)
    {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        return "move " + at + "\nwait 3\nclick " + at + "\nwait " + std::to_string(wait) + "\n";
    };
    const auto middle = [](const Area& a)
    {
        const Rect box = a.Box();
        return std::make_pair((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    };
    std::string script = "focus gained\nwait 40\n";
    std::string at = "dev_a";
    const auto walk = [&](const std::string& to)
    {
        if (to == at)
            return;
        if (at != "dev_a")
        {
            const auto [x, y] = middle(*l.FindArea("back_" + at.substr(4)));
            script += click(x, y, 50);
        }
        if (to != "dev_a")
        {
            const auto [x, y] = middle(*l.FindArea("way_" + to.substr(4)));
            script += click(x, y, 50);
        }
        at = to;
    };
    for (const Move& move : order)
    {
        if (move.kind == Move::kWalk)
        {
            walk(move.name);
            continue;
        }
        if (move.kind == Move::kFind)
        {
            const Item& item = *l.FindItem(move.name);
            walk(item.scene);
            if (const auto point = ItemPoint(assets, l, item))
                script += click(point->first, point->second, 60);
            continue;
        }
        const Area& area = *l.FindArea(move.name);
        walk(area.scene);
        const auto [x, y] = middle(area);
        if (move.kind == Move::kUse)
            script += std::string("click ") + kStripPlace + "\nwait 5\n";
        script += click(x, y, 80);
    }
    return script + "wait 60\nclose\n";
}

class AuthoringRandomTest : public ScreenProgramTest
{
protected:
    void SetUp() override
    {
        ScreenProgramTest::SetUp();
        mGame = CopyGame("random");
        mText = ReadFile(mGame / "assets" / kLocation);
    }

    // One seed: the location written and spoiled, the check's verdict held against the game's
    // play of the writer's order.
    void Judge(uint32_t seed)
    {
        const Location l = Writer(seed).Write();
        const std::string tables = Tables(l);
        std::string said = SeedNote(seed, "random location") + "\nspoilt: " + l.spoil;
        SCOPED_TRACE(said + "\nits tables:\n" + tables);
        std::string text = mText;
        // The game's objects and items are masked by their own pictures.
        std::vector<std::pair<std::string, std::string>> edits = {
            {"MakeDialog {", tables + "MakeDialog {"},
            {"imagemask = \"_mask\", timefound", "imagemask = \"\", timefound"},
            {"imagemask = \"_mask\", scaleequip", "imagemask = \"\", scaleequip"}};
        if (l.scenes.size() > 2)
            edits.emplace_back("dev_a = {}, dev_b = {} }", "dev_a = {}, dev_b = {}, dev_c = {} }");
        for (const auto& [from, to] : edits)
        {
            const size_t found = text.find(from);
            ASSERT_NE(found, std::string::npos) << from;
            text.replace(found, from.size(), to);
        }
        WriteFile(mGame / "assets" / kLocation, text);
        int status = -1;
        const std::string output = testsupport::ShellOutput(
            "cd '" + mGame.string() + "' && '" MURKWELL_LOCATION_CHECK "' assets/" + kLocation +
                " 2>&1",
            status);
        const bool never =
            output.find(kLocation + ": the location can never be finished") != std::string::npos;
        const bool judged = output.find("does not judge") == std::string::npos &&
                            output.find("did not judge") == std::string::npos &&
                            output.find("could not open") == std::string::npos;
        // The game plays the writer's order, and where a way was spoilt each other order of the
        // scenes its finds are made in, until one finishes.
        bool finished = false;
        unsigned runs = 0;
        unsigned ending = 0;
        WalkedOrder(l, 0, runs);
        const unsigned orders = l.spoil.starts_with("way ") ? 1U << runs : 1U;
        for (unsigned choice = 0; choice < orders && !finished; ++choice)
        {
            // Each play on a data folder of its own: no record of another seed's location.
            std::error_code ignored;
            fs::remove_all(mRoot / "data", ignored);
            int code = -1;
            const Traces traces =
                RunTraced(mGame, Script(mGame / "assets", l, WalkedOrder(l, choice, runs)),
                          "start=" + kLocation, code);
            finished = Completed(traces);
            ending = choice;
            // No spoil ends the game as the location loads.
            EXPECT_EQ(code, 0) << ReadFile(LogFile());
        }
        if (SeedIsChosen())
            std::cout << said << "\n"
                      << tables << "the check said:\n"
                      << output << "the game's play " << (finished ? "finished" : "did not finish")
                      << std::endl;
        EXPECT_TRUE(judged) << output;
        EXPECT_TRUE(status == 0 || status == 1) << output;
        // A walk the check says loses the location does, from some moment of the writer's order:
        // there the game's play goes into the scene, back to the hub and into it again (a way
        // back may be walked once), and its play of the rest of the order does not end the
        // location (the latest such moment first, where the turn is likeliest taken).
        const std::string turn = kLocation + ": once the player is in scene ";
        for (size_t at = output.find(turn); finished && at != std::string::npos;
             at = output.find(turn, at + 1))
        {
            const size_t from = at + turn.size();
            const std::string scene = output.substr(from, output.find(',', from) - from);
            bool loses = false;
            const std::vector<Move> order = WalkedOrder(l, ending, runs);
            for (size_t moment = order.size() + 1; moment-- > 0 && !loses;)
            {
                std::vector<Move> turned = order;
                turned.insert(turned.begin() + static_cast<std::ptrdiff_t>(moment),
                              {Move{Move::kWalk, scene}, Move{Move::kWalk, "dev_a"},
                               Move{Move::kWalk, scene}});
                std::error_code gone;
                fs::remove_all(mRoot / "data", gone);
                int code = -1;
                loses = !Completed(RunTraced(mGame, Script(mGame / "assets", l, turned),
                                             "start=" + kLocation, code));
            }
            EXPECT_TRUE(loses) << "the check says a walk into scene " << scene
                               << " loses the location, and the game's play ends it after that "
                                  "walk at every moment of the writer's order:\n"
                               << output;
            ++mVerdicts["turns held"];
        }
        if (never)
        {
            EXPECT_FALSE(finished) << "the check calls unfinishable what the game finished:\n"
                                   << output;
        }
        else if (judged)
        {
            EXPECT_TRUE(finished) << "the check passed what the game's play did not finish:\n"
                                  << output << ReadFile(LogFile());
        }
        ++mVerdicts[never ? "never" : judged ? "passed" : "not judged"];
    }

    void JudgeSeeds(const std::vector<uint32_t>& seeds)
    {
        if (SeedIsChosen())
        {
            Judge(ChosenSeed(0));
            return;
        }
        for (const uint32_t seed : seeds)
            Judge(seed);
        std::cout << "random locations: " << seeds.size() << " seeds";
        for (const auto& [verdict, count] : mVerdicts)
            std::cout << ", " << count << " " << verdict;
        std::cout << std::endl;
    }

    fs::path mGame;
    std::string mText;
    std::map<std::string, int> mVerdicts;
};

// A handful of seeds, the ones the sanitizers' tree runs: a group completed by an event of no
// play's and a way switched off after its last walk (both finished), a way completed on the way
// out and an item far off the picture (neither), and two a reading of the tables would pass, which
// only the game's play refutes: a group completed by an event before its clicks, and a use given to
// an object used up before.
TEST_F(AuthoringRandomTest, TheChecksVerdictOnAHandfulOfRandomLocationsIsTheGames)
{
    JudgeSeeds({1, 3, 4, 5, 29, 47});
}

// The optimised tree's seeds: about 1.5 CPU-seconds each, most of it the check's search of the
// game's play where it finds no order. A long sample as the sweeps are: all of it on eight
// processors, a share spread over the same seeds on fewer (a sixteenth on two, from a seed moved on
// by one each day).
TEST_F(AuthoringRandomTest, TheChecksVerdictOnEveryRandomLocationOfTheLongRunIsTheGames)
{
    const auto step = static_cast<uint32_t>(std::lround(1.0 / SampleShare()));
    std::vector<uint32_t> seeds;
    for (auto seed = static_cast<uint32_t>(101 + TodaysStart(step)); seed < 101 + kSeeds;
         seed += step)
        seeds.push_back(seed);
    JudgeSeeds(seeds);
}

} // namespace randomlocations
} // namespace
