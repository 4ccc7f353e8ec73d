-- A location script's content lint, run in the engine's own script engine: the window makers and
-- MakeDialog are collectors, so the script builds plain tables; the walk below lists every name
-- the tables refer to ("need <kind> <name>" lines, checked against the files by the caller) and
-- every broken rule or cross-reference ("fault <text>" lines). _sources maps a script's path to
-- its text; _location names the script to run.
-- Kept global, so what was found before a stop is said with it.
_lines = {}
local lines = _lines
-- `where`, when given, says which entity and key name it ("layer gatehouse_door's image"): the
-- caller names it beside a name the assets folder lacks.
local needed = {}
local function Need(kind, name, where)
    local need = "need " .. kind .. " " .. tostring(name)
    if not needed[need] then
        needed[need] = true
        table.insert(lines, need)
    end
    if where ~= nil then
        table.insert(lines, "where " .. kind .. " " .. tostring(name) .. "\t" .. where)
    end
end
local function Fault(text)
    table.insert(lines, "fault " .. text)
end

-- The string table's lookup: the label stands for its text.
function GetString(label)
    Need("label", label)
    return label
end

-- A script that does not compile, or stops as it runs, stops the lint with its own file and line
-- ("scripts/locations/well.lua:37: '}' expected ..."): the caller says it as the one fault.
function ReadFile(path)
    local text = _sources[path]
    if text == nil then
        Fault("ReadFile of a script not given: " .. path)
        return nil
    end
    local chunk, why = loadstring(text, "@" .. path)
    if chunk == nil then
        error({ fault = why })
    end
    local ran, result = pcall(chunk)
    if not ran then
        error(type(result) == "table" and result or { fault = tostring(result) })
    end
    -- The shared window's builder: the options a location gives it are kept for the walk.
    if path == "scripts/locations/common.lua" and type(result) == "function" then
        local build = result
        return function(options)
            _options = options
            return build(options)
        end
    end
    return result
end

kHAlignCenter = 1
kVAlignCenter = 4
local function Maker(kind)
    return function(t)
        t._kind = kind
        return t
    end
end
for _, kind in ipairs({ "Gameplay", "GameplayHud", "GameplayJournal", "GameplayDialog", "Button",
                        "Text", "Bitmap", "GameplayHintLirae",
                        "GameplayHintThessalor" }) do
    _G[kind] = Maker(kind)
end
function MakeDialog(t)
    _dialog = t
end
-- Texts the content looks up as it builds its tables: the label stays, so the walk checks it.
function GetString(label)
    return label
end

gStyles = ReadFile("scripts/styles.lua")
ReadFile("scripts/tutorials.lua")
-- A name in lower case the location reads but nothing sets is a text left without its quotes
-- ({ lever } for { "lever" }): it is nil, and the list it stands in is shorter by it.
local unset = {}
setmetatable(_G, { __index = function(_, key)
    if type(key) == "string" and string.find(key, "^%l[%l%d_]*$") and not unset[key] then
        unset[key] = true
        Fault("the location reads " .. key .. ", a name nothing sets: it is nil (a name meant as "
            .. "text is written \"" .. key .. "\")")
    end
    return nil
end })
ReadFile(_location)
setmetatable(_G, nil)

local function Set(list)
    local s = {}
    for _, v in ipairs(list or {}) do
        s[v] = true
    end
    return s
end
-- A number as the engine reads one from a table: a number, or a text that reads as one ("3"); any
-- other value is nil here and 0 in the game.
local function AsNumber(value)
    if type(value) == "number" or type(value) == "string" then
        return tonumber(value)
    end
    return nil
end
-- A number as a whole number's digits for the caller, within what its integers hold.
local function Whole(value)
    local number = AsNumber(value) or 0
    if number ~= number then
        number = 0
    elseif number > 1000000000 then
        number = 1000000000
    elseif number < -1000000000 then
        number = -1000000000
    end
    return string.format("%d", number)
end
-- A value as written: a text in quotes, so "3" is told from 3.
local function Shown(value)
    if type(value) == "string" then
        return string.format("%q", value)
    elseif value ~= value then
        return "0/0"
    elseif type(value) ~= "table" then
        return tostring(value)
    end
    -- A short list of texts and numbers as written; any other table as what it is.
    local shown, n = {}, 0
    for _ in pairs(value) do
        n = n + 1
    end
    if n > 4 or n ~= table.getn(value) then
        return "a table"
    end
    for i = 1, n do
        if type(value[i]) == "table" then
            return "a table"
        end
        shown[i] = type(value[i]) == "string" and string.format("%q", value[i])
            or tostring(value[i])
    end
    return n == 0 and "{}" or "{ " .. table.concat(shown, ", ") .. " }"
end
-- A name as a line says it: a text or a number as it is, any other value as Shown says it.
local function Named(value)
    if type(value) == "string" or type(value) == "number" then
        return tostring(value)
    end
    return Shown(value)
end

-- The gameplay window and its two children.
local gameplay, hud, journal
for _, child in ipairs(_dialog or {}) do
    if child._kind == "Gameplay" then
        gameplay = child
    end
end
if gameplay == nil then
    Fault("no Gameplay window in the dialog")
    gameplay = {}
end
for i, child in ipairs(gameplay) do
    if child._kind == "GameplayHud" then
        hud = child
        if journal == nil then
            Fault("the journal comes after the HUD")
        end
    elseif child._kind == "GameplayJournal" then
        journal = child
    end
end
if hud == nil or journal == nil then
    Fault("the gameplay window lacks its HUD or its journal")
end

-- Names by key, anywhere in the window tables: pictures, sounds, labels, scripts and files.
local kImageKeys = Set({ "image", "scrim", "texture", "pulsetexture", "spriteliraehint",
    "frameleft", "framecenter", "frameright", "fillleft", "fillcenter", "fillright", "fillempty",
    "fillthessalor", "filllirae", "arrowimage", "leftimage",
    "background", "foreground", "timer", "timerbackground", "ghostmask", "mask" })
local kSoundKeys = Set({ "clickmiss", "inventoryappear", "inventoryhover", "inventoryunequip",
    "areaclick", "areahilight", "areacomplete", "crazyclick", "soundhintlirae",
    "soundhintthessalor",
    "soundenter", "soundexit", "soundclick", "sound" })
local function IsLabelKey(key)
    return key == "actualname" or key == "rightheaderstring" or key == "progressbaritemtooltip"
        or key == "journalnohint"
        or key == "finalestring" or key == "string"
        or string.find(key, "^tooltip") ~= nil
end

local function Walk(t, parent, seen)
    if seen[t] then
        return
    end
    seen[t] = true
    for key, value in pairs(t) do
        local k = type(key) == "string" and key or ""
        if type(value) == "table" then
            if k == "buttongraphics" or k == "sounds" then
                for _, v in ipairs(value) do
                    if type(v) == "table" then
                        Walk(v, k, seen)
                    else
                        Need(k == "sounds" and "sound" or "image", v)
                    end
                end
            elseif k == "font" and type(value[1]) == "string" then
                Need("file", value[1])
            else
                Walk(value, k, seen)
            end
        elseif type(value) == "string" and value ~= "" then
            if string.find(value, "%.lua$") or string.find(value, "%.mesh$")
                or string.find(value, "%.txt$") or string.find(value, "%.mvec$") then
                Need("file", value)
            elseif kImageKeys[k] or (k == "dialog" and parent == "info") then
                Need("image", value)
            elseif kSoundKeys[k] and parent ~= "info" then
                Need("sound", value)
            elseif IsLabelKey(k) then
                Need("label", value)
            end
        end
    end
end
Walk(gameplay, "", {})
for _, location in pairs(type(gameplay.playlist) == "table" and gameplay.playlist or {}) do
    for _, music in pairs(type(location) == "table" and location or {}) do
        for _, name in ipairs(type(music) == "table" and music or {}) do
            if type(name) == "string" or type(name) == "number" then
                Need("sound", name)
            end
        end
    end
end

-- The window's rules.
local function Positive(value, what)
    if type(value) ~= "number" or value <= 0 then
        Fault(what .. " is not positive")
    end
end
Positive((gameplay.tooltipinventory or {}).widthperline, "tooltipinventory.widthperline")
Positive(((hud or {}).hintinfo or {}).medallionspinduration, "hintinfo.medallionspinduration")
local scale = (gameplay.inventoryinfo or {}).scaleequip
if type(scale) ~= "number" or scale < 1 then
    Fault("inventoryinfo.scaleequip is below 1")
end
if type(gameplay.timehintminishow) ~= "number" or gameplay.timehintminishow < 10000 then
    Fault("timehintminishow is short")
end
for _, key in ipairs({ "characterinfo", "playlist", "sceneinfo", "entityinfo", "animatedcursorinfo",
                       "inventoryinfo", "tutorials", "playlistinfo" }) do
    if gameplay[key] == nil then
        Fault("the gameplay window has no " .. key)
    end
end
for _, entry in ipairs(type(gameplay.tutorials) == "table" and gameplay.tutorials or {}) do
    if type(entry) == "table" then
        Need("label", entry.name)
    end
end
local cursors = {}
for _, c in ipairs(type(gameplay.cursors) == "table" and gameplay.cursors or {}) do
    if type(c) == "table" and type(c.main) == "table" and c.main.name ~= nil then
        cursors[c.main.name] = true
    end
end
for _, key in ipairs({ "cursordefault", "cursorpickup", "cursorrollover", "cursorinfo",
                       "cursorhint",
                       "cursorloading" }) do
    if not cursors[gameplay[key] or ""] then
        Fault(key .. " names no cursor")
    end
end
if journal ~= nil then
    local found = false
    for _, child in ipairs(journal) do
        found = found or child.name == journal.closebutton
    end
    if not found then
        Fault("the journal has no close button")
    end
end

-- The location's tables.
local g = gameplayinstructions
if g == nil then
    Fault("no gameplayinstructions")
    g = {}
end
if type(g) ~= "table" then
    Fault("gameplayinstructions is " .. Shown(g) .. ", no table: the location cannot load")
    g = {}
end
Walk(g, "", {})

-- What each kind of content table may hold: every key the engine reads from it, the type it reads
-- and, for a name, what the name must name. A key's entry is "<type> <what>", "!" before it when
-- every table of the kind needs the key. Types: "text" (a number reads as its digits), "number"
-- (a text that reads as one counts; any other value is 0), "flag" (true or false: any other value
-- counts as true), "list" (of names of <what>), "table" (of the kind <what>, when given),
-- "tables" (a list of tables of the kind <what>). Names: the location's event, scene, action (a
-- scene or "scene_complete"), area, layer (layers and texts), item, inventory, particle, sound
-- (a sound table's name), animation and conversation; the gameplay window's character and
-- cursor; a picture, audio (a sound of audio/snd.txt), label (of strings.xml) or file of the
-- assets folder.
local kMotion = { duration = "number", initialdelay = "number", smoothing = "text pace",
    loop = "flag", oscillate = "flag", sound = "table sound" }
local kMotions = {
    move = { beginx = "number", beginy = "number", endx = "number", endy = "number",
        anchored = "flag", mindelay = "number", maxdelay = "number", fittopixel = "flag",
        randomstart = "flag" },
    rotate = { beginrotation = "number", endrotation = "number", forwarddelay = "number",
        backwarddelay = "number" },
    alpha = { minopacity = "number", maxopacity = "number", mindelay = "number",
        maxdelay = "number", randomopacity = "flag" },
    fade = { beginopacity = "number", endopacity = "number", delay = "number" },
    path = { filename = "text file", rotate = "flag", delay = "number" },
    scale = { beginscale = "number", endscale = "number", delay = "number" },
}
local function Keys(a, b, c)
    local keys = {}
    for _, part in ipairs({ a, b or {}, c or {} }) do
        for key, spec in pairs(part) do
            keys[key] = spec
        end
    end
    return keys
end
local kEntity = { name = "text", depth = "number" }
local kMoving = { move = "table move", rotate = "table rotate", alpha = "table alpha",
    fade = "table fade", path = "table path", scale = "table scale" }
-- A drawn picture (src/framework/widgets/animated_bitmap.cpp): a layer's, and each of its
-- children's, which the layer shows by its `children` table's `action`.
local kBitmap = Keys(kEntity, kMoving, { image = "text picture", x = "number", y = "number",
    flags = "number", xcenter = "number", ycenter = "number", framespeed = "number",
    framespeeddelay = "number", animation = "text frames", initialframe = "number",
    crossfade = "flag", initialalpha = "number", initialscale = "number", rotation = "number",
    tint = "table colour", fittopixel = "flag", initialload = "flag", children = "table children" })
local kLayer = Keys(kBitmap, { parentlayer = "text layer", parentposition = "flag",
    parentrotationscale = "flag", parentalpha = "flag" })
local kTables = {
    gameplayinstructions = { conversations = "!table conversations", scenes = "!list scene",
        active_scene = "text scene", initial_event = "text event",
        minigames = "table minigames",
        events = "tables event", groupevents = "table", inventory = "tables inventory",
        animations = "tables animation", soundeffects = "tables sound" },
    scene = { layers = "tables layer", text = "tables text", items = "tables item",
        areas = "tables area", particles = "tables particle", sounds = "tables sound",
        dialog = "text conversation" },
    event = { name = "text", animations = "list animation", areastoactivate = "list area",
        areastomakevisible = "list area", areastocomplete = "list area",
        areastoincomplete = "list area", areastodeactivate = "list area",
        layerstoactivate = "list layer", layerstodeactivate = "list layer",
        particlestoactivate = "list particle", particlestodeactivate = "list particle",
        soundstoactivate = "list sound", soundstodeactivate = "list sound",
        inventorytoactivate = "list inventory", inventorytoaddtoscene = "list inventory",
        inventorytodeactivate = "list inventory", inventorytomakeinvisible = "list inventory",
        inventorytoequip = "text inventory", action = "text action",
        dialog = "text conversation", nextevent = "text event",
        eventtoactivateonclick = "text event", minigame = "text",
        journaltoactivate = "list label", journaltodeactivate = "list label" },
    area = Keys(kEntity, { image = "text picture", x = "number", y = "number",
        events = "!table areaevents", hasactiveframe = "flag", hascompletedframe = "flag",
        actualname = "text label", cursor = "text cursor", isportal = "flag", groupid = "text",
        clickdialog = "text conversation", personification = "number",
        portalcursor = "text file", holdableinventory = "list inventory",
        correctinventorytohold = "list inventory", inventoryx = "number",
        inventoryy = "number", hilightcenterx = "number", hilightcentery = "number",
        path = "text", sounds = "tables sound" }),
    areaevent = { eventname = "text" },
    item = Keys(kEntity, { inventory = "text inventory", image = "text picture",
        inventoryparts = "!list", x = "number", y = "number" }),
    inventory = { name = "text", actualname = "text label", event = "text event",
        image = "text picture", homescene = "text scene", x = "number", y = "number",
        partcount = "number", canbeplacedinhud = "flag", type = "text" },
    layer = kLayer,
    -- Read only inside a picture's `children`: without `list` the game ends as the layer loads.
    children = { list = "!tables bitmap", action = "text", mindelay = "number",
        maxdelay = "number" },
    bitmap = kBitmap,
    -- Tables keyed by a name: `_keys` says what each key names, `_values` each value's entry.
    -- Tables read by place: `_list` gives each place's entry; with `_least`, a count outside
    -- `_least` to the places given is read as nothing.
    minigames = { _values = "text" },
    playlist = { _keys = "scene", _values = "list audio" },
    -- The options a location gives the shared window's builder (scripts/locations/common.lua).
    ["Location { }"] = { number = "!number", journal = "text picture", playlist = "!table",
        tutorials = "table" },
    -- A text entity's own text object (src/framework/widgets/text_object.cpp): its box, its font
    -- and the text it shows.
    text = Keys(kLayer, { text = "!table textobject" }),
    textobject = { string = "text", text = "text", font = "!table font", x = "number",
        y = "number", w = "number", h = "number", flags = "number", alpha = "number",
        dropshadowcolor = "table colour", dropshadowoffset = "number", allowlinebreaks = "flag",
        drawtotexture = "flag", maxtexturescale = "number" },
    -- A font: its file, its size and its colour, in that order.
    font = { _list = { "text file", "number", "table colour" } },
    colour = { _list = { "number", "number", "number", "number" } },
    -- The engine's own functions a particle script may use, and the values it reads by name: each
    -- a list of 1 to 4 numbers.
    particle = Keys(kEntity, { script = "text file", functions = "list particlefunction",
        data = "table particledata", endwithnoparticles = "flag" }),
    particledata = { _values = "table vector" },
    vector = { _list = { "number", "number", "number", "number" }, _least = 1 },
    sound = Keys(kEntity, { sounds = "!list audio", loop = "flag", initialdelay = "number",
        delay = "number", groupid = "number" }),
    conversation = { name = "text", charactertospeak = "text character", text = "text label",
        sound = "text audio", characterstoshow = "list character",
        characterstohide = "list character", nextconversation = "text conversation" },
    animation = Keys(kMoving, { name = "text", layer = "text layer", callback = "flag",
        clearprevious = "flag", animation = "text frames", framespeed = "number",
        initialframe = "number", crossfade = "flag", nextanimations = "list animation",
        activatesounds = "list sound", deactivatesounds = "list sound" }),
}
for motion, own in pairs(kMotions) do
    kTables[motion] = Keys(kMotion, own)
end
-- A kind as a line says it, where its key does not.
local kKindNames = { children = "children table", bitmap = "child picture",
    areaevent = "area's events entry", textobject = "text object",
    particledata = "particle's data", vector = "data value" }
-- Where a missing name is looked for, as the fault says it.
local kNameHomes = {
    event = "event of the location's events", scene = "scene of the location's scenes",
    action = "scene of the location's scenes, nor \"scene_complete\"",
    area = "area of the location's scenes", layer = "layer or text of the location's scenes",
    item = "item of the location's scenes", inventory = "object of the location's inventory",
    particle = "particle effect of the location's scenes",
    sound = "sound of the location's scenes",
    animation = "animation of the location's animations",
    conversation = "conversation of the location's conversations",
    character = "character of the gameplay window's characterinfo (scripts/locations/common.lua)",
    pace = "pace of the game's: \"none\", \"intro\", \"outro\" or \"introoutro\" (any other "
        .. "is even)",
    frames = "way of running frames: \"once\", \"wrap\", \"nowrap\" or \"random\" (any other runs "
        .. "once)",
    cursor = "cursor of the gameplay window's cursors (scripts/locations/common.lua)",
    particlefunction = "function of the engine's for particle scripts: \"fSin\", "
        .. "\"fNormalize\" or \"fRandom\"",
}
-- The assets folder's names, each said beside its entity and key when the folder lacks it.
local kAssetNames = { picture = "image", audio = "sound", label = "label", file = "file" }

local sceneNames = {}
for _, name in ipairs(type(g.scenes) == "table" and g.scenes or {}) do
    if type(name) == "string" then
        sceneNames[name] = true
    end
end
-- The names the tables use, resolved once every entity is known: { who, key, name, kind, listed }.
local references = {}
-- Lists given as texts, by table and key: they are no lists, so the engine reads nothing of them.
local givenAsText = {}

-- A table's keys in one order whatever their kinds, so that its faults read alike at every run.
local function SortedKeys(t)
    local keys = {}
    for key in pairs(t) do
        table.insert(keys, key)
    end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    return keys
end

local CheckTable
-- A picture's place and look, read as these when no finite number.
local kPlaces = { x = "0", y = "0", rotation = "0", initialscale = "1", initialalpha = "1" }
-- One key's value against its entry; a value of the wrong type is said and taken away, as the
-- engine takes it (a number that is no number stays, read as 0).
local function CheckValue(kind, t, who, key, spec)
    local value = t[key]
    local _, _, required, form, what = string.find(spec, "^(!?)(%a+) ?(%a*)$")
    what = what ~= "" and what or nil
    local shown = who .. " has " .. (type(key) == "number" and "[" .. key .. "]" or key) .. " = "
        .. Shown(value)
    if form == "number" then
        local number = AsNumber(value)
        if type(value) ~= "number" and number == nil then
            Fault(shown .. ", no number: it is taken as 0")
        elseif kPlaces[key] ~= nil and (kind == "layer" or kind == "bitmap" or kind == "text")
            and (number ~= number or number == 1 / 0 or number == -1 / 0) then
            -- The game reads a picture's place that is no finite number as its default.
            Fault(who .. " has " .. key .. " = " .. (number ~= number and "0/0"
                or number > 0 and "1/0" or "-1/0") .. ", no finite number: it is taken as "
                .. kPlaces[key])
        elseif key == "initialscale" and number < 0 then
            Fault(who .. " has initialscale " .. Named(number) .. ", below 0: the game draws it "
                .. "turned half round about its registration point")
        end
        return
    elseif form == "flag" then
        if type(value) ~= "boolean" then
            Fault(shown .. ", no true or false: it is taken as true")
        end
        return
    elseif form == "text" then
        if (type(value) ~= "string" and type(value) ~= "number") or value ~= value then
            Fault(shown .. ", no text: it is never read")
            t[key] = nil
        elseif what ~= nil then
            table.insert(references, { who, key, tostring(value), what, false })
        end
        return
    end
    if type(value) ~= "table" then
        if form == "list" or form == "tables" then
            Fault(shown .. ", no list: it is never read" .. (type(value) == "string"
                and " (a list of one is { " .. Shown(value) .. " })" or ""))
            if value == value then
                givenAsText[t] = givenAsText[t] or {}
                givenAsText[t][key] = value
            end
        else
            Fault(shown .. ", no table: it is never read")
        end
        t[key] = nil
        return
    end
    if form == "list" then
        -- What is no name is taken out, so the rules below meet only names.
        local kept = {}
        for i, name in ipairs(value) do
            if type(name) ~= "string" and type(name) ~= "number" then
                Fault(who .. " has " .. Shown(name) .. " in its " .. key .. ", no name: it is "
                    .. "never read")
            elseif name ~= name then
                -- 0/0 is no number the engine can name anything by, nor a key of a table.
                Fault(who .. " has 0/0, no number, in its " .. key .. ": it names nothing")
            else
                table.insert(kept, name)
                if what ~= nil then
                    table.insert(references, { who, key, tostring(name), what, true })
                end
            end
        end
        t[key] = kept
    elseif form == "tables" then
        -- A list of entities: each a table, found by its name where the engine finds it so.
        local kept = {}
        for i, entity in ipairs(value) do
            local at = (kKindNames[what] or what) .. " " .. i .. " of " .. who .. "'s " .. key
            if type(entity) ~= "table" then
                Fault(at .. " is " .. Shown(entity) .. ", no table: it is never read")
            else
                -- An area's sounds are played by the area, never named; a layer's children
                -- are drawn by the layer.
                local unnamed = (what == "sound" and kind == "area") or what == "bitmap"
                if entity.name == nil and not unnamed then
                    Fault(at .. " has no name: nothing can name it")
                    entity.name = "(" .. at .. ")"
                elseif entity.name ~= nil and type(entity.name) ~= "string"
                    and type(entity.name) ~= "number" then
                    -- Said once here, and the entity goes on under a name of its place.
                    Fault(at .. " has name = " .. Shown(entity.name) .. ", no text: nothing can "
                        .. "name it")
                    entity.name = "(" .. at .. ")"
                elseif type(entity.name) == "number" then
                    -- Read as its digits, as the engine reads a text.
                    entity.name = tostring(entity.name)
                end
                CheckTable(what, entity, entity.name == nil and at
                    or (kKindNames[what] or what) .. " " .. entity.name)
                table.insert(kept, entity)
            end
        end
        t[key] = kept
    elseif what == "conversations" then
        for name, line in pairs(value) do
            if type(name) ~= "string" and type(name) ~= "number" then
                Fault(who .. " has " .. Shown(line) .. " under the key " .. Shown(name)
                    .. " in its conversations, no name: it is never read")
                value[name] = nil
            elseif type(line) ~= "table" then
                Fault("conversation " .. Named(name) .. " is " .. Shown(line)
                    .. ", no table: it is never read")
                value[name] = nil
            else
                CheckTable("conversation", line, "conversation " .. Named(name))
            end
        end
    elseif what == "areaevents" then
        for object, use in pairs(value) do
            if type(use) ~= "table" then
                Fault(who .. " has events." .. Named(object) .. " = " .. Shown(use)
                    .. ", no table: it is never read (write { eventname = " .. Shown(use) .. " })")
                value[object] = nil
            else
                CheckTable("areaevent", use, who .. "'s events." .. Named(object))
            end
        end
    elseif what ~= nil then
        CheckTable(what, value, who .. "'s " .. key)
    end
end
CheckTable = function(kind, t, who)
    local schema = kTables[kind]
    -- A list read by place: each place's entry, nothing by name.
    if schema._list ~= nil then
        local count, most = table.getn(t), table.getn(schema._list)
        if schema._least ~= nil and (count < schema._least or count > most) then
            Fault(who .. " has " .. count .. " values: the engine reads " .. schema._least .. " to "
                .. most .. ", and nothing of " .. count)
        end
        for _, key in ipairs(SortedKeys(t)) do
            if type(key) == "number" and key > most and schema._least ~= nil then
                -- Said with the count above.
            elseif type(key) ~= "number" or schema._list[key] == nil then
                Fault(who .. " has " .. Shown(t[key]) .. " at " .. Shown(key) .. ", which no "
                    .. (kKindNames[kind] or kind) .. " has: it is never read")
            else
                CheckValue(kind, t, who, key, schema._list[key])
            end
        end
        return
    end
    if schema._values ~= nil then
        for _, key in ipairs(SortedKeys(t)) do
            if type(key) ~= "string" then
                Fault(who .. " has " .. Shown(t[key]) .. " without a name for its key: it is "
                    .. "never read")
            else
                if schema._keys ~= nil then
                    table.insert(references, { who, key, key, schema._keys, false, true })
                end
                CheckValue(kind, t, who, key, schema._values)
            end
        end
        return
    end
    for key, spec in pairs(schema) do
        if string.sub(spec, 1, 1) == "!" and t[key] == nil then
            Fault(who .. " has no " .. key .. ", which every " .. (kKindNames[kind] or kind)
                .. " needs")
        end
    end
    for _, key in ipairs(SortedKeys(t)) do
        if type(key) ~= "string" then
            Fault(who .. " has " .. Shown(t[key]) .. " without a key: it is never read")
        elseif schema[key] ~= nil then
            CheckValue(kind, t, who, key, schema[key])
        elseif kind == "gameplayinstructions" and sceneNames[key] then
            if type(t[key]) == "table" then
                CheckTable("scene", t[key], "scene " .. key)
            else
                Fault("scene " .. key .. " is " .. Shown(t[key]) .. ", no table: it is empty")
                t[key] = nil
            end
        elseif kind == "gameplayinstructions" and type(t[key]) == "table" then
            Fault("gameplayinstructions has the table " .. key .. ", which the location's scenes "
                .. "do not list: it is no scene and nothing of it is read")
        elseif string.sub(key, 1, 1) ~= "_" then
            Fault(who .. " has the key " .. key .. ", which no " .. (kKindNames[kind] or kind)
                .. " has: it is never "
                .. "read")
        end
    end
end
CheckTable("gameplayinstructions", g, "gameplayinstructions")
if type(_options) == "table" then
    CheckTable("Location { }", _options, "Location { }")
end
-- The music of each scene: the window's playlist entry of the location's number, scene by scene.
local entry = string.format("location%02d", AsNumber(gameplay.locationnumber) or 0)
local music = type(gameplay.playlist) == "table" and gameplay.playlist[entry] or nil
if type(music) == "table" then
    CheckTable("playlist", music, "the gameplay window's playlist." .. entry)
    for name in pairs(sceneNames) do
        if music[name] == nil then
            Fault("scene " .. name .. " has no music: the gameplay window's playlist." .. entry
                .. " has no " .. name .. ", so the scene is silent (a silent scene is given { })")
        end
    end
end

local scenes = Set(g.scenes)
-- The screen, and the HUD's bar across its bottom.
local kScreenWidth, kScreenHeight, kHudTop = 800, 600, 500
-- The game's puzzle classes and the event each runs once solved (the three locks' is its script's
-- "eventoncomplete").
local kPuzzles = {
    electroniclockscene = "event_electroniclockcomplete",
    scrollpuzzlescene = "event_scrollcomplete",
    ritualpuzzlescene = "event_ritualcomplete",
    heavensscene = "event_heavenscomplete",
    threelocksscene = "event_threelockscomplete",
}
local events, layers, areas, items, particles, sounds, groups = {}, {}, {}, {}, {}, {}, {}
local inventory, conversations, animations = {}, g.conversations or {}, {}
-- Each area's scene, and each object's items.
local areaScenes, itemsOf = {}, {}
-- Events are found by name, the first of the list first: the others of its name never run.
local eventPlaces = {}
for i, e in ipairs(g.events or {}) do
    if e.name ~= nil then
        events[e.name] = events[e.name] or e
        eventPlaces[e.name] = eventPlaces[e.name] or {}
        table.insert(eventPlaces[e.name], tostring(i))
    end
end
for i, e in ipairs(g.events or {}) do
    local places = e.name ~= nil and eventPlaces[e.name] or {}
    if table.getn(places) > 1 and places[1] == tostring(i) then
        Fault("event " .. Named(e.name) .. " is named " .. table.getn(places) .. " times (events "
            .. table.concat(places, ", ") .. "): the game runs the first, and the others never")
    end
end
for _, o in ipairs(g.inventory or {}) do
    inventory[o.name] = o
    -- Only the strip answers for the type: an object only the hand holds needs none.
    if o.type ~= "lirae" and o.type ~= "thessalor" and o.canbeplacedinhud ~= false then
        Fault("inventory " .. Named(o.name) .. " has no type lirae or thessalor")
    end
    Need("label", o.actualname or "")
end
for _, a in ipairs(g.animations or {}) do
    animations[a.name] = a
end
-- Nothing starts the location's own sounds: events and animations find only the scenes' sounds.
for _, s in ipairs(g.soundeffects or {}) do
    Fault("sound " .. Named(s.name) .. " of the location's soundeffects is never heard: nothing "
        .. "starts the location's own sounds (events and animations start only a scene's sounds)")
end
for _, name in ipairs(g.scenes or {}) do
    local scene = g[name]
    if scene == nil then
        Fault("scene " .. name .. " has no table")
        scene = {}
    end
    -- Events show and hide texts through the layers' lists.
    for _, list in ipairs({ scene.layers or {}, scene.text or {} }) do
        for _, l in ipairs(list) do
            layers[l.name] = true
            -- The picture's own registration point is taken only as a pair.
            if (l.xcenter == nil) ~= (l.ycenter == nil) then
                Fault("layer " .. Named(l.name) .. " has "
                    .. (l.xcenter == nil and "ycenter without xcenter" or "xcenter without ycenter")
                    .. ": the one given is ignored")
            end
        end
    end
    for _, i in ipairs(scene.items or {}) do
        -- Entities are found by name: of two items of one name, one is never found.
        if items[i.name] then
            Fault("item " .. Named(i.name) .. " is named twice (" .. items[i.name]
                .. " and " .. name .. ")")
        end
        if items[i.name] == nil and type(i.inventory) == "string" then
            itemsOf[i.inventory] = itemsOf[i.inventory] or {}
            table.insert(itemsOf[i.inventory], i)
        end
        items[i.name] = items[i.name] or name
        -- Found by a click on its picture where the scene's picture shows, above the HUD's bar:
        -- the caller measures the picture ("edge <picture> <x> <y>\t<fault>" lines) and says
        -- the fault only when none of it shows there.
        local x, y = AsNumber(i.x or 0), AsNumber(i.y or 0)
        local fault
        if x == nil or y == nil or x ~= x or y ~= y or x < 0 or x >= kScreenWidth or y < 0 then
            fault = "item " .. Named(i.name) .. " lies at x " .. Shown(i.x) .. ", y "
                .. Shown(i.y) .. ", off the picture (0 to " .. kScreenWidth .. ", 0 to "
                .. kHudTop .. ")"
        elseif y >= kHudTop then
            fault = "item " .. Named(i.name) .. " lies at y " .. y .. ", under the HUD's bar (y "
                .. kHudTop .. " to " .. kScreenHeight .. ")"
        end
        if fault ~= nil and type(i.image) == "string" and i.image ~= "" and x == x and y == y
            and x ~= nil and y ~= nil then
            table.insert(lines, string.format("edge %s %s %s\t%s", i.image, Whole(x), Whole(y),
                fault))
        elseif fault ~= nil then
            Fault(fault)
        end
    end
    for _, a in ipairs(scene.areas or {}) do
        -- Found by name as items are: of two areas of one name, the second is never clicked.
        if areas[a.name] ~= nil then
            Fault("area " .. Named(a.name) .. " is named twice (" .. areaScenes[a.name]
                .. " and " .. name .. "): areas are found by name, so one of them is never "
                .. "switched on or used")
        else
            areas[a.name] = a
            areaScenes[a.name] = name
        end
        if a.groupid ~= nil then
            groups[tostring(a.groupid)] = true
        end
    end
    for _, p in ipairs(scene.particles or {}) do
        particles[p.name] = true
    end
    for _, s in ipairs(scene.sounds or {}) do
        sounds[s.name] = true
    end
end
if g.active_scene == nil then
    Fault("active_scene is not a scene: gameplayinstructions has no active_scene")
end
-- The entities each puzzle finds by name in its own scene (its script's, for the scroll's note
-- and the three locks), as "layer <name>" or "area <name>".
local kPuzzleNeeds = {
    heavensscene = { "layer heavens_pisces", "layer heavens_gemini", "layer heavens_leo",
        "layer heavens_scorpio", "layer heavens_draco" },
    ritualpuzzlescene = { "layer ritual_whitegreen", "layer ritual_blueyellow",
        "layer ritual_bluegreen", "layer ritual_whitered", "layer ritual_yellowred" },
    threelocksscene = { "layer lock1", "layer lock2", "layer lock3", "layer eye1", "layer eye2",
        "layer eye3", "area area_vaultcover" },
    scrollpuzzlescene = { "layer scroll_reset_band", "layer scroll_reset" },
}
for name, class in pairs(g.minigames or {}) do
    if not scenes[name] then
        Fault("minigame scene " .. Named(name) .. " is not a scene")
    end
    local own = {}
    for _, key in ipairs({ "layers", "text", "areas" }) do
        for _, entity in ipairs(type(g[name]) == "table" and g[name][key] or {}) do
            own[(key == "areas" and "area " or "layer ") .. tostring(entity.name)] = true
        end
    end
    for _, need in ipairs(scenes[name] and kPuzzleNeeds[class] or {}) do
        if not own[need] then
            Fault("puzzle scene " .. name .. " has no " .. need .. ", which its puzzle "
                .. class .. " finds by name in its scene")
        end
    end
    if kPuzzles[class] == nil then
        Fault("minigame scene " .. Named(name) .. " has the puzzle class " .. Named(class)
            .. " in minigames, which is none of the game's: it is a plain scene")
    elseif events[kPuzzles[class]] == nil then
        Fault("minigame scene " .. Named(name) .. " runs the event " .. kPuzzles[class]
            .. " when solved, which the location's events lack")
    end
end
for name, c in pairs(conversations) do
    Need("label", c.text or "")
    -- A line lasts as long as its voice: one without a voice is gone before it is read.
    if (c.sound or "") == "" then
        Fault("conversation " .. Named(name) .. " has no voice")
    else
        table.insert(lines, "voice " .. (c.text or "") .. " " .. c.sound)
    end
    for _, who in ipairs(c.characterstohide or {}) do
        if who == c.charactertospeak then
            Fault("conversation " .. Named(name) .. " hides its own speaker")
        end
    end
end
for group, event in pairs(g.groupevents or {}) do
    if not groups[tostring(group)] then
        Fault("groupevents has the group " .. Shown(group) .. ", which no area's groupid names: "
            .. "its event never runs")
    end
    if type(event) ~= "string" or events[event] == nil then
        Fault("groupevents has " .. Named(group) .. " = " .. Shown(event) .. ", which names no "
            .. kNameHomes.event)
    end
end
for _, a in pairs(areas) do
    for object, use in pairs(a.events or {}) do
        if events[use.eventname or ""] == nil then
            Fault("area " .. Named(a.name) .. " runs an unknown event "
                .. Shown(use.eventname) .. " for " .. Named(object) .. ", which names no "
                .. kNameHomes.event)
        end
        if object ~= "default" and inventory[object] == nil then
            Fault("area " .. Named(a.name) .. " takes an unknown object " .. Named(object)
                .. " in its events, which names no " .. kNameHomes.inventory)
        end
    end
end
local function List(e, key)
    return type(e[key]) == "table" and e[key] or {}
end
for name, e in pairs(events) do
    for _, key in ipairs({ "journaltoactivate", "journaltodeactivate" }) do
        for _, v in ipairs(List(e, key)) do
            Need("label", v)
        end
    end
end
-- Every name the tables use, against what it names.
local characters = {}
for name, character in pairs(type(gameplay.characterinfo) == "table" and gameplay.characterinfo
    or {}) do
    if type(character) == "table" and name ~= "info" and name ~= "scrim"
        and name ~= "conversation_info" then
        characters[name] = true
    end
end
local known = { event = events, scene = scenes, area = areas, layer = layers, item = items,
    inventory = inventory, particle = particles, sound = sounds, animation = animations,
    conversation = conversations, character = characters, cursor = cursors,
    action = Keys(scenes, { scene_complete = true }),
    pace = Set({ "none", "intro", "outro", "introoutro" }),
    frames = Set({ "once", "wrap", "nowrap", "random" }),
    particlefunction = Set({ "fSin", "fNormalize", "fRandom" }) }
for _, r in ipairs(references) do
    local who, key, name, kind, listed = r[1], r[2], r[3], r[4], r[5]
    if kAssetNames[kind] ~= nil then
        -- Needed here too: the walk above needs only what is written as text.
        Need(kAssetNames[kind], name)
        table.insert(lines, "where " .. kAssetNames[kind] .. " " .. name .. "\t" .. who .. "'s "
            .. key)
    elseif known[kind] ~= nil and not known[kind][name] and r[6] then
        Fault(who .. " has the key " .. name .. ", which names no " .. kNameHomes[kind]
            .. ": it is never read")
    elseif known[kind] ~= nil and not known[kind][name] and (name ~= "" or listed) then
        Fault(who .. (listed and " lists" or " has") .. " an unknown " .. key .. " " .. name
            .. ", which names no " .. kNameHomes[kind])
    end
end
-- A puzzle's completion event leaves the puzzle's scene (the puzzle would ask for it again); the
-- location's own end comes from an inventory use or a follow-up event.
for name, e in pairs(events) do
    if string.find(name, "^event_.*complete$") and not scenes[e.action or ""] then
        Fault("puzzle completion " .. name .. " does not switch scene")
    end
end
local initial = events[g.initial_event or ""]
if g.initial_event == nil then
    Fault("initial_event is not an event: gameplayinstructions has no initial_event")
elseif initial == nil then
    -- A name that names no event: said with the tables' other names.
elseif initial.action ~= nil or initial.inventorytomakeinvisible ~= nil then
    Fault("initial_event has an action or makes objects invisible")
else
    -- Its next events run as the location loads too: a scene one of them opens replaces the
    -- location's first scene at once.
    local walked, e = { [initial] = true }, events[initial.nextevent or ""]
    while e ~= nil and not walked[e] do
        walked[e] = true
        if type(e.action) == "string" and scenes[e.action] then
            Fault("initial_event " .. Named(g.initial_event) .. " leads through its next events "
                .. "to event " .. Named(e.name) .. ", whose action " .. e.action .. " opens that "
                .. "scene as the location loads, in place of its active_scene")
        end
        e = events[e.nextevent or ""]
    end
end
-- An animation starts before its event's action: a layer of another scene than the one the event
-- runs in waits until that scene is shown, and nothing waits for it. An event runs where its
-- areas are clicked, where its puzzle is solved, where its group's areas or its object's items
-- are; an event that follows another runs where that one ran, or in the scene its action opened.
local runsIn, layerScene = {}, {}
local function Runs(name, scene)
    local e = events[name or ""]
    if e == nil or scene == nil then
        return false
    end
    runsIn[e] = runsIn[e] or {}
    local added = not runsIn[e][scene]
    runsIn[e][scene] = true
    return added
end
for _, name in ipairs(g.scenes or {}) do
    local scene = type(g[name]) == "table" and g[name] or {}
    for _, list in ipairs({ scene.layers or {}, scene.text or {} }) do
        for _, l in ipairs(list) do
            layerScene[l.name or ""] = layerScene[l.name or ""] or name
        end
    end
    Runs(kPuzzles[(g.minigames or {})[name] or ""], name)
    for _, a in ipairs(scene.areas or {}) do
        for _, use in pairs(type(a.events) == "table" and a.events or {}) do
            Runs(type(use) == "table" and use.eventname or nil, name)
        end
        Runs((type(g.groupevents) == "table" and a.groupid ~= nil)
            and g.groupevents[tostring(a.groupid)] or nil, name)
    end
    for _, i in ipairs(scene.items or {}) do
        Runs((inventory[i.inventory or ""] or {}).event, name)
    end
end
local more = true
while more do
    more = false
    for _, e in ipairs(g.events or {}) do
        if runsIn[e] ~= nil and type(e.nextevent) == "string" then
            local from = {}
            for scene in pairs(runsIn[e]) do
                table.insert(from, scene)
            end
            if type(e.action) == "string" and scenes[e.action] then
                from = { e.action }
            end
            for _, scene in ipairs(from) do
                more = Runs(e.nextevent, scene) or more
            end
        end
    end
end
for _, e in ipairs(g.events or {}) do
    if runsIn[e] ~= nil and events[e.name] == e then
        for _, name in ipairs(List(e, "animations")) do
            local home = layerScene[(animations[name] or {}).layer or ""]
            if home ~= nil and not runsIn[e][home] then
                local where = {}
                for scene in pairs(runsIn[e]) do
                    table.insert(where, scene)
                end
                table.sort(where)
                Fault("animation " .. Named(name) .. " moves layer " .. animations[name].layer
                    .. " of scene " .. home .. ", but event " .. Named(e.name) .. " starts it in "
                    .. "scene " .. table.concat(where, " or ") .. ": it waits until " .. home
                    .. " is shown, and nothing waits for it")
            end
        end
    end
end
-- A path file is read as the game reads it: a count, then x, y pairs, all split at commas; with
-- fewer than two points the picture does not move ("path <file>\t<who>" lines, read by the
-- caller).
local function PathFile(path, who)
    if type(path) == "table" and type(path.filename) == "string" and path.filename ~= "" then
        table.insert(lines, "path " .. path.filename .. "\t" .. who)
    end
end
for _, name in ipairs(g.scenes or {}) do
    for _, l in ipairs(type(g[name]) == "table" and g[name].layers or {}) do
        PathFile(l.path, "layer " .. Named(l.name) .. "'s path")
    end
end
for _, a in ipairs(g.animations or {}) do
    PathFile(a.path, "animation " .. Named(a.name) .. "'s path")
end
-- Where the prompts and the objects to find are drawn ("place <picture> <x> <y> <what>" lines):
-- the caller measures the pictures and faults a prompt whose box covers an object. A prompt may
-- show in any scene that is no puzzle, so each is checked against every such scene's items.
local info = (gameplay.tutorials or {}).info or {}
for _, entry in ipairs(gameplay.tutorials or {}) do
    table.insert(lines, string.format("place %s %s %s prompt %s", tostring(info.dialog or ""),
        Whole(entry.dialogx), Whole(entry.dialogy), tostring(entry.name or "")))
end
for name in pairs(scenes) do
    if (g.minigames or {})[name] == nil then
        for _, i in ipairs((g[name] or {}).items or {}) do
            table.insert(lines, string.format("place %s %s %s item %s", tostring(i.image or ""),
                Whole(i.x), Whole(i.y), tostring(i.name)))
        end
    end
end
-- The pieces to find, in every scene ("piece <picture> <item>" lines): the caller looks at each
-- picture, which must show something to be seen and clicked.
for name in pairs(scenes) do
    for _, i in ipairs((g[name] or {}).items or {}) do
        if type(i.image) == "string" and i.image ~= "" then
            table.insert(lines, "piece " .. i.image .. " " .. tostring(i.name))
        end
    end
end

-- An object reaches the player only through an event that hands it to the strip, places it in
-- its scene or puts it in the hand: its items show only with it.
local handed, asText = {}, {}
for _, e in ipairs(g.events or {}) do
    for _, key in ipairs({ "inventorytoactivate", "inventorytoaddtoscene" }) do
        for _, v in ipairs(List(e, key)) do
            handed[v] = true
        end
        local text = (givenAsText[e] or {})[key]
        if text ~= nil then
            asText[text] = "event " .. tostring(e.name) .. "'s " .. key
        end
    end
    if type(e.inventorytoequip) == "string" then
        handed[e.inventorytoequip] = true
    end
end
for _, o in ipairs(g.inventory or {}) do
    if not handed[o.name] and asText[o.name] ~= nil then
        Fault("inventory " .. o.name .. " is handed out by no event: " .. asText[o.name]
            .. " names it as a text, which is no list and never read")
    elseif not handed[o.name] then
        Fault("inventory " .. o.name .. " is handed out by no event's inventorytoactivate, "
            .. "inventorytoaddtoscene or inventorytoequip")
    end
end
-- A scene's deepest layer is its backdrop: smaller than the screen, it leaves black bands.
for name in pairs(scenes) do
    local deepest
    for _, l in ipairs((g[name] or {}).layers or {}) do
        if type(l.image) == "string" and l.image ~= ""
            and (deepest == nil or (AsNumber(l.depth) or 0) > (AsNumber(deepest.depth) or 0)) then
            deepest = l
        end
    end
    if deepest ~= nil then
        -- Drawn from its own registration point, given as a pair, or the point its flags align.
        local centred = AsNumber(deepest.xcenter) ~= nil and AsNumber(deepest.ycenter) ~= nil
        -- Scaled about that point; a scale that is no finite number is read as 1.
        local scale = AsNumber(deepest.initialscale) or 1
        if scale ~= scale or scale == 1 / 0 or scale == -1 / 0 then
            scale = 1
        end
        table.insert(lines, string.format("backdrop %s %s %s %s %s %s %.9g %s:%s", deepest.image,
            Whole(deepest.x), Whole(deepest.y), Whole(deepest.flags),
            centred and Whole(deepest.xcenter) or "-", centred and Whole(deepest.ycenter) or "-",
            scale, name, Named(deepest.name)))
    end
end
-- The masks where areas, items and objects are hit and touch ("mask <image> <suffix> <who>"
-- lines): the image with its info's "imagemask" suffix, a plain picture the caller looks for.
local entityinfo = type(gameplay.entityinfo) == "table" and gameplay.entityinfo or {}
local function Mask(entity, info, who)
    local suffix = type(info) == "table" and info.imagemask or ""
    if type(entity.image) == "string" and entity.image ~= "" and type(suffix) == "string" then
        table.insert(lines, "mask " .. entity.image .. " " .. (suffix == "" and "-" or suffix)
            .. " " .. who .. "'s image")
    end
end
for name in pairs(scenes) do
    for _, a in ipairs((g[name] or {}).areas or {}) do
        Mask(a, entityinfo.areainfo, "area " .. Named(a.name))
    end
    for _, i in ipairs((g[name] or {}).items or {}) do
        Mask(i, entityinfo.iteminfo, "item " .. Named(i.name))
    end
end
for _, o in ipairs(g.inventory or {}) do
    Mask(o, gameplay.inventoryinfo, "inventory " .. Named(o.name))
end
-- An area, an item and an object are drawn from a picture's description (its frames): a plain
-- picture without one is no picture to them ("description <image>" lines, checked by the caller).
for name in pairs(scenes) do
    for _, key in ipairs({ "areas", "items" }) do
        for _, entity in ipairs((g[name] or {})[key] or {}) do
            if type(entity.image) == "string" and entity.image ~= "" then
                Need("description", entity.image, (key == "areas" and "area " or "item ")
                    .. Named(entity.name) .. "'s image")
            end
        end
    end
end
for _, o in ipairs(g.inventory or {}) do
    if type(o.image) == "string" and o.image ~= "" then
        Need("description", o.image, "inventory " .. Named(o.name) .. "'s image")
    end
end

-- The shapes the engine says at load (see the guide's load-time lines) that the tables show.
local function Count(list)
    local n = 0
    for _ in pairs(list or {}) do
        n = n + 1
    end
    return n
end
local givers = {}
-- Part counts and parts are read as the engine reads numbers: a text that reads as one counts.
local function PartCount(o)
    local count = AsNumber(o.partcount) or 0
    return count == count and count or 0
end
for _, o in ipairs(g.inventory or {}) do
    local parts = PartCount(o)
    if parts < 1 or parts > 255 then
        Fault("inventory " .. o.name .. " has partcount " .. Shown(o.partcount)
            .. "; it needs 1 to 255")
    end
    if string.len(o.name or "") > 255 then
        Fault("inventory " .. string.sub(o.name, 1, 16) .. "... has a name past 255 bytes")
    end
    givers[o.name] = {}
end
for name in pairs(scenes) do
    local scene = g[name] or {}
    if Count(scene.areas) > 255 then
        Fault("scene " .. name .. " has more than 255 areas")
    end
    for _, i in ipairs(scene.items or {}) do
        local o = inventory[i.inventory or ""]
        if type(i.inventoryparts) == "table" and o ~= nil then
            if Count(i.inventoryparts) == 0 then
                Fault("item " .. i.name .. " gives its object no part")
            end
            for _, written in ipairs(i.inventoryparts) do
                local part = AsNumber(written)
                if part == nil then
                    Fault("item " .. i.name .. " has " .. Shown(written) .. " in its "
                        .. "inventoryparts, which is no part number: the game takes it as 0, "
                        .. "no part of " .. o.name)
                elseif part < 1 or part > PartCount(o) then
                    Fault("item " .. i.name .. " gives part " .. Shown(written) .. " of "
                        .. o.name .. ", which has " .. PartCount(o) .. " parts")
                elseif PartCount(o) > 1 then
                    local by = givers[o.name]
                    if by[part] ~= nil then
                        Fault("part " .. part .. " of inventory " .. o.name
                            .. " is given by both " .. by[part] .. " and " .. i.name)
                    end
                    by[part] = i.name
                end
            end
        end
    end
end
-- Each find counts a part: an object whose items give fewer parts than its count, in finds as in
-- part numbers, is never whole.
local given, finds = {}, {}
for name in pairs(scenes) do
    for _, i in ipairs((g[name] or {}).items or {}) do
        if type(i.inventoryparts) == "table" and inventory[i.inventory or ""] ~= nil then
            given[i.inventory] = given[i.inventory] or {}
            for _, part in ipairs(i.inventoryparts) do
                local number = AsNumber(part)
                if number ~= nil then
                    given[i.inventory][number] = true
                    finds[i.inventory] = (finds[i.inventory] or 0) + 1
                end
            end
        end
    end
end
for _, o in ipairs(g.inventory or {}) do
    local parts = given[o.name]
    if parts ~= nil and Count(parts) < PartCount(o) and (finds[o.name] or 0) < PartCount(o) then
        Fault("inventory " .. o.name .. " has partcount " .. Shown(o.partcount) .. "; its items' "
            .. "inventoryparts give " .. Count(parts))
    end
end
for kind, count in pairs({ scenes = Count(scenes), events = Count(events),
                           animations = Count(animations) }) do
    if count > 255 then
        Fault("the location has more than 255 " .. kind)
    end
end
for name in pairs(conversations) do
    if string.len(name) > 255 then
        Fault("conversation " .. string.sub(name, 1, 16) .. "... has a name past 255 bytes")
    end
end
-- A chain of next events, or of next conversations, that comes round again never ends (a chain
-- through an event that ends the location is left alone).
local function Round(start, nextOf, ends)
    local seen, at = {}, start
    while at ~= nil and not seen[at] do
        if ends(at) then
            return false
        end
        seen[at] = true
        at = nextOf(at)
    end
    return at == start
end
for name in pairs(events) do
    if Round(name, function(e) return events[e] and events[e].nextevent end,
            function(e) return events[e] == nil or events[e].action == "scene_complete" end) then
        Fault("event " .. name .. " leads back to itself through its next events")
    end
end
for name in pairs(conversations) do
    if Round(name, function(c) return conversations[c] and conversations[c].nextconversation end,
            function() return false end) then
        Fault("conversation " .. name .. " leads back to itself through its next conversations")
    end
end
-- A time past the clock's count is a wait nothing ends.
local kTimeKeys = { "duration", "initialdelay", "delay", "mindelay", "maxdelay", "forwarddelay",
    "backwarddelay" }
for _, a in ipairs(g.animations or {}) do
    for _, motion in ipairs({ "move", "rotate", "alpha", "fade", "path", "scale" }) do
        for _, key in ipairs(kTimeKeys) do
            local written = (type(a[motion]) == "table" and a[motion] or {})[key]
            local ms = AsNumber(written)
            -- A time that is no number is said with the motion's other keys.
            if written ~= nil and ms ~= nil and ms == ms and ms >= 2147483647 then
                Fault("animation " .. a.name .. " has a " .. motion .. " " .. key .. " of "
                    .. Shown(written) .. ", past the longest wait")
            end
        end
    end
end

-- The game's own scripts that the location meets outside its tables, each run apart from the
-- location's globals; a name of the program's (SetState) does nothing there.
local function Apart()
    local env = {}
    setmetatable(env, { __index = function(_, key)
        local value = _G[key]
        if value == nil and type(key) == "string" and string.find(key, "^%u") then
            return function() end
        end
        return value
    end })
    return env
end
local function RunApart(path, env)
    local text = _sources[path]
    if text == nil or text == "" then
        return false
    end
    local chunk, why = loadstring(text, "@" .. path)
    if chunk == nil then
        Fault(tostring(why))
        return false
    end
    setfenv(chunk, env)
    local ran, fault = pcall(chunk)
    if not ran then
        Fault(path .. " stopped as the check ran it: "
            .. tostring(type(fault) == "table" and fault.fault or fault))
    end
    return ran
end
-- The journey to a location the game lists (past the first) opens the travel map at that
-- location's stop, "location%02d" of its place in the list plus 1; a stop the map lacks ends the
-- game there, and every later "Play" of that player.
local game = Apart()
-- What the game's script says in the log as it starts (a count of locations the list does not
-- hold) is said as its fault.
game._ALERT = function(text)
    Fault(tostring(text))
end
if RunApart("scripts/game.lua", game) then
    local records, listed = {}, {}
    for at, path in pairs(type(game.kLocationScripts) == "table" and game.kLocationScripts or {}) do
        if path == _location and type(at) == "number" and at >= 1 then
            table.insert(records, at)
        end
        if path == _location and type(at) == "number" then
            table.insert(listed, at)
        end
    end
    table.sort(records)
    table.sort(listed)
    -- The game plays the list's places in turn: a location in two of them is played twice, and
    -- the location meant for the other place never.
    if table.getn(listed) > 1 then
        Fault("scripts/game.lua lists this location " .. table.getn(listed) .. " times in "
            .. "kLocationScripts (records " .. table.concat(listed, ", ") .. "): it is played "
            .. "again at each, and the location meant for the other place is never played")
    end
    game.Map = Maker("Map")
    game.MakeDialog = function(t)
        game.mapdialog = t
    end
    if table.getn(records) > 0 and RunApart("scripts/map.lua", game) then
        local map = {}
        for _, child in ipairs(game.mapdialog or {}) do
            if type(child) == "table" and child._kind == "Map" then
                map = child
            end
        end
        for _, record in ipairs(records) do
            local stop = string.format("location%02d", record + 1)
            local here = (type(map.locations) == "table" and map.locations or {})[stop]
            if type(here) ~= "table" then
                Fault("scripts/map.lua has no stop " .. stop .. " in the map's locations for this "
                    .. "location, kLocationScripts[" .. record .. "] of scripts/game.lua: the "
                    .. "journey to it ends the game")
            elseif (type(map.travel) == "table" and map.travel or {})[here.travel or ""] == nil then
                Fault("scripts/map.lua's stop " .. stop .. " names the travel "
                    .. Shown(here.travel) .. ", which the map's travel table lacks: the journey "
                    .. "to this location ends the game")
            end
        end
    end
end
-- The ritual's patterns are the shared puzzle script's: a step that names no crystal ends the
-- game as the puzzle's scene loads, in every location that has one.
local ritualPath = "scripts/minigames/ritualpuzzle.lua"
local hasRitual = false
for _, class in pairs(g.minigames or {}) do
    hasRitual = hasRitual or class == "ritualpuzzlescene"
end
local ritual = Apart()
if hasRitual and RunApart(ritualPath, ritual) then
    local patterns = type(ritual.ritualpuzzle) == "table" and ritual.ritualpuzzle.patterns or nil
    for n = 1, 5 do
        local key = string.format("pattern%02d", n)
        local pattern = type(patterns) == "table" and patterns[key] or nil
        if type(pattern) ~= "table" then
            Fault(ritualPath .. " has no ritualpuzzle.patterns." .. key
                .. ": the ritual's scene ends the game as it loads")
        else
            for k = 1, 5 do
                local step = string.format("step%02d", k)
                local crystal = AsNumber(pattern[step]) or 0
                if crystal ~= crystal or crystal < 1 or crystal >= 6 then
                    Fault(ritualPath .. "'s ritualpuzzle.patterns." .. key .. " has " .. step
                        .. " = " .. Shown(pattern[step]) .. ", no crystal of the five (1 to 5): "
                        .. "the ritual's scene ends the game as it loads")
                end
            end
        end
    end
end

-- Why play never ends the location, read from what the game's own play came to. The check searches
-- the game's moves for an order that ends it; where none does, it hands the lint the facts of that
-- play (`_facts`, a fact a line: the scenes shown, the events run, the areas switched on and
-- completed, the items found, the objects the hand could use, the uses made). The lint plays
-- nothing itself: from each step that never came, it follows the tables back to what held it up.
-- Where the search stopped at its bound (a "bounded" fact), what it finds is said as suspects
-- ("suspect <text>" lines), never as a verdict.
local puzzleOf = {}
for name, class in pairs(g.minigames or {}) do
    if scenes[name] and kPuzzles[class] ~= nil then
        puzzleOf[name] = class
    end
end
local function Sorted(t)
    local keys = SortedKeys(t)
    return keys
end
-- The sky puzzle is solved when the lens, which follows the pointer only over the sky (y 0 to
-- 400), can touch each answer of the shared script.
local kSkyBottom, heavensFault = 400, nil
local hasHeavens = false
for _, class in pairs(puzzleOf) do
    hasHeavens = hasHeavens or class == "heavensscene"
end
local heavensPath = "scripts/minigames/searchingtheheavens.lua"
local heavens = Apart()
if hasHeavens and RunApart(heavensPath, heavens) then
    local puzzle = type(heavens.searchingtheheavens) == "table" and heavens.searchingtheheavens
        or {}
    local lens = type(puzzle.lens) == "table" and type(puzzle.lens.lens01) == "table"
        and puzzle.lens.lens01 or {}
    local box = type(lens.collisionrect) == "table" and lens.collisionrect or {}
    local lx, ly = AsNumber(lens.x) or 0, AsNumber(lens.y) or 0
    local left, right = (AsNumber(box.x1) or 0) - lx, (AsNumber(box.x2) or 0) - lx
    local top, bottom = (AsNumber(box.y1) or 0) - ly, (AsNumber(box.y2) or 0) - ly
    local answers = type(puzzle.background) == "table"
        and type(puzzle.background.backgroundanswers) == "table"
        and puzzle.background.backgroundanswers or {}
    for n = 1, 5 do
        local key = string.format("rect%02d", n)
        local r = type(answers[key]) == "table" and answers[key] or {}
        local x1, y1 = AsNumber(r.x1) or 0, AsNumber(r.y1) or 0
        local x2, y2 = AsNumber(r.x2) or 0, AsNumber(r.y2) or 0
        -- The pointers at which the lens's box touches the answer's, within the screen's width
        -- and over the sky.
        local fromX, toX = x1 - right, x2 - left
        local fromY, toY = y1 - bottom, y2 - top
        if heavensFault == nil and (fromX > toX or toX < 0 or fromX > kScreenWidth - 1
            or fromY > toY or toY < 0 or fromY > kSkyBottom) then
            heavensFault = heavensPath .. "'s answer " .. key .. " (" .. Shown(r.x1) .. ", "
                .. Shown(r.y1) .. " to " .. Shown(r.x2) .. ", " .. Shown(r.y2) .. ") lies where "
                .. "the lens never reaches: it follows the pointer only over the sky (y 0 to "
                .. kSkyBottom .. ")"
        end
    end
end
-- The vault's locks start once the area its script names is completed.
local locksPath, locksArea = "scripts/minigames/threelocks.lua", nil
local hasLocks = false
for _, class in pairs(puzzleOf) do
    hasLocks = hasLocks or class == "threelocksscene"
end
local locks = Apart()
if hasLocks and RunApart(locksPath, locks) and type(locks.areatocheckstatus) == "string" then
    locksArea = locks.areatocheckstatus
end
-- Why a puzzle scene cannot be solved in what play came to, or nil.
local function Unsolvable(played, scene)
    local class = puzzleOf[scene]
    if class == "heavensscene" then
        return heavensFault
    elseif class == "threelocksscene" and not played.done[locksArea or ""] then
        return "its locks start once the area " .. tostring(locksArea) .. " (" .. locksPath
            .. "'s areatocheckstatus) is completed, which never is"
    end
    return nil
end

-- The first location's prompts each wait for a click on a thing of the Gatehouse's and take no
-- other click: in a location without that thing, play stops where the prompt shows.
local kPromptTargets = {
    tutorial_item = { "item", "item_key_2", "as play begins" },
    tutorial_itemtwo = { "item", "item_key_1", "as play begins" },
    tutorial_solve = { "area", "area_door", "once an object is held" },
    tutorial_portal = { "area", "area_storageroom", "once two objects are in the strip" },
}
local prompts = {}
for _, entry in ipairs(type(gameplay.tutorials) == "table" and gameplay.tutorials or {}) do
    local target = type(entry) == "table" and kPromptTargets[entry.name or ""] or nil
    if target ~= nil and (target[1] == "item" and items or areas)[target[2]] == nil then
        table.insert(prompts, { name = entry.name, kind = target[1], target = target[2],
            when = target[3] })
    end
end

-- The check's play opens the location without them, as the development entries do: each is said
-- from the tables.
for _, p in ipairs(prompts) do
    Fault("tutorial prompt " .. p.name .. " waits for a click on the " .. p.kind .. " " .. p.target
        .. ", which the location lacks: shown " .. p.when .. ", it takes no other click, so the "
        .. "location can never be finished (the first location's prompts show for a player at "
        .. "the first location, and in a location opened on its own; a later location takes "
        .. "TutorialTable(false))")
end

-- Whether a thing at its x and y lies on the picture, where a click can take it: above the HUD's
-- bar.
local function OnPicture(i)
    local x, y = AsNumber(i.x or 0), AsNumber(i.y or 0)
    return x ~= nil and y ~= nil and x >= 0 and x < kScreenWidth and y >= 0 and y < kHudTop
end
-- The parts its picture shows: the frames of its description after the whole and its silhouette.
local function PictureParts(o)
    local frames = type(_frames) == "table" and _frames[inventory[o].image or ""] or nil
    return frames ~= nil and frames > 2 and frames - 2 or 0
end
local function IsHandOnly(o)
    return inventory[o] ~= nil and inventory[o].canbeplacedinhud == false
end
-- Where an object set down in its scene can be taken again: its homescene, when that is no
-- puzzle and the object lies on the picture.
local function PlacedIn(o)
    local object = inventory[o]
    local home = object and object.homescene
    if type(home) == "string" and scenes[home] and puzzleOf[home] == nil and OnPicture(object) then
        return home
    end
    return nil
end
-- The scene an event and its next events take the player to, and whether that is all they do
-- (a way whose click changes nothing else: walking through it and back changes nothing).
local kPlain = Set({ "name", "action", "nextevent", "layerstoactivate", "layerstodeactivate",
    "particlestoactivate", "particlestodeactivate", "soundstoactivate", "soundstodeactivate",
    "journaltoactivate", "journaltodeactivate", "animations", "dialog", "minigame" })
local function Leads(name)
    local seen, at, scene, plain = {}, name, nil, true
    while at ~= nil and events[at] ~= nil and not seen[at] do
        seen[at] = true
        for key, value in pairs(events[at]) do
            if not kPlain[key] and not (type(value) == "table" and next(value) == nil) then
                plain = false
            end
        end
        if events[at].action == "scene_complete" then
            plain = false
        elseif scenes[events[at].action or ""] then
            scene = events[at].action
        end
        at = events[at].nextevent
    end
    return scene, plain
end
-- The areas whose plain click only walks to another scene, and those whose click takes the player
-- to another scene and does more.
local wayTo, leadsTo = {}, {}
for _, name in ipairs(SortedKeys(areas)) do
    local use = type(areas[name].events) == "table" and areas[name].events.default or nil
    if type(use) == "table" and type(use.eventname) == "string" then
        local scene, plain = Leads(use.eventname)
        if scene ~= nil and plain then
            wayTo[name] = scene
        elseif scene ~= nil then
            leadsTo[name] = scene
        end
    end
end
-- The areas that take each object: a use on one uses it up, so an order that uses it there first
-- leaves the others without it. Said as a suspect where the check does not call the location
-- unfinishable: one order may end it, and another lose it.
local takersOf = {}
for _, a in ipairs(SortedKeys(areas)) do
    local uses = type(areas[a].events) == "table" and areas[a].events or {}
    for _, o in ipairs(SortedKeys(uses)) do
        if o ~= "default" and inventory[o] ~= nil and type(uses[o]) == "table"
            and events[uses[o].eventname or ""] ~= nil then
            takersOf[o] = takersOf[o] or {}
            table.insert(takersOf[o], a)
        end
    end
end
for _, o in ipairs(SortedKeys(takersOf)) do
    if table.getn(takersOf[o]) > 1 then
        table.insert(lines, "suspect inventory " .. o .. " is taken by areas "
            .. table.concat(takersOf[o], " and ") .. ", and each use of an object on an area uses "
            .. "it up: an order that uses it on one first leaves the others without it")
    end
end
local first = scenes[g.active_scene or ""] and g.active_scene or (g.scenes or {})[1]
if initial ~= nil and first ~= nil then
    -- The game's play searches the location from its first scene and first event, walking
    -- through the ways, and solving at once each puzzle its own answers let a player solve (the
    -- vault's once its area is completed).
    table.insert(lines, "playable")
    for _, name in ipairs(SortedKeys(wayTo)) do
        table.insert(lines, "way " .. name .. "\t" .. tostring(areaScenes[name]) .. "\t"
            .. wayTo[name])
    end
    for _, name in ipairs(SortedKeys(leadsTo)) do
        table.insert(lines, "leads " .. name .. "\t" .. tostring(areaScenes[name]) .. "\t"
            .. leadsTo[name])
    end
    for _, scene in ipairs(Sorted(puzzleOf)) do
        local class = puzzleOf[scene]
        if kPuzzles[class] ~= nil and (class ~= "heavensscene" or heavensFault == nil)
            and (class ~= "threelocksscene" or locksArea ~= nil) then
            table.insert(lines, "solve " .. scene .. "\t" .. kPuzzles[class]
                .. (class == "threelocksscene" and "\t" .. locksArea or ""))
        end
    end
end
if initial ~= nil and first ~= nil and type(_facts) == "string" then
    -- What the game's play came to.
    local played = { scenes = {}, ran = {}, on = {}, done = {}, found = {}, usable = {},
        usedOn = {}, takenBy = {}, groupdone = {}, rearms = {}, turns = {}, noclick = {} }
    local kinds = { scene = "scenes", ran = "ran", on = "on", done = "done", found = "found",
        usable = "usable", groupdone = "groupdone", rearms = "rearms", noclick = "noclick" }
    local at = 1
    while at <= string.len(_facts) do
        local stop = string.find(_facts, "\n", at, true) or string.len(_facts) + 1
        local line = string.sub(_facts, at, stop - 1)
        at = stop + 1
        local _, _, kind, rest = string.find(line, "^(%a+) (.*)$")
        if kinds[kind or ""] ~= nil then
            played[kinds[kind]][rest] = true
        elseif kind == "used" then
            local _, _, o, area = string.find(rest, "^([^\t]*)\t(.*)$")
            if o ~= nil and (played.usedOn[o] == nil or area < played.usedOn[o]) then
                played.usedOn[o] = area
            end
        elseif kind == "turn" then
            table.insert(played.turns, rest)
        elseif kind == "bounded" then
            -- The search stopped at its bound: what follows is said as suspects, not verdicts.
            played.partial = true
        end
    end
    -- An object the game's play took away: by an event that ran and names it to be made
    -- invisible in its scene (switched off, an object of the strip stays drawn and usable, so
    -- only one the hand never could use is said taken by that).
    for _, e in ipairs(Sorted(played.ran)) do
        for _, key in ipairs({ "inventorytodeactivate", "inventorytomakeinvisible" }) do
            for _, o in ipairs(events[e] and List(events[e], key) or {}) do
                if inventory[o] ~= nil and played.takenBy[o] == nil
                    and (key == "inventorytomakeinvisible" and scenes[inventory[o].homescene or ""]
                    or not played.usable[o]) then
                    played.takenBy[o] = "event " .. e .. "'s " .. key
                end
            end
        end
    end

    -- The ways into a scene, each as play left it: "area W, switched off by event E's
    -- areastodeactivate"; and whether every way in is shut so (switched off, completed, never
    -- switched on, or waiting for an object gone), or there is none.
    local function WaysInto(scene)
        local ways, blocked = {}, true
        for _, name in ipairs(Sorted(areas)) do
            local uses = type(areas[name].events) == "table" and areas[name].events or {}
            for _, key in ipairs(Sorted(uses)) do
                local use = uses[key]
                local into = type(use) == "table" and type(use.eventname) == "string"
                    and Leads(use.eventname) or nil
                if into == scene then
                    local how = {}
                    local shut = key ~= "default"
                        and (played.usedOn[key] ~= nil or played.takenBy[key] ~= nil)
                    if key ~= "default" then
                        table.insert(how, "taking inventory " .. key
                            .. (played.usedOn[key] ~= nil and ", used up on area "
                            .. played.usedOn[key] or played.takenBy[key] ~= nil
                            and ", taken away by " .. played.takenBy[key] or ""))
                    end
                    for _, e in ipairs(Sorted(played.ran)) do
                        for _, v in ipairs(List(events[e], "areastodeactivate")) do
                            if v == name then
                                table.insert(how, "switched off by event " .. e
                                    .. "'s areastodeactivate")
                            end
                        end
                        for _, v in ipairs(List(events[e], "areastocomplete")) do
                            if v == name then
                                table.insert(how, "completed by event " .. e)
                            end
                        end
                    end
                    if not played.on[name] then
                        table.insert(how, "never switched on")
                    elseif played.noclick[name] then
                        table.insert(how, "where no click takes it (it lies under the HUD's "
                            .. "bar or off the picture, or under what takes the clicks there)")
                    end
                    blocked = blocked and (shut or table.getn(how) > (key == "default" and 0 or 1))
                    table.insert(ways, "area " .. name .. " in scene "
                        .. tostring(areaScenes[name])
                        .. (table.getn(how) > 0 and ", " .. table.concat(how, " and ") or ""))
                end
            end
        end
        return table.getn(ways) > 0 and table.concat(ways, "; ") or "none", blocked
    end
    -- The scenes where an object comes to hand: its items' and its homescene.
    local function WhereFound(o)
        local where, said = {}, {}
        for _, i in ipairs(itemsOf[o] or {}) do
            if items[i.name] and not said[items[i.name]] then
                said[items[i.name]] = true
                table.insert(where, items[i.name])
            end
        end
        local home = inventory[o] and inventory[o].homescene
        if type(home) == "string" and scenes[home] and not said[home] then
            table.insert(where, home)
        end
        return where
    end
    -- The turns of the game's play that lose a location it can finish, each confirmed by the
    -- game's search from there.
    for _, turn in ipairs(played.turns) do
        local _, _, kind, what, rest = string.find(turn, "^(%a+)\t([^\t]*)\t?(.*)$")
        local object = inventory[what or ""]
        if kind == "walk" then
            local lost = {}
            local from = 1
            while from <= string.len(rest) do
                local stop = string.find(rest, ",", from, true) or string.len(rest) + 1
                table.insert(lost, string.sub(rest, from, stop - 1))
                from = stop + 1
            end
            table.insert(lines, "turn once the player is in scene " .. what .. ", the location "
                .. "can never be finished: no way from there leads back to "
                .. table.concat(lost, " nor ") .. " (ways into " .. tostring(lost[1]) .. ": "
                .. WaysInto(lost[1] or "") .. ")")
        elseif kind == "letgo" and object ~= nil and puzzleOf[object.homescene or ""] ~= nil then
            table.insert(lines, "turn inventory " .. what .. " is held only by the hand, and its "
                .. "homescene " .. object.homescene .. " is a puzzle scene: once a use misses, it "
                .. "lies there, where nothing placed is taken, and the location can never be "
                .. "finished")
        elseif kind == "letgo" and object ~= nil then
            table.insert(lines, "turn inventory " .. what .. " is held only by the hand, and lies "
                .. "at x " .. Shown(object.x) .. ", y " .. Shown(object.y) .. " in its homescene "
                .. tostring(object.homescene) .. ", " .. (OnPicture(object) and "out of reach"
                or "under the HUD's bar or off the picture (0 to " .. kScreenWidth .. ", 0 to "
                .. kHudTop .. ")") .. ": once a use misses, it lies there, where no click takes "
                .. "it, and the location can never be finished")
        end
    end
    if table.getn(played.turns) == 0 then

        local said, roots = {}, {}
        local function Root(text)
            if not said[text] then
                said[text] = true
                table.insert(roots, text)
            end
        end
        local path, onPath = {}, {}
        local function Enter(seen, key, text)
            if onPath[key] ~= nil then
                local circle = {}
                for n = onPath[key], table.getn(path) do
                    table.insert(circle, path[n])
                end
                -- A circle through a scene and only ways is the map's shape (a scene's ways out
                -- lead back in), not what holds play up.
                local scene, held = false, false
                for _, text in ipairs(circle) do
                    scene = scene or string.find(text, "^scene ") ~= nil
                    held = held or string.find(text, "^inventory ") ~= nil
                        or string.find(text, "^item ") ~= nil
                end
                if held or not scene then
                    Root("these wait for one another, so none ever comes: "
                        .. table.concat(circle, ", which waits for ") .. ", which waits for "
                        .. path[onPath[key]])
                end
                return false
            end
            if seen[key] then
                return false
            end
            seen[key] = true
            table.insert(path, text)
            onPath[key] = table.getn(path)
            return true
        end
        local function Leave(key)
            onPath[key] = nil
            table.remove(path)
        end
        local Why, WhyScene, WhyObject, WhyArea
        WhyScene = function(scene, seen)
            if played.scenes[scene] or not Enter(seen, "scene " .. scene, "scene " .. scene) then
                return
            end
            local any = false
            for _, name in ipairs(Sorted(events)) do
                if events[name].action == scene then
                    any = true
                    Why(name, seen)
                end
            end
            if not any then
                Root("scene " .. scene .. " is never shown: no event's action takes the player "
                    .. "there")
            end
            Leave("scene " .. scene)
        end
        WhyObject = function(o, seen)
            if played.usable[o] or inventory[o] == nil
                or not Enter(seen, "object " .. o, "inventory " .. o) then
                return
            end
            local object = inventory[o]
            local givers = {}
            for _, name in ipairs(Sorted(events)) do
                local e = events[name]
                for _, key in ipairs({ "inventorytoactivate", "inventorytoaddtoscene" }) do
                    for _, v in ipairs(List(e, key)) do
                        if v == o then
                            table.insert(givers, { name, key })
                        end
                    end
                end
                if e.inventorytoequip == o then
                    table.insert(givers, { name, "inventorytoequip" })
                end
            end
            for _, giver in ipairs(givers) do
                local name, key = giver[1], giver[2]
                if key == "inventorytoactivate" and IsHandOnly(o) and object.type ~= "lirae"
                    and object.type ~= "thessalor" then
                    Root("inventory " .. o .. " is held only by the hand (canbeplacedinhud = "
                        .. "false) and has no type lirae or thessalor, but event " .. name
                        .. " hands it to the strip by inventorytoactivate, which shows only "
                        .. "those: it is never used (inventorytoequip puts it in the hand)")
                elseif key == "inventorytoaddtoscene" and not scenes[object.homescene or ""] then
                    Root("inventory " .. o .. " has no homescene, so event " .. name .. "'s "
                        .. "inventorytoaddtoscene places it nowhere: it is never used")
                elseif key == "inventorytoaddtoscene" and puzzleOf[object.homescene] ~= nil then
                    Root("inventory " .. o .. "'s homescene " .. object.homescene .. " is a "
                        .. "puzzle scene, where event " .. name .. "'s inventorytoaddtoscene "
                        .. "places it and nothing placed is taken: it is never used")
                elseif key == "inventorytoaddtoscene" and PlacedIn(o) == nil then
                    Root("inventory " .. o .. " lies at x " .. Shown(object.x) .. ", y "
                        .. Shown(object.y) .. ", under the HUD's bar or off the picture (0 to "
                        .. kScreenWidth .. ", 0 to " .. kHudTop .. "), where event " .. name
                        .. "'s inventorytoaddtoscene places it in scene " .. object.homescene
                        .. ": no click takes it, so it is never used")
                elseif key == "inventorytoaddtoscene" then
                    WhyScene(object.homescene, seen)
                    Why(name, seen)
                elseif played.ran[name] and key == "inventorytoactivate" then
                    -- Handed out but never whole: its items are not all found.
                    local shown = PictureParts(o)
                    if table.getn(itemsOf[o] or {}) > 0 and shown < PartCount(object) then
                        local frames = type(_frames) == "table" and _frames[object.image or ""]
                        Root("inventory " .. o .. "'s picture " .. tostring(object.image)
                            .. " shows " .. shown .. " parts (its description has "
                            .. tostring(frames or 0) .. " frames: the whole, its silhouette, "
                            .. "then a frame a part), and the game counts no find of a part it "
                            .. "lacks: it is never whole")
                    end
                    if table.getn(itemsOf[o] or {}) == 0 then
                        Root("inventory " .. o .. " has no item: no find gives a part of it, so "
                            .. "it is never whole and never used (event " .. name
                            .. " hands it out by inventorytoactivate)")
                    end
                    for _, i in ipairs(itemsOf[o] or {}) do
                        local scene = items[i.name]
                        if played.found[i.name] then
                        elseif puzzleOf[scene] ~= nil then
                            Root("item " .. i.name .. " lies in the puzzle scene " .. scene
                                .. ", where nothing is found: inventory " .. o
                                .. " is never whole")
                        elseif played.scenes[scene] and OnPicture(i) then
                            -- Shown before the object was out, or by an order that had not
                            -- handed it out yet: every way back was shut after.
                            local ways, blocked = WaysInto(scene)
                            if blocked then
                                Root("item " .. i.name .. " in scene " .. scene .. " is never "
                                    .. "found: the items of inventory " .. o .. " show only once "
                                    .. "event " .. name .. " hands it out, and no way leads back "
                                    .. "to " .. scene .. " after that (ways into " .. scene
                                    .. ": " .. ways .. ")")
                            end
                        elseif OnPicture(i) and Enter(seen, "item " .. i.name, "item " .. i.name
                            .. " (in scene " .. scene .. ")") then
                            WhyScene(scene, seen)
                            Leave("item " .. i.name)
                        end
                    end
                else
                    Why(name, seen)
                end
            end
            Leave("object " .. o)
        end
        WhyArea = function(name, key, seen)
            local scene = areaScenes[name]
            if not Enter(seen, "area " .. name .. " " .. key, "area " .. name
                .. (key == "default" and "" or " taking inventory " .. key)) then
                return
            end
            if scene ~= nil and not played.scenes[scene] then
                WhyScene(scene, seen)
            end
            if not played.on[name] then
                local off = {}
                for _, e in ipairs(Sorted(played.ran)) do
                    for _, v in ipairs(List(events[e], "areastodeactivate")) do
                        if v == name then
                            table.insert(off, e)
                        end
                    end
                end
                if table.getn(off) > 0 then
                    Root("area " .. name .. " is switched off by " .. table.concat(off, " and ")
                        .. " (areastodeactivate), and no event that runs then switches it on "
                        .. "again")
                end
                local any = false
                for _, e in ipairs(Sorted(events)) do
                    for _, v in ipairs(List(events[e], "areastoactivate")) do
                        if v == name then
                            any = true
                            Why(e, seen)
                        end
                    end
                end
                if not any then
                    Root("area " .. name .. " is never switched on: no event has it in its "
                        .. "areastoactivate, so it is never clicked nor used")
                end
            elseif key ~= "default" and played.usedOn[key] ~= nil and played.usedOn[key] ~= name
            then
                Root("inventory " .. key .. " is used up on area " .. played.usedOn[key]
                    .. " (each use of an object on an area uses it up), and area " .. name
                    .. " needs it too: it never takes it")
            elseif played.done[name] then
                local by = {}
                for _, e in ipairs(Sorted(played.ran)) do
                    for _, v in ipairs(List(events[e], "areastocomplete")) do
                        if v == name then
                            table.insert(by, e)
                        end
                    end
                end
                Root("area " .. name .. " is completed by event " .. table.concat(by, " and ")
                    .. " (areastocomplete) before "
                    .. (key == "default" and "its click" or "inventory " .. key .. " is used on it")
                    .. ": a completed area takes no more clicks")
            elseif key ~= "default" and played.takenBy[key] ~= nil then
                Root("inventory " .. key .. " is taken away by " .. played.takenBy[key]
                    .. " before area " .. name .. " takes it")
            elseif key ~= "default" and played.usable[key] and scene ~= nil then
                local from = {}
                for _, where in ipairs(WhereFound(key)) do
                    if where ~= scene then
                        table.insert(from, where)
                    end
                end
                local ways, blocked = WaysInto(scene)
                -- A search stopped short may simply not have walked back yet.
                if table.getn(from) > 0 and (blocked or not played.partial) then
                    Root("area " .. name .. " in scene " .. scene .. " never takes inventory "
                        .. key .. ": from scene " .. table.concat(from, " or ") .. ", where it "
                        .. "comes to hand, no way leads back to " .. scene .. " (ways into "
                        .. scene .. ": " .. ways .. ")")
                elseif blocked and played.scenes[scene] then
                    Root("area " .. name .. " in scene " .. scene .. " never takes inventory "
                        .. key .. ": no way leads back to " .. scene .. " once play has left it "
                        .. "(ways into " .. scene .. ": " .. ways .. ")")
                end
            elseif key == "default" and scene ~= nil and played.scenes[scene] then
                -- Switched on while the player was elsewhere, and every way back shut.
                local ways, blocked = WaysInto(scene)
                if blocked then
                    Root("area " .. name .. " in scene " .. scene .. " is switched on but never "
                        .. "clicked: no way leads back to " .. scene .. " once play has left it "
                        .. "(ways into " .. scene .. ": " .. ways .. ")")
                end
            end
            if key ~= "default" then
                WhyObject(key, seen)
            end
            Leave("area " .. name .. " " .. key)
        end
        Why = function(name, seen)
            if played.ran[name] or not Enter(seen, "event " .. name, "event " .. name) then
                return
            end
            local ways = 0
            for _, a in ipairs(Sorted(areas)) do
                for key, use in pairs(type(areas[a].events) == "table" and areas[a].events or {}) do
                    if type(use) == "table" and use.eventname == name then
                        ways = ways + 1
                        WhyArea(a, key, seen)
                    end
                end
            end
            for _, o in ipairs(Sorted(inventory)) do
                if inventory[o].event == name then
                    ways = ways + 1
                    WhyObject(o, seen)
                end
            end
            for group, event in pairs(type(g.groupevents) == "table" and g.groupevents or {}) do
                if event == name and played.groupdone[tostring(group)] then
                    ways = ways + 1
                    Root("group " .. tostring(group) .. ": its areas are all done, but no click of "
                        .. "the player's completed the last of them, so its event " .. name
                        .. " never runs (the game runs a group's event for the group of the area "
                        .. "clicked)")
                elseif event == name then
                    ways = ways + 1
                    for _, a in ipairs(Sorted(areas)) do
                        local correct = List(areas[a], "correctinventorytohold")
                        local waits = areas[a].groupid ~= nil
                            and tostring(areas[a].groupid) == tostring(group) and not played.done[a]
                        if waits and table.getn(correct) > 0 then
                            -- A holding area counts in its group once it holds an object it
                            -- waits for: that is what it waits for, not a completion.
                            local holdable, takes = Set(List(areas[a], "holdableinventory")), false
                            for _, o in ipairs(correct) do
                                if holdable[o] then
                                    takes = true
                                    WhyArea(a, o, seen)
                                end
                            end
                            if not takes then
                                Root("area " .. a .. " waits to hold inventory "
                                    .. table.concat(correct, " or ") .. " (its "
                                    .. "correctinventorytohold), which its holdableinventory "
                                    .. "does not list: it never holds what it waits for, so "
                                    .. "group " .. tostring(group) .. " is never done and its "
                                    .. "event " .. name .. " never runs")
                            end
                        elseif waits then
                            for _, e in ipairs(Sorted(events)) do
                                for _, v in ipairs(List(events[e], "areastocomplete")) do
                                    if v == a then
                                        Why(e, seen)
                                    end
                                end
                            end
                        end
                    end
                end
            end
            for _, scene in ipairs(Sorted(puzzleOf)) do
                if kPuzzles[puzzleOf[scene]] == name then
                    ways = ways + 1
                    if played.scenes[scene] and Unsolvable(played, scene) ~= nil then
                        Root("puzzle scene " .. scene .. " can never be solved: "
                            .. Unsolvable(played, scene))
                    else
                        WhyScene(scene, seen)
                    end
                end
            end
            for _, e in ipairs(Sorted(events)) do
                if events[e].nextevent == name or events[e].eventtoactivateonclick == name then
                    ways = ways + 1
                    Why(e, seen)
                end
            end
            if ways == 0 and name ~= g.initial_event then
                Root("event " .. name .. " is run by nothing: no area, object, group, puzzle or "
                    .. "other event runs it")
            end
            Leave("event " .. name)
        end
        -- An object each of two areas takes serves only the first: its use there uses it up.
        local function UsedUpTwice()
            for _, o in ipairs(Sorted(inventory)) do
                local takers = {}
                for _, a in ipairs(Sorted(areas)) do
                    local uses = type(areas[a].events) == "table" and areas[a].events or {}
                    if type(uses[o]) == "table" and events[uses[o].eventname or ""] ~= nil then
                        table.insert(takers, a)
                    end
                end
                if table.getn(takers) > 1 and played.usedOn[o] ~= nil then
                    Root("inventory " .. o .. " is used up on area " .. played.usedOn[o]
                        .. " (each use of an object on an area uses it up), and areas "
                        .. table.concat(takers, " and ") .. " each take it: no play gives it to "
                        .. "both")
                end
            end
        end
        -- A click armed for an event runs it and nothing else; an event that arms itself again,
        -- or arms one that arms it, once run takes every click after (unless it ends the
        -- location). `circle` lists the events in the order they arm one another.
        local lock = played.partial and "" or "the location can never be finished: "
        local function Armed(circle)
            local text = "once event " .. circle[1] .. " is armed by eventtoactivateonclick, "
                .. lock .. "each click runs it, and it arms "
            for n = 2, table.getn(circle) do
                text = text .. "event " .. circle[n] .. ", which arms "
            end
            return text .. (table.getn(circle) == 1 and "itself" or "it") .. " again, so no "
                .. "click ever reaches the scene"
        end
        -- The event a run of `name` leaves armed: the last its chain of next events arms; none
        -- where the chain ends the location.
        local function ArmedBy(name)
            local armed, seen, at = nil, {}, name
            while at ~= nil and events[at] ~= nil and not seen[at] do
                seen[at] = true
                if events[at].action == "scene_complete" then
                    return nil
                end
                if events[events[at].eventtoactivateonclick or ""] ~= nil then
                    armed = events[at].eventtoactivateonclick
                end
                at = events[at].nextevent
            end
            return armed
        end
        -- Each event a click for comes back to the moment it was armed at, armed again.
        for _, name in ipairs(Sorted(played.rearms)) do
            Root(Armed({ name }))
        end
        for _, name in ipairs(Sorted(events)) do
            local circle, at, ran = { name }, ArmedBy(name), played.ran[name]
            while at ~= nil and at ~= name and at > name and table.getn(circle) < 16 do
                table.insert(circle, at)
                ran = ran or played.ran[at]
                at = ArmedBy(at)
            end
            if at == name and ran then
                Root(Armed(circle))
            end
        end
        local ends = {}
        for _, name in ipairs(Sorted(events)) do
            if events[name].action == "scene_complete" then
                table.insert(ends, name)
            end
        end
        local before = table.getn(lines)
        if table.getn(ends) == 0 then
            Fault((played.partial and "" or "the location can never be finished: ") .. "no "
                .. "event has the action \"scene_complete\", which ends it")
        else
            -- A search stopped at its bound judged nothing: what held play up is a suspect.
            if not played.partial then
                Fault("the location can never be finished, in any order of play: play from "
                    .. tostring(g.initial_event)
                    .. " never runs " .. table.concat(ends, " nor ") .. ", whose action "
                    .. "\"scene_complete\" ends it")
            end
            local seen = {}
            for _, name in ipairs(ends) do
                Why(name, seen)
            end
            UsedUpTwice()
        end
        for _, text in ipairs(roots) do
            Fault(text)
        end
        for n = before + 1, table.getn(lines) do
            if string.sub(lines[n], 1, 6) == "fault " then
                lines[n] = (played.partial and "suspect " or "never ") .. string.sub(lines[n], 7)
            end
        end
    end
end

if music == nil then
    Fault("the playlist has no entry for the location's number: the gameplay window's playlist "
        .. "has no " .. entry .. ", for its locationnumber " .. Shown(gameplay.locationnumber)
        .. ", so the location ends the game as it loads")
elseif type(music) ~= "table" then
    Fault("the playlist's entry for the location's number is no table: the gameplay window's "
        .. "playlist has " .. entry .. " = " .. Shown(music) .. ", for its locationnumber "
        .. Shown(gameplay.locationnumber) .. ", so the location ends the game as it loads")
end

_result = table.concat(lines, "\n")
