-- The clock tower, a location written from the authoring guide alone: the yard where the bucket
-- stands, the hall, the stairs with the hatch's winch, the belfry and the clock room above it. The
-- crank raises the hatch, the rope (two halves, one on the stairs and one in the belfry) rings the
-- bell, which lets down the ladder to the clock room; its two weights set, the brazier there can
-- be put out with the bucket, which only the hand carries, all the way up from the yard.
gScreen = "gameplay"

local function Backdrop(name, image)
    return { name = name, depth = 100, image = image, x = 400, y = 300, flags = 5 }
end

local function Way(name, image, x, y, label, event)
    return {
        name = name, depth = 50, image = image, x = x, y = y, isportal = true,
        hasactiveframe = true, cursor = "hand", actualname = label,
        events = { default = { eventname = event } },
    }
end

local function Item(name, inventory, part, image, x, y)
    return {
        name = name, depth = 10, inventory = inventory, inventoryparts = { part }, image = image,
        x = x, y = y,
    }
end

gameplayinstructions = {
    conversations = {},
    scenes = { "yard", "hall", "stairs", "belfry", "clockroom" },
    active_scene = "yard",
    initial_event = "ct_start",
    inventory = {
        { name = "ct_crank", actualname = "inv_flint", image = "inventory/flint",
          homescene = "hall", partcount = 1, type = "thessalor" },
        { name = "ct_rope", actualname = "inv_gatekey", image = "inventory/gatekey",
          homescene = "stairs", partcount = 2, type = "lirae" },
        -- Only the hand holds it: it stands in the yard until it is taken up.
        { name = "ct_bucket", actualname = "inv_oilcan", image = "inventory/oilcan",
          homescene = "yard", x = 330, y = 380, partcount = 1, canbeplacedinhud = false },
    },
    groupevents = { weights = "ct_clock_set" },
    events = {
        {
            name = "ct_start",
            layerstoactivate = { "yard_bg", "hall_bg", "stairs_bg", "belfry_bg", "clockroom_bg" },
            areastoactivate = { "area_ct_hall", "area_ct_yardback", "area_ct_stairs",
                                "area_ct_hallback", "area_ct_winch", "area_ct_bell",
                                "area_ct_belfryup", "area_ct_weight_1", "area_ct_weight_2" },
            inventorytoactivate = { "ct_crank", "ct_rope" },
            inventorytoaddtoscene = { "ct_bucket" },
        },
        { name = "ct_to_yard", action = "yard" },
        { name = "ct_to_hall", action = "hall" },
        { name = "ct_to_stairs", action = "stairs" },
        { name = "ct_to_belfry", action = "belfry" },
        { name = "ct_to_clockroom", action = "clockroom" },
        -- The hatch raised, the player climbs through it.
        {
            name = "ct_hatch_raised", action = "belfry", areastocomplete = { "area_ct_winch" },
            areastoactivate = { "area_ct_belfrydown", "area_ct_hatch" },
        },
        {
            name = "ct_bell_rung", areastocomplete = { "area_ct_bell" },
            areastoactivate = { "area_ct_ladder" },
        },
        { name = "ct_weight_1_set", areastocomplete = { "area_ct_weight_1" } },
        { name = "ct_weight_2_set", areastocomplete = { "area_ct_weight_2" } },
        { name = "ct_clock_set", areastoactivate = { "area_ct_brazier" } },
        { name = "ct_fire_out", areastocomplete = { "area_ct_brazier" }, nextevent = "ct_done" },
        { name = "ct_done", action = "scene_complete" },
    },
    yard = {
        layers = { Backdrop("yard_bg", "scenes/altar/bg") },
        areas = {
            Way("area_ct_hall", "areas/doorway", 700, 250, "area_door_name", "ct_to_hall"),
        },
    },
    hall = {
        layers = { Backdrop("hall_bg", "scenes/gatehouse/bg") },
        items = { Item("item_ct_crank", "ct_crank", 1, "items/flint", 400, 400) },
        areas = {
            Way("area_ct_yardback", "areas/back_left", 100, 300, "area_back_name", "ct_to_yard"),
            Way("area_ct_stairs", "areas/doorway", 700, 250, "area_door_name", "ct_to_stairs"),
        },
    },
    stairs = {
        layers = { Backdrop("stairs_bg", "scenes/storeroom/bg") },
        items = { Item("item_ct_rope_1", "ct_rope", 1, "items/key_half1", 650, 180) },
        areas = {
            Way("area_ct_hallback", "areas/back_bottom", 400, 460, "area_back_name", "ct_to_hall"),
            -- Open once the hatch is raised.
            Way("area_ct_hatch", "areas/doorway", 150, 230, "area_door_name", "ct_to_belfry"),
            {
                name = "area_ct_winch", depth = 40, image = "areas/hearth", x = 400, y = 220,
                actualname = "area_hearth_name", hascompletedframe = true,
                events = { ct_crank = { eventname = "ct_hatch_raised" } },
            },
        },
    },
    belfry = {
        layers = { Backdrop("belfry_bg", "scenes/observatory/bg") },
        items = { Item("item_ct_rope_2", "ct_rope", 2, "items/key_half2", 150, 180) },
        areas = {
            Way("area_ct_belfrydown", "areas/back_bottom", 400, 460, "area_back_name",
                "ct_to_stairs"),
            Way("area_ct_ladder", "areas/doorway", 700, 250, "area_door_name", "ct_to_clockroom"),
            {
                name = "area_ct_bell", depth = 40, image = "areas/altar", x = 400, y = 220,
                actualname = "area_altar_name", hascompletedframe = true,
                events = { ct_rope = { eventname = "ct_bell_rung" } },
            },
        },
    },
    clockroom = {
        layers = { Backdrop("clockroom_bg", "scenes/crypt/bg") },
        areas = {
            Way("area_ct_belfryup", "areas/back_left", 100, 300, "area_back_name", "ct_to_belfry"),
            {
                name = "area_ct_weight_1", depth = 40, image = "areas/lamp_oil", x = 560, y = 150,
                groupid = "weights", actualname = "area_lamp_name", hascompletedframe = true,
                events = { default = { eventname = "ct_weight_1_set" } },
            },
            {
                name = "area_ct_weight_2", depth = 40, image = "areas/lamp_oil", x = 700, y = 150,
                groupid = "weights", actualname = "area_lamp_name", hascompletedframe = true,
                events = { default = { eventname = "ct_weight_2_set" } },
            },
            {
                name = "area_ct_brazier", depth = 40, image = "areas/brazier", x = 380, y = 330,
                actualname = "area_brazier_name", hascompletedframe = true,
                events = { ct_bucket = { eventname = "ct_fire_out" } },
            },
        },
    },
}

local Location = ReadFile("scripts/locations/common.lua")
MakeDialog {
    name = "gameplay",
    Location {
        number = 4, journal = "journal/left",
        playlist = {
            location04 = {
                yard = { "music_gatehouse" }, hall = { "music_gatehouse" },
                stairs = { "music_gatehouse" }, belfry = { "music_gatehouse" },
                clockroom = { "music_gatehouse" },
            },
        },
        tutorials = TutorialTable(false),
    },
}
