// One frame of each screen the player spends the game on, the game run in-process on the
// repository's content, headless: each location's first scene as its development entry opens it
// (the Gatehouse's hall, the Observatory, the Crypt dark), the travel map in its first seconds
// (zooming, the route drawn, the lightning) and the cut-scene's first cell. Each frame is timed in
// this thread's processor time, where the display draws (one raster thread by default), so the
// machine's load does not count. The asked share of the 16.7 ms frame ("share_of_16.7ms") is at
// most 0.5 for each.
#include "game/game_main.h"
#include "platform/config/config.h"
#include "platform/shell/application.h"
#include "platform/shell/platform_main.h"
#include "program_bench_support.h"
#include "sys/clock.h"
#include "sys/window/events.h"
#include "ui/window_manager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>

namespace first_scenes_bench
{

namespace
{
namespace fs = std::filesystem;

struct Screen
{
    const char* mName;
    const char* mStartScript;
    // Frames for the screen to load and fade in before the timed ones.
    int mLoadTicks;
};

constexpr Screen kGatehouse{"gatehouse", "scripts/dev/gatehouse.lua", 240};
constexpr Screen kObservatory{"observatory", "scripts/dev/observatory.lua", 240};
constexpr Screen kCrypt{"crypt", "scripts/dev/crypt.lua", 240};
// The map runs its journey and ends by itself after a few seconds: it is timed while it zooms.
constexpr Screen kMap{"map", "scripts/map.lua", 40};
// The strip moves on to its second cell after about 1.8 s: the first cell is timed until then.
constexpr Screen kCutScene{"cutscene", "scripts/storyboard.lua", 40};

benchmark::State* gState = nullptr;
const Screen* gScreen = nullptr;
const char* gError = nullptr;
int gFrame = 0;

void Frame(TApplication* application, TGameRun& game)
{
    for (const int frame = gFrame; gFrame == frame;)
    {
        TPlatformEvent event;
        application->NextEvent(&event);
        gFrame += event.mType == kEventTick ? 1 : 0;
        game.Handle(event);
    }
}

double ThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

int ScreenBenchMain(TApplication* application, const char*)
{
    benchmark::State& state = *gState;
    TGameRun game;
    game.Start(application);
    // The game draws only while its window has the focus.
    sys::PushWindowEvent(sys::WindowEventKind::FocusGained);
    for (int i = 0; i < gScreen->mLoadTicks; ++i)
        Frame(application, game);
    TWindow* screen = GetWindowManager()->GetTopModal();
    if (screen == nullptr || GetWindowManager()->GetModals().size() < 2)
    {
        gError = "the screen did not open";
    }
    else
    {
        const double start = ThreadMs();
        for (auto _ : state)
            Frame(application, game);
        const double frames =
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        const double frameMs = (ThreadMs() - start) / frames;
        state.counters["frame_ms"] = frameMs;
        state.counters["share_of_16.7ms"] = frameMs / 16.7;
        if (GetWindowManager()->GetTopModal() != screen)
            gError = "the screen closed while it was timed";
    }
    sys::PushWindowEvent(sys::WindowEventKind::Close);
    game.Run(application);
    game.Stop(application);
    return 0;
}

// The whole run happens once, inside the platform's main function, on a data folder of its own.
void BM_ScreenFrame(benchmark::State& state, const Screen& screen)
{
    const fs::path root = PrepareProgramRun(screen.mName);
    gState = &state;
    gScreen = &screen;
    gError = nullptr;
    gFrame = 0;
    RunProgram(std::string("options=start=") + screen.mStartScript, &ScreenBenchMain);
    if (gError != nullptr)
        state.SkipWithError(gError);
    EndProgramRun(root);
}

BENCHMARK_CAPTURE(BM_ScreenFrame, gatehouse_hall, kGatehouse)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
BENCHMARK_CAPTURE(BM_ScreenFrame, observatory, kObservatory)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
BENCHMARK_CAPTURE(BM_ScreenFrame, crypt_dark, kCrypt)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
BENCHMARK_CAPTURE(BM_ScreenFrame, map_first_seconds, kMap)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(150);
BENCHMARK_CAPTURE(BM_ScreenFrame, cutscene_first_cell, kCutScene)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(70);

} // namespace

} // namespace first_scenes_bench
