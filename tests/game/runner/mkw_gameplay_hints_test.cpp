// The two characters' hints on a real location with the game's HUD: spending a tracker (the
// token's two legs, the picture, Thessalor's rays or Lirae's frame, the press that ends it),
// earning one through a recording hint window, the idle mini hint, render failures and their
// rebuild, runners closed mid-hint, and the grey of the picture.
#include "framework/adventure/entities/gameplay_item.h"
#include "framework/adventure/inventory/gameplay_inventory.h"
#include "framework/adventure/scene/gameplay_scene.h"
#include "framework/screen_test_support.h"
#include "framework/widgets/tool_tip.h"
#include "game/effects/godray.h"
#include "game/frame_sheet_support.h"
#include "game/hud/gameplay_hint.h"
#include "game/hud/mkw_gameplay_hud.h"
#include "game/minigames/hintboards/gameplay_hint_minigame.h"
#include "game/runner/mkw_gameplay.h"
#include "particles/lua_particle_system.h"
#include "platform/strings/string_table.h"
#include "render/sprites/animated_texture.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "render/textures/texture_data.h"
#include "script/script.h"
#include "sys/display/direct_draw.h"
#include "sys/display/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mkw_gameplay_hints_test
{
namespace
{

// Opens protected parts of MKWGameplay to the tests. SetState writes mGameplayState directly,
// without the runner's own transitions, so a test can put the runner in a state for one call.
// LoseHintItem clears mHintItem partway through a hint. The two tip getters dereference their
// pointers, so they are called only on a runner built with the tool tip keys.
struct HintGameplay : MKWGameplay
{
    // Registered under "Gameplay" in SetUp, so every Gameplay window the Lua text builds is a
    // HintGameplay, and Open can cast it.
    static TWindow* Create() { return new HintGameplay; }
    // Sets the input block that the press in the Thessalor test has to get past.
    void LockInput() { mInputLocked = 1; }
    void SetState(int32_t state) { mGameplayState = state; }
    void LoseHintItem() { mHintItem = nullptr; }
    const ToolTip& BasicTip() const { return *mBasicToolTip; }
    const ToolTip& HintTip() const { return *mHintToolTip; }
};

// Log of RecordingHint starts, shared by every window of that type. Each SetUp empties it, so one
// test's starts never show up in the next.
std::vector<std::string> gCalls;

// Records its starts and keeps the notices so the test can send them.
struct RecordingHint : GameplayHintMinigame
{
    // Registered under both hint window names, so each character's window records under its own
    // name, such as "hintthessalor".
    static TWindow* Create() { return new RecordingHint; }
    // The base Start runs first, so mCallbacks and mScene already hold the runner's values when
    // the test reads them through Notices and Scene. A start with flag 0 records
    // "hintthessalor.start 0".
    void Start(uint32_t flag, GameplayScene* scene, const HintCallbacks& callbacks) override
    {
        GameplayHintMinigame::Start(flag, scene, callbacks);
        gCalls.push_back(std::string(GetName().c_str()) + ".start " + std::to_string(flag));
    }
    // Calls a notice as the window would when its minigame reports, with no sender and a zero
    // argument, so the runner reacts as it would to a real window.
    void Send(Callback* callback) { callback->Call(nullptr, 0); }
    // The notices the runner handed to Start. Each one is compared with the runner's bound
    // callbacks or sent back through Send.
    const HintCallbacks& Notices() const { return mCallbacks; }
    GameplayScene* Scene() const { return mScene; }
};

// One scene with two items: the key at (300, 200) is a Thessalor object and the oil at (500, 150)
// is a Lirae object, both drawn with the 20 x 20 gem sheet. The 'give' event puts both objects in
// the strip, and the tests fire it before spending a hint. 'e0' shows the background.
const char kLocation[] = R"(
gameplayinstructions = {
    conversations = {}, scenes = { 'a' },
    a = {
        items = { { name = 'key_1', image = 't/gem', x = 300, y = 200, inventory = 'key',
                    inventoryparts = { 1 } },
                  { name = 'oil_1', image = 't/gem', x = 500, y = 150, inventory = 'oil',
                    inventoryparts = { 1 } } },
        layers = { { name = 'bg', image = 't/bg', x = 0, y = 0, depth = 100 } },
    },
    events = { { name = 'e0', layerstoactivate = { 'bg' } },
               { name = 'give', inventorytoactivate = { 'key', 'oil' } } },
    inventory = { { name = 'key', image = 't/gem', type = 'thessalor', partcount = 1 },
                  { name = 'oil', image = 't/gem', type = 'lirae', partcount = 1 } },
    initial_event = 'e0', active_scene = 'a',
}
)";

// Builds one character's HUD keys: the medallion at (x, 50), two trackers at trackerX on y 20 and
// y 45, and a 100-wide scrim starting at x - 50. With the HUD at y 500, Character(50, 120) puts
// the first tracker at (120, 520), where the Thessalor token starts. Character(750, 680) puts
// Lirae's medallion at (750, 550), the point the tool tip test hovers.
std::string Character(int x, int trackerX)
{
    return "{ medallion = { image = 'hud/med', x = " + std::to_string(x) +
           ", y = 50 }, tracker = { hint_0 = { image = 'hud/trk', x = " + std::to_string(trackerX) +
           ", y = 20 }, hint_1 = { image = 'hud/trk', x = " + std::to_string(trackerX) +
           ", y = 45 } }, scrimx = " + std::to_string(x - 50) +
           ", scrimy = 0, scrimw = 100, scrimh = 100 }";
}

// Runner keys shared by every Open; they end with ", " so the test's own keys and the HUD table
// can follow. Several tests rely on these values: pulsecount 2 gives two pulse movers, pulsedelay
// 48 holds back the second pulse, and the 200 by 200 Lirae sprite sizes the hole. The mini hint
// particles come from an inline script of four particles.
const std::string kStyle =
    "characterinfo = { scrim = {}, conversation_info = {}, info = {} }, "
    "playlist = { location01 = { a = {} } }, sceneinfo = {}, animatedcursorinfo = {}, "
    "locationnumber = 1, playlistinfo = {}, "
    "entityinfo = { iteminfo = { timefound = 32, timetoinventory = 32, timefadeaway = 32 }, "
    "areainfo = {}, layerinfo = {}, textinfo = {} }, "
    "inventoryinfo = { barwidth = 0, timetomove = 32, timevisible = 32 }, "
    "timehinttodestination = 160, distancetoinventoryarc = 40, distancetoitemarc = 30, "
    "hintrotatetoinventory = 1, hintrotatetoitem = 1, timehintfade = 64, "
    "timehinttoaddappear = 64, timehinttoaddmove = 96, scalehinttoadd = 1.5, "
    "rotationhinttoadd = 1, archinttoadd = 50, pulsecount = 2, pulsetexture = 'hud/pulse', "
    "pulsedelay = 48, pulseduration = 192, pulsescale = 3, "
    "alphathessalorhintcolor = 0.5, colorthessalorhint = { 0.2, 0.4, 1, 1 }, "
    "colorliraehint = { 1, 0.6, 0.2, 1 }, spriteliraehint = 't/spot', spriteliraecenterx = 32, "
    "spriteliraecentery = 32, spriteliraehintwidth = 200, spriteliraehintheight = 200, "
    "particlehintshowdestinationmini = 'SetNumParticles(4) function Update(s) end', "
    "godray = { texture = 'fx/ray', raydistancemin = 0.5, raydistancemax = 1, "
    "rayalphamin = 90, rayalphamax = 140, raylengthmin = 2, raylengthmax = 3, "
    "raywidthmin = 0.3, raywidthmax = 0.5, rayanglemin = 0.2, rayanglemax = 0.5, "
    "rayrotatespeedmin = 4000, rayrotatespeedmax = 8000 }, godraycount = 3, ";

// Builds a Gameplay window with an MKWGameplayHud over kLocation and drives it frame by frame
// through the screen test base.
class HintsTest : public screentest::ScreenTest
{
protected:
    // The window types have to be registered before Open's Lua text builds the windows, and the
    // images have to be in the file system before the HUD and scene load them.
    void SetUp() override
    {
        ScreenTest::SetUp();
        // After a fatal failure in the base setup there is no usable manager to register with, so
        // the rest is skipped and the test's own assertions fail.
        if (HasFatalFailure())
            return;
        mManager->RegisterWindowType("Gameplay", &HintGameplay::Create);
        mManager->RegisterWindowType("GameplayHud", &MKWGameplayHud::Create);
        mManager->RegisterWindowType("GameplayHintThessalor", &RecordingHint::Create);
        mManager->RegisterWindowType("GameplayHintLirae", &RecordingHint::Create);
        gCalls.clear();
        Image("hud/bg.png", 800, 100, 0xFF303030);
        Image("hud/pulse.png", 16, 16, 0xFFFFFFFF);
        Image("fx/ray.png", 16, 64, 0xFFFFFFE0);
        Image("t/spot.png", 64, 64, 0x80FFC080);
        // The medallion sheet has three frames, so the spin's last frame is index 2. The tracker
        // sheet below has two frames, and an earned token shows its frame 1.
        Sheet("hud/med", 40, {0xFFE02020, 0xFF20E020, 0xFF2020E0});
        Sheet("hud/trk", 16, {0xFFFFFF00, 0xFFFF8000});
        // Whole, found, one part: 20 x 20 each, registered at the middle.
        Sheet("t/gem", 20, {0xFF40C040, 0xFFC04040, 0xFF4040C0});
        Image("t/gem_mask.png", 20, 20, 0xFFFFFFFF);
        // Four bands of colour, so the grey picture shows where it came from (made once a run).
        static const std::string bgPng = []
        {
            // 800 x 600 pixels, one for each point of the runner's 800 x 600 window.
            std::vector<uint32_t> bg(800 * 600);
            for (size_t i = 0; i < bg.size(); ++i)
            {
                // The column divided by 200 picks the band. Column 250 gives band 1 and column 799
                // gives band 3, so each band is 200 columns wide and runs the full height.
                const uint32_t band = static_cast<uint32_t>((i % 800) / 200);
                const uint32_t colours[] = {0xFFC83214, 0xFF1464C8, 0xFF32A050, 0xFFE0C040};
                bg[i] = colours[band];
            }
            std::vector<uint8_t> png = sys::display::EncodePng(bg.data(), 800, 600);
            return std::string(png.begin(), png.end());
        }();
        // The PNG is a static, so it is encoded on the first SetUp only and reused by every later
        // test.
        File("t/bg.png", bgPng);
    }
    void TearDown() override
    {
        // Clears the location global so one test's instructions never reach the next test's Open.
        Run("gameplayinstructions = nil");
        ScreenTest::TearDown();
    }
    // Writes the PNG and the XML describing its frames under one name, which is how the sprite
    // sheets here are loaded.
    void Sheet(const std::string& name, int size, const std::vector<uint32_t>& colours)
    {
        const gametest::FrameSheet sheet = gametest::MakeFrameSheet(name, size, colours);
        File(name + ".png", sheet.png);
        File(name + ".xml", sheet.xml);
    }
    // Runs kLocation, then builds the runner from kStyle, `keys`, the HUD and `children`; `keys`
    // must end with ", " because the HUD table follows it directly. It then steps at most 60
    // frames of 16 ms until play starts. The returned runner may therefore be null or not yet in
    // kPlay, and the tests assert both.
    HintGameplay* Open(const std::string& keys = "", const std::string& children = "")
    {
        Run(kLocation);
        Run("Gameplay{ name = 'play', x = 0, y = 0, w = 800, h = 600, " + kStyle + keys +
            "GameplayHud{ name = 'hud', x = 0, y = 500, w = 800, h = 100, "
            "background = { image = 'hud/bg.png' }, foreground = { image = 'hud/bg.png' }, "
            "progressbar = { image = 'hud/bg.png', x = 300, y = 4 }, "
            "inventorybounds = { x = 200, y = 510, w = 400, h = 80 }, "
            "inventoryvertplacement = 550, hintminicolor = { 0.5, 0.25, 1, 1 }, "
            "hintinfo = { medallionspinduration = 64, timepulse = 100, alphapulse = 0.6, "
            "timemedallionpulse = 100, alphamedallionpulse = 0.5, timepulsedelay = 100 }, "
            "hintthessalor = " +
            Character(50, 120) + ", hintlirae = " + Character(750, 680) + " }, " + children +
            " }()");
        // The cast gives null for any window that is not a HintGameplay, and each test's first
        // assertion catches that.
        auto* play = dynamic_cast<HintGameplay*>(mManager->GetRoot()->FindChild("play", kAnyDepth));
        if (play != nullptr)
            for (int i = 0; i < 60 && play->GetGameplayState() != Gameplay::kPlay; ++i)
                Frame(16);
        return play;
    }
    static MKWGameplayHud& Hud(HintGameplay& play)
    {
        // The static_cast holds because SetUp registers "GameplayHud" as MKWGameplayHud.
        return *static_cast<MKWGameplayHud*>(play.GetHud());
    }
    // Frames of 16 ms until the state is `state`; the states passed, each once.
    std::vector<int32_t> Until(HintGameplay& play, int32_t state, int limit = 60)
    {
        // Nothing is recorded before the first frame, so a runner already in `state` returns an
        // empty list. Otherwise the last entry is `state` if the runner reached it within `limit`
        // frames.
        std::vector<int32_t> seen;
        for (int i = 0; i < limit && play.GetGameplayState() != state; ++i)
        {
            Frame(16);
            // Only a repeat of the previous entry is dropped, so a state that is left and entered
            // again appears twice.
            if (seen.empty() || seen.back() != play.GetGameplayState())
                seen.push_back(play.GetGameplayState());
        }
        return seen;
    }
    // The tracker of `medallion` selected and the hint for `object` asked for.
    void Spend(HintGameplay& play, GameplayHint* medallion, const char* object)
    {
        // A null medallion leaves both selected masks as they are; the Lirae test uses this for a
        // hint with no character.
        if (medallion != nullptr)
            medallion->SetSelectedMask(1);
        // Hint selection begins before the object is asked for. HintInventory with true spends the
        // hint on the inventory entry for `object`.
        play.BeginHintSelect();
        play.HintInventory(play.FindInventory(object), true);
    }
    static TVec2 Token(HintGameplay& play)
    {
        // The token mover's position, which the runner moves along both legs of the flight.
        return TVec2(play.GetHintTokenMover().GetX(), play.GetHintTokenMover().GetY());
    }
};

TEST_F(HintsTest, ThessalorsHintFliesOverTheStripOntoTheItemAndShowsTheRays)
{
    HintGameplay* play = Open();
    ASSERT_NE(play, nullptr);
    ASSERT_EQ(play->GetGameplayState(), Gameplay::kPlay) << Log();
    play->ActivateEvent("give", true);
    GameplayHint* thessalor = Hud(*play).GetThessalorMedallion();
    ASSERT_NE(thessalor, nullptr);
    // Thessalor's tracker wants Thessalor's objects only.
    thessalor->SetSelectedMask(1);
    // With only Thessalor's tracker selected, the key (type 'thessalor') has an area and the oil
    // (type 'lirae') has none.
    EXPECT_TRUE(play->FindAreaForInventory(play->FindInventory("key")));
    EXPECT_FALSE(play->FindAreaForInventory(play->FindInventory("oil")));
    // With both medallions selected the oil is accepted, so Lirae's selection wins. Clearing it
    // again leaves Thessalor's selection alone for the spend.
    Hud(*play).GetLiraeMedallion()->SetSelectedMask(1);
    EXPECT_TRUE(play->FindAreaForInventory(play->FindInventory("oil"))) << "Lirae's goes first";
    Hud(*play).GetLiraeMedallion()->SetSelectedMask(0);

    Spend(*play, thessalor, "key");
    EXPECT_EQ(play->GetGameplayState(), Gameplay::kWaiting);
    EXPECT_EQ(play->GetTokenCharacter(), 1);
    // Bit 0, the first tracker, is cleared when the hint is spent; bit 1 stays set.
    EXPECT_EQ(thessalor->GetAvailableMask(), 0b10) << "the tracker is spent";
    const TVec2 start = Token(*play);
    // The token starts on the spent tracker: (120, 520) from Character(50, 120) under a HUD at y
    // 500.
    EXPECT_EQ(start.x, 120.0f);
    EXPECT_EQ(start.y, 520.0f);
    const TVec2 home = play->FindInventory("key")->GetHomePosition();

    // The first leg ends on the strip object; the item is only reached after the second.
    RunFrames(11);
    // The first leg lasts timehinttodestination, which kStyle sets to 160. After it, the token
    // rests on the key's home position in the strip and the runner is still waiting.
    EXPECT_NEAR(Token(*play).x, home.x, 0.01f);
    EXPECT_NEAR(Token(*play).y, home.y, 0.01f);
    EXPECT_EQ(play->GetGameplayState(), Gameplay::kWaiting);
    // From the strip the token flies on to the item, and a minigame state passes on the way.
    // States are recorded only when they change.
    EXPECT_EQ(Until(*play, MKWGameplay::kThessalorHintShown),
              (std::vector<int32_t>{Gameplay::kWaiting, Gameplay::kMinigame,
                                    MKWGameplay::kThessalorHintShown}));
    // The second leg ends on the key item's own position from kLocation.
    EXPECT_NEAR(Token(*play).x, 300.0f, 0.01f);
    EXPECT_NEAR(Token(*play).y, 200.0f, 0.01f);
    // The token's character is cleared when it lands, but the hint's character stays Thessalor's.
    EXPECT_EQ(play->GetTokenCharacter(), 0);
    EXPECT_EQ(play->GetHintCharacter(), 1);
    EXPECT_TRUE(play->IsHudBusy());
    // The rays' viewport is centred on the item; each ray still turns once.
    const TRect viewport = play->GetViewport3d();
    // The viewport's left of -100 plus half its 800 width puts its centre at x 300, the key item's
    // x.
    EXPECT_EQ(viewport.left, -100);
    EXPECT_EQ(viewport.top, -100);
    EXPECT_EQ(viewport.Width(), 800);
    // Each ray's transform is registered once, not once for every frame the hint is shown.
    for (const std::shared_ptr<Godray>& ray : play->GetGodrays())
        EXPECT_EQ(mTransforms.GetTransformCount(&ray->GetTransform()), 1u);

    Paint();
    rendertest::CompareWithGolden(*Data().mBackBuffer, {200, 100, 400, 300},
                                  "hint_thessalor_overlay.png");
    // The item shows found and coloured over the grey scene.
    EXPECT_EQ(Pixel(300, 200), 0xC04040u);
    // 0xC04040 is the gem sheet's second frame, the found one, so the item is drawn found and not
    // greyed. (210, 110) lies in the background's second band, columns 200 to 399, under the grey
    // picture.
    EXPECT_GT(Pixel(210, 110) & 0xFF, (Pixel(210, 110) >> 16) & 0xFF) << "a grey with blue added";

    // A press on the item is taken past the input block and finds it.
    play->LockInput();
    // The input block is set so the press proves the hint's click gets past it. The settings'
    // mouse and the press point are the same spot, two pixels off the item's centre and inside its
    // 20 x 20 frame.
    mSettings->mMouseX = 302;
    mSettings->mMouseY = 198;
    EXPECT_TRUE(play->OnMouseDown(TPoint(302, 198)));
    Frame(16);
    // One frame after the press, the picture has started to fade out.
    EXPECT_EQ(play->GetHintSnapshotFader().GetAlpha() < 1.0f, true);
    // Thirty frames finish the fade and the find and take the runner out of the hint state.
    RunFrames(30);
    EXPECT_NE(play->FindItem("key_1")->GetFlags() & GameplayItem::kFound, 0);
    EXPECT_EQ(play->GetHintSnapshotFader().GetAlpha(), 0.0f);
    EXPECT_NE(play->GetGameplayState(), MKWGameplay::kThessalorHintShown);
}

TEST_F(HintsTest, LiraesFrameHasItsHoleOnTheItemAndAMissEndsTheHint)
{
    HintGameplay* play = Open();
    ASSERT_NE(play, nullptr);
    play->ActivateEvent("give", true);
    Spend(*play, Hud(*play).GetLiraeMedallion(), "oil");
    // Lirae's token carries character 2, where Thessalor's carries 1.
    EXPECT_EQ(play->GetTokenCharacter(), 2);
    Until(*play, MKWGameplay::kLiraeHintShown);
    ASSERT_EQ(play->GetGameplayState(), MKWGameplay::kLiraeHintShown);
    // The 200 x 200 hole around (500, 150); the top and bottom edges stay on the screen's.
    const TRect hole = play->GetLiraeHintRect();
    // Half the 200 width on each side of 500 gives 400 and 600; half the 200 height on each side
    // of 150 gives 50 and 250.
    EXPECT_EQ(hole.left, 400);
    EXPECT_EQ(hole.top, 50);
    EXPECT_EQ(hole.right, 600);
    EXPECT_EQ(hole.bottom, 250);
    // Vertex 1 sits at the hole's left x but at the screen's top, y 0, so the frame reaches the
    // screen's edge above the hole.
    EXPECT_EQ(play->GetSpotlightVertex(1).x, 400.0f);
    EXPECT_EQ(play->GetSpotlightVertex(1).y, 0.0f);
    EXPECT_EQ(play->GetSpotlightVertex(7).x, 600.0f);
    EXPECT_EQ(play->GetSpotlightVertex(7).y, 250.0f);
    // The frame shows the picture: positions over the texture's surface.
    uint32_t w = 0;
    uint32_t h = 0;
    play->GetHintSnapshot()->GetTexture()->GetSurfaceSize(w, h);
    // The surface can be larger than the 800 x 600 picture, so u is a screen x divided by the
    // surface width. With a 1024-wide surface, x 800 gives 0.78125 and x 600 gives 0.5859375.
    EXPECT_EQ(play->GetSpotlightVertex(11).u, 800.0f / static_cast<float>(w));
    EXPECT_EQ(play->GetSpotlightVertex(5).u, 600.0f / static_cast<float>(w));
    EXPECT_EQ(play->GetSpotlightVertex(5).v, 50.0f / static_cast<float>(h));

    Paint();
    rendertest::CompareWithGolden(*Data().mBackBuffer, {350, 0, 650, 300},
                                  "hint_lirae_overlay.png");

    // A miss ends the hint without finding anything.
    mSettings->mMouseX = 100;
    // (100, 100) lies outside the hole, which spans 400 to 600 across and 50 to 250 down.
    mSettings->mMouseY = 100;
    play->OnMouseDown(TPoint(100, 100));
    Until(*play, Gameplay::kPlay);
    EXPECT_EQ(play->GetGameplayState(), Gameplay::kPlay);
    EXPECT_EQ(play->FindItem("oil_1")->GetFlags() & GameplayItem::kFound, 0);
    EXPECT_FALSE(play->IsHudBusy());

    // Neither medallion selected: the token flies with no character and Lirae's frame shows.
    Spend(*play, nullptr, "oil");
    // With neither mask set the oil is still hinted: the token flies with character 0, and the
    // frame shown is Lirae's while the hint's character stays 0.
    EXPECT_EQ(play->GetTokenCharacter(), 0);
    Until(*play, MKWGameplay::kLiraeHintShown);
    EXPECT_EQ(play->GetGameplayState(), MKWGameplay::kLiraeHintShown);
    EXPECT_EQ(play->GetHintCharacter(), 0);
}

TEST_F(HintsTest, AHintIsEarnedThroughTheCharactersWindow)
{
    // Both windows are children of the runner, so the runner finds them by name and hands them its
    // notices.
    HintGameplay* play = Open("", "GameplayHintThessalor{ name = 'hintthessalor' }, "
                                  "GameplayHintLirae{ name = 'hintlirae' }, ");
    ASSERT_NE(play, nullptr);
    // The cast holds because both hint names are registered as RecordingHint.
    auto* window = static_cast<RecordingHint*>(play->GetHintWindowThessalor());
    ASSERT_NE(window, nullptr);
    GameplayHint* thessalor = Hud(*play).GetThessalorMedallion();

    // Starting records one start with flag 0, gives the window the active scene and the runner's
    // bound callbacks, disables the HUD's buttons and spins the medallion.
    play->StartThessalorHintMinigame();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"hintthessalor.start 0"}));
    EXPECT_EQ(window->Scene(), play->GetActiveScene());
    EXPECT_EQ(window->Notices().leave, play->GetBoundCallback(MKWGameplay::kThessalorMinigameExit));
    EXPECT_EQ(window->Notices().crazyClick, play->GetBoundCallback(MKWGameplay::kCrazyClick));
    EXPECT_EQ(play->GetGameplayState(), MKWGameplay::kThessalorMinigame);
    EXPECT_FALSE(play->GetHud()->AreButtonsEnabled());
    // The spin lasts medallionspinduration, 64 in the HUD keys, and stops on the medallion sheet's
    // third frame, index 2.
    RunFrames(6);
    EXPECT_EQ(thessalor->GetSpinFrame(), 2) << "spun to its last frame";
    // Leaving without a hint: everything back.
    window->Send(window->Notices().leave);
    // The leave notice is the runner's Thessalor exit callback, so sending it restores play and
    // the buttons.
    EXPECT_EQ(play->GetGameplayState(), Gameplay::kPlay);
    EXPECT_TRUE(play->GetHud()->AreButtonsEnabled());

    // A hint earned: the token shows on the first missing tracker's picture, its pulses apart.
    thessalor->SetAvailableMask(0b10);
    // With bit 0 clear, the first tracker is the first missing one, so the token targets it at
    // (120, 520) with tracker index 0.
    play->StartThessalorHintMinigame();
    window->Send(window->Notices().hintEarned);
    EXPECT_EQ(play->GetTokenCharacter(), 1);
    EXPECT_EQ(play->GetTokenTrackerIndex(), 0);
    EXPECT_EQ(play->GetTokenTarget().x, 120);
    EXPECT_EQ(play->GetTokenTarget().y, 520);
    EXPECT_EQ(play->GetHintToken()->GetAnimatedTexture(),
              thessalor->GetTrackerSprite(0)->GetAnimatedTexture());
    // Frame 1 of the tracker sheet, the frame the missing tracker's picture uses.
    EXPECT_EQ(play->GetHintToken()->GetFrame(), 1);
    // The token starts at the centre of the 800 x 600 window.
    EXPECT_EQ(Token(*play).x, 400.0f);
    EXPECT_EQ(Token(*play).y, 300.0f);
    const auto& pulses = play->GetPulseMovers();
    // One pulse mover for each of the pulsecount 2 pulses in kStyle.
    ASSERT_EQ(pulses.size(), 2u);
    Frame(32);
    Frame(32);
    EXPECT_LT(pulses[0]->GetAlpha(), 1.0f) << "the first pulse fades at once";
    EXPECT_EQ(pulses[1]->GetAlpha(), 1.0f) << "the second waits 48 ms";
    Frame(32);
    EXPECT_LT(pulses[1]->GetAlpha(), 1.0f);
    // The pulse keeps the token's x of 400 while it grows.
    EXPECT_EQ(pulses[1]->GetX(), 400.0f) << "a pulse grows where it stands";

    // Mid-way to the tracker, with both pulses.
    window->Send(window->Notices().tokenMove);
    // The token move notice puts the runner into waiting while the token flies to the tracker.
    EXPECT_EQ(play->GetGameplayState(), Gameplay::kWaiting);
    Frame(32);
    Frame(32);
    Paint();
    rendertest::CompareWithGolden(*Data().mBackBuffer, {100, 260, 440, 540},
                                  "hint_token_in_flight.png");
    // Once the token lands, the tracker's bit is set again, the token's character is cleared and
    // play resumes.
    RunFrames(6);
    EXPECT_NEAR(Token(*play).x, 120.0f, 0.01f);
    EXPECT_NEAR(Token(*play).y, 520.0f, 0.01f);
    EXPECT_EQ(thessalor->GetAvailableMask(), 0b11) << "the tracker is filled";
    EXPECT_EQ(play->GetTokenCharacter(), 0);
    EXPECT_EQ(play->GetGameplayState(), Gameplay::kPlay);

    // Nothing missing: the HUD reports, and the token flies to its fallback.
    window->Send(window->Notices().hintEarned);
    // Sent with both trackers full and no minigame started: the tracker index is -1, the HUD's
    // report appears in the log, and the token goes to its fallback.
    EXPECT_EQ(play->GetTokenTrackerIndex(), -1);
    EXPECT_GE(CountInLog("No missing trackers!"), 1);
}

TEST_F(HintsTest, WithoutHintWindowsTheMedallionOnlyMarksItsTutorial)
{
    HintGameplay* play = Open();
    ASSERT_NE(play, nullptr);
    // With no 'hintlirae' child, the start leaves the state and the buttons as they were and only
    // logs a notice, not an error.
    play->StartLiraeHintMinigame();
    EXPECT_EQ(play->GetGameplayState(), Gameplay::kPlay);
    EXPECT_EQ(CountInLog("The location has no \"hintlirae\" hint window; play goes on"), 1);
    EXPECT_EQ(CountInLog("ERROR"), 0);
    EXPECT_TRUE(play->GetHud()->AreButtonsEnabled());
}

TEST_F(HintsTest, TheMiniHintComesAfterIdlePlayAndGoesAfterItsTime)
{
    // The mini hint comes after 96 of idle time and is shown for 64.
    HintGameplay* play = Open("timehintminishow = 96, timehintshowdestination = 64, ");
    ASSERT_NE(play, nullptr);
    play->ActivateEvent("give", true);
    // gActive in the HUD's hint particle script is 1 while the mini hint shows and 0 otherwise.
    TScript* hud = Hud(*play).GetHintParticles().GetScript();
    ASSERT_NE(hud, nullptr);
    RunFrames(5);
    EXPECT_EQ(hud->GetGlobalNumber("gActive"), 0);
    // A press starts the count again.
    play->OnMouseDown(TPoint(5, 5));
    // A press at (5, 5), away from both items, counts as activity and zeroes the idle count.
    Frame(16);
    EXPECT_EQ(play->GetIdleElapsed(), 0u);
    RunFrames(5);
    EXPECT_EQ(hud->GetGlobalNumber("gActive"), 0);
    Frame(16);
    EXPECT_EQ(hud->GetGlobalNumber("gActive"), 1);
    Frame(16);
    // The mini hint points at one of the two active items, at x 300 or x 500.
    const float x = play->GetMiniHintLocus().mValue[0];
    EXPECT_TRUE(x == 300.0f || x == 500.0f) << x;
    // The particles take hintminicolor from the HUD keys, whose third value is 1.
    EXPECT_EQ(Hud(*play).GetHintParticleColor().mValue[2], 1.0f);
    RunFrames(3);
    EXPECT_EQ(hud->GetGlobalNumber("gActive"), 0) << "over after 64 ms";

    // No active item: nothing to point at.
    play->FindItem("key_1")->SetFlags(0);
    // With no item flagged active, ShowMiniHint finds nothing to point at and the particles stay
    // off.
    play->FindItem("oil_1")->SetFlags(0);
    play->ShowMiniHint();
    EXPECT_EQ(hud->GetGlobalNumber("gActive"), 0);
    // Nor one found a moment ago, still active while it fades away.
    play->FindItem("key_1")->SetFlags(GameplayEntity::kActive | GameplayEntity::kShown |
                                      GameplayItem::kFound);
    // A found item that is still active and shown is passed over as well.
    play->ShowMiniHint();
    EXPECT_EQ(hud->GetGlobalNumber("gActive"), 0);
}

// A close runs the location on without the player: idle in play through its whole bound of steps
// (a wait of the test's own holds it), it points at no item.
TEST_F(HintsTest, ACloseRunningTheLocationOnShowsNoMiniHint)
{
    HintGameplay* play = Open("timehintminishow = 96, timehintshowdestination = 64, ");
    ASSERT_NE(play, nullptr);
    play->ActivateEvent("give", true);
    // The test's own wait stays registered, so settling cannot finish every wait and ends on its
    // bound of steps.
    const WaitHandle held =
        play->Expect(Gameplay::kCallbackReported, "the test's own wait", [] { return true; });
    // The state is forced to play so settling starts in idle play, where the mini hint count runs.
    play->SetState(Gameplay::kPlay);
    // Settling steps the location without the player. The mini hint stays off afterwards, with
    // both items still active.
    play->SettleForClose();
    EXPECT_EQ(play->GetGameplayState(), Gameplay::kPlay);
    EXPECT_EQ(Hud(*play).GetHintParticles().GetScript()->GetGlobalNumber("gActive"), 0);
}

TEST_F(HintsTest, AnIdleTimeOfZeroShowsTheMiniHintEveryIdleFrame)
{
    // With timehintminishow at 0, no idle time is needed before the mini hint shows.
    HintGameplay* play = Open("timehintminishow = 0, timehintshowdestination = 64, ");
    ASSERT_NE(play, nullptr);
    play->ActivateEvent("give", true);
    Frame(16);
    // The first idle frame shows the mini hint.
    EXPECT_EQ(Hud(*play).GetHintParticles().GetScript()->GetGlobalNumber("gActive"), 1);
    EXPECT_EQ(play->GetMiniHintElapsed(), 0u);
    Frame(16);
    // Each later idle frame shows it again and zeroes its shown time each time.
    EXPECT_EQ(play->GetMiniHintElapsed(), 0u) << "shown again";
}

TEST_F(HintsTest, RefusedPicturesAreReportedTheHintShowsAndARebuildFollows)
{
    HintGameplay* play = Open();
    ASSERT_NE(play, nullptr);
    play->ActivateEvent("give", true);
    // The texture refused.
    Data().mDirectDraw->mCreateSurfaceAnswers = {sys::display::Result::Fail};
    // The first surface the runner asks for is refused; later requests get the default answer.
    Spend(*play, Hud(*play).GetLiraeMedallion(), "oil");
    Until(*play, MKWGameplay::kLiraeHintShown);
    EXPECT_EQ(play->GetGameplayState(), MKWGameplay::kLiraeHintShown);
    // The refusal is logged exactly once, and the hint still reaches its shown state.
    EXPECT_EQ(CountInLog("ERROR:CreateTexture   FILE:mkwgameplay"), 1) << Log();
    // The refresh it asked for made the picture on a later frame.
    EXPECT_NE(play->GetHintSnapshot()->GetTexture(), nullptr);
    EXPECT_FALSE(mFrames->AreTexturesPending());
    // The rebuild inside a frame: the render target is refused.
    ASSERT_TRUE(TRenderer::Instance()->BeginDraw(false)) << Log();
    // Inside a frame that is being drawn, the rebuild cannot use the picture as a render target,
    // so it returns false and logs once.
    EXPECT_FALSE(play->RecreateTextures());
    TRenderer::Instance()->EndFrame(false);
    EXPECT_EQ(CountInLog("ERROR:BeingRenderTarget   FILE:mkwgameplay"), 1);
    // Once the frame has ended, the same rebuild succeeds.
    EXPECT_TRUE(play->RecreateTextures());
    ASSERT_NE(play->GetHintSnapshot()->GetTexture(), nullptr);
    // The picture's surface held locked elsewhere.
    auto* data = dynamic_cast<TDxTextureData*>(play->GetHintSnapshot()->GetTexture()->GetData());
    ASSERT_NE(data, nullptr);
    sys::display::SurfaceDesc desc;
    // With the picture's surface locked here, the runner's own lock fails, so RenderHintSnapshot
    // returns false and logs once.
    ASSERT_EQ(data->GetSurface()->Lock(nullptr, &desc, 0), sys::display::Result::Ok);
    EXPECT_FALSE(play->RenderHintSnapshot());
    data->GetSurface()->Unlock(nullptr);
    EXPECT_EQ(CountInLog("ERROR:Lock   FILE:mkwgameplay"), 1);
}

// Runners closed mid-flight, mid-fade and with a hint window holding their notices leave nothing
// that calls back into them.
TEST_F(HintsTest, RunnersClosedMidHint)
{
    // The three waits stop the hint at different points after the spend.
    for (int when : {3, 14, 16})
    {
        // Each pass builds a fresh runner with Lirae's window and runs kLocation again.
        HintGameplay* play = Open("", "GameplayHintLirae{ name = 'hintlirae' }, ");
        ASSERT_NE(play, nullptr);
        play->ActivateEvent("give", true);
        // From here until the runner is deleted, the window holds the runner's notices.
        play->StartLiraeHintMinigame();
        auto* window = static_cast<RecordingHint*>(play->GetHintWindowLirae());
        // The earned token is sent on its way and given ten frames before the hint is spent.
        window->Send(window->Notices().hintEarned);
        window->Send(window->Notices().tokenMove);
        RunFrames(10);
        Spend(*play, Hud(*play).GetLiraeMedallion(), "oil");
        RunFrames(when);
        // The runner is removed from the tree and deleted directly. Anything still holding its
        // callbacks or transforms would reach it during the twenty frames that follow.
        mManager->GetRoot()->RemoveChild(play);
        delete play;
        RunFrames(20);
    }
}

// Closed while the token flies to the item, the hint was never shown: the tracker it spent is
// kept for the record. Closed once the hint shows, before its item is found, the record could
// hold no shown hint: the close takes the hint back to its tracker's click, the tracker unspent.
TEST_F(HintsTest, AHintsTrackerIsKeptForACloseBeforeItsItemIsFound)
{
    for (bool arrived : {false, true})
    {
        HintGameplay* play = Open();
        ASSERT_NE(play, nullptr);
        play->ActivateEvent("give", true);
        GameplayHint* thessalor = Hud(*play).GetThessalorMedallion();
        Spend(*play, thessalor, "key");
        EXPECT_EQ(thessalor->GetAvailableMask(), 0b10);
        // false closes five frames into the flight; true waits for the hint to show first.
        if (arrived)
            Until(*play, MKWGameplay::kThessalorHintShown);
        else
            RunFrames(5);
        // In both cases the close sets bit 0 back, leaving both trackers available.
        play->OnClose();
        EXPECT_EQ(thessalor->GetAvailableMask(), 0b11) << arrived;
        mManager->GetRoot()->RemoveChild(play);
        delete play;
    }
}

// A hinted item lost (a scene switch, a restore) on the way or while shown: the hint ends and
// play goes on.
TEST_F(HintsTest, AHintWhoseItemIsLostEndsWithoutATest)
{
    HintGameplay* play = Open();
    ASSERT_NE(play, nullptr);
    play->ActivateEvent("give", true);
    Spend(*play, Hud(*play).GetLiraeMedallion(), "oil");
    // The item is dropped right after the spend, before the token reaches it.
    play->LoseHintItem();
    // Only the last recorded state is checked: play resumes.
    EXPECT_EQ(Until(*play, Gameplay::kPlay).back(), Gameplay::kPlay);
    EXPECT_FALSE(play->IsHudBusy());
    // No picture is made for a hint whose item is gone.
    EXPECT_EQ(play->GetHintSnapshot()->GetTexture(), nullptr) << "no picture made";

    Spend(*play, Hud(*play).GetLiraeMedallion(), "oil");
    Until(*play, MKWGameplay::kLiraeHintShown);
    ASSERT_EQ(play->GetGameplayState(), MKWGameplay::kLiraeHintShown);
    // Dropped while the hint shows, the item is not found even by a press on its spot, and the
    // hint ends.
    play->LoseHintItem();
    mSettings->mMouseX = 500;
    mSettings->mMouseY = 150;
    play->OnMouseDown(TPoint(500, 150));
    Until(*play, Gameplay::kPlay);
    EXPECT_EQ(play->GetGameplayState(), Gameplay::kPlay);
    EXPECT_EQ(play->FindItem("oil_1")->GetFlags() & GameplayItem::kFound, 0);
}

// The medallions' tool tips: over a tracker with the base's no-target text, over a medallion, and
// in hint selection by the selected medallion; points are the mouse's, on the screen.
TEST_F(HintsTest, TheMedallionsToolTipsTakeTheirCharacter)
{
    // Both tips' fonts and sizes, a base no-target text plus Thessalor's own, Lirae's two
    // medallion texts, and one colour per character.
    const char tips[] =
        "tooltipbasic = { font = { '', 10, { 1, 1, 1, 1 } }, w = 200, h = 40, maxx = 800, "
        "maxy = 600 }, tooltiphint = { font = { '', 10, { 1, 1, 1, 1 } }, w = 200, h = 40, "
        "maxx = 800, maxy = 600 }, tooltiphintnovalidtarget = 'none', "
        "tooltiphintthessalornovalidtarget = 'tt_none', tooltipmedallionliraeavailable = "
        "'tt_ready', tooltipmedallionliraenotavailable = 'tt_empty', "
        "colorthessalortooltip = { 0, 0, 1, 1 }, colorliraetooltip = { 1, 0, 0, 1 }, ";
    // A spreadsheet string table that gives each label the text "text <label>", so "tt_none" reads
    // "text tt_none".
    std::string sheet = "<Workbook><Worksheet><Table>";
    for (const char* label : {"tt_none", "tt_empty"})
        sheet += std::string("<Row><Cell><Data>") + label + "</Data></Cell><Cell><Data>text " +
                 label + "</Data></Cell></Row>";
    sheet += "</Table></Worksheet></Workbook>";
    ASSERT_TRUE(
        mApp->GetStringTable()->LoadBuffer(sheet.data(), static_cast<uint32_t>(sheet.size())));
    HintGameplay* play = Open(tips);
    ASSERT_NE(play, nullptr);
    const TVec4 plain(0, 1, 0, 1);
    // Over the first Thessalor tracker with the base no-target text, the tip shows Thessalor's own
    // label in Thessalor's colour, 0, 0, 1, 1, packed as 0xFF0000FF.
    play->UpdateToolTips(nullptr, true, "none", TPoint(120, 520), plain);
    EXPECT_STREQ(play->BasicTip().GetText().c_str(), "text tt_none");
    EXPECT_EQ(play->BasicTip().GetCorners()[0].colour, 0xFF0000FFu);

    // Nothing under the mouse hides it.
    play->UpdateToolTips(nullptr, true, "", TPoint(400, 100), plain);
    // A frame passes after nothing was under the mouse, so the next call starts from a hidden tip.
    Frame(16);
    // (750, 550) is Lirae's medallion. With no hint to earn, its text is the not-available label.
    play->UpdateToolTips(nullptr, true, "", TPoint(750, 550), plain);
    EXPECT_STREQ(play->BasicTip().GetText().c_str(), "text tt_empty") << "nothing to earn";
    // With bit 0 set the medallion reads as available, and the tip takes Lirae's colour, 1, 0, 0,
    // 1, packed as 0xFFFF0000.
    Hud(*play).GetLiraeMedallion()->SetAvailableMask(0b01);
    play->UpdateToolTips(nullptr, true, "", TPoint(751, 551), plain);
    EXPECT_EQ(play->BasicTip().GetCorners()[0].colour, 0xFFFF0000u);

    // In hint selection the hint tip takes the selected medallion's colour, even with the mouse
    // away from the HUD.
    play->SetState(Gameplay::kHintSelect);
    Hud(*play).GetThessalorMedallion()->SetSelectedMask(1);
    play->UpdateToolTips(nullptr, true, "", TPoint(400, 100), plain);
    EXPECT_EQ(play->HintTip().GetCorners()[0].colour, 0xFF0000FFu);
    // With both medallions selected, Lirae's colour wins, just as Lirae's selection does in
    // FindAreaForInventory.
    Hud(*play).GetLiraeMedallion()->SetSelectedMask(1);
    play->UpdateToolTips(nullptr, true, "", TPoint(400, 100), plain);
    EXPECT_EQ(play->HintTip().GetCorners()[0].colour, 0xFFFF0000u) << "Lirae's first";
}

TEST(HintGrey, WeightsFollowTheSortedChannelsAndAlphaStays)
{
    // Rows of 11 (eight at a time, then one by one) in a pitch of 12.
    std::vector<uint32_t> pixels(24, 0xFF000000u);
    // Two rows of 11 pixels with a pitch of 12, so indices 11 and 23 lie past each row's width.
    // Index 0 falls in the first group of eight and index 9 in the single tail; 12 and 20 are the
    // same positions in the second row.
    for (size_t at : {0u, 9u, 12u, 20u})
        pixels[at] = 0x80C86432;
    // The same three channels in reverse order, with full alpha.
    pixels[3] = 0xFF3264C8;
    // White with zero alpha: its grey is white again and its alpha stays 0.
    pixels[4] = 0x00FFFFFF;
    pixels[11] = 0x12345678;
    pixels[23] = 0x12345678;
    // Pitch 12, width 11, 2 rows.
    MKWGameplay::GreyPixels(pixels.data(), 12, 11, 2);
    // (200, 100, 50) in either order: 124.5, stored as 124.
    for (size_t at : {0u, 9u, 12u, 20u})
        EXPECT_EQ(pixels[at], 0x807C7C7Cu) << at;
    // Both channel orders give the same grey, 0x7C in each channel, and each pixel keeps its own
    // alpha.
    EXPECT_EQ(pixels[3], 0xFF7C7C7Cu);
    EXPECT_EQ(pixels[4], 0x00FFFFFFu);
    // Black stays black.
    EXPECT_EQ(pixels[1], 0xFF000000u);
    EXPECT_EQ(pixels[11], 0x12345678u) << "outside the width";
    EXPECT_EQ(pixels[23], 0x12345678u);
}

} // namespace

} // namespace mkw_gameplay_hints_test
