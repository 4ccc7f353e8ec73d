// The location check's play in the game itself: the game's runner opened headless in this process
// on a location, driven through its own mouse handlers at each entity's point, with its waits run
// forward at once. A verdict of the check stands only on what this play did.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace locationplay
{

// One move of the player. Kinds: "item" (a click that finds item `name`), "area" (a plain click
// on area `name`), "use" (object `object` taken from where it is and used on area `name`),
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

// An area whose plain click walks from scene `from` to scene `to`.
struct Way
{
    std::string area;
    std::string from;
    std::string to;
};

struct Played
{
    // The game opened the location and came to play.
    bool opened = false;
    // The location ended (its "scene_complete" ran).
    bool finished = false;
    // The steps the game took as the order asked.
    size_t taken = 0;
    // Where the game's play departed from the order, naming the entity; empty when it did not.
    std::string departure;
    // The moves a search made, as it found them (one per line).
    std::vector<std::string> moves;
    // A search that ran out of its bound judged nothing.
    bool bounded = false;
    size_t states = 0;
};

// Plays `steps` in order on the location script `location` (below `assets`, as the game reads
// it), walking through `ways` to each step's scene.
Played PlayOrder(const std::string& assets, const std::string& location,
                 const std::vector<Step>& steps, const std::vector<Way>& ways);

// Searches every order of the game's own moves from the location's start for one that ends it,
// the location's record (the state the game saves and restores) telling states apart; at most
// `mostStates` states. `finished` with `moves` when one ends it; `bounded` when the bound cut it
// short; neither when no order of the game's play ends it.
// `solves` names each puzzle scene's completion event. The search starts where `from` leads,
// played first as PlayOrder plays steps (`departure` and `taken` where the game left them).
Played SearchPlay(const std::string& assets, const std::string& location,
                  const std::vector<Way>& ways, const std::map<std::string, std::string>& solves,
                  size_t mostStates, const std::vector<Step>& from = {});

} // namespace locationplay
