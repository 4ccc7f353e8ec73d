// The puzzle scenes a location names: each row's script in a context of its own, the class its
// puzzle installed built from it, the row's failure line, and the base's scene for the rest.
#include "framework/adventure/hud/gameplay_hud.h"
#include "framework/adventure/scene/gameplay_scene.h"
#include "framework/screen_test_support.h"
#include "game/runner/mkw_gameplay.h"
#include "script/lua_object_wrapper.h"
#include "script/script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// Set when the context a puzzle was built from is destroyed.
bool gContextGone = false;
// The window manager's script state, recorded in SetUp so that a puzzle can tell whether the
// script it was handed is that state or a separate context.
lua_State* gWindowState = nullptr;

// Queued for deletion on a row's script; its destructor sets gContextGone, which shows when that
// script context is torn down.
struct ContextWatch : TLuaObjectWrapper
{
    explicit ContextWatch(lua_State* L) : TLuaObjectWrapper(L) {}
    ~ContextWatch() override { gContextGone = true; }
};

// A puzzle of the test's own: it keeps what its script left in the table "puzzle".
struct StandInPuzzle : GameplayScene
{
    StandInPuzzle(GameplayFactory& factory, const TLuaTable& entityInfo, const TString& name,
                  const TLuaTable& scene, const TLuaTable* playlist, const TLuaTable& sceneInfo,
                  TScript& script)
        : GameplayScene(factory, entityInfo, name, scene, playlist, sceneInfo)
    {
        // True only when the row's script has a state other than the window's, which is what the
        // first test requires of every row.
        ownState = script.GetState() != gWindowState;
        // The table is absent when the row's script never created "puzzle", as with a missing or
        // non-compiling file, so row stays empty; the second test expects "" for p1.
        std::unique_ptr<TLuaTable> table{script.GetGlobalTable("puzzle")};
        if (table != nullptr)
            row = table->GetString("row").c_str();
        lua_pushnil(script.GetState());
        // The script owns the watch from here, and its destructor runs when the script deletes its
        // queued objects.
        script.QueueDelete(new ContextWatch(script.GetState()));
        // The flag is cleared after the watch is queued so that the value Create copies reflects
        // only this context; the first test expects it false at build time and true once Open
        // returns.
        gContextGone = false;
    }
    static std::shared_ptr<GameplayScene> Create(GameplayFactory& factory,
                                                 const TLuaTable& entityInfo, const TString& name,
                                                 const TLuaTable& scene, const TLuaTable* playlist,
                                                 const TLuaTable& sceneInfo, TScript& script)
    {
        auto made = std::make_shared<StandInPuzzle>(factory, entityInfo, name, scene, playlist,
                                                    sceneInfo, script);
        // This is read straight after construction, before the caller can drop the script, so true
        // here would mean the context died while the puzzle was still being built.
        made->contextGoneWhileBuilt = gContextGone;
        return made;
    }
    std::string row;
    bool ownState = false;
    // Defaults to true so that a puzzle made without Create fails the first test's check.
    bool contextGoneWhileBuilt = true;
};

// kClasses and kScripts are paired by index. Index i gives a class, its file
// "assets/scripts/minigames/<script>.lua" and scene "p<i+1>"; for example, index 4 gives
// ThreeLocksMinigame, threelocks and p5.
const char* const kClasses[] = {"ElectronicLockScene", "ScrollPuzzleScene", "RitualPuzzleScene",
                                "HeavensScene", "ThreeLocksMinigame"};
const char* const kScripts[] = {"electroniclock", "scrollpuzzle", "ritualpuzzle",
                                "searchingtheheavens", "threelocks"};

class MKWGameplayScenesTest : public screentest::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // Registering MKWGameplay as "Gameplay" makes Open's Gameplay{...} build the game's runner
        // rather than the framework's.
        mManager->RegisterWindowType("Gameplay", &MKWGameplay::Create);
        mManager->RegisterWindowType("GameplayHud", &GameplayHud::Create);
        Image("hud/bg.png", 800, 100, 0xFF303030);
        gWindowState = mManager->GetScript()->GetState();
        // Each 'quit' message posted through the window script increments gQuits, so tests can
        // count how many rows ended the location.
        Run("gQuits = 0 kQuitNow = 7 function CreateNamedMessage(id, name) return name end "
            "function PostMessage(m) if m == 'quit' then gQuits = gQuits + 1 end end");
    }
    void TearDown() override
    {
        // Passing nullptr uninstalls each creator, so the next test starts with no puzzle classes
        // installed.
        for (const char* name : kClasses)
            MKWGameplay::RegisterMinigameScene(name, nullptr);
        Run("gameplayinstructions = nil");
        ScreenTest::TearDown();
    }
    // One scene for each row, "p1" to "p5", after the plain scene "a"; "p6" asks for a class
    // by its own name.
    MKWGameplay* Open()
    {
        // Each minigames entry maps a scene to a lowercase class key. p6 gives the exact class
        // name instead, and the first test expects it to become a scene that is not a puzzle.
        Run("gameplayinstructions = { conversations = {}, "
            "scenes = { 'a', 'p1', 'p2', 'p3', 'p4', 'p5', 'p6' }, "
            "minigames = { p1 = 'electroniclockscene', p2 = 'scrollpuzzlescene', "
            "p3 = 'ritualpuzzlescene', p4 = 'heavensscene', p5 = 'threelocksscene', "
            "p6 = 'ElectronicLockScene' }, "
            "events = { { name = 'e0' } }, inventory = {}, initial_event = 'e0', "
            "active_scene = 'a' }");
        Run("Gameplay{ name = 'gameplay', x = 0, y = 0, w = 800, h = 600, "
            "characterinfo = { scrim = {}, conversation_info = {}, info = {} }, "
            "playlist = { location01 = {} }, sceneinfo = {}, animatedcursorinfo = {}, "
            "locationnumber = 1, "
            "playlistinfo = {}, inventoryinfo = { barwidth = 0 }, "
            "entityinfo = { iteminfo = {}, areainfo = {}, layerinfo = {}, textinfo = {} }, "
            "GameplayHud{ name = 'hud', x = 0, y = 500, w = 800, h = 100, "
            "background = { image = 'hud/bg.png' }, foreground = { image = 'hud/bg.png' }, "
            "progressbar = { image = 'hud/bg.png' }, inventorybounds = { w = 300, h = 80 } } }()");
        // The result is null if the window built under "gameplay" is not an MKWGameplay.
        return dynamic_cast<MKWGameplay*>(mManager->GetRoot()->FindChild("gameplay", kAnyDepth));
    }
    StandInPuzzle* Puzzle(MKWGameplay* gameplay, const char* scene)
    {
        // The result is null for a scene that StandInPuzzle::Create did not build, such as "a" or
        // an ordinary scene.
        return dynamic_cast<StandInPuzzle*>(gameplay->FindScene(scene));
    }
};

TEST_F(MKWGameplayScenesTest, EachRowRunsItsScriptInAContextOfItsOwn)
{
    // Each script records its own name in puzzle.row and also overwrites the global row, so a
    // script run in the window's state would show up at the check on the window's "row".
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(MKWGameplay::RegisterMinigameScene(kClasses[i], &StandInPuzzle::Create));
        File(std::string("assets/scripts/minigames/") + kScripts[i] + ".lua",
             std::string("puzzle = { row = '") + kScripts[i] + "' } row = 'taken'");
    }
    // The window's "row" must still read 'window' after Open if every row ran in a context of its
    // own.
    Run("row = 'window'");
    MKWGameplay* gameplay = Open();
    ASSERT_NE(gameplay, nullptr);
    for (int i = 0; i < 5; ++i)
    {
        const std::string scene = "p" + std::to_string(i + 1);
        StandInPuzzle* puzzle = Puzzle(gameplay, scene.c_str());
        ASSERT_NE(puzzle, nullptr) << scene;
        EXPECT_EQ(puzzle->row, kScripts[i]);
        EXPECT_TRUE(puzzle->ownState);
        EXPECT_FALSE(puzzle->contextGoneWhileBuilt);
        EXPECT_EQ(puzzle->GetName(), TString(scene.c_str()));
    }
    // The flag is true here because at least one row's context was destroyed after its puzzle was
    // built.
    EXPECT_TRUE(gContextGone);
    // The window script's globals are untouched; the class's own name is the base's business.
    EXPECT_EQ(mManager->GetScript()->GetGlobalString("row"), TString("window"));
    EXPECT_EQ(mManager->GetScript()->GetGlobalTable("puzzle"), nullptr);
    // p6 still gets a scene, but not one from the installed creator.
    EXPECT_EQ(Puzzle(gameplay, "p6"), nullptr);
    EXPECT_NE(gameplay->FindScene("p6"), nullptr);
    EXPECT_EQ(Puzzle(gameplay, "a"), nullptr);
    EXPECT_EQ(Number("gQuits"), 0);
    EXPECT_EQ(CountInLog("no ElectronicLockScene installed"), 0);
}

TEST_F(MKWGameplayScenesTest, AFailingScriptQuitsWithItsRowsLineAndTheSceneIsStillBuilt)
{
    for (int i = 0; i < 5; ++i)
        MKWGameplay::RegisterMinigameScene(kClasses[i], &StandInPuzzle::Create);
    // Scripts 1 and 3 are missing, 2 does not compile, 4 fails while it runs; 5 is fine.
    File("assets/scripts/minigames/scrollpuzzle.lua", "puzzle = {");
    // The table is set before error() raises, so p4's row is 'x' even though the run fails.
    File("assets/scripts/minigames/searchingtheheavens.lua", "puzzle = { row = 'x' } error('no')");
    File("assets/scripts/minigames/threelocks.lua", "puzzle = { row = 'ok' }");
    MKWGameplay* gameplay = Open();
    ASSERT_NE(gameplay, nullptr);
    // Each failing row logs its line exactly once; the electroniclock line also checks the
    // FILE:mkwgameplay LINE: suffix.
    for (const char* line : {"ERROR:ERROR: Failed running electroniclock in MKWGameplay!   "
                             "FILE:mkwgameplay LINE:",
                             "ERROR:ERROR: Failed running scrollpuzzle in MKWGameplay!   FILE:",
                             "ERROR:ERROR: Failed running ritualpuzzle in MKWGameplay!   FILE:",
                             "ERROR:ERROR: Failed running searchingtheheavens in MKWGameplay!"})
        EXPECT_EQ(CountInLog(line), 1) << line;
    EXPECT_EQ(CountInLog("Failed running threelocks"), 0);
    // Four failing rows give four quits, one each, and threelocks adds none.
    EXPECT_EQ(Number("gQuits"), 4);
    for (const char* scene : {"p1", "p2", "p3", "p4", "p5"})
        EXPECT_NE(Puzzle(gameplay, scene), nullptr) << scene;
    EXPECT_EQ(Puzzle(gameplay, "p1")->row, "");
    EXPECT_EQ(Puzzle(gameplay, "p5")->row, "ok");
}

TEST_F(MKWGameplayScenesTest, ThreeLocksNamesItsScriptWithTheExtension)
{
    // With only ThreeLocksMinigame installed and no threelocks file written, p5's run fails, and
    // its log line names the script with ".lua", unlike the other rows.
    MKWGameplay::RegisterMinigameScene("ThreeLocksMinigame", &StandInPuzzle::Create);
    MKWGameplay* gameplay = Open();
    ASSERT_NE(gameplay, nullptr);
    EXPECT_EQ(CountInLog("ERROR:ERROR: Failed running threelocks.lua in MKWGameplay!   "
                         "FILE:mkwgameplay LINE:"),
              1);
}

TEST_F(MKWGameplayScenesTest, WithoutACreatorTheSceneIsOrdinaryAndNoScriptRuns)
{
    File("assets/scripts/minigames/electroniclock.lua", "ran = 1");
    Run("ran = 0");
    // Only the five classes can be installed.
    EXPECT_FALSE(MKWGameplay::RegisterMinigameScene("electroniclockscene", &StandInPuzzle::Create));
    EXPECT_EQ(CountInLog("MKWGameplay: 'electroniclockscene' is not one of the puzzle scene "
                         "classes; not registered"),
              1);
    MKWGameplay* gameplay = Open();
    ASSERT_NE(gameplay, nullptr);
    GameplayScene* scene = gameplay->FindScene("p1");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(dynamic_cast<StandInPuzzle*>(scene), nullptr);
    EXPECT_EQ(CountInLog("MKWGameplay: no ElectronicLockScene installed; scene 'p1' is an "
                         "ordinary scene"),
              1);
    // p5 needs ThreeLocksMinigame, which is installed in no test but the one before, so it also
    // falls back to an ordinary scene.
    EXPECT_EQ(CountInLog("MKWGameplay: no ThreeLocksMinigame installed; scene 'p5'"), 1);
    EXPECT_EQ(CountInLog("Failed running"), 0);
    // electroniclock.lua exists, but with no creator installed it is never run.
    EXPECT_EQ(Number("ran"), 0);
    EXPECT_EQ(Number("gQuits"), 0);
}

} // namespace
