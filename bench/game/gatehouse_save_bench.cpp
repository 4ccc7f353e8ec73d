// The Gatehouse's calm-point save in the storeroom where a first visit leaves it, run in-process on
// the repository's content for a player of its own: the location opened by its development entry,
// Odo's greeting clicked away, the key's door opened and the doorway taken by their events (the
// oil can and the glass in the strip, the lamp the goal). Each iteration rebuilds the location's
// record and stores it in the profile, which writes `prefs.dat`, and then runs the close's save
// (the player record, the location's record rebuilt and stored). Reported: the processor time of
// each as a share of the 16.7 ms frame (asked: at most 0.25), the file's write (wall time, its
// waits for the disk included) as a share of the frame, and the file's write beside a plain write
// of the same bytes to a temporary file flushed to the disk and renamed over its target, timed in
// the same iterations (asked: at most 3 times); the plain write without the flushes shows what they
// cost. Then a close just after a door is taken, which runs the scene switch to its end before the
// record is built: its processor time in 16.7 ms frames (asked: at most 6, the close's 100 ms).
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/adventure/runner/gameplay.h"
#include "framework/adventure/scene/gameplay_scene.h"
#include "framework/core/settings.h"
#include "game/game_main.h"
#include "game/runner/mkw_gameplay.h"
#include "platform/config/config.h"
#include "platform/shell/application.h"
#include "platform/shell/platform_main.h"
#include "program_bench_support.h"
#include "sys/clock.h"
#include "sys/window/events.h"
#include "sys/files/paths.h"
#include "sys/window/window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gatehouse_save_bench
{

namespace
{
namespace fs = std::filesystem;

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kWaitLimit = 3000;

benchmark::State* gState = nullptr;
const char* gError = nullptr;
MKWGameplay* gRunner = nullptr;
fs::path gRoot;
int gFrame = 0;

class SaveRunner : public MKWGameplay
{
public:
    static TWindow* Create()
    {
        auto* runner = new SaveRunner();
        gRunner = runner;
        return runner;
    }
    ~SaveRunner() override { gRunner = nullptr; }
};

double ProcessorMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double WallMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Step(TApplication* application, TGameRun& game)
{
    TPlatformEvent event;
    application->NextEvent(&event);
    gFrame += event.mType == kEventTick ? 1 : 0;
    game.Handle(event);
}

void Ticks(TApplication* application, TGameRun& game, int count)
{
    for (int end = gFrame + count; gFrame < end;)
        Step(application, game);
}

void Click(TApplication* application, TGameRun& game, int x, int y, int wait)
{
    PushPictureMotion(x, y);
    Ticks(application, game, 3);
    PushPictureButton(true, x, y);
    Ticks(application, game, 1);
    PushPictureButton(false, x, y);
    Ticks(application, game, wait);
}

// The same bytes written plainly: a temporary file, then renamed over the target; `durable` flushes
// the file to the disk before the rename and the folder after it, as every save does.
bool PlainWrite(const std::vector<char>& bytes, const fs::path& target, bool durable)
{
    const fs::path temporary = target.string() + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    written = (!durable || sys::FlushFileToDisk(out)) && written;
    written = std::fclose(out) == 0 && written;
    std::error_code error;
    fs::rename(temporary, target, error);
    return written && !error && (!durable || sys::FlushFolderToDisk(target.parent_path()));
}

int SaveBenchMain(TApplication* application, const char*)
{
    benchmark::State& state = *gState;
    TGameRun game;
    game.Start(application);
    GetWindowManager()->RegisterWindowType("Gameplay", &SaveRunner::Create);
    sys::PushWindowEvent(sys::WindowEventKind::FocusGained);
    Ticks(application, game, 60);
    // A player of the bench's own, and the Gatehouse over the menu by its development entry.
    if (TWindowScript* script = GetWindowManager()->GetScript())
        script->DoLuaString("CreateNewUser('Ann'); SaveProfile(); PushModal('gatehouse'); "
                            "ReadFile('scripts/dev/gatehouse.lua'); DoFitToChildren()");
    // Loaded when Odo's greeting (a conversation) or play begins; his lines clicked away.
    const auto runnerState = [] { return gRunner != nullptr ? gRunner->GetGameplayState() : -1; };
    for (int i = 0; i < kWaitLimit && runnerState() != Gameplay::kPlay && runnerState() != 1; ++i)
        Step(application, game);
    for (int line = 0; line < 4 && runnerState() != Gameplay::kPlay; ++line)
        Click(application, game, 400, 120, 70);
    Ticks(application, game, 100);
    // The first visit's end by its events: the key's door opened (the storeroom's objects join
    // the strip, the lamp the goal) and the doorway taken.
    if (gRunner != nullptr)
    {
        gRunner->ActivateEvent("open_door", true);
        Ticks(application, game, 200);
        gRunner->ActivateEvent("goto_storeroom", true);
        for (int i = 0; i < kWaitLimit && runnerState() != Gameplay::kPlay; ++i)
            Step(application, game);
        Ticks(application, game, 200);
    }
    sys::SetCursorPosOverride(false);
    Settings* settings = Settings::Instance();
    const fs::path prefs = gRoot / "data/Tovrix/Murkwell/prefs.dat";
    if (gRunner == nullptr || settings == nullptr ||
        gRunner->GetGameplayState() != Gameplay::kPlay || gRunner->GetActiveScene() == nullptr ||
        std::string(gRunner->GetActiveScene()->GetName().c_str()) != "storeroom")
        gError = "the storeroom was not reached at play";
    else
    {
        double processorMs = 0;
        double closeMs = 0;
        double fileWallMs = 0;
        double plainWallMs = 0;
        double unflushedWallMs = 0;
        size_t fileBytes = 0;
        double switchCloseMs = 0;
        int switches = 0;
        for (auto _ : state)
        {
            const double cpu = ProcessorMs();
            // The calm point: the record rebuilt, then stored in the profile (the file written).
            gRunner->SaveLocationState(false);
            const std::vector<uint8_t>& record = gRunner->GetStateBytes();
            const double wall = WallMs();
            settings->SetPlayerData("gamedata", record.data(), static_cast<int>(record.size()));
            const double written = WallMs();
            processorMs += ProcessorMs() - cpu;
            fileWallMs += written - wall;
            // The close's save: the player record, then the record rebuilt from the state as it
            // stands and stored.
            const double closing = ProcessorMs();
            gRunner->SaveOnClose();
            closeMs += ProcessorMs() - closing;
            // A close just after a door is taken: the close runs the switch to its end (the fade
            // out, the other scene's pictures loaded, the fade in) before it builds the record.
            // The doors are taken there and back in turn.
            gRunner->ActivateEvent(++switches % 2 == 1 ? "goto_gatehouse" : "goto_storeroom", true);
            const double switching = ProcessorMs();
            gRunner->SaveOnClose();
            switchCloseMs += ProcessorMs() - switching;
            if (gRunner->GetGameplayState() != Gameplay::kPlay)
                gError = "the close left the switch under way";

            state.PauseTiming();
            std::ifstream in(prefs, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
            fileBytes = bytes.size();
            state.ResumeTiming();
            const double plain = WallMs();
            if (!PlainWrite(bytes, gRoot / "plain.dat", true))
                gError = "the plain write failed";
            const double unflushed = WallMs();
            if (!PlainWrite(bytes, gRoot / "unflushed.dat", false))
                gError = "the unflushed write failed";
            plainWallMs += unflushed - plain;
            unflushedWallMs += WallMs() - unflushed;
        }
        const auto n = static_cast<double>(state.iterations());
        state.counters["save_ms"] = processorMs / n;
        state.counters["save_share_of_16.7ms"] = processorMs / n / kFrameMs;
        state.counters["close_save_ms"] = closeMs / n;
        state.counters["close_save_share_of_16.7ms"] = closeMs / n / kFrameMs;
        state.counters["close_mid_switch_ms"] = switchCloseMs / n;
        state.counters["close_mid_switch_frames"] = switchCloseMs / n / kFrameMs;
        state.counters["record_bytes"] = static_cast<double>(gRunner->GetStateBytes().size());
        state.counters["file_bytes"] = static_cast<double>(fileBytes);
        state.counters["file_write_ms"] = fileWallMs / n;
        state.counters["file_write_share_of_16.7ms"] = fileWallMs / n / kFrameMs;
        state.counters["plain_write_ms"] = plainWallMs / n;
        state.counters["unflushed_write_ms"] = unflushedWallMs / n;
        state.counters["file_write_to_plain"] = plainWallMs > 0 ? fileWallMs / plainWallMs : 0;
    }
    sys::PushWindowEvent(sys::WindowEventKind::Close);
    game.Run(application);
    game.Stop(application);
    return 0;
}

void BM_GatehouseCalmPointSave(benchmark::State& state)
{
    gRoot = PrepareProgramRun("gatehouse_save");
    gState = &state;
    gError = nullptr;
    gRunner = nullptr;
    gFrame = 0;
    RunProgram("options=start=scripts/mainmenu.lua", &SaveBenchMain);
    if (gError != nullptr)
        state.SkipWithError(gError);
    EndProgramRun(gRoot);
}
BENCHMARK(BM_GatehouseCalmPointSave)->Unit(benchmark::kMicrosecond)->Iterations(400);

// Each sample location's close at its costliest, opened by its development entry: just after each
// of its doors is taken (the switch, a puzzle's scene among them, run to its end before the record
// is built), in turn there and back; and the Crypt closed just after the hearthstone is used on the
// hearth, whose end event the close runs through its fire's fade to the location's completion (one
// fresh run an iteration, the end coming once a run). Reported: the close's processor time, its
// mean and its most, in ms and in 16.7 ms frames (asked: at most 100 ms, 6 frames).
struct CloseShape
{
    const char* entry;
    std::vector<const char*> doors; // empty: the Crypt's end
};
const CloseShape kCloseShapes[] = {
    {"scripts/dev/gatehouse.lua", {"goto_storeroom", "goto_gatehouse"}},
    {"scripts/dev/observatory.lua",
     {"goto_scroll", "goto_observatory", "goto_telescope", "goto_observatory"}},
    {"scripts/dev/crypt.lua", {"goto_altar", "goto_crypt", "goto_vault", "goto_crypt"}},
    {"scripts/dev/crypt.lua", {}},
};
const CloseShape* gShape = nullptr;
int gCloses = 0;
double gCloseMs = 0;
double gMostCloseMs = 0;

void TimeClose(Gameplay& runner)
{
    const double start = ProcessorMs();
    runner.SaveOnClose();
    const double took = ProcessorMs() - start;
    gCloseMs += took;
    gMostCloseMs = std::max(gMostCloseMs, took);
    ++gCloses;
}

int CloseBenchMain(TApplication* application, const char*)
{
    TGameRun game;
    game.Start(application);
    sys::PushWindowEvent(sys::WindowEventKind::FocusGained);
    Ticks(application, game, 240);
    TWindow* top = GetWindowManager()->GetTopModal();
    Gameplay* runner = top != nullptr ? FindGameplay(top) : nullptr;
    // A greeting's lines clicked away.
    for (int line = 0;
         line < 4 && runner != nullptr && runner->GetGameplayState() != Gameplay::kPlay; ++line)
        Click(application, game, 400, 120, 70);
    sys::SetCursorPosOverride(false);
    if (runner == nullptr || runner->GetGameplayState() != Gameplay::kPlay)
        gError = "the location did not come to play";
    else if (gShape->doors.empty())
    {
        runner->ActivateEvent("relight", true);
        TimeClose(*runner);
        if (!runner->IsLocationComplete())
            gError = "the close did not complete the crypt";
    }
    else
        for (auto _ : *gState)
            for (const char* door : gShape->doors)
            {
                runner->ActivateEvent(door, true);
                TimeClose(*runner);
                if (runner->GetGameplayState() != Gameplay::kPlay)
                    gError = "the close left the switch under way";
            }
    sys::PushWindowEvent(sys::WindowEventKind::Close);
    game.Run(application);
    game.Stop(application);
    return 0;
}

void RunCloseBench(benchmark::State& state)
{
    gRoot = PrepareProgramRun("location_close");
    gState = &state;
    gError = nullptr;
    gFrame = 0;
    RunProgram(std::string("options=start=") + gShape->entry, &CloseBenchMain);
    EndProgramRun(gRoot);
}

void BM_LocationCloseAtItsCostliest(benchmark::State& state)
{
    gShape = &kCloseShapes[state.range(0)];
    gCloses = 0;
    gCloseMs = gMostCloseMs = 0;
    if (!gShape->doors.empty())
        RunCloseBench(state);
    else
        for (auto _ : state)
            RunCloseBench(state);
    if (gError != nullptr || gCloses == 0)
        state.SkipWithError(gError != nullptr ? gError : "no close was timed");
    state.counters["close_ms"] = gCloses > 0 ? gCloseMs / gCloses : 0;
    state.counters["close_frames"] = gCloses > 0 ? gCloseMs / gCloses / kFrameMs : 0;
    state.counters["most_close_ms"] = gMostCloseMs;
    state.counters["most_close_frames"] = gMostCloseMs / kFrameMs;
}
BENCHMARK(BM_LocationCloseAtItsCostliest)
    ->ArgName("gatehouse_observatory_crypt_cryptend")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);
BENCHMARK(BM_LocationCloseAtItsCostliest)
    ->ArgName("gatehouse_observatory_crypt_cryptend")
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

} // namespace gatehouse_save_bench
