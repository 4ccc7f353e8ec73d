// The game's runner's tutorial and medallion hooks of one frame in play, with all twelve prompts
// seen (every row looked at, none shown) and with none seen (the first prompt shown and answered
// by a hover); and a puzzle scene created by name with a 2 KB script run in a fresh context
// beside the plain scene the base makes of the same table. The frame is 16.7 ms: the asked shares
// are 0.01 for the hooks and 0.1 for the puzzle scene.
#include "../framework/adventure_bench_support.h"
#include "../render/display_bench_support.h"
#include "framework/adventure/player_data.h"
#include "framework/adventure/scene/gameplay_factory.h"
#include "framework/adventure/scene/gameplay_scene.h"
#include "framework/core/settings.h"
#include "game/hud/mkw_gameplay_hud.h"
#include "game/runner/mkw_gameplay.h"
#include "render/renderer/renderer.h"
#include "script/window_script_seam.h"
#include "ui/window_style.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace mkw_gameplay_tutorials_bench
{

namespace
{

// The length of a 60 Hz frame in milliseconds, about 16.67. FrameShare divides each step's mean
// time by this value to get the share of a frame.
constexpr double kFrameMs = 1000.0 / 60.0;
// The lambdas passed to SetWindowScriptSource capture nothing, so they read the current script
// from here. Each fixture sets it before installing the source and sets it back to null after
// removing the source.
TScript* gScript = nullptr;

// Gives the benches a way to write the runner's state field directly. This lets them put the
// runner in play and put it back in play between iterations.
struct BenchGameplay : MKWGameplay
{
    void SetState(int32_t state) { mGameplayState = state; }
};

// Run once for each location. It declares one scene 'a' as the active scene. It builds twelve
// tutorial rows in the order of `names`, with indexes 0 to 11, each with its dialog at 400,200. It
// also builds two HUD medallions. For example, medallion(750, 690) gives a scrim at x 700 and
// trackers at x 690, y 28 and y 72. The names 'bench/med' and 'bench/trk' have no extension
// because RegisterPictures writes both a .png and a .xml under each name.
const char kStyle[] = R"(
gameplayinstructions = { conversations = {}, scenes = { 'a' }, a = {}, events = {},
                         inventory = {}, active_scene = 'a' }
local names = { 'tutorial_item', 'tutorial_hint', 'tutorial_hintselect', 'tutorial_itemtwo',
                'tutorial_inventory', 'tutorial_solve', 'tutorial_portal', 'tutorial_hintlirae',
                'tutorial_hintselectlirae', 'tutorial_openjournal', 'tutorial_lirae',
                'tutorial_thessalor' }
local tutorials = { info = { fadetime = 250, arrowtime = 600, arrowdist = 14,
    arrowimage = 'bench/arrow.png', arrowcenterx = 8, arrowcentery = 8,
    dialog = 'bench/dialog.png', bounds = { x = 0, y = 0, w = 200, h = 60 },
    font = { '', 14, { 1, 1, 1, 1 } } } }
for i = 1, 12 do
    table.insert(tutorials, { name = names[i], index = i - 1, dialogx = 400, dialogy = 200 })
end
local function medallion(x, trackerx)
    return { medallion = { image = 'bench/med', x = x, y = 50 },
             tracker = { hint_0 = { image = 'bench/trk', x = trackerx, y = 28 },
                         hint_1 = { image = 'bench/trk', x = trackerx, y = 72 } },
             scrimx = x - 50, scrimw = 100, scrimh = 100 }
end
_style = {
    characterinfo = { scrim = {}, conversation_info = {}, info = {} },
    playlist = { location01 = { a = {} } }, sceneinfo = {}, animatedcursorinfo = {},
    locationnumber = 1, inventoryinfo = { barwidth = 0 }, tutorials = tutorials,
    entityinfo = { iteminfo = {}, areainfo = {}, layerinfo = {}, textinfo = {} },
}
_hud = { background = { image = 'bench/bg.png' }, foreground = { image = 'bench/bg.png' },
         progressbar = { image = 'bench/bg.png' },
         inventorybounds = { x = 200, y = 510, w = 400, h = 80 },
         hintinfo = { medallionspinduration = 800, timepulse = 900, alphapulse = 0.6,
                      timemedallionpulse = 1200, alphamedallionpulse = 0.5, timepulsedelay = 400 },
         hintthessalor = medallion(50, 110), hintlirae = medallion(750, 690) }
)";

// Writes every picture the style and HUD tables name into the bench files: three flat fills, then
// two sprite sheets.
void RegisterPictures(BenchFiles& files)
{
    // A 64x8 opaque gray fill, shared by the HUD background, foreground and progress bar.
    files.Png("bench/bg.png", std::vector<uint32_t>(64 * 8, 0xFF303030), 64, 8);
    files.Png("bench/arrow.png", std::vector<uint32_t>(16 * 16, 0xFFE0E020), 16, 16);
    files.Png("bench/dialog.png", std::vector<uint32_t>(200 * 60, 0xFF304060), 200, 60);
    // Writes `frames` square frames of `side` pixels side by side as one PNG. It also writes an
    // XML sequence that lists each frame's rectangle and uses the frame's center as its
    // registration point.
    auto sheet = [&](const std::string& name, int side, int frames, uint32_t argb)
    {
        files.Png(name + ".png",
                  std::vector<uint32_t>(static_cast<size_t>(side) * side * frames, argb),
                  static_cast<uint32_t>(side * frames), static_cast<uint32_t>(side));
        // The registration point is the frame's center. For the medallion, with side 40, it is
        // 20,20.
        const std::string half = std::to_string(side / 2);
        // substr(6) drops the six-character "bench/" prefix, so the sequence names its image
        // relative to its own folder. For "bench/med" the name is "med.png".
        std::string xml = "<sequence><img w=\"" + std::to_string(side * frames) + "\" h=\"" +
                          std::to_string(side) + "\" name=\"" + name.substr(6) +
                          ".png\"/><framelist>";
        // Frame f starts at x = f * side. For the medallion (side 40, two frames) the frames start
        // at x 0 and x 40 in an 80x40 image.
        for (int f = 0; f < frames; ++f)
            xml += "<frame x=\"" + std::to_string(f * side) + "\" y=\"0\" w=\"" +
                   std::to_string(side) + "\" h=\"" + std::to_string(side) + "\" regx=\"" + half +
                   "\" regy=\"" + half + "\"/>";
        files.Add(name + ".xml", xml + "</framelist></sequence>");
    };
    // The two sheets have the names the style's medallion() puts in every medallion and tracker
    // entry.
    sheet("bench/med", 40, 2, 0xFFC08040);
    sheet("bench/trk", 16, 2, 0xFF80A0FF);
}

// A loaded runner in play with its HUD, both medallions holding two hints, and the player's
// record; the mouse over the scene, clear of the HUD.
struct TutorialLocation
{
    // gScript and the source are set first, so any lookup of the window script made while the
    // style runs or the windows are initialised finds this script.
    TutorialLocation()
    {
        gScript = &mScript;
        SetWindowScriptSource([] { return gScript; });
        // The pictures are registered before the style is run and the windows are initialised with
        // it.
        RegisterPictures(mFiles);
        mScript.DoLuaString(kStyle);
        std::unique_ptr<TLuaTable> styleTable(mScript.GetGlobalTable("_style"));
        std::unique_ptr<TLuaTable> hudTable(mScript.GetGlobalTable("_hud"));
        // If the script left either table undefined, construction stops with mGameplay still null.
        // WithLocation checks for this and skips the bench.
        if (styleTable == nullptr || hudTable == nullptr)
            return;
        TWindowStyle style(styleTable.get());
        TWindowStyle hudStyle(hudTable.get());
        mPlayer = std::make_unique<PlayerData>();
        mGameplay = std::make_unique<BenchGameplay>();
        // The HUD is placed at y 500 as an 800x100 strip, the bottom of an 800x600 area. It is
        // initialised with its own style and added as a child before the runner's PostInit runs.
        auto* hud = new MKWGameplayHud();
        hud->SetName("hud");
        hud->SetSize(800, 100);
        hud->SetPosition(0, 500);
        hud->PostInit(hudStyle);
        mGameplay->AddChild(hud, false);
        mGameplay->PostInit(style);
        // The runner starts in play, so the hooks act as they would in a live frame.
        mGameplay->SetState(Gameplay::kPlay);
        // The mouse at 400,300 lies above the HUD's top edge at y 500. It is the same point
        // HandleTutorialMouse receives in the none-seen bench.
        mSettings.mMouseX = 400;
        mSettings.mMouseY = 300;
    }
    // The runner is destroyed before the player record, and both are destroyed before the source
    // is removed. The members below are destroyed only after this body, in reverse order, so
    // mScript still exists throughout.
    ~TutorialLocation()
    {
        mGameplay.reset();
        mPlayer.reset();
        SetWindowScriptSource(nullptr);
        gScript = nullptr;
    }
    // These members are declared before mPlayer and mGameplay. They are therefore built before the
    // runner exists and destroyed after it.
    DeltaTime mClock;
    TransformManager mTransforms;
    Settings mSettings;
    TScript mScript;
    BenchFiles mFiles;
    std::unique_ptr<PlayerData> mPlayer;
    std::unique_ptr<BenchGameplay> mGameplay;
};

// The location is built and destroyed in an inner block, so it is gone before the renderer
// instance is destroyed. If no renderer can be made, the bench is skipped before any location is
// built.
template <class Body> void WithLocation(benchmark::State& state, Body body)
{
    if (MakeBenchRenderer() == nullptr)
    {
        state.SkipWithError("no display");
        return;
    }
    {
        TutorialLocation location;
        // Both the runner and its HUD must exist. A null HUD means AddChild or PostInit did not
        // keep it.
        if (location.mGameplay == nullptr || location.mGameplay->GetHud() == nullptr)
            state.SkipWithError("the location did not load");
        else
            body(state, location);
    }
    TRenderer::DestroyInstance();
}

// Only the step is timed, with steady_clock, so the loop's own cost is left out. The counter is
// the mean step time over the frame length. For example, a mean of 0.167 ms gives 0.01, the share
// asked of the hooks.
template <class Step> void FrameShare(benchmark::State& state, Step step)
{
    double totalMs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    state.counters["frame_fraction"] = totalMs / static_cast<double>(state.iterations()) / kFrameMs;
}

void BM_TutorialHooks_AllSeen(benchmark::State& state)
{
    WithLocation(state,
                 [](benchmark::State& s, TutorialLocation& location)
                 {
                     // Marks indexes 0 to 11, the same indexes the style gives its twelve rows, so
                     // every row is marked seen.
                     for (int i = 0; i < 12; ++i)
                         location.mPlayer->SetTutorialShown(i);
                     BenchGameplay& gameplay = *location.mGameplay;
                     FrameShare(s,
                                [&]
                                {
                                    gameplay.CheckTutorials();
                                    // DoNotOptimize keeps the medallion hook's result, so its call
                                    // cannot be dropped.
                                    benchmark::DoNotOptimize(gameplay.HandleMedallionMouse());
                                });
                     // The runner's final state is reported beside the timing, so the reader can
                     // see which state the hooks left it in.
                     s.counters["state"] = gameplay.GetGameplayState();
                 });
}
BENCHMARK(BM_TutorialHooks_AllSeen)->Unit(benchmark::kMicrosecond);

void BM_TutorialHooks_NoneSeen(benchmark::State& state)
{
    WithLocation(state,
                 [](benchmark::State& s, TutorialLocation& location)
                 {
                     BenchGameplay& gameplay = *location.mGameplay;
                     // One rollover string is reused by every iteration's mouse call.
                     TString rollover;
                     FrameShare(s,
                                [&]
                                {
                                    // The runner is put back in play before each pass, so every
                                    // iteration starts from the same state whatever the previous
                                    // hook calls left.
                                    gameplay.SetState(Gameplay::kPlay);
                                    gameplay.CheckTutorials();
                                    gameplay.HandleTutorialMouse(TPoint(400, 300), rollover);
                                });
                     s.counters["state"] = gameplay.GetGameplayState();
                 });
}
BENCHMARK(BM_TutorialHooks_NoneSeen)->Unit(benchmark::kMicrosecond);

// The stand-in puzzle reads the table its script left.
struct StandInPuzzle : GameplayScene
{
    // The scene's script has already run by the time this constructor runs, so the global "puzzle"
    // table is read here. mCells becomes 40 with PuzzleScript, or 0 if the table is absent.
    StandInPuzzle(GameplayFactory& factory, const TLuaTable& entityInfo, const TString& name,
                  const TLuaTable& scene, const TLuaTable* playlist, const TLuaTable& sceneInfo,
                  TScript& script)
        : GameplayScene(factory, entityInfo, name, scene, playlist, sceneInfo)
    {
        std::unique_ptr<TLuaTable> table(script.GetGlobalTable("puzzle"));
        mCells = table != nullptr ? static_cast<int>(table->GetNumber("cells")) : 0;
    }
    // The signature matches the one RegisterMinigameScene accepts, so this can be registered under
    // a scene name.
    static std::shared_ptr<GameplayScene> Create(GameplayFactory& factory,
                                                 const TLuaTable& entityInfo, const TString& name,
                                                 const TLuaTable& scene, const TLuaTable* playlist,
                                                 const TLuaTable& sceneInfo, TScript& script)
    {
        return std::make_shared<StandInPuzzle>(factory, entityInfo, name, scene, playlist,
                                               sceneInfo, script);
    }
    int mCells = 0;
};

// About 2 KB: a table of 40 cells, each a small table of numbers and a name.
std::string PuzzleScript()
{
    // Each row is 53 bytes for cells 0 to 9 and 54 bytes after that. With the header and closing
    // braces the text comes to about 2.2 KB.
    std::string text = "puzzle = { cells = 40, grid = {\n";
    for (int i = 0; i < 40; ++i)
        text += "  { name = 'cell_" + std::to_string(i) + "', x = " + std::to_string(100 + i) +
                ", y = " + std::to_string(200 + i) + ", on = false },\n";
    return text + "} }\n";
}

// The script file, the registration and the three empty tables are set up once, outside the timed
// steps. The runner and factory live in an inner block, so they are gone before the registration
// is cleared and the source removed.
template <class Make> void CreateScenes(benchmark::State& state, const char* minigame, Make make)
{
    TScript script;
    gScript = &script;
    SetWindowScriptSource([] { return gScript; });
    BenchFiles files;
    const std::string code = PuzzleScript();
    files.Add("assets/scripts/minigames/electroniclock.lua", code);
    MKWGameplay::RegisterMinigameScene("ElectronicLockScene", &StandInPuzzle::Create);
    // Three empty global tables serve as the scene, the entity info and the scene info.
    script.DoLuaString("_scene = {} _info = {} _sceneinfo = {}");
    std::unique_ptr<TLuaTable> scene(script.GetGlobalTable("_scene"));
    std::unique_ptr<TLuaTable> info(script.GetGlobalTable("_info"));
    std::unique_ptr<TLuaTable> sceneInfo(script.GetGlobalTable("_sceneinfo"));
    {
        MKWGameplay gameplay;
        GameplayFactory factory;
        // Every iteration creates a new scene from the same tables. Only the calls to make are
        // timed.
        FrameShare(state, [&] { make(gameplay, factory, *scene, *info, *sceneInfo, minigame); });
    }
    // Records the script's size, so the result shows how large a script the timing covers.
    state.counters["script_bytes"] = static_cast<double>(code.size());
    MKWGameplay::RegisterMinigameScene("ElectronicLockScene", nullptr);
    SetWindowScriptSource(nullptr);
    gScript = nullptr;
}

// Shared by both scene benches. The only difference between them is the minigame name. The
// playlist is passed as null and the scene is named "lockpanel".
auto MakeScene = [](MKWGameplay& gameplay, GameplayFactory& factory, const TLuaTable& scene,
                    const TLuaTable& info, const TLuaTable& sceneInfo, const char* minigame)
{
    benchmark::DoNotOptimize(
        gameplay.CreateScene("lockpanel", factory, scene, info, nullptr, sceneInfo, minigame));
};

void BM_CreateScene_PuzzleWith2KBScript(benchmark::State& state)
{
    // Asks for a scene by minigame name, with the 2 KB script file in place.
    CreateScenes(state, "electroniclockscene", MakeScene);
}
BENCHMARK(BM_CreateScene_PuzzleWith2KBScript)->Unit(benchmark::kMicrosecond);

// The peer: the plain scene the base makes of the same table.
void BM_CreateScene_PlainScene(benchmark::State& state)
{
    // An empty minigame name, with the same tables and the same script file present.
    CreateScenes(state, "", MakeScene);
}
BENCHMARK(BM_CreateScene_PlainScene)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace mkw_gameplay_tutorials_bench
