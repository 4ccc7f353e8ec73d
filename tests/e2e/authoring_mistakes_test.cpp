// A content author's mistakes planted one at a time in a copy of the Gatehouse (and of the files
// the game shares with it), each run through the author's location check (tools/locationcheck, as
// the guide runs it) and through the game's load of the location: the check names every one with
// its entity, key or file, and the load says every one that leaves the location unfinishable (or
// that the guide's load-time list names) in the words of its other lines, a fatal one with its
// file and value. A script's writes of the player's record, the players and the scores while its
// location is open (at its top, in the handlers the game runs after its dialogs and after its
// completion) are refused: the record on disk is the game's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_test_support.h"
#include "e2e/saved_versions.h"
#include "support/shell.h"

namespace
{
using namespace e2etest;

const std::string kLocation = "scripts/locations/gatehouse.lua";

// The Gatehouse from its development entry to its end, as the play-through walks it: the content's
// points (the art keeps them solid) and the frames after each click. `edits`, between commas,
// change it: "<step>+<x> <y>" clicks a point after the step (each such edit after the ones
// before), "<step>-" leaves the step out.
std::string WalkToTheEnd(const std::string& edits = "")
{
    const struct
    {
        const char* name;
        const char* point;
        int wait;
    } steps[] = {
        {"odo_intro", "400 120", 70},       {"odo_intro2", "400 120", 70},
        {"odo_intro_end", "400 120", 150},  {"item_key_2", "150 300", 150},
        {"item_key_1", "612 410", 200},     {"hold_key", "376 550", 40},
        {"open_door", "550 270", 200},      {"goto_storeroom", "550 270", 200},
        {"item_oilcan", "210 390", 150},    {"item_lampglass", "470 180", 120},
        {"goto_lockpanel", "640 250", 120}, {"lock_corner_1", "320 200", 70},
        {"lock_corner_2", "480 200", 70},   {"lock_corner_3", "320 360", 70},
        {"lock_corner_4", "480 360", 70},   {"lock_centre", "400 280", 150},
        {"item_wick", "640 260", 120},      {"goto_gatehouse", "30 300", 120},
        {"hold_oilcan", "376 550", 5},      {"fill_lamp", "330 330", 90},
        {"hold_lampglass", "446 550", 5},   {"fit_glass", "330 282", 90},
        {"hold_wick", "376 550", 5},        {"trim_wick", "330 246", 200},
        {"odo_thanks", "400 120", 100},
    };
    const auto click = [](const std::string& point, int wait) {
        return "move " + point + "\nwait 3\nclick " + point + "\nwait " + std::to_string(wait) +
               "\n";
    };
    std::vector<std::string> changes;
    std::stringstream list(edits);
    for (std::string edit; std::getline(list, edit, ',');)
        changes.push_back(edit);
    std::string script = "focus gained\nwait 60\n";
    for (const auto& step : steps)
    {
        const std::string name = step.name;
        if (std::find(changes.begin(), changes.end(), name + "-") == changes.end())
            script += click(step.point, step.wait);
        for (const std::string& edit : changes)
            if (edit.rfind(name + "+", 0) == 0)
                script += click(edit.substr(name.size() + 1), 200);
    }
    return script + "wait 300\nclose\n";
}

enum Load
{
    kQuiet, // the load may stay quiet: the location still plays to its end
    kSaid,  // said at load, and play goes on
    kFatal, // said at load, and the game ends
    kStuck, // play never reaches the end: the check's play of the location names why
    // Play reaches the end only in some orders, or only on the menu's way in (its prompts):
    // the check names the turn that loses it.
    kTrap,
    // A finishable location the check must not call unfinishable: the game plays it to its
    // end.
    kFinishes,
    // An unfinishable location whose search stops at its bound: the check does not judge it,
    // and names what it finds suspect (the row's line), as a suspect.
    kUnjudged,
};
struct Mistake
{
    const char* lua;
    const char* check;
    Load load;
    const char* said;
    // A file below assets/ the mistake is in: `from` replaced by `to` in its text, the file
    // taken away when `from` is null, or made with `to` when `from` is empty (a picture made
    // wholly transparent, of its size, when `to` is null).
    const char* file = nullptr;
    const char* from = nullptr;
    const char* to = nullptr;
    // The play of a kFinishes row: the walk with a point clicked after a step.
    const char* after = "";
    const char* extra = "";
    // More changes of the game's walk to the end of a kFinishes or kTrap row (WalkToTheEnd's
    // edits), and a kTrap row's turn that loses it (edits after the walk's): the game's play from
    // there does not end.
    const char* walk = "";
    const char* turn = "";

    std::string Walk() const
    {
        return (*after == '\0' ? std::string() : std::string(after) + "+" + extra + ",") + walk;
    }
};
const Mistake kMistakes[] = {
    // What leaves the location unfinishable.
    {"g.events[6].inventorytoactivate = nil",
     "inventory wick is handed out by no event's inventorytoactivate, inventorytoaddtoscene "
     "or inventorytoequip",
     kSaid,
     "Inventory object 'wick' is handed out by no event (\"inventorytoactivate\", "
     "\"inventorytoaddtoscene\" or \"inventorytoequip\"): its items never show and no hand "
     "holds it"},
    {"g.events[6].name = 'event_electroniclockcompleted'",
     "minigame scene lockpanel runs the event event_electroniclockcomplete when solved, which "
     "the location's events lack",
     kSaid,
     "The location has no event 'event_electroniclockcomplete', which puzzle scene "
     "'lockpanel' names"},
    {"g.minigames.lockpanel = 'electroniclocksscene'",
     "minigame scene lockpanel has the puzzle class electroniclocksscene in minigames, which "
     "is none of the game's: it is a plain scene",
     kSaid,
     "The game has no puzzle scene 'electroniclocksscene', which scene 'lockpanel' names in "
     "\"minigames\"; it is a plain scene"},
    {"g.gatehouse.items[1].y = 560",
     "item item_key_1 lies at y 560, under the HUD's bar (y 500 to 600)", kSaid,
     "Item 'item_key_1' lies at (612, 560), under the HUD's bar (y 500 to 600): it can never "
     "be found"},
    {"g.gatehouse.items[1].x = 850",
     "item item_key_1 lies at x 850, y 410, off the picture (0 to 800, 0 to 500)", kSaid,
     "Item 'item_key_1' lies at (850, 410), off the picture (800 x 600): it can never be "
     "found"},
    {"g.storeroom.items[1].name = 'item_key_1'",
     "item item_key_1 is named twice (gatehouse and storeroom)", kSaid,
     "Item 'item_key_1' is named twice (in scene 'gatehouse' and scene 'storeroom'): items "
     "are found by name, so one of them can never be found"},
    // Silent but playable: the check names them.
    {"g.storeroom.layers[1].image = 'journal/page'",
     "scene storeroom has a backdrop, layer storeroom_bg's image journal/page, of 600 x 440, "
     "smaller than the screen's 800 x 600",
     kQuiet, ""},
    {"g.inventory[1].partcount = 3",
     "inventory gatekey has partcount 3; its items' inventoryparts give 2", kQuiet, ""},
    {"g.inventory[2].canbeplacedinhud = 'false'",
     "inventory oilcan has canbeplacedinhud = \"false\", no true or false: it is taken as "
     "true",
     kQuiet, ""},
    // The guide's load-time list.
    {"g.events[table.getn(g.events)].action = 'storoom'",
     "event leave_lockpanel has an unknown action storoom, which names no scene of the "
     "location's scenes, nor \"scene_complete\"",
     kSaid, "The location has no scene or action 'storoom', which event 'leave_lockpanel' names"},
    {"g.conversations.odo_thanks.nextconversation = 'odo_thank'",
     "conversation odo_thanks has an unknown nextconversation odo_thank", kSaid,
     "The location has no conversation 'odo_thank', which conversation 'odo_thanks' names"},
    {"g.animations[1].layer = 'gatehouse_dor'",
     "animation door_swing has an unknown layer gatehouse_dor", kSaid,
     "The location has no layer 'gatehouse_dor', which animation 'door_swing' names"},
    {"g.storeroom.areas[1].events = nil", "area area_cabinet has no events, which every area needs",
     kFatal, "Area 'area_cabinet' has no \"events\" table, which every area needs"},
    {"g.gatehouse.items[1].inventoryparts = nil", "item item_key_1 has no inventoryparts", kFatal,
     "Item 'item_key_1' has no \"inventoryparts\" table, which every item needs"},
    {"g.inventory[2].type = nil", "inventory oilcan has no type lirae or thessalor", kSaid,
     "Inventory object 'oilcan' has no \"type\": the strip shows only \"lirae\" or "
     "\"thessalor\" objects, so its found parts never show and the location cannot end"},
    {"g.inventory[3].partcount = 0", "inventory lampglass has partcount 0; it needs 1 to 255",
     kSaid, "Inventory object 'lampglass' has \"partcount\" 0; it needs at least 1 part"},
    {"g.gatehouse.items[1].inventoryparts = {}", "item item_key_1 gives its object no part", kSaid,
     "Item 'item_key_1' has an empty \"inventoryparts\": it gives inventory object 'gatekey' "
     "no part"},
    {"g.gatehouse.items[2].inventoryparts = { 3 }",
     "item item_key_2 gives part 3 of gatekey, which has 2 parts", kSaid,
     "Item 'item_key_2' gives part 3 of inventory object 'gatekey', which has 2 parts"},
    {"g.gatehouse.items[2].inventoryparts = { 1 }",
     "part 1 of inventory gatekey is given by both item_key_1 and item_key_2", kSaid,
     "Part 1 of inventory object 'gatekey' is given 2 times (by item 'item_key_1', item "
     "'item_key_2')"},
    {"table.insert(g.events, { name = 'tick', nextevent = 'tock' }) "
     "table.insert(g.events, { name = 'tock', nextevent = 'tick' })",
     "event tick leads back to itself through its next events", kSaid,
     "Event 'tick' leads back to itself through its next events ('tick' -> 'tock' -> "
     "'tick'); the chain never ends"},
    {"g.conversations.odo_intro2.nextconversation = 'odo_intro'",
     "conversation odo_intro leads back to itself through its next conversations", kSaid,
     "Conversation 'odo_intro' leads back to itself through its next conversations "
     "('odo_intro' -> 'odo_intro2' -> 'odo_intro')"},
    {"g.animations[1].fade.duration = 3000000000", "animation door_swing has a fade duration of ",
     kSaid,
     "Animation 'door_swing' has a fade \"duration\" of 3e+09 ms: it is taken as the longest "
     "wait"},
    {"for i = 1, 256 do table.insert(g.events, { name = 'e' .. i }) end",
     "the location has more than 255 events", kSaid,
     "The location has 268 events; its record holds at most 255"},
    {"g.gatehouse.layers[2].image = 'scenes/gatehouse/dor'",
     "no image scenes/gatehouse/dor in assets (layer gatehouse_door's image)", kSaid,
     "Cannot find picture 'scenes/gatehouse/dor' of 'gatehouse_door'"},
    // What the files the location shares with the game hold.
    {"",
     "scripts/map.lua has no stop location04 in the map's locations for this location, "
     "kLocationScripts[3] of scripts/game.lua: the journey to it ends the game",
     kQuiet, "", "scripts/game.lua", "    \"scripts/locations/crypt.lua\",\n",
     "    \"scripts/locations/crypt.lua\", \"scripts/locations/gatehouse.lua\",\n"},
    // The first number past the crystals.
    {"g.minigames.lockpanel = 'ritualpuzzlescene'",
     "scripts/minigames/ritualpuzzle.lua's ritualpuzzle.patterns.pattern01 has step03 = 6, no "
     "crystal of the five (1 to 5): the ritual's scene ends the game as it loads",
     kFatal,
     "ERROR: Bad step in pattern01 for RitualPuzzleScene! The pattern in "
     "scripts/minigames/ritualpuzzle.lua has step03 = 6; the crystals are 1 to 5",
     "scripts/minigames/ritualpuzzle.lua", "step03 = 4", "step03 = 6"},
    {"g.events[10].nextevnt, g.events[10].nextevent = g.events[10].nextevent",
     "event lamp_lit has the key nextevnt, which no event has: it is never read", kQuiet, ""},
    {"g.gatehouse.items[1].inventroy = 'gatekey'",
     "item item_key_1 has the key inventroy, which no item has: it is never read", kQuiet, ""},
    {"",
     "item item_key_1's picture items/key_half1 is wholly transparent: nothing to see or "
     "click",
     kQuiet, "", "items/key_half1.xml", "<frame x=\"0\" y=\"0\" w=\"40\" h=\"40\"",
     "<frame x=\"0\" y=\"0\" w=\"2\" h=\"2\""},
    {"",
     "image items/key_half2: its description items/key_half2.xml names the sheet "
     "key_half2.png, which is in neither items nor the assets folder",
     kQuiet, "", "items/key_half2.png"},
    {"",
     "image inventory/wick: its description inventory/wick.xml names the sheet objects.png, "
     "which is in neither inventory nor the assets folder",
     kSaid,
     "Inventory object 'gatekey' cannot read its picture 'inventory/gatekey': its description "
     "inventory/gatekey.xml names the frame sheet 'inventory/objects.png', which cannot be "
     "read",
     "inventory/objects.png"},
    {"g.inventory[1].partcount = '3'",
     "inventory gatekey has partcount \"3\"; its items' inventoryparts give 2", kQuiet, ""},
    {"g.gatehouse.items[1].inventoryparts = { 'one' }",
     "item item_key_1 has \"one\" in its inventoryparts, which is no part number", kSaid,
     "Item 'item_key_1' gives part 0 of inventory object 'gatekey', which has 2 parts"},
    {"g.events[1].inventorytoactivate = 'gatekey'",
     "inventory gatekey is handed out by no event: event start's inventorytoactivate names it "
     "as a text, which is no list and never read",
     kSaid,
     "Event 'start' has \"inventorytoactivate\" = 'gatekey', a text where a list is read: it "
     "is never read (a list of one is { 'gatekey' })"},
    {"g.conversations.odo_thanks.charactertospeak = 'miller'",
     "conversation odo_thanks has an unknown charactertospeak miller, which names no "
     "character of the gameplay window's characterinfo (scripts/locations/common.lua)",
     kQuiet, ""},
    {"g.gatehouse.layers[2].xcenter = 12",
     "layer gatehouse_door has xcenter without ycenter: the one given is ignored", kQuiet, ""},
    // A key no table of its kind has, on each kind.
    {"g.gatehouse.areas[1].holdableinventry = { 'gatekey' }",
     "area area_door has the key holdableinventry, which no area has: it is never read", kQuiet,
     ""},
    {"g.inventory[2].homscene = 'storeroom'",
     "inventory oilcan has the key homscene, which no inventory has: it is never read", kQuiet, ""},
    {"g.gatehouse.layers[2].flag = 5",
     "layer gatehouse_door has the key flag, which no layer has: it is never read", kQuiet, ""},
    {"g.storeroom.item = g.storeroom.items",
     "scene storeroom has the key item, which no scene has: it is never read", kQuiet, ""},
    {"g.conversations.odo_keeper.nextconverstion = 'odo_intro'",
     "conversation odo_keeper has the key nextconverstion, which no conversation has", kQuiet, ""},
    {"g.animations[1].fade.durration = 500",
     "animation door_swing's fade has the key durration, which no fade has: it is never read",
     kQuiet, ""},
    {"g.cellar = { items = {} }",
     "gameplayinstructions has the table cellar, which the location's scenes do not list: it "
     "is no scene and nothing of it is read",
     kQuiet, ""},
    {"g.gatehouse.sounds[1].sound, g.gatehouse.sounds[1].sounds = { 'wind' }, nil",
     "sound gate_wind has the key sound, which no sound has: it is never read", kFatal,
     "ERROR: No sound files for SoundEffect 'gate_wind': its table has no \"sounds\", the "
     "list of its sound names (it has \"sound\", which a sound table never reads)"},
    // A value of another type.
    {"g.gatehouse.areas[4].correctinventorytohold = 'oilcan'",
     "area area_lamp_oil has correctinventorytohold = \"oilcan\", no list: it is never read "
     "(a list of one is { \"oilcan\" })",
     kQuiet, ""},
    {"g.events[10].inventorytoequip = { 'oilcan' }",
     "event lamp_lit has inventorytoequip = { \"oilcan\" }, no text: it is never read", kQuiet, ""},
    {"g.gatehouse.layers[2].x = 'middle'",
     "layer gatehouse_door has x = \"middle\", no number: it is taken as 0", kQuiet, ""},
    {"g.animations[1].callback = 'yes'",
     "animation door_swing has callback = \"yes\", no true or false: it is taken as true", kQuiet,
     ""},
    // A name that names nothing, of each kind.
    {"g.events[1].eventtoactivateonclick = 'nowhere'",
     "event start has an unknown eventtoactivateonclick nowhere, which names no event of the "
     "location's events",
     kQuiet, ""},
    {"g.animations[1].nextanimations = { 'door_swung' }",
     "animation door_swing lists an unknown nextanimations door_swung, which names no "
     "animation of the location's animations",
     kQuiet, ""},
    {"g.gatehouse.areas[1].cursor = 'hnd'",
     "area area_door has an unknown cursor hnd, which names no cursor of the gameplay "
     "window's cursors",
     kQuiet, ""},
    {"g.inventory[1].homescene = 'hall'",
     "inventory gatekey has an unknown homescene hall, which names no scene", kQuiet, ""},
    {"g.conversations.odo_intro.characterstoshow = { 'sexton' }",
     "conversation odo_intro lists an unknown characterstoshow sexton, which names no "
     "character of the gameplay window's characterinfo",
     kFatal,
     "Cannot find character 'sexton'. The gameplay window's \"characterinfo\" "
     "(scripts/locations/common.lua) has no table of that name"},
    // What stopped the check, or slipped past it.
    {"table.insert(g.gatehouse.sounds, { sounds = { 'wind' } })",
     "sound 2 of scene gatehouse's sounds has no name: nothing can name it", kQuiet, ""},
    {"g.gatehouse.layers[1].x = 200",
     "scene gatehouse has a backdrop, layer gatehouse_bg's image scenes/gatehouse/bg, of 800 x "
     "600, drawn from (-200, 0) to (600, 600), short of the 800 x 600 screen",
     kQuiet, ""},
    // A picture's mask, and a frame no picture can have.
    {"",
     "area area_door's image areas/door has no mask: no picture areas/door (.png or .jpg) in "
     "the assets folder",
     kSaid,
     "CreateCollisionMask failed: area 'area_door' has no mask picture 'areas/door', so it is "
     "never hit and nothing held is used on it",
     "areas/door.png"},
    {"",
     "image items/key_half1: its description items/key_half1.xml has w=\"400000000000\" in "
     "its first frame, no whole number a picture's frame can have",
     kQuiet, "", "items/key_half1.xml", "y=\"0\" w=\"40\"", "y=\"0\" w=\"400000000000\""},
    // What stopped the check, or showed a value as no author wrote it.
    {"g.inventory[2].name = { 'oilcan' }",
     "inventory 2 of gameplayinstructions's inventory has name = { \"oilcan\" }, no text: "
     "nothing can name it",
     kQuiet, ""},
    {"g.events[3].name = { 'x' }",
     "event 3 of gameplayinstructions's events has name = { \"x\" }, no text: nothing can "
     "name it",
     kQuiet, ""},
    {"g.minigames.lockpanel = { 'x' }",
     "gameplayinstructions's minigames has lockpanel = { \"x\" }, no text: it is never read",
     kQuiet, ""},
    {"g.scenes = { {}, 'gatehouse', 'storeroom', 'lockpanel' }",
     "gameplayinstructions has {} in its scenes, no name: it is never read", kQuiet, ""},
    // A layer's children, read only inside its "children" table.
    {"g.gatehouse.layers[1].list = { {} }",
     "layer gatehouse_bg has the key list, which no layer has: it is never read", kQuiet, ""},
    {"g.gatehouse.layers[2].children = { action = 'showall' }",
     "layer gatehouse_door's children has no list, which every children table needs", kFatal,
     "Picture 'gatehouse_door' has a \"children\" table without its \"list\" of child "
     "pictures"},
    {"g.gatehouse.layers[2].children = { list = { { imag = 'scenes/gatehouse/door' } } }",
     "child picture 1 of layer gatehouse_door's children's list has the key imag, which no "
     "child picture has: it is never read",
     kQuiet, ""},
    // More keys no table of their kind has.
    {"g.lockpanel.text[1].initalalpha = 0",
     "text lock_help has the key initalalpha, which no text has: it is never read", kQuiet, ""},
    {"g.gatehouse.particles[1].scrpt = 'fx/mist.lua'",
     "particle lamp_glow has the key scrpt, which no particle has: it is never read", kQuiet, ""},
    {"g.animations[1].nextanimation = { 'door_swing' }",
     "animation door_swing has the key nextanimation, which no animation has: it is never "
     "read",
     kQuiet, ""},
    {"g.gatehouse.areas[1].events.gatekey.eventnam = 'open_door'",
     "area area_door's events.gatekey has the key eventnam, which no area's events entry has: "
     "it is never read",
     kQuiet, ""},
    {"", "Location { } has the key numbr, which no Location { } has: it is never read", kFatal,
     "Cannot find playlist for current location! The window's \"playlist\" has no "
     "\"location00\", the entry of its \"locationnumber\" 0",
     kLocation.c_str(), "number = 1,", "numbr = 1,"},
    // The playlist's scenes and music.
    {"",
     "the gameplay window's playlist.location01 has the key storoom, which names no scene of "
     "the location's scenes: it is never read",
     kQuiet, "", kLocation.c_str(), "storeroom = { \"music_gatehouse\" }",
     "storoom = { \"music_gatehouse\" }"},
    {"",
     "scene lockpanel has no music: the gameplay window's playlist.location01 has no "
     "lockpanel, so the scene is silent",
     kQuiet, "", kLocation.c_str(), "lockpanel = { \"music_puzzle\" },", ""},
    {"", "no sound music_puzle in assets (the gameplay window's playlist.location01's lockpanel)",
     kQuiet, "", kLocation.c_str(), "{ \"music_puzzle\" }", "{ \"music_puzle\" }"},
    // More values of another type, and words the engine knows.
    {"g.gatehouse.layers[2].tint = 'red'",
     "layer gatehouse_door has tint = \"red\", no table: it is never read", kQuiet, ""},
    {"g.animations[1].fade.smoothing = 'slow'",
     "animation door_swing's fade has an unknown smoothing slow, which names no pace of the "
     "game's",
     kQuiet, ""},
    {"g.gatehouse.layers[2].animation = 'wrapp'",
     "layer gatehouse_door has an unknown animation wrapp, which names no way of running "
     "frames",
     kQuiet, ""},
    // More names that name nothing.
    {"g.events[2].areastoactivate = { 'area_dor' }",
     "event open_door lists an unknown areastoactivate area_dor, which names no area of the "
     "location's scenes",
     kQuiet, ""},
    {"g.gatehouse.items[1].inventory = 'gatkey'",
     "item item_key_1 has an unknown inventory gatkey, which names no object of the "
     "location's inventory",
     kQuiet, ""},
    {"g.events[6].particlestoactivate = { 'lamp_glw' }",
     "event event_electroniclockcomplete lists an unknown particlestoactivate lamp_glw, which "
     "names no particle effect of the location's scenes",
     kQuiet, ""},
    {"g.animations[1].activatesounds = { 'gate_wnd' }",
     "animation door_swing lists an unknown activatesounds gate_wnd, which names no sound of "
     "the location's scenes",
     kQuiet, ""},
    {"g.events[2].inventorytodeactivate = { 'gatky' }",
     "event open_door lists an unknown inventorytodeactivate gatky, which names no object of "
     "the location's inventory",
     kQuiet, ""},
    // More missing pictures and masks.
    {"g.storeroom.items[1].image = 'items/oilcn'",
     "no image items/oilcn in assets (item item_oilcan's image)", kQuiet, ""},
    {"g.inventory[3].image = 'inventory/lampglas'",
     "no image inventory/lampglas in assets (inventory lampglass's image)", kQuiet, ""},
    {"",
     "item item_oilcan's image items/oilcan has no mask: no picture items/oilcan (.png or "
     ".jpg) in the assets folder",
     kQuiet, "", "items/oilcan.png"},
    {"",
     "inventory lampglass's image inventory/lampglass has no mask: no picture "
     "inventory/lampglass (.png or .jpg) in the assets folder",
     kQuiet, "", "inventory/lampglass.png"},
    // Counts that do not match.
    {"",
     "scripts/game.lua has kLocationCount = 4, but its kLocationScripts lists 3 locations: the "
     "game plays the 3 listed",
     kQuiet, "", "scripts/game.lua", "kLocationCount = 3", "kLocationCount = 4"},
    {"",
     "scripts/game.lua has kLocationCount = 2, but its kLocationScripts lists 3 locations: the "
     "game plays the 3 listed",
     kQuiet, "", "scripts/game.lua", "kLocationCount = 3", "kLocationCount = 2"},
    {"",
     "the playlist has no entry for the location's number: the gameplay window's playlist has "
     "no location02, for its locationnumber 2",
     kFatal,
     "Cannot find playlist for current location! The window's \"playlist\" has no "
     "\"location02\", the entry of its \"locationnumber\" 2",
     kLocation.c_str(), "number = 1,", "number = 2,"},
    // What shows otherwise than written, which the check and the load both name: an event's
    // name given twice, a backdrop scaled short of the screen, a layer turned over by a negative
    // scale, an animation of another scene's layer, a first event's chain opening a scene, an
    // animation's missing path file (said once), a path file of one point, a place of 0/0.
    {"table.insert(g.events, { name = 'open_door' })",
     "event open_door is named 2 times (events 2, 13): the game runs the first, and the others "
     "never",
     kSaid,
     "The location has 2 events named 'open_door' (entries 2, 13 of \"events\"): an event is "
     "found by its name, so the first runs and the others never do"},
    {"g.gatehouse.layers[1].initialscale = 0.5",
     "scene gatehouse has a backdrop, layer gatehouse_bg's image scenes/gatehouse/bg, of 800 x "
     "600, drawn at initialscale 0.5, drawn from (200, 150) to (600, 450), short of the 800 x 600 "
     "screen",
     kSaid,
     "Scene 'gatehouse' has its backdrop, layer 'gatehouse_bg', at \"initialscale\" 0.5: drawn "
     "from (200, 150) to (600, 450), it does not cover the 800 x 600 screen"},
    {"g.gatehouse.layers[2].initialscale = -1",
     "layer gatehouse_door has initialscale -1, below 0: the game draws it turned half round "
     "about its registration point",
     kSaid,
     "Layer 'gatehouse_door' of scene 'gatehouse' has \"initialscale\" -1, below 0: it is drawn "
     "turned half round about its registration point"},
    {"g.animations[1].layer = 'cabinet_open'",
     "animation door_swing moves layer cabinet_open of scene storeroom, but event open_door "
     "starts it in scene gatehouse: it waits until storeroom is shown, and nothing waits for it",
     kSaid,
     "Animation 'door_swing' moves layer 'cabinet_open' of scene 'storeroom', but event "
     "'open_door' starts it in scene 'gatehouse': it waits until 'storeroom' is shown, and "
     "nothing waits for it"},
    {"g.events[1].nextevent = 'goto_storeroom'",
     "initial_event start leads through its next events to event goto_storeroom, whose action "
     "storeroom opens that scene as the location loads, in place of its active_scene",
     kSaid,
     "The location's \"initial_event\" 'start' leads through its next events to event "
     "'goto_storeroom', whose \"action\" 'storeroom' opens that scene as the location loads, "
     "in place of its \"active_scene\""},
    {"g.animations[1].path = { filename = 'scenes/gatehouse/flight.txt', loop = true, "
     "duration = 20 } g.events[1].animations = { 'door_swing' }",
     "no file scenes/gatehouse/flight.txt in assets (animation door_swing's path's filename)",
     kSaid,
     "Animation 'door_swing' (of layer 'gatehouse_door') has a \"path\" motion whose "
     "\"filename\" 'scenes/gatehouse/flight.txt' cannot be read: it does not move along it"},
    {"g.gatehouse.layers[2].path = { filename = 'scenes/gatehouse/flight.txt', loop = true, "
     "duration = 20 }",
     "layer gatehouse_door's path's filename scenes/gatehouse/flight.txt holds 1 point: it needs "
     "two or more, so nothing moves along it",
     kSaid,
     "Picture 'gatehouse_door' has a \"path\" motion whose \"filename\" "
     "'scenes/gatehouse/flight.txt' holds 1 point: it needs two or more to move along",
     "scenes/gatehouse/flight.txt", "", "1,300,200"},
    {"g.gatehouse.layers[2].x = 0/0",
     "layer gatehouse_door has x = 0/0, no finite number: it is taken as 0", kSaid,
     "Picture 'gatehouse_door' has \"x\" = 0/0, no finite number: it is taken as 0"},
    // What the check's play of the location finds can never be finished, each named where
    // play stops.
    {"g.events[11].action = nil",
     "the location can never be finished: no event has the action \"scene_complete\"", kStuck, ""},
    {"g.lockpanel.items = { table.remove(g.storeroom.items, 3) }",
     "item item_wick lies in the puzzle scene lockpanel, where nothing is found: inventory "
     "wick is never whole",
     kStuck, ""},
    {"table.remove(g.events[1].areastoactivate, 5)",
     "area area_lamp_wick is never switched on: no event has it in its areastoactivate", kStuck,
     ""},
    {"g.inventory[4].canbeplacedinhud, g.inventory[4].type = false, nil",
     "inventory wick is held only by the hand (canbeplacedinhud = false) and has no type lirae "
     "or thessalor, but event event_electroniclockcomplete hands it to the strip by "
     "inventorytoactivate, which shows only those",
     kStuck, ""},
    // Handed to the strip, an object only the hand holds shows there as any other.
    {"g.inventory[4].canbeplacedinhud = false", "", kFinishes, ""},
    {"g.events[2].areastodeactivate = { 'area_backdoor' }",
     "area area_lamp_oil in scene gatehouse never takes inventory oilcan: from scene "
     "storeroom, where it comes to hand, no way leads back to gatehouse (ways into gatehouse: "
     "area area_backdoor in scene storeroom, switched off by event open_door's "
     "areastodeactivate)",
     kStuck, ""},
    {"g.gatehouse.items[2].name = 'item_key_b'",
     "tutorial prompt tutorial_item waits for a click on the item item_key_2, which the "
     "location lacks",
     kTrap, ""},
    {"g.inventory[4].canbeplacedinhud, g.inventory[4].homescene = false, 'lockpanel' "
     "g.events[6].inventorytoaddtoscene, g.events[6].inventorytoactivate = { 'wick' }, nil",
     "inventory wick's homescene lockpanel is a puzzle scene, where event "
     "event_electroniclockcomplete's inventorytoaddtoscene places it",
     kStuck, ""},
    {"g.inventory[1].canbeplacedinhud, g.inventory[1].homescene = false, 'lockpanel' "
     "g.events[1].inventorytoequip, g.events[1].inventorytoactivate = 'gatekey', nil",
     "inventory gatekey is held only by the hand, and its homescene lockpanel is a puzzle "
     "scene: once a use misses, it lies there, where nothing placed is taken, and the location "
     "can never be finished\n",
     kTrap, "", nullptr, nullptr, nullptr, "", "", "item_key_2-,item_key_1-,hold_key-",
     "item_key_1+700 450"},
    // Handed to the strip as well, it goes back there from a miss (the walk's click on nothing
    // before the finds): no turn loses it.
    {"g.inventory[1].canbeplacedinhud, g.inventory[1].homescene = false, 'lockpanel' "
     "g.events[1].inventorytoequip = 'gatekey'",
     "", kFinishes, "", nullptr, nullptr, nullptr, "odo_intro_end", "700 450"},
    {"g.minigames.lockpanel = 'heavensscene' g.events[6].name = 'event_heavenscomplete'",
     "puzzle scene lockpanel can never be solved: scripts/minigames/searchingtheheavens.lua's "
     "answer rect03 (375, 505 to 425, 555) lies where the lens never reaches",
     kStuck, "", "scripts/minigames/searchingtheheavens.lua", "y1 = 205, x2 = 425, y2 = 255",
     "y1 = 505, x2 = 425, y2 = 555"},
    {"g.inventory[4].canbeplacedinhud, g.inventory[4].homescene = false, nil "
     "g.events[6].inventorytoaddtoscene, g.events[6].inventorytoactivate = { 'wick' }, nil",
     "inventory wick has no homescene, so event event_electroniclockcomplete's "
     "inventorytoaddtoscene places it nowhere",
     kStuck, ""},
    {"g.events[3].eventtoactivateonclick = 'goto_storeroom'",
     "once event goto_storeroom is armed by eventtoactivateonclick, the location can never be "
     "finished: each click runs it, and it arms itself again",
     kStuck, ""},
    // What the game cannot finish in any order: each named with its cause.
    {"g.gatehouse.areas[4].events = { gatekey = { eventname = 'fill_lamp' } }",
     "inventory gatekey is used up on area area_door (each use of an object on an area uses it "
     "up), and areas area_door and area_lamp_oil each take it",
     kStuck, ""},
    {"g.gatehouse.areas[1].events.wick = { eventname = 'trim_wick' } "
     "g.gatehouse.areas[6].events = {}",
     "area area_door is completed by event open_door (areastocomplete) before inventory wick "
     "is used on it: a completed area takes no more clicks",
     kStuck, ""},
    {"g.storeroom.areas[2].events = { gatekey = { eventname = 'goto_gatehouse' } }",
     "area area_lamp_oil in scene gatehouse never takes inventory oilcan: from scene "
     "storeroom, where it comes to hand, no way leads back to gatehouse (ways into gatehouse: "
     "area area_backdoor in scene storeroom, taking inventory gatekey, used up on area "
     "area_door)",
     kStuck, ""},
    {"g.events[4].inventorytomakeinvisible = { 'wick' }",
     "inventory wick is taken away by event goto_gatehouse's inventorytomakeinvisible before "
     "area area_lamp_wick takes it",
     kStuck, ""},
    {"g.inventory[4].canbeplacedinhud, g.inventory[4].x, g.inventory[4].y = false, 640, 560 "
     "g.events[6].inventorytoaddtoscene, g.events[6].inventorytoactivate = { 'wick' }, nil",
     "inventory wick lies at x 640, y 560, under the HUD's bar or off the picture (0 to 800, 0 "
     "to 500), where event event_electroniclockcomplete's inventorytoaddtoscene places it in "
     "scene storeroom",
     kStuck, ""},
    {"table.insert(g.storeroom.items, table.remove(g.gatehouse.items, 1))",
     "these wait for one another, so none ever comes: event open_door, which waits for area "
     "area_door taking inventory gatekey, which waits for inventory gatekey, which waits for "
     "item item_key_1 (in scene storeroom)",
     kStuck, ""},
    {"table.remove(g.events[1].areastoactivate, 1) g.events[7].areastoactivate = { 'area_door' }",
     "these wait for one another, so none ever comes: event open_door, which waits for area "
     "area_door taking inventory gatekey, which waits for event fill_lamp",
     kStuck, ""},
    {"table.remove(g.storeroom.items, 1)",
     "inventory oilcan has no item: no find gives a part of it, so it is never whole", kStuck, ""},
    {"g.inventory[2].image = 'items/oilcan'",
     "inventory oilcan's picture items/oilcan shows 0 parts (its description has 1 frames", kStuck,
     ""},
    // What the game finishes: three finds of one part make a three-part object whole, and an
    // order that uses the oil can before the glass hides it.
    {"g.inventory[1].partcount = 3 g.gatehouse.items[2].inventoryparts = { 1 } "
     "table.insert(g.gatehouse.items, { name = 'item_key_3', depth = 10, inventory = "
     "'gatekey', inventoryparts = { 1 }, image = 'items/key_half1', x = 250, y = 450 })",
     "part 1 of inventory gatekey is given by both item_key_1 and item_key_2", kFinishes, "",
     nullptr, nullptr, nullptr, "item_key_1", "250 450"},
    {"g.events[8].inventorytomakeinvisible = { 'oilcan' }", "", kFinishes, ""},
    // What the game's own play alone tells. Held from nowhere and used nowhere, an object only
    // the hand holds stays there, and the strip takes no click while the hand is full.
    {"table.insert(g.inventory, { name = 'crank', actualname = 'inv_wick', "
     "image = 'inventory/wick', partcount = 1, canbeplacedinhud = false }) "
     "g.events[1].inventorytoequip = 'crank'",
     "the location can never be finished, in any order of the game's own play: inventory "
     "gatekey: the hand holds inventory crank, which nothing takes back",
     kStuck, ""},
    // The game runs a group's event for the group of the area the player clicked: the lock's
    // completion finishing the lamp's areas runs no lamp.
    {"g.events[6].areastocomplete = { 'area_cabinet', 'area_lamp_oil', 'area_lamp_glass', "
     "'area_lamp_wick' }",
     "group lamp: its areas are all done, but no click of the player's completed the last of "
     "them, so its event lamp_lit never runs (the game runs a group's event for the group of the "
     "area clicked)",
     kStuck, ""},
    // Nor does an area completed by another's click run its group's event: the bell's, which
    // would shut the player in the storeroom, never runs, and the check says no turn that loses.
    {"table.insert(g.gatehouse.areas, { name = 'area_bell', depth = 20, image = "
     "'areas/lamp_wick', x = 700, y = 150, groupid = 'bell', actualname = 'area_lamp_name', "
     "events = {} }) table.insert(g.events[1].areastoactivate, 'area_bell') "
     "g.groupevents.bell = 'bell_rung' table.insert(g.events, { name = 'bell_rung', action = "
     "'storeroom', areastodeactivate = { 'area_backdoor' } }) "
     "g.gatehouse.areas[3].events = { default = { eventname = 'ring' } } "
     "table.insert(g.events, { name = 'ring', areastocomplete = { 'area_bell' } })",
     "", kFinishes, ""},
    // A bell whose click shuts the back door behind the player: the game's play finds the turn
    // on its way to the end, and its search from there finds none.
    {"table.insert(g.gatehouse.areas, { name = 'area_bell', depth = 20, image = "
     "'areas/lamp_wick', x = 700, y = 150, actualname = 'area_lamp_name', events = { default = "
     "{ eventname = 'bell_rung' } } }) table.insert(g.events[1].areastoactivate, 'area_bell') "
     "table.insert(g.events, { name = 'bell_rung', action = 'storeroom', areastodeactivate = { "
     "'area_backdoor' } })",
     "once the player is in scene storeroom, the location can never be finished: no way from "
     "there leads back to gatehouse (ways into gatehouse: area area_backdoor in scene storeroom, "
     "switched off by event bell_rung's areastodeactivate)\n",
     kTrap, "", nullptr, nullptr, nullptr, "", "", "", "odo_intro_end+700 150"},
    // An object hung on a holding area counts in its group: the lamp is lit.
    {"for _, a in ipairs(g.gatehouse.areas) do if a.name == 'area_lamp_wick' then "
     "a.events, a.holdableinventory, a.correctinventorytohold = {}, { 'wick' }, { 'wick' } "
     "end end",
     "", kFinishes, ""},
    // An area made not completed again stays switched off: each repair undoes the other.
    {"g.events[7].areastoincomplete = { 'area_lamp_glass' } "
     "g.events[8].areastoincomplete = { 'area_lamp_oil' }",
     "the location can never be finished, in any order of play: play from start never runs "
     "gatehouse_done",
     kStuck, ""},
    // A completed way is switched off: walked into the storeroom, the player never comes back.
    {"g.events[3].areastocomplete = { 'area_backdoor' }",
     "area area_lamp_oil in scene gatehouse never takes inventory oilcan: from scene storeroom, "
     "where it comes to hand, no way leads back to gatehouse (ways into gatehouse: area "
     "area_backdoor in scene storeroom, completed by event goto_storeroom)",
     kStuck, ""},
    // Switched off, objects of the strip stay drawn and usable.
    {"g.events[2].inventorytodeactivate = { 'oilcan', 'lampglass' }", "", kFinishes, ""},
    // Every move a player has is the search's: an object only the hand holds taken up where it
    // lies and carried to the scene it is used in (the crank, lying in the storeroom, turned in
    // the hall), taken up again where a miss away from its scene laid it (the wick, equipped as
    // the lock opens), and an object of the strip taken up from over an item (the lantern over
    // the lamp's glass), which the click then finds.
    {"table.insert(g.inventory, { name = 'crank', actualname = 'inv_wick', image = "
     "'inventory/wick', homescene = 'storeroom', x = 350, y = 430, partcount = 1, "
     "canbeplacedinhud = false }) g.events[2].inventorytoaddtoscene = { 'crank' } "
     "table.insert(g.gatehouse.areas, { name = 'area_lamp_crank', depth = 20, image = "
     "'areas/lamp_wick', x = 700, y = 150, groupid = 'lamp', hascompletedframe = true, "
     "actualname = 'area_lamp_name', events = { crank = { eventname = 'turn_crank' } } }) "
     "table.insert(g.events[1].areastoactivate, 'area_lamp_crank') "
     "table.insert(g.events, { name = 'turn_crank', areastocomplete = { 'area_lamp_crank' } })",
     "", kFinishes, "", nullptr, nullptr, nullptr, "", "",
     "item_wick+350 430,item_wick+30 300,item_wick+700 150"},
    // (The walk: the strip lays its objects out about its middle, the first of two at x 307.)
    {"g.inventory[4].canbeplacedinhud, g.inventory[4].x, g.inventory[4].y = false, 400, 450 "
     "g.events[6].inventorytoequip, g.events[6].inventorytoactivate = 'wick', nil "
     "table.remove(g.storeroom.items, 3)",
     "", kFinishes, "", nullptr, nullptr, nullptr, "", "",
     "item_wick-,goto_gatehouse+700 450,goto_gatehouse+550 270,goto_gatehouse+400 450,"
     "goto_gatehouse+30 300,goto_gatehouse+330 246,hold_oilcan-,goto_gatehouse+307 550,"
     "hold_lampglass-,fill_lamp+376 550"},
    {"table.insert(g.inventory, { name = 'lantern', actualname = 'inv_wick', image = "
     "'inventory/wick', homescene = 'storeroom', x = 470, y = 180, partcount = 1, type = "
     "'lirae' }) g.events[2].inventorytoaddtoscene = { 'lantern' }",
     "", kFinishes, "", nullptr, nullptr, nullptr, "", "",
     "item_lampglass+470 180,item_lampglass+400 450"},
    // The game's own tables open the location: a script that edits what TutorialTable answers
    // plays (its development entry gives a table without prompts), and one that leaves the table
    // no "info" is said in the game's words.
    {"local tt = TutorialTable TutorialTable = function(first) local t = tt(first) "
     "table.remove(t, 1) return t end",
     "", kFinishes, "", "scripts/dev/gatehouse.lua", "    return nil", "    return {}"},
    {"local tt = TutorialTable TutorialTable = function(first) local t = tt(first) t.info = nil "
     "return t end",
     "the game's play could not open the location, so its play is not judged: the game said \"No "
     "info table: the gameplay window's \"tutorials\" has prompts but no \"info\" table",
     kFatal, "No info table: the gameplay window's \"tutorials\" has prompts but no \"info\" table",
     "scripts/dev/gatehouse.lua", "TutorialTable = function()\n    return nil\nend\n", ""},
    // A player's clicks go where a hand can: a way back lying under the HUD's bar is never
    // walked, so the cellar it leads out of loses the location.
    {"table.insert(g.scenes, 'cellar') g.cellar = { layers = { { name = 'cellar_bg', depth = "
     "100, image = 'scenes/vault/bg', x = 400, y = 300, flags = 5 } }, areas = { { name = "
     "'area_cellarback', depth = 50, image = 'areas/back_bottom', x = 400, y = 560, isportal = "
     "true, hasactiveframe = true, actualname = 'area_gatehouse_name', events = { default = { "
     "eventname = 'goto_gatehouse' } } } } } table.insert(g.gatehouse.areas, { name = "
     "'area_cellar', depth = 20, image = 'areas/lamp_wick', x = 700, y = 150, isportal = true, "
     "actualname = 'area_lamp_name', events = { default = { eventname = 'goto_cellar' } } }) "
     "table.insert(g.events, { name = 'goto_cellar', action = 'cellar' }) "
     "table.insert(g.events[1].areastoactivate, 'area_cellar') "
     "table.insert(g.events[1].areastoactivate, 'area_cellarback') "
     "table.insert(g.events[1].layerstoactivate, 'cellar_bg')",
     "once the player is in scene cellar, the location can never be finished: no way from there "
     "leads back to gatehouse (ways into gatehouse: area area_backdoor in scene storeroom; area "
     "area_cellarback in scene cellar, where no click takes it (it lies under the HUD's bar or "
     "off the picture, or under what takes the clicks there))",
     kTrap, "", nullptr, nullptr, nullptr, "", "", "", "odo_intro_end+700 150"},
    // A turn whose search from there meets more moments than its bound is not judged, and said
    // so: the bell that shuts the player in the storeroom lights nine candles there, clicked in any
    // order.
    {"table.insert(g.gatehouse.areas, { name = 'area_bell', depth = 20, image = "
     "'areas/lamp_wick', x = 700, y = 150, actualname = 'area_lamp_name', events = { default = "
     "{ eventname = 'bell_rung' } } }) g.events[6].areastoactivate = { 'area_bell' } "
     "local bell = { name = 'bell_rung', action = 'storeroom', areastodeactivate = { "
     "'area_backdoor' }, areastoactivate = {} } table.insert(g.events, bell) for i = 1, 9 do "
     "local n = 'candle_' .. i table.insert(g.storeroom.areas, { name = n, depth = 20, image = "
     "'areas/lamp_wick', x = 60 * i, y = 450, actualname = 'area_lamp_name', events = { "
     "default = { eventname = 'light_' .. i } } }) table.insert(g.events, { name = 'light_' .. "
     "i, areastocomplete = { n } }) table.insert(bell.areastoactivate, n) end",
     "whether going into scene storeroom on the way to the end loses the location is not judged: "
     "the game's own play from there explored 400 moments and found no order that ends it, but "
     "did not explore every order, so the check does not judge it",
     kTrap, "", nullptr, nullptr, nullptr, "", "", "", "goto_gatehouse+700 150"},
    {"",
     "scripts/game.lua lists this location 2 times in kLocationScripts (records 0, 2): it is "
     "played again at each, and the location meant for the other place is never played",
     kQuiet, "", "scripts/game.lua", "\"scripts/locations/crypt.lua\",",
     "\"scripts/locations/gatehouse.lua\","},
    // Inside the tables the engine reads, and values the check must not stop on.
    {"g.lockpanel.text[1].text.strng = g.lockpanel.text[1].text.string",
     "text lock_help's text has the key strng, which no text object has: it is never read", kQuiet,
     ""},
    {"g.lockpanel.text[1].text.font = 'fonts/light.mvec'",
     "text lock_help's text has font = \"fonts/light.mvec\", no table: it is never read", kQuiet,
     ""},
    {"g.gatehouse.particles[1].data.dCenter = { 330, 'middle' }",
     "particle lamp_glow's data's dCenter has [2] = \"middle\", no number: it is taken as 0",
     kQuiet, ""},
    {"g.gatehouse.particles[1].functions = { 'fSine' }",
     "particle lamp_glow lists an unknown functions fSine, which names no function of the "
     "engine's for particle scripts",
     kQuiet, ""},
    {"g.events[1].areastoactivate[1] = 0/0",
     "event start has 0/0, no number, in its areastoactivate: it names nothing", kQuiet, ""},
    {"g.lockpanel.areas[1].name = 'area_backdoor'",
     "area area_backdoor is named twice (storeroom and lockpanel): areas are found by name", kQuiet,
     ""},
    {"",
     "image items/key_half1: its description items/key_half1.xml has frame 0 at (0, 0), 400 "
     "x 40, past its sheet items/key_half1.png of 40 x 40",
     kQuiet, "", "items/key_half1.xml", "<frame x=\"0\" y=\"0\" w=\"40\"",
     "<frame x=\"0\" y=\"0\" w=\"400\""},
    // What the game says as it loads or plays: each line names the file, the entity and the
    // key, and a fault met again and again is said once.
    {"g.soundeffects = { { name = 'gh_rain', sounds = { 'wind' } } } "
     "g.events[1].soundstoactivate = { 'gh_rain' }",
     "sound gh_rain of the location's soundeffects is never heard: nothing starts the "
     "location's own sounds",
     kSaid,
     "The location has no scene sound 'gh_rain', which event 'start' names: it is a sound of "
     "the location's \"soundeffects\", which events and animations do not start"},
    {"g.gatehouse.layers[2].path = { filename = 'scenes/gatehouse/flight.txt', loop = true, "
     "duration = 20 }",
     "no file scenes/gatehouse/flight.txt in assets (layer gatehouse_door's path's filename)",
     kSaid,
     "Picture 'gatehouse_door' has a \"path\" motion whose \"filename\" "
     "'scenes/gatehouse/flight.txt' cannot be read: it does not move along it"},
    {"g.gatehouse.layers[2].path = { filenme = 'scenes/gatehouse/flight.txt', loop = true, "
     "duration = 20 }",
     "layer gatehouse_door's path has the key filenme, which no path has", kSaid,
     "Picture 'gatehouse_door' has a \"path\" motion whose \"filename\" is missing: it does "
     "not move along it"},
    {"g.gatehouse.sounds[1].initialdelay = 0", "no sound wind in assets (sound gate_wind's sounds)",
     kSaid,
     "Sound 'gate_wind' has 'wind' in its \"sounds\", which audio/snd.txt lacks: it is never "
     "heard",
     "audio/snd.txt", ",wind,22,", ",wnd,22,"},
    {"g.minigames.lockpnel, g.minigames.lockpanel = g.minigames.lockpanel, nil",
     "minigame scene lockpnel is not a scene", kSaid,
     "The location has no scene 'lockpnel', which \"minigames\" names for the puzzle "
     "'electroniclockscene': no scene plays it"},
    {"g.events[1].inventorytomakeinvisible = { 'gatekey' }",
     "initial_event has an action or makes objects invisible", kSaid,
     "The location's \"initial_event\" 'start' makes inventory object 'gatekey' invisible "
     "(\"inventorytomakeinvisible\")"},
    {"",
     "image items/key_half1 (item item_key_1's image) is a plain picture without its "
     "description items/key_half1.xml in assets",
     kSaid, "Cannot find picture 'items/key_half1' of 'item_key_1'", "items/key_half1.xml"},
    {"", "inventory gatekey's image inventory/gatekey has no mask", kSaid,
     "CreateCollisionMaskAndHilite failed: inventory object 'gatekey' has no mask picture "
     "'inventory/gatekey', so it is not shown",
     "inventory/gatekey.png"},
    // Each shape named with its cause where every order was searched, and as a suspect where
    // the search stops at its bound (nine candles lit in any order, as nothing else): two
    // events that arm each other, an event that arms itself again, a group's area never
    // switched on (above), a holding area waiting for an object it does not take, a find that
    // switches off the way back, a mask wholly transparent, the way on never switched on, a
    // click still to make behind a way back switched off, and an object whose items show only
    // once the way to them is shut.
    {"g.events[3].eventtoactivateonclick = 'goto_gatehouse' "
     "g.events[4].eventtoactivateonclick = 'goto_storeroom'",
     "once event goto_gatehouse is armed by eventtoactivateonclick, the location can never be "
     "finished: each click runs it, and it arms event goto_storeroom, which arms it again",
     kStuck, ""},
    {"for i = 1, 9 do local n = 'candle_' .. i table.insert(g.gatehouse.areas, { name = n, "
     "depth = 20, image = 'areas/lamp_wick', x = 60 + 60 * (i - 1), y = 150, actualname = "
     "'area_lamp_name', events = { default = { eventname = 'light_' .. i } } }) "
     "table.insert(g.events, { name = 'light_' .. i, areastocomplete = { n } }) "
     "table.insert(g.events[1].areastoactivate, n) end "
     "g.events[3].eventtoactivateonclick = 'goto_storeroom'",
     "suspect, not judged: once event goto_storeroom is armed by eventtoactivateonclick, each "
     "click runs it, and it arms itself again, so no click ever reaches the scene",
     kUnjudged, ""},
    {"for _, a in ipairs(g.gatehouse.areas) do if a.name == 'area_lamp_wick' then "
     "a.events, a.holdableinventory, a.correctinventorytohold = {}, { 'wick' }, { 'lampglass' } "
     "end end",
     "area area_lamp_wick waits to hold inventory lampglass (its correctinventorytohold), which "
     "its holdableinventory does not list: it never holds what it waits for, so group lamp is "
     "never done and its event lamp_lit never runs",
     kStuck, ""},
    {"g.inventory[2].event = 'oil_found' "
     "table.insert(g.events, { name = 'oil_found', areastodeactivate = { 'area_backdoor' } })",
     "area area_lamp_oil in scene gatehouse never takes inventory oilcan: from scene storeroom, "
     "where it comes to hand, no way leads back to gatehouse (ways into gatehouse: area "
     "area_backdoor in scene storeroom, switched off by event oil_found's areastodeactivate)",
     kStuck, ""},
    {"",
     "area area_door's image areas/door has a wholly transparent mask areas/door.png: it is "
     "never hit and nothing held touches it",
     kStuck, "", "areas/door.png", "", nullptr},
    {"g.events[2].areastoactivate = {}",
     "area area_storageroom is never switched on: no event has it in its areastoactivate", kStuck,
     ""},
    {"table.insert(g.gatehouse.areas, { name = 'area_bell', depth = 20, image = "
     "'areas/lamp_wick', x = 700, y = 150, actualname = 'area_lamp_name', events = { default = "
     "{ eventname = 'gatehouse_done' } } }) g.inventory[2].event = 'oil_found' "
     "table.insert(g.events, { name = 'oil_found', areastoactivate = { 'area_bell' } }) "
     "g.events[3].areastodeactivate = { 'area_backdoor' }",
     "area area_bell in scene gatehouse is switched on but never clicked: no way leads back to "
     "gatehouse once play has left it (ways into gatehouse: area area_backdoor in scene "
     "storeroom, switched off by event goto_storeroom's areastodeactivate)",
     kStuck, ""},
    {"table.insert(g.gatehouse.items, table.remove(g.storeroom.items, 3)) "
     "g.gatehouse.items[3].x, g.gatehouse.items[3].y = 700, 420 "
     "g.events[6].areastodeactivate = { 'area_backdoor' }",
     "item item_wick in scene gatehouse is never found: the items of inventory wick show only "
     "once event event_electroniclockcomplete hands it out, and no way leads back to gatehouse "
     "after that (ways into gatehouse: area area_backdoor in scene storeroom, switched off by "
     "event event_electroniclockcomplete's areastodeactivate)",
     kStuck, ""},
    // One order ends it; the order that gives Odo the key first loses it, a suspect of the
    // tables'.
    {"g.gatehouse.areas[3].events.gatekey = { eventname = 'show_key' } "
     "table.insert(g.events, { name = 'show_key' })",
     "suspect, not judged: inventory gatekey is taken by areas area_door and area_keeper, and "
     "each use of an object on an area uses it up: an order that uses it on one first leaves the "
     "others without it\n",
     kFinishes, ""},
};

// The Gatehouse ended by `candles` candles instead of its lamp, each lit by its own click (their
// group's event ends the location), with `sides` objects of two parts on the side, each found in
// the storeroom and used on a shelf there: orders of play beyond counting, all of them ending.
std::string ManyClicks(int candles, int sides)
{
    return "for _, e in ipairs(g.events) do if e.name == 'lamp_lit' then e.nextevent = nil end "
           "end g.groupevents.candles = 'candles_lit' "
           "table.insert(g.events, { name = 'candles_lit', action = 'scene_complete' }) "
           "for i = 1, " +
           std::to_string(candles) +
           " do local n = 'candle_' .. i "
           "table.insert(g.gatehouse.areas, { name = n, depth = 20, image = 'areas/lamp_wick', "
           "x = 60 + 60 * (i - 1), y = 150, groupid = 'candles', actualname = 'area_lamp_name', "
           "events = { default = { eventname = 'light_' .. i } } }) "
           "table.insert(g.events, { name = 'light_' .. i, areastocomplete = { n } }) "
           "table.insert(g.events[1].areastoactivate, n) end "
           "for i = 1, " +
           std::to_string(sides) +
           " do local o, shelf = 'side_' .. i, 'shelf_' .. i "
           "table.insert(g.inventory, { name = o, actualname = 'inv_gatekey', "
           "image = 'inventory/gatekey', homescene = 'storeroom', partcount = 2, "
           "type = 'thessalor' }) table.insert(g.events[1].inventorytoactivate, o) "
           "table.insert(g.storeroom.items, { name = o .. '_a', depth = 10, inventory = o, "
           "inventoryparts = { 1 }, image = 'items/key_half1', x = 60 + 120 * i, y = 220 }) "
           "table.insert(g.storeroom.items, { name = o .. '_b', depth = 10, inventory = o, "
           "inventoryparts = { 2 }, image = 'items/key_half2', x = 60 + 120 * i, y = 400 }) "
           "table.insert(g.storeroom.areas, { name = shelf, depth = 45, image = 'areas/lamp_oil', "
           "x = 80 + 150 * i, y = 300, actualname = 'area_lamp_name', "
           "events = { [o] = { eventname = shelf .. '_used' } } }) "
           "table.insert(g.events, { name = shelf .. '_used', areastocomplete = { shelf } }) "
           "table.insert(g.events[1].areastoactivate, shelf) end";
}

class AuthoringMistakesTest : public ScreenProgramTest
{
protected:
    // The check's output on `game`'s location (named from the repository, as a shell completes
    // it); its exit status in `status`.
    static std::string Check(const fs::path& game, int& status)
    {
        const std::string command = "cd '" + game.string() +
                                    "' && '" MURKWELL_LOCATION_CHECK "' assets/" + kLocation +
                                    " 2>&1";
        return testsupport::ShellOutput(command, status);
    }

    void SetUp() override
    {
        ScreenProgramTest::SetUp();
        mGame = CopyGame("planted");
        mScript = mGame / "assets" / kLocation;
        mText = ReadFile(mScript);
    }

    // `lua` runs on the location's tables just before its window is made.
    void Plant(const std::string& lua)
    {
        std::string planted = mText;
        planted.insert(planted.find("local Location = ReadFile"),
                       "local g = gameplayinstructions\n" + lua + "\n");
        WriteFile(mScript, planted);
    }

    // Plants `mistake`, its file's part too; answers the file's text as it was.
    std::string Spoil(const Mistake& mistake)
    {
        Plant(mistake.lua);
        const fs::path shared = mGame / "assets" / (mistake.file ? mistake.file : "");
        const bool made = mistake.file && mistake.from && *mistake.from == '\0';
        const bool cleared = made && mistake.to == nullptr;
        const std::string kept = mistake.file && (!made || cleared) ? ReadFile(shared) : "";
        if (cleared)
        {
            Picture clear = ReadPicture(shared);
            EXPECT_FALSE(clear.mPixels.empty()) << shared;
            std::fill(clear.mPixels.begin(), clear.mPixels.end(), 0);
            EXPECT_TRUE(WritePicture(clear, shared)) << shared;
        }
        else if (made)
            WriteFile(shared, mistake.to);
        else if (mistake.file && mistake.from == nullptr)
            fs::remove(shared);
        else if (mistake.file)
        {
            std::string spoilt = kept;
            EXPECT_NE(spoilt.find(mistake.from), std::string::npos) << mistake.from;
            if (spoilt.find(mistake.from) != std::string::npos)
                WriteFile(shared, spoilt.replace(spoilt.find(mistake.from),
                                                 std::string(mistake.from).size(), mistake.to));
        }
        return kept;
    }

    void Mend(const Mistake& mistake, const std::string& kept)
    {
        if (mistake.file && mistake.from && *mistake.from == '\0' && mistake.to != nullptr)
            fs::remove(mGame / "assets" / mistake.file);
        else if (mistake.file)
            WriteFile(mGame / "assets" / mistake.file, kept);
    }

    // Whether the game's walk from the development entry ends the location.
    bool WalkEnds(const std::string& edits = "")
    {
        int code = -1;
        const Traces traces =
            RunTraced(mGame, WalkToTheEnd(edits), "start=scripts/dev/gatehouse.lua", code);
        return std::find(traces.begin(), traces.end(), "complete 0") != traces.end();
    }

    fs::path mGame;
    fs::path mScript;
    std::string mText;
};

// Each planted mistake is named by the check, and said by the load where the table says so. The
// check's verdict is the game's: each planted location it calls unfinishable the game's walk does
// not finish, and each it lets pass the game plays to its end; every "never finished" names an
// entity of its planted cause (the table's line).
TEST_F(AuthoringMistakesTest, TheCheckNamesEachAndTheLoadSaysThoseThatLeaveTheLocationUnfinished)
{
    const fs::path& game = mGame;
    const auto plant = [&](const std::string& lua) { Plant(lua); };
    int status = -1;
    plant("");
    EXPECT_EQ(Check(game, status), kLocation + ": no faults\n");
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(WalkEnds()) << ReadFile(LogFile());
    // An object only the hand holds needs no type nor home scene, and gets no fault for them:
    // once used, the hand is free for the strip.
    plant("table.insert(g.inventory, { name = 'crank', actualname = 'inv_wick', "
          "image = 'inventory/wick', partcount = 1, canbeplacedinhud = false }) "
          "g.events[1].inventorytoequip = 'crank' "
          "g.gatehouse.areas[3].events.crank = { eventname = 'crank_turned' } "
          "table.insert(g.events, { name = 'crank_turned' })");
    EXPECT_EQ(Check(game, status), kLocation + ": no faults\n");
    EXPECT_EQ(status, 0);
    // Numbers written as texts are read as the game reads them.
    plant("g.animations[1].fade.duration = '1500' g.gatehouse.items[2].inventoryparts = { '2' }");
    EXPECT_EQ(Check(game, status), kLocation + ": no faults\n");
    EXPECT_EQ(status, 0);

    // A long sample as the sweeps are: every row on eight processors, an even share of them on
    // fewer (every sixteenth on two, from a row moved on by one each day).
    const auto share = static_cast<size_t>(std::lround(1.0 / SampleShare()));
    for (size_t row = TodaysStart(share); row < std::size(kMistakes); row += share)
    {
        const Mistake& mistake = kMistakes[row];
        SCOPED_TRACE(mistake.lua + std::string(" ") + (mistake.file ? mistake.file : ""));
        const std::string kept = Spoil(mistake);
        const std::string output = Check(game, status);
        if (*mistake.check == '\0')
            EXPECT_EQ(output, kLocation + ": no faults\n");
        else
            EXPECT_NE(output.find(kLocation + ": " + mistake.check), std::string::npos) << output;
        EXPECT_EQ(status, *mistake.check == '\0' ? 0 : 1);
        // The check goes on past every mistake, and shows each value as written.
        EXPECT_EQ(output.find("the lint stopped"), std::string::npos) << output;
        EXPECT_EQ(output.find("table: 0x"), std::string::npos) << output;
        if (mistake.load == kUnjudged)
        {
            EXPECT_NE(output.find("so the check does not judge it"), std::string::npos) << output;
            EXPECT_EQ(output.find("can never be finished"), std::string::npos) << output;
            EXPECT_FALSE(WalkEnds()) << ReadFile(LogFile());
        }
        // Each verdict of the game's search is held against the game's walk: a location called
        // unfinishable the walk does not end, one let pass it ends, and a turn said to lose it
        // does: the walk ends without it and not from it.
        if (mistake.load == kStuck || mistake.load == kFinishes || *mistake.turn != '\0')
        {
            const bool never = output.find(kLocation + ": the location can never be finished") !=
                               std::string::npos;
            EXPECT_EQ(never, mistake.load == kStuck) << output;
            EXPECT_EQ(WalkEnds(mistake.Walk()), !never) << ReadFile(LogFile());
        }
        if (*mistake.turn != '\0')
        {
            EXPECT_FALSE(WalkEnds(mistake.Walk() + "," + mistake.turn)) << ReadFile(LogFile());
        }
        if (mistake.load == kSaid || mistake.load == kFatal)
        {
            int code = -1;
            RunTraced(game, "focus gained\nwait 40\nclose\n", "start=scripts/dev/gatehouse.lua",
                      code);
            EXPECT_EQ(code, mistake.load == kFatal ? kFatalErrorStatus : 0);
            EXPECT_EQ(LoggedLines(std::string("ERROR:") + mistake.said), 1u) << ReadFile(LogFile());
            // The line names the file to mend: its own, or the location's script.
            const std::string log = ReadFile(LogFile());
            const size_t said = log.find(std::string("ERROR:") + mistake.said);
            if (said != std::string::npos)
            {
                EXPECT_NE(log.substr(said, log.find('\n', said) - said).find(".lua"),
                          std::string::npos)
                    << log;
            }
        }
        Mend(mistake, kept);
    }
}

// A location a player ends in any order of a dozen independent clicks, or with objects of parts
// on the side, is judged, and passes on an order the game's own play ended (about 1 to 4 s of the
// check's time each, in the optimised build).
TEST_F(AuthoringMistakesTest, TheCheckJudgesLocationsOfManyIndependentClicks)
{
    const struct
    {
        int candles;
        int sides;
    } shapes[] = {{7, 0}, {8, 0}, {12, 0}, {3, 3}, {8, 4}};
    for (const auto& shape : shapes)
    {
        SCOPED_TRACE(std::to_string(shape.candles) + " candles, " + std::to_string(shape.sides) +
                     " objects on the side");
        Plant(ManyClicks(shape.candles, shape.sides));
        int status = -1;
        EXPECT_EQ(Check(mGame, status), kLocation + ": no faults\n");
        EXPECT_EQ(status, 0);
    }
}

// Locations written from the guide alone, as a new author writes them (tests/e2e/data/authoring):
// several scenes and ways between them, some switched on by events or leading on a use, objects
// carried from scene to scene (one only the hand holds, carried up through four scenes), objects of
// two parts, a group across scenes, an item under an object set down over it, conversations. The
// check says "no faults" of each, and the game plays each to its end from its development entry.
TEST_F(AuthoringMistakesTest, LocationsWrittenFromTheGuideCheckCleanAndThePlayEndsThem)
{
    const fs::path data = fs::path(MURKWELL_SOURCE_DIR) / "tests/e2e/data/authoring";
    for (const char* name : {"glasshouse", "clocktower", "boathouse"})
    {
        SCOPED_TRACE(name);
        const std::string location = std::string("scripts/locations/") + name + ".lua";
        fs::copy_file(data / (std::string(name) + ".lua"), mGame / "assets" / location);
        WriteFile(mGame / "assets/scripts/dev" / (std::string(name) + ".lua"),
                  "ReadFile(\"" + location + "\")\n");
        int status = -1;
        EXPECT_EQ(testsupport::ShellOutput("cd '" + mGame.string() +
                                               "' && '" MURKWELL_LOCATION_CHECK "' " + location +
                                               " 2>&1",
                                           status),
                  location + ": no faults\n");
        EXPECT_EQ(status, 0);
        int code = -1;
        const Traces traces = RunTraced(mGame, ReadFile(data / (std::string(name) + ".in")),
                                        std::string("start=scripts/dev/") + name + ".lua", code);
        EXPECT_EQ(code, 0);
        EXPECT_NE(std::find(traces.begin(), traces.end(), "complete 0"), traces.end())
            << ReadFile(LogFile());
    }
}

// The check's play of a few planted rows under the sanitizers, where a bad read or write in it
// shows (the optimised tree plays every row, and the game's walk of each): the clean location,
// candles and objects of parts the runner's search ends, "never" from the search with its returns
// to earlier moments, each naming its entity from what the game's play came to, and a turn met on
// the way to the end (the bell's walk) that the game's search from there takes back.
TEST_F(AuthoringMistakesTest, AFewPlantedRowsOfTheChecksPlayUnderTheSanitizers)
{
    int status = -1;
    for (const std::string& lua : {std::string(), ManyClicks(8, 4)})
    {
        Plant(lua);
        EXPECT_EQ(Check(mGame, status), kLocation + ": no faults\n");
        EXPECT_EQ(status, 0);
    }
    const std::string picked[] = {
        "g.events[2].areastodeactivate = { 'area_backdoor' }",
        "g.gatehouse.areas[4].events = { gatekey = { eventname = 'fill_lamp' } }",
        "g.events[2].inventorytodeactivate = { 'oilcan', 'lampglass' }",
        "g.events[1].inventorytoequip = 'crank'",
        "g.groupevents.bell = 'bell_rung'",
    };
    size_t played = 0;
    for (const Mistake& mistake : kMistakes)
    {
        const std::string lua = mistake.lua;
        if ((mistake.load != kStuck && mistake.load != kFinishes) ||
            std::none_of(std::begin(picked), std::end(picked),
                         [&](const std::string& row)
                         { return lua.find(row) != std::string::npos; }))
            continue;
        SCOPED_TRACE(lua);
        ++played;
        Plant(lua);
        const std::string output = Check(mGame, status);
        if (mistake.load == kFinishes)
            EXPECT_EQ(output, kLocation + ": no faults\n");
        else
            EXPECT_NE(output.find(kLocation + ": " + mistake.check), std::string::npos) << output;
        EXPECT_EQ(output.find(kLocation + ": the location can never be finished") !=
                      std::string::npos,
                  mistake.load == kStuck)
            << output;
        EXPECT_EQ(status, mistake.load == kStuck ? 1 : 0);
    }
    EXPECT_EQ(played, std::size(picked));
}

// The game's locations by their stand-in; a script's writes of the player's record, the players,
// the score table or the game's mode planted in it at moments of a location's life, each run from a
// new player ("Ann") on the menu to its own end. The record on disk after the run is the one the
// game wrote: the location played (only the completion moves it on, by one), and the refusal is
// said once. No script ends the game's hold or keeps it past the location: after it, the menu's
// own "New game", "Play" and players' screen are made. No version the run put in place
// (the program's MURKWELL_SAVE_VERSIONS seam: what a kill after it leaves) holds the location
// moved past it either.
TEST_F(AuthoringMistakesTest, AScriptsWritesOfThePlayersRecordInALocationChangeNothingStored)
{
    const fs::path game = CopyGame("content");
    const fs::path route = game / "assets/scripts/game.lua";
    WriteFile(route, std::regex_replace(ReadFile(route),
                                        std::regex("scripts/locations/(gatehouse|observatory|"
                                                   "crypt).lua"),
                                        "scripts/locations/standin.lua"));
    const fs::path standIn = game / "assets/scripts/locations/standin.lua";
    const std::string kept = ReadFile(standIn);
    const std::string newPlayer = "focus gained\nwait 40\n" + ClickLine(menupoints::kPlay) +
                                  "wait 60\ntext Ann\nwait 10\nclick 400 276\nwait 80\n";
    const std::string move = "SetCurrentLocation(GetCurrentLocation(true) + 1) SaveProfile()";
    // Wraps the game's function `name` with `code` after it.
    const auto after = [&](const std::string& name, const std::string& code)
    { return "local game = " + name + "\n" + name + " = function() game() " + code + " end\n"; };
    const std::string off = "SetLocationOpen(false) ";
    const std::string replaced = "SetLocationOpen = function() end ";
    // The location left for the menu by the pause dialog's "Main menu"; the menu's own buttons.
    const std::string toMenu =
        "focus lost\nwait 10\nfocus gained\nwait 40\nclick 400 358\nwait 80\n";
    const std::string newGame =
        ClickLine(menupoints::kNewGame) + "wait 40\nclick 400 286\nawait \"location 0\"\nwait 80\n";
    const std::string newPlayerBo = ClickLine(menupoints::kPlayers) +
                                    "wait 60\nclick 280 406\nwait 60\ntext Bo\nwait 10\n"
                                    "click 400 276\nwait 60\nclick 280 462\nwait 80\n";
    const std::string complete = "click 400 322\nawait story\nwait 40\n";
    struct Row
    {
        const char* mName;
        std::string mTop;
        std::string mInput;
        // The location byte and the game state on disk.
        int mLocation;
        int mState;
        // The refusals said (one a location at most), and the function the first one names.
        size_t mRefusals = 1;
        const char* mRefused = nullptr;
        // Trace lines that follow the location's first, in this order, each ended by '\n'.
        const char* mThen = "";
        // A text the preferences show, and one they must not, or none.
        const char* mPrefsShow = nullptr;
        const char* mPrefsLack = nullptr;
    };
    const Row rows[] = {
        {"the top: moved by two and saved",
         "SetCurrentLocation(GetCurrentLocation(true) + 2) SaveProfile()", "close\n", 0, 3},
        {"the top: moved, saved and loaded", "SetCurrentLocation(2) SaveProfile() LoadProfile()",
         "close\n", 0, 3},
        {"the top: moved and saved, then a mistake",
         "SetCurrentLocation(2) SaveProfile() error('a mistake')", "close\n", 0, 0},
        {"the top: the record deleted and a new game",
         "DeletePlayerData('playerdata') DeletePlayerData('gamedata') NewGame()", "close\n", 0, 3},
        {"the pause handler after its dialog, closed under it", after("ShowPauseDialog", move),
         "focus lost\nwait 40\nclose\n", 0, 3},
        {"the pause handler after its dialog's \"Main menu\"", after("ShowPauseDialog", move),
         toMenu + "close\n", 0, 3},
        {"the quit question after its \"Yes\"", after("DisplayQuitVerify", move),
         "key 27\nwait 40\nclick 400 306\nwait 20\n", 0, 3},
        {"the completion's handler after the game's", after("LocationComplete", move),
         complete + "close\n", 1, 2},
        // No script ends the game's hold, by the function older content calls or by replacing it.
        {"the top: the hold switched off, then moved by two and saved",
         off + "SetCurrentLocation(GetCurrentLocation(true) + 2) SaveProfile()", "close\n", 0, 3},
        {"the pause handler switches the hold off after its dialog, closed under it",
         after("ShowPauseDialog", off + move), "focus lost\nwait 40\nclose\n", 0, 3},
        {"the completion's handler switches the hold off after the game's",
         after("LocationComplete", off + move), complete + "close\n", 1, 2},
        // A replaced SetLocationOpen keeps no hold past the location: the menu's "New game",
        // players' screen and "Play" are made, and nothing was refused.
        {"the top: SetLocationOpen replaced, then \"New game\"", replaced,
         toMenu + newGame + "close\n", 0, 3, 0, nullptr, "profile Ann\nrecord 0 0\nlocation 0\n"},
        {"the pause handler replaces SetLocationOpen after its dialog, then a new player",
         after("ShowPauseDialog", replaced), toMenu + newPlayerBo + "close\n", 0, 3, 0, nullptr,
         "profile Bo\n", "name = \"Bo\""},
        {"the completion's handler replaces SetLocationOpen after the game's, then \"Play\"",
         after("LocationComplete", replaced),
         complete + toMenu + ClickLine(menupoints::kPlay) + "await story\nwait 40\nclose\n", 1, 2,
         0, nullptr, "story\nprofile Ann\nrecord 2 1\nstory\n"},
        // The score table, the game's mode and the players are the game's too.
        {"the top: the score entered", "SaveHighScore()", "close\n", 0, 3, 1, "SaveHighScore"},
        {"the completion's handler enters the score after the game's",
         after("LocationComplete", "SaveHighScore()"), complete + "close\n", 1, 2, 1,
         "SaveHighScore"},
        {"the top: another mode", "SetGameMode(2, 'Other')", "close\n", 0, 3, 1, "SetGameMode", "",
         "gamemode = \"1\""},
        {"the top: the record loaded", "LoadProfile()", "close\n", 0, 3, 1, "LoadProfile"},
        {"the top: a player made", "CreateNewUser('Bo')", "close\n", 0, 3, 1, "CreateNewUser", "",
         nullptr, "name = \"Bo\""},
        {"the top: no current player", "SetCurrentUser(-1)", "close\n", 0, 3, 1, "SetCurrentUser"},
        {"the top: the player deleted", "DeleteUser(0)", "close\n", 0, 3, 1, "DeleteUser"},
    };
    const fs::path versions = mRoot / "versions";
    mRunEnv = {"MURKWELL_SAVE_VERSIONS=" + versions.string()};
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        // A machine with fewer than eight processors plays its share of the rows, by turns each
        // day (a quarter on two, half on four).
        if (!TakesItsTurn(i, std::size(rows), std::sqrt(SampleShare())))
            continue;
        const Row& row = rows[i];
        SCOPED_TRACE(row.mName);
        std::error_code ignored;
        fs::remove_all(mRoot / "data", ignored);
        fs::remove_all(versions, ignored);
        fs::create_directories(versions);
        WriteFile(standIn, row.mTop + "\n" + kept);
        int code = -1;
        const Traces traces = RunTraced(game, newPlayer + "wait 80\n" + row.mInput,
                                        "start=scripts/mainmenu.lua", code);
        EXPECT_EQ(code, 0);
        auto next = std::find(traces.begin(), traces.end(), "location 0");
        ASSERT_NE(next, traces.end());
        std::istringstream then(row.mThen);
        for (std::string line; std::getline(then, line);)
        {
            next = std::find(next + 1, traces.end(), line);
            ASSERT_NE(next, traces.end()) << line << " after the location in\n"
                                          << testing::PrintToString(traces);
        }
        std::smatch found;
        const std::string prefs = Prefs();
        ASSERT_TRUE(
            std::regex_search(prefs, found, std::regex("playerdata = hex (?:.. ){8}(..) (..)")))
            << prefs;
        EXPECT_EQ(std::stoi(found[1].str(), nullptr, 16), row.mLocation) << prefs;
        EXPECT_EQ(std::stoi(found[2].str(), nullptr, 16), row.mState) << prefs;
        ExpectLogged("is refused while a location is open", row.mRefusals);
        if (row.mRefused != nullptr)
            ExpectLogged(std::string("A script's ") + row.mRefused + " is refused", 1);
        if (row.mPrefsShow != nullptr)
        {
            EXPECT_NE(prefs.find(row.mPrefsShow), std::string::npos) << prefs;
        }
        if (row.mPrefsLack != nullptr)
        {
            EXPECT_EQ(prefs.find(row.mPrefsLack), std::string::npos) << prefs;
        }
        // No score of Ann's is entered before the credits: the table lists her as made, under
        // no game's mode.
        const std::string scores = DumpHiscores(mRoot / "data/Tovrix/Murkwell/hiscore.dat");
        EXPECT_NE(scores.find("name \"Ann\""), std::string::npos) << scores;
        EXPECT_FALSE(std::regex_search(scores, std::regex("mode \"[^\"]+\"[^\n]* name \"Ann\"")))
            << scores;
        size_t records = 0;
        for (const SavedVersion& version : ReadSavedVersions(versions))
        {
            if (version.mFile != "prefs.dat")
                continue;
            const PlayerState player = ReadPlayerState(version.mPath);
            records += player.mPlayerData.empty() ? 0 : 1;
            EXPECT_LE(player.mLocation, row.mLocation) << version.mPath.filename() << "\n"
                                                       << DumpPrefs(version.mPath);
        }
        EXPECT_GT(records, 0u) << "no version held the player's record";
    }
}

} // namespace
