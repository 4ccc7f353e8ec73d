// Loading a location: the window's style keys and the global "gameplayinstructions" table, every
// object built through the four creation operations so that the game may substitute its own.
#include "framework/adventure/runner/gameplay.h"

#include "framework/adventure/entities/gameplay_sound.h"
#include "framework/adventure/hud/gameplay_hud.h"
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/adventure/player_data.h"
#include "framework/adventure/entities/gameplay_area.h"
#include "framework/adventure/scene/gameplay_animation.h"
#include "framework/adventure/scene/gameplay_event.h"
#include "framework/adventure/scene/gameplay_factory.h"
#include "framework/adventure/scene/gameplay_scene.h"
#include "framework/adventure/tooltips/gameplay_tool_tip.h"
#include "framework/adventure/tutorials/gameplay_tutorial.h"
#include "framework/conversation/conversation_controller.h"
#include "framework/core/frame_services.h"
#include "framework/sound/audio_manager.h"
#include "framework/sound/playlist.h"
#include "framework/sound/sound_effect.h"
#include "framework/widgets/model_portal.h"
#include "framework/widgets/cursor_overlay.h"
#include "framework/widgets/tool_tip.h"
#include "platform/log.h"
#include "script/lauxlib.h"
#include "script/lua_object_wrapper.h"
#include "script/window_script_seam.h"
#include "ui/window_style.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{

// The source name passed with every error this file reports.
const char kGameplayLoadSource[] = "gameplay";

// Reports a fatal error; every caller returns straight after it, so loading stops at that point.
void Fatal(const char* message, int line)
{
    ReportError(message, kGameplayLoadSource, line, true);
}

// Calls `visit` with each value of the list that is a table, in the table's iteration order.
template <class Visit> void ForEachTable(const TLuaTable& list, Visit visit)
{
    // Next advances `key` on each call. Every value it returns is owned here and deleted at the
    // end of its turn, including values that are skipped because they are not tables.
    TLuaObjectWrapper* key = nullptr;
    while (TLuaTable* value = list.Next(&key))
    {
        std::unique_ptr<TLuaTable> owned(value);
        if (owned->IsTable())
            visit(*owned);
    }
}

// Pushes a new, empty table and wraps it, giving a scene without its own table something to be
// built from.
std::unique_ptr<TLuaTable> MakeEmptyTable(lua_State* L)
{
    lua_newtable(L);
    return std::make_unique<TLuaTable>(L);
}

// Returns null when there is no script state or the global is not a table. A non-table value is
// popped so the stack is left as it was found.
std::unique_ptr<TLuaTable> Global(const char* name)
{
    lua_State* L = GetWindowScriptState();
    if (L == nullptr)
        return nullptr;
    lua_getglobal(L, name);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return nullptr;
    }
    return std::make_unique<TLuaTable>(L);
}

// The script file whose code is making the window: the innermost running chunk read from a file
// ("@assets/scripts/locations/mill.lua"), named below the assets folder. Empty when none is.
TString CallingScriptFile()
{
    lua_State* L = GetWindowScriptState();
    lua_Debug frame{};
    // Walks outward from level 0, the innermost running function. Frames whose source does not
    // start with '@' (code from strings, C functions) are skipped.
    for (int level = 0; L != nullptr && lua_getstack(L, level, &frame) != 0; ++level)
    {
        if (lua_getinfo(L, "S", &frame) == 0 || frame.source == nullptr || frame.source[0] != '@')
            continue;
        std::string path = frame.source + 1;
        // Uses the last "assets/" in the path, and 7 is its length. For example,
        // "@assets/scripts/locations/mill.lua" becomes "scripts/locations/mill.lua", and a path
        // without that folder is kept whole.
        const size_t assets = path.rfind("assets/");
        if (assets != std::string::npos)
            path = path.substr(assets + 7);
        return TString(path.c_str());
    }
    return TString();
}

} // namespace

// The steps run in order: find the HUD, read the location number and file, fetch the instructions,
// load the location's objects, then its scenes, then pick the first event and scene. A failed step
// returns early, leaving the later fields, the start state and the player's game state unset.
void Gameplay::PostInit(TWindowStyle& style)
{
    // The objects built below may report fatal errors, whose quit request runs script code: the
    // toolkit's style reads through a table of its own, which that code cannot free.
    GameWindow::PostInit(style);

    TWindow* hud = FindChild("hud", kAnyDepth);
    // The kind check is what makes the static_cast below valid.
    if (hud == nullptr || !hud->IsKindOf(GameplayHud::GetClassId()))
        return Fatal("Cannot find GameplayHud in Gameplay!", __LINE__);
    mHud = static_cast<GameplayHud*>(hud);

    mLocationNumber = style.GetInt("locationnumber", 0);
    mLocationFile = CallingScriptFile();
    SetContentFile(mLocationFile);

    std::unique_ptr<TLuaTable> instructions = Global("gameplayinstructions");
    if (instructions == nullptr)
        return Fatal("Cannot find gameplayinstructions global table!", __LINE__);
    if (!LoadLocation(style, *instructions))
        return;
    if (!LoadScenes(style, *instructions))
        return;

    // The lookup is repeated below; only its length decides whether the missing-event error is
    // raised.
    ReportLackingNames(instructions->GetString("initial_event"));
    // Without it no event runs as the location loads: every scene, area and object it would
    // switch on stays off, and the location shows nothing to do.
    if (instructions->GetString("initial_event").Length() == 0 && !mEvents.empty())
    {
        // A key that looks like it is the likely cause: named, for the author to mend.
        TString lookalike;
        TLuaObjectWrapper* key = nullptr;
        while (TLuaTable* value = instructions->Next(&key))
        {
            delete value;
            const TString name = key->ToString();
            TString lower = name;
            lower.MakeLower();
            // Matches the first other key, in table order, whose lowercase form begins with
            // "init". For example, "Initial_Event" and "initEvent" are named, but "reinit" is not,
            // since the match must be at position 0.
            if (lookalike.Length() == 0 && name != TString("initial_event") &&
                lower.Find(TString("init")) == 0)
                lookalike =
                    TString::Format(" (it has the key '%s', which nothing reads)", name.c_str());
        }
        ReportError(TString::Format("The location has no \"initial_event\" in "
                                    "gameplayinstructions%s: no event runs as it loads, so nothing "
                                    "it would switch on is ever on",
                                    lookalike.c_str())
                        .c_str(),
                    kGameplayLoadSource, __LINE__, false);
    }
    // The event to run first as the location starts.
    mNextEvent = FindEvent(instructions->GetString("initial_event"));
    const TString activeScene = instructions->GetString("active_scene");
    mActiveScene = FindScene(activeScene);
    // Falls back only when the scene list is not empty; with no scenes at all, mActiveScene stays
    // null.
    if (mActiveScene == nullptr && !mScenes.empty())
    {
        // Without a first scene the location would show nothing at all.
        if (activeScene.Length() == 0)
            Log("Gameplay: no 'active_scene'; the first scene is shown");
        else
            Log("Gameplay: no scene named '%s' to start in; the first scene is shown",
                activeScene.c_str());
        mActiveScene = mScenes.front().get();
    }
    mGameplayState = kFirstFrame;
    if (PlayerData* player = PlayerData::Instance())
        player->SetGameState(PlayerData::kInLocation);
}

// Returns false only when "characterinfo" is missing, when "conversations" is missing, or when
// "inventory" is present without "inventoryinfo". A missing optional table just leaves its
// controller or field unset.
bool Gameplay::LoadLocation(TWindowStyle& style, const TLuaTable& instructions)
{
    std::unique_ptr<TLuaTable> characters = style.GetTableOnly("characterinfo");
    if (characters == nullptr)
    {
        Fatal("Cannot find 'characterinfo' table for Gameplay!", __LINE__);
        return false;
    }

    // A missing string key reads as an empty string, and a missing number reads as 0.
    mToolTipHintValidTarget = style.GetString("tooltiphintvalidtarget", TString());
    mToolTipHintNoValidTarget = style.GetString("tooltiphintnovalidtarget", TString());
    mToolTipHintSelect = style.GetString("tooltiphintselect", TString());
    mToolTipProgressBar = style.GetString("tooltipprogressbar", TString());
    mCursorDefault = style.GetString("cursordefault", TString());
    mCursorPickup = style.GetString("cursorpickup", TString());
    mCursorRollover = style.GetString("cursorrollover", TString());
    mCursorInfo = style.GetString("cursorinfo", TString());
    mCursorHint = style.GetString("cursorhint", TString());
    mCursorLoading = style.GetString("cursorloading", TString());
    mHintToolTipX = style.GetInt("hinttooltippositionx", 0);
    mHintToolTipY = style.GetInt("hinttooltippositiony", 0);
    // A value that is no colour table reads as the default, not as a transparent black.
    mToolTipColor = style.GetTableOnly("tooltipcolor") != nullptr
                        ? style.GetColor("tooltipcolor", 0, 0, 0, 1)
                        : TVec4(0, 0, 0, 1);
    mSceneTransitionTime = style.GetInt("timescenetransition", 0);
    mPlaylistDialogFadeTime = style.GetInt("timeplaylistduringdialogfade", 0);
    mPlaylistDialogVolume =
        static_cast<float>(style.GetNumber("volumeplaylistduringdialogfade", 0));
    // The delay before the loading cursor shows defaults to 500 when the style does not set it.
    mLoadingCursorDelay = style.GetInt("loadingcursortimetoshow", 500);

    if (std::unique_ptr<TLuaTable> table = style.GetTableOnly("tooltiphint"))
        mHintToolTip = std::make_shared<ToolTip>(*table);
    if (std::unique_ptr<TLuaTable> table = style.GetTableOnly("tooltipbasic"))
        mBasicToolTip = std::make_shared<ToolTip>(*table);
    if (std::unique_ptr<TLuaTable> table = style.GetTableOnly("playlistinfo"))
        mPlaylists = std::make_shared<PlaylistController>(*table);
    if (std::unique_ptr<TLuaTable> table = style.GetTableOnly("tooltipinventory"))
        mInventoryToolTip = std::make_shared<GameplayToolTip>(*table);
    if (std::unique_ptr<TLuaTable> table = style.GetTableOnly("tutorials"))
        mTutorials = std::make_shared<GameplayTutorialController>(*table);

    std::unique_ptr<TLuaTable> conversations(instructions.GetTable("conversations"));
    if (conversations == nullptr)
    {
        Fatal("Cannot find 'conversations' in location script!", __LINE__);
        return false;
    }
    // The conversation controller is built from the location's conversations together with the
    // window's character table, which is why characterinfo is required up front.
    mConversations = std::make_shared<ConversationController>(*conversations, *characters);

    // Cursors are added only when an overlay already exists; otherwise the "cursors" table is
    // ignored.
    if (std::unique_ptr<TLuaTable> cursors = style.GetTableOnly("cursors"))
        if (mCursorOverlay != nullptr)
            ForEachTable(*cursors,
                         [&](TLuaTable& cursor) { mCursorOverlay->AddOverlayCursor(&cursor); });

    // The crazy-click settings are read only when the style has a "crazyclick" table; otherwise
    // they stay unset.
    if (std::unique_ptr<TLuaTable> crazy = style.GetTableOnly("crazyclick"))
    {
        mCrazyClickCursor = std::make_shared<CursorOverlay>(*crazy);
        mCrazyClickTransform = std::make_shared<TM_Transform2D>(&mCrazyClickCursor->GetSpec());
        mCrazyClickPathDuration = style.GetInt("crazyclickpathduration", 0);
        mCrazyClickCountToActivate = style.GetInt("crazyclickcounttoactivate", 0);
        mCrazyClickTimeToRemoveClick = style.GetInt("crazyclicktimetoremoveclick", 0);
        mCrazyClickPath = style.GetString("crazyclickpath", TString());
    }

    // An animation's id is its position in the list: the first gets 0 and the 256th gets 255. When
    // the 257th arrives, the size is already 256, which is above UINT8_MAX, so it and every later
    // animation are logged and dropped.
    if (std::unique_ptr<TLuaTable> animations{instructions.GetTable("animations")})
        ForEachTable(*animations,
                     [&](TLuaTable& animation)
                     {
                         // The id is one byte wide: a location keeps at most 256 animations.
                         if (mAnimations.size() > UINT8_MAX)
                         {
                             Log("Gameplay: animation '%s' past the 256th is not built",
                                 animation.GetString("name").c_str());
                             return;
                         }
                         mAnimations.push_back(std::make_shared<GameplayAnimation>(
                             animation, static_cast<uint8_t>(mAnimations.size())));
                     });

    if (std::unique_ptr<TLuaTable> audio = style.GetTableOnly("audio"))
        LoadAudio(*audio);
    LoadSoundEffects(style, instructions);

    // Events keep their table order, and any event that CreateEvent returns as null is left out.
    if (std::unique_ptr<TLuaTable> events{instructions.GetTable("events")})
        ForEachTable(*events,
                     [&](TLuaTable& event)
                     {
                         if (std::shared_ptr<GameplayEvent> made = CreateEvent(event))
                             mEvents.push_back(std::move(made));
                     });
    // Maps each key of "groupevents" to its value as a string; each value is deleted once read.
    if (std::unique_ptr<TLuaTable> groups{instructions.GetTable("groupevents")})
    {
        TLuaObjectWrapper* key = nullptr;
        while (TLuaTable* value = groups->Next(&key))
        {
            mGroupEvents[key->ToString()] = value->ToString();
            delete value;
        }
    }

    // The inventory info table is required only when the location lists inventory objects.
    if (std::unique_ptr<TLuaTable> objects{instructions.GetTable("inventory")})
    {
        std::unique_ptr<TLuaTable> info = style.GetTableOnly("inventoryinfo");
        if (info == nullptr)
        {
            Fatal("Cannot find 'inventoryinfo' in Gameplay!", __LINE__);
            return false;
        }
        ForEachTable(*objects,
                     [&](TLuaTable& object)
                     {
                         std::shared_ptr<GameplayInventory> made = CreateInventory(object, *info);
                         if (made == nullptr)
                             return;
                         // Each object is stored in mInventory before Init is called with the same
                         // tables it was created from.
                         mInventory.push_back(made);
                         made->Init(object, *info);
                     });
    }
    return true;
}

// Four keys build sound-effect objects from their tables. Eight keys are strings handed to the
// audio manager, whose Play result is stored as an int.
void Gameplay::LoadAudio(const TLuaTable& audio)
{
    const std::pair<const char*, std::shared_ptr<SoundEffect>*> effects[] = {
        {"itemclickhit", &mSoundItemClickHit},
        {"hintshowitem", &mSoundHintShowItem},
        {"soundinventoryequip", &mSoundInventoryEquip},
        {"soundinventoryhint", &mSoundInventoryHint}};
    // A key the audio table lacks leaves its field as it was.
    for (const auto& [key, field] : effects)
        if (std::unique_ptr<TLuaTable> table{audio.GetTable(key)})
            *field = std::make_shared<SoundEffect>(*table);

    const std::pair<const char*, int32_t*> specifiers[] = {
        {"clickmiss", &mSoundClickMiss},           {"inventoryappear", &mSoundInventoryAppear},
        {"inventoryhover", &mSoundInventoryHover}, {"inventoryunequip", &mSoundInventoryUnequip},
        {"areaclick", &mSoundAreaClick},           {"areahilight", &mSoundAreaHilight},
        {"areacomplete", &mSoundAreaComplete},     {"crazyclick", &mSoundCrazyClick}};
    AudioManager* manager = AudioManager::Instance();
    for (const auto& [key, field] : specifiers)
    {
        const TString specifier = audio.GetString(key);
        // An empty specifier, or no audio manager, leaves the field as it was.
        if (specifier.Length() > 0 && manager != nullptr)
            *field = manager->Play(specifier, false);
    }
}

void Gameplay::LoadSoundEffects(TWindowStyle& style, const TLuaTable& instructions)
{
    std::unique_ptr<TLuaTable> sounds{instructions.GetTable("soundeffects")};
    if (sounds == nullptr)
        return;
    // A group id of 0 leaves each sound's own table untouched.
    const int32_t group = style.GetInt("soundeffectsgroupid", 0);
    ForEachTable(*sounds,
                 [&](TLuaTable& sound)
                 {
                     // Written into the table itself, so the sound is built in that group.
                     if (group != 0)
                         sound.SetNumber("groupid", group);
                     mSounds.push_back(std::make_shared<GameplaySound>(sound));
                 });
}

// Returns false on a missing "sceneinfo", "playlist", "entityinfo", "scenes" or
// "animatedcursorinfo", or on a missing playlist entry for this location. A scene that CreateScene
// returns as null is simply skipped.
bool Gameplay::LoadScenes(TWindowStyle& style, const TLuaTable& instructions)
{
    std::unique_ptr<TLuaTable> sceneInfo = style.GetTableOnly("sceneinfo");
    if (sceneInfo == nullptr)
    {
        Fatal("Cannot find 'sceneinfo' table for Gameplay!", __LINE__);
        return false;
    }
    std::unique_ptr<TLuaTable> playlist = style.GetTableOnly("playlist");
    if (playlist == nullptr)
    {
        Fatal("Cannot find 'playlist' table for Gameplay!", __LINE__);
        return false;
    }
    char entry[32];
    // For example, location number 3 gives "location03" and 12 gives "location12"; a number of
    // three digits or more is written in full.
    std::snprintf(entry, sizeof entry, "location%02d", mLocationNumber);
    std::unique_ptr<TLuaTable> locationPlaylist{playlist->GetTable(entry)};
    if (locationPlaylist == nullptr)
    {
        Fatal(TString::Format("Cannot find playlist for current location! The window's "
                              "\"playlist\" has no \"%s\", the entry of its \"locationnumber\" %d",
                              entry, mLocationNumber)
                  .c_str(),
              __LINE__);
        return false;
    }
    std::unique_ptr<TLuaTable> entityInfo = style.GetTableOnly("entityinfo");
    if (entityInfo == nullptr)
    {
        Fatal("Cannot find 'entityinfo' table for Gameplay!", __LINE__);
        return false;
    }
    // If the factory the game creates is null, a plain GameplayFactory is used in its place.
    std::shared_ptr<GameplayFactory> factory = CreateFactory();
    if (factory == nullptr)
        factory = std::make_shared<GameplayFactory>();
    std::unique_ptr<TLuaTable> minigames{instructions.GetTable("minigames")};
    std::unique_ptr<TLuaTable> scenes{instructions.GetTable("scenes")};
    if (scenes == nullptr)
    {
        Fatal("Cannot find 'scenes' for current location!", __LINE__);
        return false;
    }

    bool warnedPlaylist = false;
    TLuaObjectWrapper* key = nullptr;
    // Each value of "scenes" is a scene name, and the scene's own table is the top-level key of
    // that name in the instructions.
    while (TLuaTable* value = scenes->Next(&key))
    {
        const TString name = value->ToString();
        delete value;
        std::unique_ptr<TLuaTable> table{instructions.GetTable(name.c_str())};
        if (table == nullptr)
        {
            Log("Gameplay: scene '%s' has no table in the location; it is empty", name.c_str());
            table = MakeEmptyTable(instructions.GetState());
        }
        // The puzzle name for this scene, empty when none is set; the base CreateScene ignores it.
        const TString minigame =
            minigames != nullptr ? minigames->GetString(name.c_str()) : TString();
        std::shared_ptr<GameplayScene> scene = CreateScene(
            name, *factory, *table, *entityInfo, locationPlaylist.get(), *sceneInfo, minigame);
        if (scene == nullptr)
            continue;
        mScenes.push_back(scene);
        // Checks the scene's music against the audio manager as soon as the scene is stored.
        SayUnknownMusic(*scene, entry);
        // Each scene's playlist is registered and the returned index stored on the scene. Without
        // a controller, one log line is written for the whole location.
        if (mPlaylists != nullptr)
            scene->SetPlaylistIndex(mPlaylists->AddPlaylist(scene->GetPlaylist()));
        else if (!warnedPlaylist)
        {
            warnedPlaylist = true;
            Log("Gameplay: no 'playlistinfo'; the scenes' music is not registered");
        }
    }

    // A puzzle keyed by a name the scenes lack is played by no scene: the scene meant for it is a
    // plain one, and whatever its solving leads to never comes.
    if (minigames != nullptr)
    {
        // Each key of "minigames" is a scene name and its value is the puzzle kind.
        TLuaObjectWrapper* puzzle = nullptr;
        while (TLuaTable* value = minigames->Next(&puzzle))
        {
            const TString scene = puzzle->ToString();
            const TString kind = value->ToString();
            delete value;
            if (FindScene(scene) == nullptr)
                ReportError(TString::Format("The location has no scene '%s', which \"minigames\" "
                                            "names for the puzzle '%s': no scene plays it",
                                            scene.c_str(), kind.c_str())
                                .c_str(),
                            kGameplayLoadSource, __LINE__, false);
        }
    }

    std::unique_ptr<TLuaTable> cursorInfo = style.GetTableOnly("animatedcursorinfo");
    if (cursorInfo == nullptr)
    {
        Fatal("Cannot find 'animatedcursorinfo' in Gameplay!", __LINE__);
        return false;
    }
    // Every area of every scene with a portal cursor name has that cursor registered in
    // mModelPortals.
    for (const std::shared_ptr<GameplayScene>& scene : mScenes)
        for (GameplayArea* area : scene->GetAreas())
            if (area->GetPortalCursor().Length() > 0)
                mModelPortals->AddModelPortal(area->GetPortalCursor(), *cursorInfo);
    return true;
}

void Gameplay::SayUnknownMusic(const GameplayScene& scene, const char* entry) const
{
    // The playlist's own start names only the sound: this line names the scene and the entry.
    AudioManager* audio = AudioManager::Instance();
    if (audio == nullptr)
        return;
    // A scene's music counts as unknown when its parsed sound name is not empty and the audio
    // manager gives no number for it (a negative result).
    for (const TString& specifier : scene.GetPlaylist())
    {
        const TString music = ParseSoundSpecifier(specifier).mName;
        if (music.Length() > 0 && audio->FindNumber(music) < 0)
            ReportError(TString::Format("Scene '%s' has the music '%s' in the gameplay window's "
                                        "\"playlist\" (its \"%s\"), which %s lacks: it is never "
                                        "heard",
                                        scene.GetName().c_str(), music.c_str(), entry,
                                        gSoundTableName.c_str())
                            .c_str(),
                        kGameplayLoadSource, __LINE__, false);
    }
}

// The base versions of the four creation operations build plain objects from their tables.
std::shared_ptr<GameplayInventory> Gameplay::CreateInventory(const TLuaTable& table,
                                                             const TLuaTable& inventoryInfo)
{
    return std::make_shared<GameplayInventory>(table, inventoryInfo);
}

// The minigame name is not used here; only the other arguments reach the scene.
std::shared_ptr<GameplayScene> Gameplay::CreateScene(const TString& name, GameplayFactory& factory,
                                                     const TLuaTable& scene,
                                                     const TLuaTable& entityInfo,
                                                     const TLuaTable* playlist,
                                                     const TLuaTable& sceneInfo, const TString&)
{
    return std::make_shared<GameplayScene>(factory, entityInfo, name, scene, playlist, sceneInfo);
}

std::shared_ptr<GameplayEvent> Gameplay::CreateEvent(const TLuaTable& table)
{
    return std::make_shared<GameplayEvent>(table);
}

// LoadScenes falls back to a plain factory if this returns null.
std::shared_ptr<GameplayFactory> Gameplay::CreateFactory()
{
    return std::make_shared<GameplayFactory>();
}
