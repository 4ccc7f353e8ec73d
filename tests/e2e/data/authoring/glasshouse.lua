-- The glasshouse, a location written from the authoring guide alone: the glasshouse itself, the
-- potting shed beside it and the pond behind the vine. The shears cut the vine, which leads into
-- the pond and uncovers its door; the watering can (only the hand holds it) stands in the potting
-- shed and is carried back through the glasshouse to water the orchid by the pond.
gScreen = "gameplay"

local function Backdrop(name, image)
    return { name = name, depth = 100, image = image, x = 400, y = 300, flags = 5 }
end

local function Way(name, image, x, y, event)
    return {
        name = name, depth = 50, image = image, x = x, y = y, isportal = true,
        hasactiveframe = true, cursor = "hand", actualname = "area_door_name",
        events = { default = { eventname = event } },
    }
end

gameplayinstructions = {
    conversations = {},
    scenes = { "glasshouse", "potting", "pond" },
    active_scene = "glasshouse",
    initial_event = "gh_start",
    inventory = {
        { name = "gh_shears", actualname = "inv_wick", image = "inventory/wick",
          homescene = "glasshouse", partcount = 1, type = "thessalor" },
        -- Only the hand holds it: it stands in the potting shed until it is taken up.
        { name = "gh_can", actualname = "inv_oilcan", image = "inventory/oilcan",
          homescene = "potting", x = 400, y = 300, partcount = 1, canbeplacedinhud = false },
    },
    events = {
        {
            name = "gh_start",
            layerstoactivate = { "gh_bg", "potting_bg", "pond_bg" },
            areastoactivate = { "area_gh_pottingdoor", "area_gh_pottingback", "area_gh_vine",
                                "area_gh_pondback", "area_gh_orchid" },
            inventorytoactivate = { "gh_shears" }, inventorytoaddtoscene = { "gh_can" },
        },
        { name = "goto_potting", action = "potting" },
        { name = "goto_glasshouse", action = "glasshouse" },
        { name = "goto_pond", action = "pond" },
        -- The vine cut, the player steps through into the pond; its door is open from then on.
        {
            name = "cut_vine", action = "pond", areastocomplete = { "area_gh_vine" },
            areastoactivate = { "area_gh_ponddoor" },
        },
        { name = "water_orchid", areastocomplete = { "area_gh_orchid" }, nextevent = "gh_done" },
        { name = "gh_done", action = "scene_complete" },
    },
    glasshouse = {
        layers = { Backdrop("gh_bg", "scenes/gatehouse/bg") },
        items = {
            { name = "item_gh_shears", depth = 10, inventory = "gh_shears", inventoryparts = { 1 },
              image = "items/wick", x = 300, y = 400 },
        },
        areas = {
            Way("area_gh_pottingdoor", "areas/doorway", 120, 250, "goto_potting"),
            Way("area_gh_ponddoor", "areas/door", 680, 250, "goto_pond"),
            {
                name = "area_gh_vine", depth = 40, image = "areas/cabinet", x = 450, y = 250,
                actualname = "area_cabinet_name", hascompletedframe = true,
                events = { gh_shears = { eventname = "cut_vine" } },
            },
        },
    },
    potting = {
        layers = { Backdrop("potting_bg", "scenes/storeroom/bg") },
        items = {
        },
        areas = { Way("area_gh_pottingback", "areas/back_left", 100, 300, "goto_glasshouse") },
    },
    pond = {
        layers = { Backdrop("pond_bg", "scenes/crypt/bg") },
        areas = {
            Way("area_gh_pondback", "areas/back_bottom", 400, 460, "goto_glasshouse"),
            {
                name = "area_gh_orchid", depth = 40, image = "areas/altar", x = 400, y = 250,
                actualname = "area_lamp_name", hascompletedframe = true,
                events = { gh_can = { eventname = "water_orchid" } },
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
                glasshouse = { "music_gatehouse" }, potting = { "music_gatehouse" },
                pond = { "music_gatehouse" },
            },
        },
        tutorials = TutorialTable(false),
    },
}
