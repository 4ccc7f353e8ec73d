-- The boathouse, a location written from the authoring guide alone: the jetty with the locked
-- boathouse, the keeper and the moored boat; the boathouse with its lantern hook; the loft above,
-- where the lantern was set down over the oar's other half. The key opens the boathouse; the oar's
-- two halves make it whole, which lets down the boat's cleats; the lantern (only the hand holds
-- it) taken up in the loft uncovers the half beneath it and hangs on the hook below; with the
-- cleats untied and the lantern hung, the oar launches the boat.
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
    conversations = {
        bh_keeper = {
            charactertospeak = "odo", text = "conv_odo_keeper",
            sound = "voice_odo_keeper?group=1102", characterstoshow = { "odo" },
        },
        bh_inside = {
            charactertospeak = "odo", text = "conv_odo_1", sound = "voice_odo_1?group=1102",
            characterstoshow = { "odo" },
        },
    },
    scenes = { "jetty", "boathouse", "loft" },
    active_scene = "jetty",
    initial_event = "bh_start",
    inventory = {
        { name = "bh_key", actualname = "inv_lens", image = "inventory/lens",
          homescene = "jetty", partcount = 1, type = "thessalor" },
        { name = "bh_oar", actualname = "inv_gatekey", image = "inventory/gatekey",
          homescene = "boathouse", partcount = 2, type = "lirae", event = "bh_oar_whole" },
        -- Set down in the loft over the oar's second half: only the hand holds it.
        { name = "bh_lantern", actualname = "inv_lampglass", image = "inventory/lampglass",
          homescene = "loft", x = 560, y = 300, partcount = 1, canbeplacedinhud = false },
    },
    groupevents = { mooring = "bh_ready" },
    events = {
        {
            name = "bh_start",
            layerstoactivate = { "jetty_bg", "boathouse_bg", "loft_bg" },
            areastoactivate = { "area_bh_door", "area_bh_keeper", "area_bh_loftup",
                                "area_bh_loftdown", "area_bh_hook" },
            inventorytoactivate = { "bh_key", "bh_oar" },
            inventorytoaddtoscene = { "bh_lantern" },
        },
        {
            name = "bh_door_open", areastocomplete = { "area_bh_door" },
            areastoactivate = { "area_bh_inside", "area_bh_jettyback" },
        },
        { name = "bh_to_jetty", action = "jetty" },
        { name = "bh_to_boathouse", action = "boathouse" },
        { name = "bh_to_loft", action = "loft" },
        { name = "bh_oar_whole", areastoactivate = { "area_bh_cleat_1", "area_bh_cleat_2" } },
        { name = "bh_cleat_1_untied", areastocomplete = { "area_bh_cleat_1" } },
        { name = "bh_cleat_2_untied", areastocomplete = { "area_bh_cleat_2" } },
        { name = "bh_lantern_hung", areastocomplete = { "area_bh_hook" } },
        { name = "bh_ready", areastoactivate = { "area_bh_boat" } },
        { name = "bh_launched", areastocomplete = { "area_bh_boat" }, nextevent = "bh_done" },
        { name = "bh_done", action = "scene_complete" },
    },
    jetty = {
        layers = { Backdrop("jetty_bg", "scenes/vault/bg") },
        items = { Item("item_bh_key", "bh_key", 1, "items/lens", 250, 200) },
        areas = {
            {
                name = "area_bh_door", depth = 40, image = "areas/door", x = 690, y = 250,
                actualname = "area_door_name", events = { bh_key = { eventname = "bh_door_open" } },
            },
            Way("area_bh_inside", "areas/doorway", 690, 250, "area_door_name", "bh_to_boathouse"),
            {
                name = "area_bh_keeper", depth = 45, image = "areas/keeper", x = 110, y = 300,
                actualname = "area_keeper_name", clickdialog = "bh_keeper", events = {},
            },
            {
                name = "area_bh_cleat_1", depth = 30, image = "areas/lamp_glass", x = 300, y = 330,
                groupid = "mooring", actualname = "area_lamp_name", hascompletedframe = true,
                events = { default = { eventname = "bh_cleat_1_untied" } },
            },
            {
                name = "area_bh_cleat_2", depth = 30, image = "areas/lamp_glass", x = 480, y = 330,
                groupid = "mooring", actualname = "area_lamp_name", hascompletedframe = true,
                events = { default = { eventname = "bh_cleat_2_untied" } },
            },
            {
                name = "area_bh_boat", depth = 35, image = "areas/vaultcover", x = 390, y = 150,
                actualname = "area_vault_name", hascompletedframe = true,
                events = { bh_oar = { eventname = "bh_launched" } },
            },
        },
    },
    boathouse = {
        -- Shown the first time the boathouse is entered.
        dialog = "bh_inside",
        layers = { Backdrop("boathouse_bg", "scenes/storeroom/bg") },
        items = { Item("item_bh_oar_1", "bh_oar", 1, "items/key_half1", 420, 420) },
        areas = {
            Way("area_bh_jettyback", "areas/back_left", 100, 300, "area_back_name", "bh_to_jetty"),
            Way("area_bh_loftup", "areas/doorway", 700, 250, "area_door_name", "bh_to_loft"),
            {
                name = "area_bh_hook", depth = 40, image = "areas/cabinet", x = 400, y = 200,
                groupid = "mooring", actualname = "area_cabinet_name", hascompletedframe = true,
                events = { bh_lantern = { eventname = "bh_lantern_hung" } },
            },
        },
    },
    loft = {
        layers = { Backdrop("loft_bg", "scenes/scrolldesk/bg") },
        items = { Item("item_bh_oar_2", "bh_oar", 2, "items/key_half2", 560, 300) },
        areas = {
            Way("area_bh_loftdown", "areas/back_bottom", 400, 460, "area_back_name",
                "bh_to_boathouse"),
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
                jetty = { "music_gatehouse" }, boathouse = { "music_gatehouse" },
                loft = { "music_gatehouse" },
            },
        },
        tutorials = TutorialTable(false),
    },
}
