// The location's record, built at every calm point: four scenes of 60 entities (20 items, 20
// areas, 20 layers) and 30 inventory objects, half of them in the strip and a few held by areas,
// as a fraction of the 16.7 ms frame (asked: at most 0.02). Beside it, the same record checked and
// read back into a freshly loaded location, reported.
#include "adventure_bench_support.h"
#include "framework/adventure/entities/gameplay_area.h"
#include "framework/adventure/hud/gameplay_hud.h"
#include "framework/adventure/runner/gameplay.h"
#include "framework/adventure/runner/scene_factory_support.h"
#include "framework/adventure/scene/gameplay_factory.h"
#include "framework/adventure/scene/gameplay_scene.h"
#include "script/window_script_seam.h"
#include "ui/window_style.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace gameplay_saved_state_bench
{

namespace
{

constexpr double kFrameMs = 1000.0 / 60.0;

// Global so that the lambda handed to SetWindowScriptSource, which captures nothing, can reach the
// live location's script. Only one RecordLocation may be alive at a time, because each one
// overwrites this pointer and its destructor clears it.
TScript* gScript = nullptr;

// Has the factory build a ListedEntityFactory, keeps the location from ever reporting itself done,
// and wraps scene lookup, record checking and record restoring in public calls that the benchmarks
// use.
class RecordGameplay : public Gameplay
{
public:
    std::shared_ptr<GameplayFactory> CreateFactory() override
    {
        return std::make_shared<ListedEntityFactory>();
    }
    bool IsLocationDone() override { return false; }
    void Show(const char* scene) { mActiveScene = FindScene(scene); }
    // Returns the offset that Restore expects. The load benchmark treats zero as a refused record.
    size_t Check(const std::vector<uint8_t>& record) const { return CheckLocationRecord(record); }
    void Restore(const std::vector<uint8_t>& record, size_t extraAt)
    {
        RestoreLocationRecord(record, extraAt);
    }
};

// The objects o1 to o30 take home scenes in turn, s1, s2, s3, s4 and back to s1, so o5 lives in
// s1. Only o1 to o15 are listed for the strip event. Scene s holds items tied to o1 to o20, areas
// that may hold only o(20+s), and layers at depths 101 to 120. There are five events in all: the
// strip event and go1 to go4.
const char kLocation[] = R"(
gameplayinstructions = { conversations = {}, scenes = {}, events = {}, inventory = {},
                         animations = {} }
local g = gameplayinstructions
local strip = { name = 'strip', inventorytoactivate = {} }
local home = 1
for o = 1, 30 do
    table.insert(g.inventory, { name = 'o' .. o, homescene = 's' .. home, partcount = 1 })
    home = home == 4 and 1 or home + 1
    if o <= 15 then
        table.insert(strip.inventorytoactivate, 'o' .. o)
    end
end
table.insert(g.events, strip)
for s = 1, 4 do
    local name = 's' .. s
    table.insert(g.scenes, name)
    local items, areas, layers = {}, {}, {}
    for i = 1, 20 do
        table.insert(items, { name = name .. '_i' .. i, inventory = 'o' .. i,
                              inventoryparts = { 1 } })
        table.insert(areas, { name = name .. '_a' .. i, events = {},
                              holdableinventory = { 'o' .. (20 + s) } })
        table.insert(layers, { name = name .. '_l' .. i, depth = 100 + i })
    end
    g[name] = { items = items, areas = areas, layers = layers }
    table.insert(g.events, { name = 'go' .. s, action = name })
end
g.active_scene = 's1'
_style = {
    characterinfo = { scrim = {}, conversation_info = {}, info = {} },
    playlist = { location01 = {} }, sceneinfo = {}, animatedcursorinfo = {}, locationnumber = 1,
    inventoryinfo = { barwidth = 0 },
    entityinfo = { iteminfo = {}, areainfo = {}, layerinfo = {}, textinfo = {} },
}
-- The HUD's three pictures are tables it must have; none draws here.
_hud = { background = {}, foreground = {}, progressbar = {},
         inventorybounds = { x = 100, y = 510, w = 400, h = 80 } }
)";

// A loaded location; played: its strip filled, an object held by the first area of each scene and
// the second scene shown.
struct RecordLocation
{
    explicit RecordLocation(bool played)
    {
        gScript = &mScript;
        // The script source is set before the Lua runs, and it stays set until the destructor.
        SetWindowScriptSource([] { return gScript; });
        mScript.DoLuaString(kLocation);
        std::unique_ptr<TLuaTable> styleTable(mScript.GetGlobalTable("_style"));
        std::unique_ptr<TLuaTable> hudTable(mScript.GetGlobalTable("_hud"));
        // On failure mGameplay stays null, which both benchmarks check before timing anything.
        if (styleTable == nullptr || hudTable == nullptr)
            return;
        TWindowStyle style(styleTable.get());
        TWindowStyle hudStyle(hudTable.get());
        mGameplay = std::make_unique<RecordGameplay>();
        // The HUD is attached before PostInit runs. Its result is kept so that a missing HUD also
        // discards the location.
        const bool hudMade = AddBenchHud(*mGameplay, hudStyle) != nullptr;
        mGameplay->PostInit(style);
        // Any mismatch with the counts the script creates (4 scenes, 30 objects) resets the
        // gameplay, so callers see null rather than a partial location.
        if (!hudMade || mGameplay->GetScenes().size() != 4 ||
            mGameplay->GetInventory().size() != 30)
        {
            mGameplay.reset();
            return;
        }
        if (!played)
            return;
        mGameplay->ActivateEvent("strip", true);
        // Scene index s pairs with object o(21+s). For example, s = 0 gives "o21", which the first
        // area of s1 lists as holdable. An object that cannot be found is skipped silently.
        for (size_t s = 0; s < 4; ++s)
            if (GameplayInventory* held = mGameplay->FindInventory(TString::Format("o%zu", 21 + s)))
                mGameplay->GetScenes()[s]->GetAreas().front()->HoldInventory(held);
        // Leaves a scene other than the tables' active_scene 's1' shown, so the record holds a
        // changed active scene.
        mGameplay->Show("s2");
    }
    ~RecordLocation()
    {
        // The gameplay is released while the script source is still set, and the source is cleared
        // only afterwards.
        mGameplay.reset();
        SetWindowScriptSource(nullptr);
        gScript = nullptr;
    }
    TransformManager mTransforms;
    TScript mScript;
    std::unique_ptr<RecordGameplay> mGameplay;
};

void BM_Gameplay_SaveLocationState(benchmark::State& state)
{
    RecordLocation location(true);
    if (location.mGameplay == nullptr)
    {
        state.SkipWithError("the location did not load");
        return;
    }
    double totalMs = 0.0;
    for (auto _ : state)
    {
        // Only the save call is inside this steady_clock span, so DoNotOptimize's read of the
        // bytes is left out of frame_fraction.
        const auto start = std::chrono::steady_clock::now();
        location.mGameplay->SaveLocationState(false);
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        benchmark::DoNotOptimize(location.mGameplay->GetStateBytes().data());
    }
    state.counters["bytes"] = static_cast<double>(location.mGameplay->GetStateBytes().size());
    // The mean milliseconds per save divided by the frame length. For example, 0.2 ms gives 0.2 /
    // 16.667 ≈ 0.012. The max with 1 avoids dividing by zero iterations.
    state.counters["frame_fraction"] =
        totalMs / static_cast<double>(std::max<int64_t>(state.iterations(), 1)) / kFrameMs;
}
BENCHMARK(BM_Gameplay_SaveLocationState)->Unit(benchmark::kMicrosecond);

// The stored record checked whole and read back into a location fresh from its tables (built
// outside the timing).
void BM_Gameplay_LoadLocationState(benchmark::State& state)
{
    std::vector<uint8_t> record;
    {
        RecordLocation source(true);
        if (source.mGameplay == nullptr)
        {
            state.SkipWithError("the location did not load");
            return;
        }
        source.mGameplay->SaveLocationState(false);
        record = source.mGameplay->GetStateBytes();
    }
    double totalMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Building an unplayed location is kept out of the library's timing. Each iteration
        // restores into a location that has not seen the record before.
        auto fresh = std::make_unique<RecordLocation>(false);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // Check runs on every pass. Restore runs only when Check returns a nonzero offset.
        const size_t extraAt = fresh->mGameplay->Check(record);
        if (extraAt > 0)
            fresh->mGameplay->Restore(record, extraAt);
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // The refusal report and the teardown of the fresh location stay out of the timing.
        // totalMs covers the check and the restore alone.
        state.PauseTiming();
        if (extraAt == 0)
            state.SkipWithError("the record was refused");
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(record.size());
    state.counters["frame_fraction"] =
        totalMs / static_cast<double>(std::max<int64_t>(state.iterations(), 1)) / kFrameMs;
}
BENCHMARK(BM_Gameplay_LoadLocationState)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace gameplay_saved_state_bench
