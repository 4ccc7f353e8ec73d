// The location check's play in the game: the program's own start-up with a first screen that opens
// the location as the development entries do (no tutorial prompts), on the headless display with
// the fixed clock, in a data folder of its own. Every move goes through the runner's mouse
// handlers at a point where the entity's own hit test takes it; between moves the game's frames
// run at a long step, so its animations and waits end at once.
#include "location_play.h"

#include "framework/adventure/entities/gameplay_area.h"
#include "framework/adventure/entities/gameplay_item.h"
#include "framework/adventure/hud/gameplay_hud.h"
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/adventure/player_data.h"
#include "framework/adventure/runner/gameplay.h"
#include "framework/adventure/scene/gameplay_event.h"
#include "framework/adventure/scene/gameplay_scene.h"
#include "framework/core/settings.h"
#include "game/game_main.h"
#include "game/minigames/puzzles/puzzle_scene.h"
#include "platform/config/config.h"
#include "platform/files/file_layer.h"
#include "platform/log.h"
#include "platform/shell/application.h"
#include "platform/shell/platform_main.h"
#include "render/textures/texture.h"
#include "script/script.h"
#include "sys/clock.h"
#include "sys/window/events.h"
#include "sys/window/window.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace locationplay
{
class Driver;

namespace
{

// The logical names of the first screen the check's start-up opens, which opens the location as
// often as the check asks, and of the location's screen.
constexpr const char kOpener[] = "scripts/__locationcheck_play.lua";
constexpr const char kLocationScreen[] = "scripts/__locationcheck_location.lua";
// Frames the game gets to come to rest after a move: at the long step, a minute of play.
constexpr int kMostTicks = 1200;
constexpr uint32_t kStepMs = 100;
// Where the HUD's bar begins; the picture above it takes the scene's clicks.
constexpr int kPictureBottom = 500;
constexpr int kGrid = 3;
constexpr int kCoarseGrid = 12;

std::string gOpenerText;
std::string gLocationText;
// The record's key in the player's data (the runner's own).
constexpr const char kRecordKey[] = "gamedata";

// Opens the location over the first screen, from `record` as a player's return does (the
// runner's first frame reads it back from the player's data), or fresh when there is none.
void OpenLocation(const std::vector<uint8_t>& record)
{
    Settings* settings = Settings::Instance();
    if (settings != nullptr && !record.empty())
    {
        if (settings->GetNumUsers() == 0)
        {
            settings->CreateNewUser("check");
            settings->SetCurrentUser(0);
        }
        settings->SetPlayerData(kRecordKey, record.data(), static_cast<int>(record.size()), false);
    }
    // The check plays as a player who has seen every tutorial prompt: the location keeps its
    // prompts' table as the game gives it, and none of them waits for a click.
    if (PlayerData* player = PlayerData::Instance())
        for (int prompt = 0; prompt < 32; ++prompt)
            player->SetTutorialShown(prompt);
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr || manager->GetScript() == nullptr)
        return;
    const std::string open = std::string("PushModal(\"") + kLocationScreen + "\") ReadFile(\"" +
                             kLocationScreen + "\") DoFitToChildren()";
    manager->GetScript()->DoLuaString(open.c_str());
}

// Which ways a player's click takes, by the way's area, as play last showed their scenes: the game
// keeps no picture of a scene it does not show, so a way is known once its scene has been shown,
// and one not yet seen is taken to be walked.
using Clicks = std::map<std::string, bool>;

// Whether play walks through `way`, switched on where it stands (`open`), as far as it knows.
bool Walked(const Way& way, const std::set<std::string>& open, const Clicks& clicks)
{
    const auto known = clicks.find(way.area);
    return way.plain && open.count(way.area) != 0 && (known == clicks.end() || known->second);
}

// What a session does once the location is in play; false when the game ended early.
using Session = std::function<void(Driver&)>;
Session* gSession = nullptr;

Gameplay* FindGameplayIn(TWindow* window)
{
    if (window == nullptr)
        return nullptr;
    if (window->IsKindOf(Gameplay::GetClassId()))
        return static_cast<Gameplay*>(window);
    for (TWindow* child : window->GetChildren())
        if (Gameplay* found = FindGameplayIn(child))
            return found;
    return nullptr;
}

Gameplay* FindGameplay()
{
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr)
        return nullptr;
    for (TModalWindow* modal : manager->GetModals())
        if (Gameplay* found = FindGameplayIn(modal))
            return found;
    return nullptr;
}

bool Done(Gameplay* gameplay)
{
    return gameplay->IsLocationComplete() || gameplay->IsLocationDone();
}

} // namespace

// Drives one open location.
class Driver
{
public:
    Driver(TApplication* application, TGameRun& game) : mApplication(application), mGame(game) {}

    bool Ended() const { return mEnded; }
    Clicks& WayClicks() { return mClicks; }
    bool Finished() const { return mFinished; }
    Gameplay* Play() { return mGameplay; }

    void Tick()
    {
        if (mEnded)
            return;
        TPlatformEvent event;
        mApplication->NextEvent(&event);
        if (!mGame.Handle(event))
            mEnded = true;
    }

    // Runs the game until its location rests where a player's click counts; false when it ends,
    // closes or never rests.
    bool Settle()
    {
        for (int tick = 0; tick < kMostTicks && !mEnded; ++tick)
        {
            Gameplay* gameplay = FindGameplay();
            if (gameplay == nullptr && mGameplay != nullptr)
                break;
            mGameplay = gameplay;
            if (gameplay != nullptr && Done(gameplay))
            {
                mFinished = true;
                return false;
            }
            if (gameplay != nullptr && gameplay->GetGameplayState() == Gameplay::kConversation)
            {
                // A line waits for the player's click.
                Press(TPoint{400, 250});
            }
            else if (gameplay != nullptr && Rests(*gameplay))
            {
                if (++mCalm >= 2)
                {
                    mCalm = 0;
                    return true;
                }
            }
            else
            {
                mCalm = 0;
            }
            Tick();
        }
        if (mGameplay != nullptr && FindGameplay() == mGameplay && Done(mGameplay))
            mFinished = true;
        mGameplay = FindGameplay();
        return false;
    }

    // Closes the location and opens it again from `record`, as a player's return does; false
    // when the game did not come back to rest.
    bool Reopen(const std::vector<uint8_t>& record)
    {
        TWindowManager* manager = GetWindowManager();
        if (manager == nullptr || mGameplay == nullptr)
            return false;
        const TString old = mGameplay->GetIdString();
        // The location's own modal is the top one holding it: the others hold it as their child.
        for (TModalWindow* modal : manager->GetModals())
            if (FindGameplayIn(modal) == mGameplay)
            {
                manager->PostMessage(new TMessage(kCloseWindow, modal->GetIdString()));
                break;
            }
        for (int tick = 0; tick < kMostTicks && !mEnded && FindGameplay() != nullptr; ++tick)
            Tick();
        TTexture::RewindKeptTextures();
        OpenLocation(record);
        mGameplay = nullptr;
        mFinished = false;
        mCalm = 0;
        for (int tick = 0; tick < kMostTicks && !mEnded; ++tick)
        {
            Tick();
            Gameplay* gameplay = FindGameplay();
            if (gameplay != nullptr && gameplay->GetIdString() != old)
                return Settle();
        }
        return false;
    }

    // A click at `point` of the picture through the runner's own mouse handlers, the pointer
    // there as the settings keep it; the road takes it at the next frame.
    void Press(TPoint point)
    {
        Point(point);
        mGameplay->OnMouseDown(point);
        mGameplay->OnMouseUp(point);
        Tick();
    }

    // Points the pointer at `point` for a frame, as a hand does before it clicks.
    void Point(TPoint point)
    {
        if (Settings* settings = Settings::Instance())
        {
            settings->mMouseX = point.x;
            settings->mMouseY = point.y;
        }
        Tick();
    }

private:
    static bool Rests(Gameplay& gameplay)
    {
        const int32_t state = gameplay.GetGameplayState();
        return (state == Gameplay::kPlay || state == Gameplay::kMinigame) &&
               gameplay.IsStorableMoment() && gameplay.GetPendingConversation().Length() == 0 &&
               gameplay.GetNextEvent() == nullptr && !gameplay.IsInputLocked() &&
               !gameplay.IsHudBusy();
    }

    TApplication* mApplication;
    TGameRun& mGame;
    Gameplay* mGameplay = nullptr;
    bool mEnded = false;
    bool mFinished = false;
    int mCalm = 0;
    Clicks mClicks;
};

namespace
{

// The log of the check's start-up of the game, while the platform has it.
std::string gLogPath;

int CheckMain(TApplication* application, const char*)
{
    gLogPath = GetLogPath().c_str();
    // The opener is no file of the author's folder: the file layer serves it from memory, once
    // the platform has mapped the folder.
    RegisterMemoryFileName(TString("assets/") + kOpener, gOpenerText.data(),
                           static_cast<uint32_t>(gOpenerText.size()));
    RegisterMemoryFileName(TString("assets/") + kLocationScreen, gLocationText.data(),
                           static_cast<uint32_t>(gLocationText.size()));
    TGameRun game;
    if (game.Start(application))
    {
        Driver driver(application, game);
        sys::PushWindowEvent(sys::WindowEventKind::FocusGained);
        // The play draws nothing (no move reads a drawn pixel: the hit tests read the pictures'
        // masks), and a location opened again finds its pictures already read.
        if (TWindowManager* manager = GetWindowManager())
            manager->SetDrawingSuspended(true);
        TTexture::KeepFileTextures(true);
        driver.Tick();
        OpenLocation({});
        if (driver.Settle() || driver.Finished())
            (*gSession)(driver);
    }
    TTexture::KeepFileTextures(false);
    game.Stop(application);
    sys::SetCursorPosOverride(false);
    return 0;
}

// Why the game ended before the location came to play, as its log says it: the line that says
// the game stops (a script that failed), or else its last error line (a fatal report's); empty
// when the log says neither.
std::string WhyItStopped(const std::string& log)
{
    std::ifstream in(log);
    std::string stops;
    std::string last;
    for (std::string line; std::getline(in, line);)
    {
        // After the time the line was written.
        const size_t said = line.find(": ");
        const std::string text = said == std::string::npos ? line : line.substr(said + 2);
        if (stops.empty() && text.find("the game stops") != std::string::npos)
            stops = text;
        if (text.rfind("ERROR:", 0) == 0)
            last = text;
    }
    std::string why = stops.empty() ? last : stops;
    while (why.rfind("ERROR:", 0) == 0)
        why = why.substr(why.find_first_not_of(' ', 6) == std::string::npos
                             ? why.size()
                             : why.find_first_not_of(' ', 6));
    // The source's own place is the engine's, not the author's.
    const size_t source = why.find("   FILE:");
    return source == std::string::npos ? why : why.substr(0, source);
}

// One start of the game on the location, `session` run once it is in play; false when the game
// could not be started. `stopped` takes the game's word on why it ended before play.
void RunSession(const std::string& assets, const std::string& location, Session session,
                std::string* stopped = nullptr)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::absolute(fs::path(assets)).parent_path();
    char folder[] = "/tmp/locationcheck.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return;
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_RUNTIME_DIR", folder, 1);
    if (std::getenv("SDL_VIDEODRIVER") == nullptr)
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (std::getenv("SDL_AUDIODRIVER") == nullptr)
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The location's own script, with the game's tables (its tutorial prompts among them, which
    // the player of the check has all seen).
    gLocationText = "ReadFile(\"" + location + "\")\n";
    // The first screen stays empty under the location, which opens over it as often as the
    // check asks: its close never ends the program.
    gOpenerText = "-- the location check's first screen\n";
    sys::SetManualClock(true, 1000);
    sys::SetFixedStepMs(kStepMs);
    sys::FlushInput();
    ClearConfig();
    SetGameIdentity();
    LinkGameToPlatform();
    gSession = &session;
    const std::string commandLine =
        "--multiple -wd=" + root.string() + " options=start=" + std::string(kOpener);
    gLogPath.clear();
    PlatformMain(nullptr, nullptr, commandLine.c_str(), 1, &CheckMain, false);
    if (stopped != nullptr && !gLogPath.empty())
        *stopped = WhyItStopped(gLogPath);
    gSession = nullptr;
    UnlinkGameFromPlatform();
    ClearConfig();
    sys::SetFixedStepMs(0);
    sys::SetManualClock(false);
    std::error_code error;
    fs::remove_all(folder, error);
}

// A point of the picture above `bottom`, within `rect`, where `takes` holds: the one nearest the
// middle of all such points, so that a click lands well inside what takes it. A coarse look
// first (each point tried is a hit test of every entity), the fine one only where it finds none.
std::optional<TPoint> FindPoint(TRect rect, int bottom, const std::function<bool(TPoint)>& takes)
{
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, 800);
    rect.bottom = std::min(rect.bottom, bottom);
    for (const int grid : {kCoarseGrid, kGrid})
    {
        std::vector<TPoint> points;
        long sumX = 0;
        long sumY = 0;
        for (int y = rect.top; y < rect.bottom; y += grid)
            for (int x = rect.left; x < rect.right; x += grid)
                if (takes(TPoint{x, y}))
                {
                    points.push_back(TPoint{x, y});
                    sumX += x;
                    sumY += y;
                }
        if (points.empty())
            continue;
        const long midX = sumX / static_cast<long>(points.size());
        const long midY = sumY / static_cast<long>(points.size());
        const auto distance = [&](const TPoint& p)
        { return (p.x - midX) * (p.x - midX) + (p.y - midY) * (p.y - midY); };
        return *std::min_element(points.begin(), points.end(),
                                 [&](const TPoint& a, const TPoint& b)
                                 { return distance(a) < distance(b); });
    }
    return std::nullopt;
}

// What the road gives a plain click at `point` of the shown scene: an object lying there while the
// hand is free (or holds one that nothing else takes back, which a click trades), else the first
// item found there, else the last area drawn there.
const void* TakerOfClick(Gameplay& gameplay, TPoint point)
{
    GameplayScene* scene = gameplay.GetActiveScene();
    if (scene == nullptr)
        return nullptr;
    const TVec2 at(static_cast<float>(point.x), static_cast<float>(point.y));
    const GameplayInventory* held = gameplay.GetHeldInventory();
    const bool trades = held != nullptr && !held->CanBePlacedInHud() &&
                        gameplay.FindScene(held->GetHomeScene()) == nullptr;
    const std::vector<GameplayInventory*> lying =
        held == nullptr || trades ? scene->GetInventoryAt(at) : std::vector<GameplayInventory*>();
    for (auto it = lying.rbegin(); it != lying.rend(); ++it)
    {
        GameplayArea* holder = scene->FindAreaHolding(*it);
        if (*it != held && (holder == nullptr || !holder->HoldsCorrectInventory()))
            return *it;
    }
    for (GameplayItem* item : scene->GetItems())
        if ((item->GetFlags() & GameplayEntity::kActive) != 0 &&
            (item->GetFlags() & GameplayItem::kFound) == 0 && item->HitTest(at, TDrawSpec()))
            return item;
    const std::vector<GameplayArea*>& areas = scene->GetAreas();
    for (auto it = areas.rbegin(); it != areas.rend(); ++it)
        if (((*it)->GetFlags() & GameplayEntity::kActive) != 0 && !(*it)->HoldsCorrectInventory() &&
            (*it)->HitTest(at))
            return *it;
    return nullptr;
}

// Whether the game takes a click on the area: switched on (the game switches a completed area
// off).
bool AreaOpen(const GameplayArea& area)
{
    return (area.GetFlags() & GameplayEntity::kActive) != 0;
}

// Whether a click takes `area` of the shown scene: a point of it on the picture above the HUD's
// bar where the scene gives the click to it (a way drawn under the bar, or under what takes the
// clicks there, is never walked).
bool TakesAClick(Gameplay& gameplay, GameplayArea& area)
{
    return FindPoint(area.GetRect(TDrawSpec()), kPictureBottom,
                     [&](TPoint p) { return TakerOfClick(gameplay, p) == &area; })
        .has_value();
}

// The ways switched on where play stands (the game switches a completed area off), each of the
// shown scene noted in `clicks` as a click takes it or not.
std::set<std::string> OpenWays(Gameplay& gameplay, const std::vector<Way>& ways, Clicks& clicks)
{
    std::set<std::string> open;
    GameplayScene* shown = gameplay.GetActiveScene();
    for (const Way& way : ways)
    {
        GameplayArea* area = gameplay.FindArea(TString(way.area.c_str()));
        if (area == nullptr || !AreaOpen(*area))
            continue;
        open.insert(way.area);
        if (shown != nullptr && shown->GetName() == TString(way.from.c_str()))
            clicks[way.area] = TakesAClick(gameplay, *area);
    }
    return open;
}

GameplayArea* AreaInScene(Gameplay& gameplay, const std::string& name)
{
    GameplayScene* scene = gameplay.GetActiveScene();
    if (scene == nullptr)
        return nullptr;
    for (GameplayArea* area : scene->GetAreas())
        if (area->GetName() == TString(name.c_str()))
            return area;
    return nullptr;
}

std::string SceneName(Gameplay& gameplay)
{
    return gameplay.GetActiveScene() != nullptr ? gameplay.GetActiveScene()->GetName().c_str() : "";
}

// What tells two moments of play apart: the record without its play time, nor the highlight of
// the area the pointer rests on. A used object's bytes are said as the game reads them back (used,
// and nothing else), since in play they still hold where it last was.
std::string KeyOf(Gameplay& gameplay)
{
    std::vector<std::pair<GameplayArea*, uint8_t>> lit;
    for (const std::shared_ptr<GameplayScene>& scene : gameplay.GetScenes())
        for (GameplayArea* area : scene->GetAreas())
            if ((area->GetFlags() & GameplayArea::kHilighted) != 0)
            {
                lit.emplace_back(area, area->GetFlags());
                area->SetFlags(static_cast<uint8_t>(area->GetFlags() & ~GameplayArea::kHilighted));
            }
    std::vector<uint8_t> record = gameplay.RecordNow();
    for (const auto& [area, flags] : lit)
        area->SetFlags(flags);
    size_t at = Gameplay::kRecordHeadBytes +
                (gameplay.GetHud() != nullptr ? gameplay.GetHud()->GetSavedStateSize() : 0);
    for (size_t n = 0; n < gameplay.GetInventory().size(); ++n)
    {
        if (at + GameplayInventory::kSavedStateSize > record.size())
            break;
        if ((record[at] & GameplayInventory::kUsed) != 0)
        {
            std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(at),
                        GameplayInventory::kSavedStateSize, 0);
            record[at] = GameplayInventory::kUsed;
        }
        at += GameplayInventory::kSavedStateSize;
    }
    return record.size() > 4 ? std::string(record.begin() + 4, record.end()) : std::string();
}

// A plain click on `area` of the shown scene, and the game's play after it; the departure, or
// empty.
std::string ClickArea(Driver& driver, GameplayArea& area, const std::string& what)
{
    Gameplay& gameplay = *driver.Play();
    const std::optional<TPoint> point =
        FindPoint(area.GetRect(TDrawSpec()), kPictureBottom,
                  [&](TPoint p) { return TakerOfClick(gameplay, p) == &area; });
    if (!point)
        return what + ": no point of it takes a click (it is covered, or off the picture)";
    const std::string before = KeyOf(gameplay) + SceneName(gameplay);
    const bool talks = area.GetClickDialog().Length() > 0;
    driver.Point(*point);
    driver.Press(*point);
    if (!driver.Settle() && !driver.Finished())
        return what + ": the game's play did not come to rest after its click";
    if (!driver.Finished() && !talks && driver.Play() != nullptr &&
        KeyOf(*driver.Play()) + SceneName(*driver.Play()) == before)
        return what + ": the game's click on it changed nothing";
    return std::string();
}

// Walks through the ways switched on to `scene`; the departure, or empty.
std::string WalkTo(Driver& driver, const std::string& scene, const std::vector<Way>& ways)
{
    for (int walk = 0; walk < 32; ++walk)
    {
        Gameplay* gameplay = driver.Play();
        if (gameplay == nullptr)
            return "scene " + scene + ": the game closed the location on the way";
        const std::string here = SceneName(*gameplay);
        if (here == scene || scene.empty())
            return std::string();
        // The ways open now, scene by scene, as the runner holds them.
        std::map<std::string, std::string> firstWay{{here, ""}};
        const std::set<std::string> open = OpenWays(*gameplay, ways, driver.WayClicks());
        std::deque<std::string> queue{here};
        while (!queue.empty() && firstWay.count(scene) == 0)
        {
            const std::string from = queue.front();
            queue.pop_front();
            for (const Way& way : ways)
            {
                if (way.from != from || firstWay.count(way.to) != 0 ||
                    !Walked(way, open, driver.WayClicks()))
                    continue;
                firstWay[way.to] = from == here ? way.area : firstWay[from];
                queue.push_back(way.to);
            }
        }
        if (firstWay.count(scene) == 0)
            return "scene " + scene +
                   ": no way switched on and not completed leads there from "
                   "scene " +
                   here;
        GameplayArea* way = AreaInScene(*gameplay, firstWay[scene]);
        if (way == nullptr)
            return "area " + firstWay[scene] + ": it is not in scene " + here;
        const std::string said = ClickArea(driver, *way, "area " + firstWay[scene]);
        if (!said.empty() || driver.Finished())
            return said;
    }
    return "scene " + scene + ": the walk there goes round";
}

// Takes `object` into the hand from the strip or the scene; the departure, or empty.
std::string TakeObject(Driver& driver, const std::string& name)
{
    Gameplay& gameplay = *driver.Play();
    GameplayInventory* object = gameplay.FindInventory(TString(name.c_str()));
    if (object == nullptr)
        return "inventory " + name + ": the location has no such object";
    if (gameplay.GetHeldInventory() == object)
        return std::string();
    if (gameplay.GetHeldInventory() != nullptr)
        return "inventory " + name + ": the hand holds inventory " +
               gameplay.GetHeldInventory()->GetName().c_str() + ", which nothing takes back";
    GameplayHud* hud = gameplay.GetHud();
    for (int scroll = 0; scroll < 2; ++scroll)
    {
        if (hud != nullptr && hud->HasInventory(object->GetName()))
        {
            const std::optional<TPoint> point =
                FindPoint(TRect(0, kPictureBottom, 800, 600), 600,
                          [&](TPoint p) { return hud->FindInventoryAt(p) == object; });
            if (point)
            {
                if (!object->IsWhole())
                    return "inventory " + name + ": it is not whole in the strip";
                // The strip's click takes a whole object shown there into the hand: the road's
                // own take.
                driver.Point(*point);
                gameplay.EquipInventory(object);
                gameplay.SetCursorPickup();
                if (gameplay.GetHeldInventory() != object)
                    return "inventory " + name + ": the game did not take it from the strip";
                driver.Tick();
                return std::string();
            }
            hud->ScrollToInventory(object);
            driver.Settle();
            continue;
        }
        GameplayScene* scene = gameplay.GetActiveScene();
        if (scene != nullptr)
        {
            const std::optional<TPoint> point =
                FindPoint(TRect(0, 0, 800, kPictureBottom), kPictureBottom,
                          [&](TPoint p) { return TakerOfClick(gameplay, p) == object; });
            if (point)
            {
                driver.Press(*point);
                if (gameplay.GetHeldInventory() != object)
                    return "inventory " + name +
                           ": the game's click on it in the scene did "
                           "not take it";
                driver.Tick();
                return std::string();
            }
        }
        break;
    }
    return "inventory " + name +
           ": it is neither in the strip nor lying where a click takes it "
           "in scene " +
           SceneName(gameplay);
}

// One step of an order; the departure, or empty.
std::string MakeStep(Driver& driver, const Step& step, const std::vector<Way>& ways)
{
    std::string said = WalkTo(driver, step.scene, ways);
    if (!said.empty() || driver.Finished())
        return said;
    Gameplay& gameplay = *driver.Play();
    const TString name(step.name.c_str());
    if (step.kind == "item")
    {
        GameplayItem* item = gameplay.FindItem(name);
        GameplayScene* scene = gameplay.GetActiveScene();
        if (item == nullptr || scene == nullptr)
            return "item " + step.name + ": the location has no such item";
        if ((item->GetFlags() & GameplayEntity::kActive) == 0)
            return "item " + step.name + ": the game has not switched it on";
        // Where its picture is drawn, about its registration point: a point just off the
        // picture or under the bar may still show part of it, which a click finds.
        const std::optional<TPoint> point =
            FindPoint(item->GetPictureBox(), kPictureBottom,
                      [&](TPoint p) { return TakerOfClick(gameplay, p) == item; });
        if (!point)
            return "item " + step.name + ": no point of it on the picture takes a click";
        driver.Press(*point);
        driver.Settle();
        if (!item->IsFound() && !driver.Finished())
            return "item " + step.name + ": the game's click on it did not find it";
        return std::string();
    }
    if (step.kind == "take")
    {
        GameplayInventory* object = gameplay.FindInventory(name);
        if (object == nullptr || (object->GetFlags() & GameplayInventory::kInScene) == 0)
            return "inventory " + step.name + ": it does not lie in scene " + SceneName(gameplay);
        said = TakeObject(driver, step.name);
        if (!said.empty())
            return said;
        if (!driver.Settle() && !driver.Finished())
            return "inventory " + step.name +
                   ": the game's play did not come to rest after it was taken up";
        return std::string();
    }
    if (step.kind == "area" || step.kind == "use")
    {
        if (step.kind == "use")
        {
            said = TakeObject(driver, step.object);
            if (!said.empty())
                return said;
        }
        GameplayArea* area = AreaInScene(gameplay, step.name);
        if (area == nullptr)
            return "area " + step.name + ": it is not in scene " + SceneName(gameplay);
        if ((area->GetFlags() & GameplayEntity::kActive) == 0)
            return "area " + step.name + ": the game has it switched off";
        if (step.kind == "area")
            said = ClickArea(driver, *area, "area " + step.name);
        else
        {
            const std::optional<TPoint> point =
                FindPoint(area->GetRect(TDrawSpec()), kPictureBottom,
                          [&](TPoint p)
                          {
                              const TVec2 at(static_cast<float>(p.x), static_cast<float>(p.y));
                              return area->HitTest(at);
                          });
            if (!point)
                return "area " + step.name + ": no point of it on the picture takes inventory " +
                       step.object;
            GameplayInventory* object = gameplay.FindInventory(TString(step.object.c_str()));
            driver.Point(*point);
            driver.Press(*point);
            if (!driver.Settle() && !driver.Finished())
                return "area " + step.name +
                       ": the game's play did not come to rest after the "
                       "use of inventory " +
                       step.object;
            if (!driver.Finished() && driver.Play() != nullptr &&
                driver.Play()->GetHeldInventory() == object)
                return "area " + step.name + ": the game did not take inventory " + step.object +
                       " on it";
        }
        return said;
    }
    if (step.kind == "puzzle")
    {
        if (SceneName(gameplay) != step.scene)
            return "puzzle scene " + step.scene + ": the game does not show it";
        RunGameplayActivateEvent(TString(step.object.c_str()));
        if (!driver.Settle() && !driver.Finished())
            return "puzzle scene " + step.scene +
                   ": the game's play did not come to rest after "
                   "its event " +
                   step.object;
        return std::string();
    }
    if (step.kind == "armed" || step.kind == "letgo")
    {
        const std::optional<TPoint> point =
            FindPoint(TRect(0, 0, 800, kPictureBottom), kPictureBottom,
                      [&](TPoint p) { return TakerOfClick(gameplay, p) == nullptr; });
        const TPoint at = point.value_or(TPoint{400, 250});
        driver.Point(at);
        driver.Press(at);
        if (!driver.Settle() && !driver.Finished())
            return "event " + step.name + ": the game's play did not come to rest after the click";
        if (step.kind == "letgo" && !driver.Finished() && driver.Play() != nullptr &&
            driver.Play()->GetHeldInventory() != nullptr &&
            driver.Play()->GetHeldInventory()->GetName() == name)
            return "inventory " + step.name + ": the game's click on nothing did not let it go";
        return std::string();
    }
    return "a step of an unknown kind " + step.kind;
}

// The objects the hand can use where play rests: whole in the strip, lying in the scene shown, or
// held.
std::vector<GameplayInventory*> UsableObjects(Gameplay& gameplay)
{
    std::vector<GameplayInventory*> usable;
    GameplayScene* scene = gameplay.GetActiveScene();
    GameplayHud* hud = gameplay.GetHud();
    for (const std::shared_ptr<GameplayInventory>& object : gameplay.GetInventory())
    {
        const bool inStrip =
            hud != nullptr && hud->HasInventory(object->GetName()) && object->IsWhole();
        const bool lying = scene != nullptr &&
                           (object->GetFlags() & GameplayInventory::kInScene) != 0 &&
                           object->GetHomeScene() == scene->GetName();
        if (inStrip || lying || gameplay.GetHeldInventory() == object.get())
            usable.push_back(object.get());
    }
    return usable;
}

// The moves the game offers where it rests, as steps: a click armed for an event takes every click;
// else the finds that run no event, one at a time (they change nothing else, so the order among
// them and the other moves is no choice); else every find, every plain click that runs something,
// every object usable on an area that takes it, and the puzzle shown solved.
std::vector<Step> Moves(Gameplay& gameplay, const std::map<std::string, std::string>& solves,
                        const std::vector<Way>& ways)
{
    std::vector<Step> moves;
    GameplayScene* scene = gameplay.GetActiveScene();
    if (scene == nullptr)
        return moves;
    const std::string here = scene->GetName().c_str();
    if (gameplay.GetDeferredEvent() != nullptr)
        return {{"armed", gameplay.GetDeferredEvent()->GetName().c_str(), "", ""}};
    // The objects lying here that a free hand takes up: one only the hand holds, to carry it to
    // where it is used, and any that lies over an item no click reaches, which a click finds
    // while the object is held.
    std::vector<GameplayInventory*> lying;
    if (gameplay.GetHeldInventory() == nullptr)
        for (GameplayInventory* object : scene->GetPlacedInventory())
        {
            GameplayArea* holder = scene->FindAreaHolding(object);
            if ((object->GetFlags() & GameplayInventory::kShown) != 0 &&
                (holder == nullptr || !holder->HoldsCorrectInventory()))
                lying.push_back(object);
        }
    std::set<GameplayInventory*> covering;
    for (GameplayItem* item : scene->GetItems())
    {
        if ((item->GetFlags() & GameplayEntity::kActive) == 0 || item->IsFound())
            continue;
        const TRect box = item->GetPictureBox();
        if (!FindPoint(box, kPictureBottom,
                       [&](TPoint p) { return TakerOfClick(gameplay, p) == item; }))
        {
            for (GameplayInventory* object : lying)
            {
                const TRect over = object->GetRect();
                if (box.left < over.right && over.left < box.right && box.top < over.bottom &&
                    over.top < box.bottom)
                    covering.insert(object);
            }
            continue;
        }
        GameplayInventory* object = gameplay.FindInventory(item->GetInventoryName());
        const Step find{"item", item->GetName().c_str(), "", here};
        // A find that runs nothing changes nothing but itself: where it is made among the
        // other moves is no choice.
        if (object != nullptr && object->GetEventName().Length() == 0)
            return {find};
        moves.push_back(find);
    }
    std::vector<Step> takes;
    for (GameplayInventory* object : lying)
        if (!object->CanBePlacedInHud() || covering.count(object) != 0)
            takes.push_back({"take", object->GetName().c_str(), "", here});
    std::vector<Step> walks;
    std::vector<Step> talks;
    const std::vector<GameplayInventory*> usable = UsableObjects(gameplay);
    for (GameplayArea* area : scene->GetAreas())
    {
        if ((area->GetFlags() & GameplayEntity::kActive) == 0 || area->HoldsCorrectInventory())
            continue;
        const Step click{"area", area->GetName().c_str(), "", here};
        const bool way = std::any_of(
            ways.begin(), ways.end(),
            [&](const Way& w) { return w.plain && area->GetName() == TString(w.area.c_str()); });
        if (area->HasEventForInventory("default"))
            (way ? walks : moves).push_back(click);
        else if (area->GetClickDialog().Length() > 0)
            talks.push_back(click);
        for (GameplayInventory* object : usable)
            if (area->HasEventForInventory(object->GetName()) || area->CanHoldInventory(object))
                moves.push_back({"use", area->GetName().c_str(), object->GetName().c_str(), here});
    }
    const auto solve = solves.find(here);
    if (solve != solves.end())
    {
        // "<event>" or "<event>\t<area>": a puzzle that starts once the area is completed.
        const size_t tab = solve->second.find('\t');
        GameplayArea* needs =
            tab == std::string::npos
                ? nullptr
                : gameplay.FindArea(TString(solve->second.substr(tab + 1).c_str()));
        if (tab == std::string::npos ||
            (needs != nullptr && (needs->GetFlags() & GameplayArea::kCompleted) != 0))
            moves.push_back({"puzzle", here, solve->second.substr(0, tab), here});
    }
    // A hand that holds an object lets go of it at a click on nothing: in its scene the object
    // lies where the hand was, away from it the strip takes it, or, one the strip does not take,
    // its scene.
    if (GameplayInventory* held = gameplay.GetHeldInventory())
        talks.push_back({"letgo", held->GetName().c_str(), "", here});
    // A walk changes nothing but the scene shown, and a click that only talks changes nothing
    // the record holds: what can be done here is tried first, and an object is taken up to be
    // carried once nothing else is left here.
    moves.insert(moves.end(), takes.begin(), takes.end());
    moves.insert(moves.end(), walks.begin(), walks.end());
    moves.insert(moves.end(), talks.begin(), talks.end());
    return moves;
}

std::string Said(const Step& step)
{
    return step.kind + " " + step.name + (step.object.empty() ? "" : " " + step.object);
}

} // namespace

namespace
{

// The scenes play could walk to from `from` that it cannot from `to`, as a turn's fact ("turn
// walk\t<to>\t<scenes between commas>"); empty when none.
std::string LeftBehind(const std::set<std::string>& from, const std::set<std::string>& to,
                       const std::string& scene)
{
    std::string lost;
    for (const std::string& name : from)
        if (to.count(name) == 0)
            lost += (lost.empty() ? "" : ",") + name;
    return lost.empty() ? lost : "turn walk\t" + scene + "\t" + lost;
}

// The scenes play can walk to from `start`, through the ways `open` that a click takes.
std::set<std::string> Reachable(const std::set<std::string>& open, const Clicks& clicks,
                                const std::vector<Way>& ways, const std::string& start)
{
    std::set<std::string> reach{start};
    std::deque<std::string> queue{start};
    while (!queue.empty())
    {
        const std::string from = queue.front();
        queue.pop_front();
        for (const Way& way : ways)
            if (way.from == from && Walked(way, open, clicks) && reach.insert(way.to).second)
                queue.push_back(way.to);
    }
    return reach;
}

// What the game holds where play rests, as facts: the scene shown, the areas switched on and
// completed, the items found, the objects the hand can use, and each group whose areas are all
// done (completed, or holding what they take).
void Observe(Gameplay& gameplay, std::set<std::string>& facts)
{
    facts.insert("scene " + SceneName(gameplay));
    std::map<std::string, bool> groups;
    for (const std::shared_ptr<GameplayScene>& scene : gameplay.GetScenes())
    {
        for (GameplayArea* area : scene->GetAreas())
        {
            const std::string name = area->GetName().c_str();
            const bool done = (area->GetFlags() & GameplayArea::kCompleted) != 0;
            if (AreaOpen(*area))
                facts.insert("on " + name);
            if (done)
                facts.insert("done " + name);
            if (area->GetGroupId().Length() > 0)
            {
                const auto [at, fresh] = groups.emplace(area->GetGroupId().c_str(), true);
                at->second = at->second && (done || area->HoldsCorrectInventory());
            }
        }
        for (GameplayItem* item : scene->GetItems())
            if (item->IsFound())
                facts.insert(std::string("found ") + item->GetName().c_str());
    }
    // An object lying in the scene counts where a click takes it.
    for (GameplayInventory* object : UsableObjects(gameplay))
        if (object == gameplay.GetHeldInventory() ||
            (object->GetFlags() & GameplayInventory::kInScene) == 0 ||
            FindPoint(TRect(0, 0, 800, kPictureBottom), kPictureBottom,
                      [&](TPoint p) { return TakerOfClick(gameplay, p) == object; }))
            facts.insert(std::string("usable ") + object->GetName().c_str());
    for (const auto& [group, done] : groups)
        if (done)
            facts.insert("groupdone " + group);
}

} // namespace

Played SearchPlay(const std::string& assets, const std::string& location,
                  const std::vector<Way>& ways, const std::map<std::string, std::string>& solves,
                  size_t mostStates, const std::vector<Step>& from)
{
    Played played;
    std::set<std::string> visited;
    std::string stopped;
    Gameplay::SetEventWatch([&](const TString& name)
                            { played.facts.insert(std::string("ran ") + name.c_str()); });
    RunSession(
        assets, location,
        [&](Driver& driver)
        {
            // Whatever the search comes to, the ways it saw no click take are facts of its play.
            struct Noted
            {
                Driver& driver;
                Played& played;
                ~Noted()
                {
                    for (const auto& [way, taken] : driver.WayClicks())
                        if (!taken)
                            played.facts.insert("noclick " + way);
                }
            } noted{driver, played};
            played.opened = true;
            for (const Step& step : from)
            {
                if (driver.Finished())
                    break;
                played.departure = MakeStep(driver, step, ways);
                if (!played.departure.empty())
                    return;
                ++played.taken;
            }
            if (driver.Finished())
            {
                played.finished = true;
                return;
            }
            // Depth first, a moment's moves taken one after another: the first from where
            // play stands, each later one from the moment's record opened again.
            struct Moment
            {
                std::vector<uint8_t> record;
                std::string key;
                std::vector<Step> path;
                std::vector<Step> moves;
                size_t next = 0;
                // Each move's turn: "walk" for a way's walk, read from the ways open at the
                // moment (it changes nothing but the scene) once the search has shown what it
                // could; "play" where only the game's play of it tells.
                std::vector<std::string> turns;
                std::string scene;
                std::set<std::string> open;
            };
            std::vector<Moment> stack;
            const auto arrive = [&](std::vector<Step> path) -> bool
            {
                Gameplay& gameplay = *driver.Play();
                const std::string key = KeyOf(gameplay) + SceneName(gameplay);
                if (!visited.insert(key).second)
                    return false;
                Observe(gameplay, played.facts);
                Moment moment{gameplay.RecordNow(),
                              key,
                              std::move(path),
                              Moves(gameplay, solves, ways),
                              0,
                              {},
                              SceneName(gameplay),
                              OpenWays(gameplay, ways, driver.WayClicks())};
                for (const Step& move : moment.moves)
                {
                    const auto way =
                        std::find_if(ways.begin(), ways.end(),
                                     [&](const Way& w) { return w.area == move.name; });
                    if (move.kind == "area" && way != ways.end() && way->plain)
                        moment.turns.push_back("walk");
                    else if (move.kind == "letgo" || (move.kind == "area" && way != ways.end()))
                        moment.turns.push_back("play");
                    else
                        moment.turns.push_back(std::string());
                }
                stack.push_back(std::move(moment));
                return true;
            };
            // The game's own return to a moment: its record read back as a player's return
            // reads it (the strip's bytes come back laid out anew, so the moment is known by
            // its key after the return too).
            std::string at;
            const auto back = [&](Moment& moment) -> bool
            {
                if (at == moment.key)
                    return true;
                if (!driver.Reopen(moment.record) || driver.Play() == nullptr)
                    return false;
                const std::string key = KeyOf(*driver.Play()) + SceneName(*driver.Play());
                visited.insert(key);
                moment.key = key;
                at = key;
                return true;
            };
            if (driver.Play() == nullptr)
                return;
            arrive({});
            at = stack.back().key;
            while (!stack.empty())
            {
                if (visited.size() >= mostStates)
                {
                    played.bounded = true;
                    return;
                }
                Moment& top = stack.back();
                if (top.next == top.moves.size())
                {
                    stack.pop_back();
                    continue;
                }
                const Step move = top.moves[top.next++];
                std::vector<Step> path = top.path;
                path.push_back(move);
                if (!back(top))
                {
                    played.bounded = true;
                    return;
                }
                const std::string said = MakeStep(driver, move, ways);
                at.clear();
                if (driver.Finished())
                {
                    played.finished = true;
                    for (const Step& step : path)
                        played.moves.push_back(Said(step));
                    break;
                }
                if (driver.Ended())
                    return;
                if (!said.empty() && move.kind == "use")
                    played.facts.insert("departed " + said);
                if (!said.empty() || driver.Play() == nullptr)
                    continue;
                if (move.kind == "use")
                {
                    // Used up: the hand can take it no more.
                    const std::vector<GameplayInventory*> usable = UsableObjects(*driver.Play());
                    if (std::none_of(usable.begin(), usable.end(),
                                     [&](GameplayInventory* o)
                                     { return o->GetName() == TString(move.object.c_str()); }))
                        played.facts.insert("used " + move.object + "\t" + move.name);
                }
                const std::string key = KeyOf(*driver.Play()) + SceneName(*driver.Play());
                // A click for an armed event that comes back to the same moment, armed
                // again: every click from here runs it.
                if (move.kind == "armed" && key == top.key &&
                    driver.Play()->GetDeferredEvent() != nullptr)
                    played.facts.insert("rearms " + move.name);
                if (arrive(path))
                    at = stack.back().key;
            }
            // A search from a turn only judges that turn: its own turns are not looked for.
            if (!played.finished || !from.empty())
                return;
            // The moments the order found passes through: a turn that comes back to one of them
            // loses nothing.
            std::set<std::string> ending;
            for (const Moment& moment : stack)
                ending.insert(moment.key);
            std::set<std::string> shown;
            for (const std::string& fact : played.facts)
                if (fact.rfind("scene ", 0) == 0)
                    shown.insert(fact.substr(6));
            // On the way to the end, the turns that could lose it: from each moment of the
            // order found, a click that takes the player to a scene from which no open way
            // leads back to scenes they could walk to, and a let-go that leaves the object
            // out of the strip. Each is the game's to judge
            // by a search from there.
            for (Moment& moment : stack)
                for (size_t n = 0; n < moment.moves.size(); ++n)
                {
                    const Step& move = moment.moves[n];
                    std::vector<Step> steps = moment.path;
                    steps.push_back(move);
                    if (n + 1 == moment.next || moment.turns[n].empty())
                        continue;
                    const Clicks& clicks = driver.WayClicks();
                    // A walk into a scene play has not shown is played: only there does the game
                    // show which of its ways a click takes.
                    const auto way =
                        std::find_if(ways.begin(), ways.end(),
                                     [&](const Way& w) { return w.area == move.name; });
                    if (moment.turns[n] == "walk" && way != ways.end() && shown.count(way->to) != 0)
                    {
                        const std::string fact =
                            LeftBehind(Reachable(moment.open, clicks, ways, moment.scene),
                                       Reachable(moment.open, clicks, ways, way->to), way->to);
                        if (!fact.empty())
                            played.turns.push_back({std::move(steps), fact});
                        continue;
                    }
                    if (!back(moment))
                        continue;
                    const std::set<std::string> before =
                        Reachable(OpenWays(*driver.Play(), ways, driver.WayClicks()), clicks, ways,
                                  SceneName(*driver.Play()));
                    const std::string said = MakeStep(driver, move, ways);
                    at.clear();
                    if (!said.empty() || driver.Finished() || driver.Play() == nullptr)
                    {
                        if (driver.Ended())
                            return;
                        continue;
                    }
                    Gameplay& gameplay = *driver.Play();
                    shown.insert(SceneName(gameplay));
                    if (ending.count(KeyOf(gameplay) + SceneName(gameplay)) != 0)
                        continue;
                    std::string fact;
                    if (move.kind == "area")
                        fact = LeftBehind(before,
                                          Reachable(OpenWays(gameplay, ways, driver.WayClicks()),
                                                    clicks, ways, SceneName(gameplay)),
                                          SceneName(gameplay));
                    else if (gameplay.GetHud() == nullptr ||
                             !gameplay.GetHud()->HasInventory(TString(move.name.c_str())))
                        fact = "turn letgo\t" + move.name;
                    // Laid down where a click takes it up again, it is lost to no order; laid in
                    // its scene away from here, it is not where the game's play walks there,
                    // takes it up and comes back to the moment of the order it left.
                    GameplayInventory* object = gameplay.FindInventory(TString(move.name.c_str()));
                    if (move.kind == "letgo" && object != nullptr &&
                        (object->GetFlags() & GameplayInventory::kInScene) != 0)
                    {
                        if (FindPoint(TRect(0, 0, 800, kPictureBottom), kPictureBottom,
                                      [&](TPoint p)
                                      { return TakerOfClick(gameplay, p) == object; }))
                            continue;
                        const std::string home = object->GetHomeScene().c_str();
                        if (MakeStep(driver, {"take", move.name, "", home}, ways).empty() &&
                            WalkTo(driver, moment.scene, ways).empty() &&
                            driver.Play() != nullptr &&
                            ending.count(KeyOf(*driver.Play()) + SceneName(*driver.Play())) != 0)
                            continue;
                        if (driver.Ended())
                            return;
                    }
                    if (!fact.empty())
                        played.turns.push_back({std::move(steps), fact});
                }
        },
        &stopped);
    Gameplay::SetEventWatch(nullptr);
    if (!played.opened)
        played.stopped = stopped;
    played.states = visited.size();
    return played;
}

} // namespace locationplay
