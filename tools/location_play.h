// The location check's play in the game itself: the game's runner opened headless in this process
// on a location, driven through its own mouse handlers at each entity's point, with its waits run
// forward at once. A verdict of the check stands only on what this play did.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace locationplay
{

// One move of the player. Kinds: "item" (a click that finds item `name`), "area" (a plain click
// on area `name`), "use" (object `object` taken from where it is and used on area `name`), "take"
// (object `name` taken up into the hand from where it lies in the scene),
// "puzzle" (the puzzle scene `scene` solved: its completion event `object` asked for), "armed" (a
// click anywhere, taken by the event armed for it) and "letgo" (a click on nothing, which puts
// back the object in the hand). `scene` is where the move is made; the play walks there first.
struct Step
{
    std::string kind;
    std::string name;
    std::string object;
    std::string scene;
};

// An area whose plain click takes the player from scene `from` to scene `to`: a way, whose click
// does nothing else, or (not `plain`) a click that does more on the way.
struct Way
{
    std::string area;
    std::string from;
    std::string to;
    bool plain = true;
};

struct Played
{
    // The game opened the location and came to play; where it did not, the game's word on why
    // (its log's line), when it gave one.
    bool opened = false;
    std::string stopped;
    // The location ended (its "scene_complete" ran).
    bool finished = false;
    // The steps of `from` the game took.
    size_t taken = 0;
    // Where the game's play departed from `from`, naming the entity; empty when it did not.
    std::string departure;
    // The moves a search made, as it found them (one per line).
    std::vector<std::string> moves;
    // A search that ran out of its bound judged nothing.
    bool bounded = false;
    size_t states = 0;
    // What the search's play came to, a fact a line, for the check to say why it ends nowhere:
    // "scene <name>" shown, "ran <event>", "on <area>" switched on, "done <area>" completed,
    // "found <item>", "usable <object>" by the hand, "groupdone <group>" (its areas all done at
    // once), "rearms <event>" (a click for it comes back to the same moment, armed again) and
    // "departed <text>" (a use the game's play did not make, and why), "used <object>\t<area>"
    // (a use that left the hand nothing to take again), "noclick <area>" (a way switched on that
    // no click takes where its scene was last shown).
    std::set<std::string> facts;
    // The turns met on the way to the end that may lose it, each the game's to judge by a search
    // from there: the steps to it (the turn last) and what it is ("turn walk\t<scene>\t<scenes
    // left behind, between commas>" or "turn letgo\t<object>").
    struct Turn
    {
        std::vector<Step> steps;
        std::string fact;
    };
    std::vector<Turn> turns;
};

// Searches every order of the game's own moves from the location's start for one that ends it,
// the location's record (the state the game saves and restores) telling states apart; at most
// `mostStates` states. `finished` with `moves` when one ends it; `bounded` when the bound cut it
// short; neither when no order of the game's play ends it.
// `solves` names each puzzle scene's completion event ("<event>", or "<event>\t<area>" for one
// that starts once the area is completed). The search starts where `from` leads, its steps
// played first, each walking through `ways` to its scene (`departure` and `taken` where the game
// left them).
Played SearchPlay(const std::string& assets, const std::string& location,
                  const std::vector<Way>& ways, const std::map<std::string, std::string>& solves,
                  size_t mostStates, const std::vector<Step>& from = {});

} // namespace locationplay
