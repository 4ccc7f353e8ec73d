// The cut-scene screen on the headless display: a whole frame of the strip (the clock and
// transforms stepped, the panel's step, then its drawing) with one live cell of three layers, a
// text, a particle element and a bubble, the next cell aged below it, the fillers, the film dots,
// about three drops and the particle line; and its drawing against the same sprites, cells and
// particle copies drawn directly.
#include "cutscene_bench_support.h"
#include "framework/transforms/transform_manager.h"
#include "game/cutscenes/illustration_panel.h"
#include "game/cutscenes/illustration_panel_cell.h"
#include "game/cutscenes/illustration_panel_speech.h"
#include "game/dialogs/blood_streak.h"
#include "particles/lua_particle_system.h"
#include "render/sprites/sprite.h"
#include "render/textures/texture.h"
#include "script/window_script_seam.h"
#include "ui/window_style.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace storyboard_bench
{

namespace
{
using cutscenebench::Bench;

// The particle script creates 24 particles at 300,100. Its Update does nothing, so the particles
// stay where they were made. The cell's 'dust' element and the strip's particle line both load it.
const char* const kParticles = "SetNumParticles(24)\nSetTexture('cell/dot')\n"
                               "pPosition:Init(Vec2(300, 100))\n"
                               "function Create() for i = 1, 24 do Spawn(1) end end\n"
                               "function Update(seconds) end\n";

// cell_1 has an intro event 'in' that activates the 'cap' text layer. It also holds three colour
// layers, a particle element and one speech bubble. cell_2 holds only a background layer, so it is
// lighter than the live cell.
const char* const kInstructions =
    "panelinstructions = { events = { { name = 'in', activate_layers = { 'cap' } } },"
    "  animations = {},"
    "  cell_1 = { introevent = 'in', sounds = {},"
    "    colorlayers = { { name = 'bg', image = 'cell/bg', x = 0, y = 0 },"
    "                    { name = 'a', image = 'cell/a', x = 100, y = 150 },"
    "                    { name = 'b', image = 'cell/b', x = 350, y = 220 } },"
    "    text = { { name = 'cap', depth = 3, x = 300, y = 370,"
    "               text = { string = 'The night the lamp went out', w = 560, h = 30,"
    "                        font = { '', 16, { 1, 1, 1, 1 } }, flags = 5 } } },"
    "    particles = { { name = 'dust', depth = 4, script = 'bench/line.lua' } },"
    "    speechbubbles = { speech_1 = { image = 'cell/bubble', x = 380, y = 40,"
    "      text = { text = 'Who goes there?', x = 470, y = 70, w = 150, h = 30 } } } },"
    "  cell_2 = { sounds = {}, particles = {}, speechbubbles = {},"
    "    colorlayers = { { name = 'bg', image = 'cell/bg', x = 0, y = 0 } } } }";

// filmdotdist 48 and particlelinedist 300 are the spacings the direct peer repeats when it draws
// the dots and the particle copies. The very large celltimeminimum and speech timeoutro belong to
// the state the constructor's comment describes: the first cell live and its bubble shown and
// held.
const char* const kStyle =
    "{ w = 800, h = 600, background = 'cell/back', filmdot = 'cell/dot', timebloodmin = 0,"
    "  timebloodmax = 0, filmdotdist = 48, cellscrolldistance = 420, cellscrolltime = 900,"
    "  celltimeminimum = 100000000, particleline = 'bench/line.lua', particlelinedist = 300,"
    "  cellx = 100, celly = 100, cellw = 600, cellh = 400, cellfiller = 'cell/filler',"
    "  bloodinfo = { imagestreak = 'cell/drip', imagedrop = 'cell/drop', widthmin = 0,"
    "                widthmax = 800, widthbuffer = 12, widthallowance = 60, heightmin = 20,"
    "                heightallowance = 60, streakfadelength = 6, dropcentery = 5,"
    "                timefadein = 16, timeslide = 16, timedropdelay = 0, timedrop = 16,"
    "                distancedrop = 40, timefadeout = 0 },"
    "  cellinfo = { blotchbuffer = 10, timeswaptoactive = 64, staticmin = 0.1, staticmax = 0.3,"
    "    skipcolor = { 1, 1, 1, 0.7 }, skipcolorhilight = { 1, 0.9, 0.5, 1 },"
    "    speechinfo = { timeintro = 0, timeoutro = 100000000, alphaintro = 1, alphaoutro = 1,"
    "                   font = { '', 14, { 0, 0, 0, 1 } }, flags = 5 },"
    "    static = 'cell/static%d', staticcount = 2, gradient = 'cell/gradient',"
    "    trim = 'cell/trim', overlay = 'cell/overlay', blotches = 'cell/blotches',"
    "    skiptext = { text = 'Skip', w = 80, h = 20, font = { '', 14, { 1, 1, 1, 1 } },"
    "                 flags = 10 },"
    "    skipscrimspace = 6, width = 600, height = 400, skipscrimcolor = { 0, 0, 0, 0.5 } } }";

TScript* gScript = nullptr;

// A panel loaded from the tables above and stepped into its first cell. All three storyboard
// benches and the direct peer build one.
struct Strip
{
    Bench mBench;
    TransformManager mTransforms;
    std::unique_ptr<TLuaTable> mStyle;
    std::unique_ptr<IllustrationPanel> mPanel;
    // The frame clock in milliseconds. It starts at 4000 and each Step adds 16.
    uint32_t mNow = 4000;

    Strip()
    {
        gScript = &mBench.mScript;
        SetWindowScriptSource([] { return gScript; });
        mBench.mClock.SetFrameTime(mNow);
        mBench.Image("cell/back", 800, 600, 0xFF202428u);
        mBench.Image("cell/filler", 600, 400, 0xFF161210u);
        mBench.Image("cell/dot", 16, 12, 0xFFD6CCB4u);
        mBench.Image("cell/drip", 6, 60, 0xFFBE1E18u);
        mBench.Image("cell/drop", 10, 14, 0xFF96100Eu);
        mBench.Image("cell/bubble", 220, 80, 0xF0FAFAEBu);
        // Each cell layer gets a normal image and a "_sepia" image of the same size. The
        // background is 600x400, the size of a cell, and layers a and b are 120x100.
        for (const char* name : {"cell/bg", "cell/a", "cell/b"})
        {
            const bool back = std::string(name) == "cell/bg";
            mBench.Image(name, back ? 600 : 120, back ? 400 : 100, 0xFF3C6E8Cu);
            mBench.Image(std::string(name) + "_sepia", back ? 600 : 120, back ? 400 : 100,
                         0xFF8C7050u);
        }
        mBench.AgedLook();
        // The particle script file is written before the instructions run and the panel is
        // initialised, so both the cell's element and the particle line can read it.
        mBench.File("bench/line.lua", kParticles);
        mBench.mScript.DoLuaString(kInstructions);
        mStyle = mBench.Table(kStyle);
        // The panel takes ownership of what Create returns, cast to IllustrationPanel.
        mPanel.reset(static_cast<IllustrationPanel*>(IllustrationPanel::Create()));
        mPanel->SetSize(800, 600);
        TWindowStyle style(mStyle.get());
        // After initialisation, the twelve steps below move the clock 192 ms, from 4000 to 4192.
        mPanel->PostInit(style);
        // Into the first cell, live, its bubble shown and held.
        for (int i = 0; i < 12; ++i)
            Step();
    }
    // The panel is freed while the source still returns this script. The source is removed only
    // after that.
    ~Strip()
    {
        mPanel.reset();
        SetWindowScriptSource(nullptr);
        gScript = nullptr;
    }
    // One 16 ms step, about a 60 Hz frame. The frame time and the step are set before the panel
    // and the transforms update, so both see the new time.
    void Step()
    {
        mNow += 16;
        mBench.mClock.SetFrameTime(mNow);
        mBench.mClock.SetStep(16);
        mPanel->Update();
        mTransforms.Update();
    }
    // Checks for exactly two cells, the first live and not mid-transition, the second inactive,
    // and at least one drop. Every bench skips unless this holds, so each timing covers this
    // state.
    bool Ready() const
    {
        const auto& cells = mPanel->GetCells();
        return cells.size() == 2 && cells[0]->GetState() == IllustrationPanelCell::kCellActive &&
               !cells[0]->IsTransitioning() &&
               cells[1]->GetState() == IllustrationPanelCell::kCellInactive &&
               !mPanel->GetStreaks().empty();
    }
};

void BM_StoryboardFrame(benchmark::State& state)
{
    Strip strip;
    if (!strip.Ready())
        return state.SkipWithError("the strip is not playing");
    // The drops counter is the mean number of streaks per frame. For example, 30 streaks over 10
    // frames gives 3.
    size_t streaks = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        strip.Step();
        // If a frame cannot begin, the bench is skipped and the loop is left at once.
        if (!strip.mBench.BeginFrame())
            return state.SkipWithError("no frame");
        strip.mPanel->Draw();
        strip.mBench.EndFrame();
        streaks += strip.mPanel->GetStreaks().size();
        ++frames;
    }
    state.counters["drops"] = frames > 0 ? static_cast<double>(streaks) / frames : 0.0;
}
BENCHMARK(BM_StoryboardFrame)->Unit(benchmark::kMicrosecond);

// No Step is taken here, so every iteration draws the same strip state. The difference from
// BM_StoryboardFrame is the cost of stepping.
void BM_StoryboardDraw(benchmark::State& state)
{
    Strip strip;
    if (!strip.Ready())
        return state.SkipWithError("the strip is not playing");
    for (auto _ : state)
    {
        if (!strip.mBench.BeginFrame())
            return state.SkipWithError("no frame");
        strip.mPanel->Draw();
        strip.mBench.EndFrame();
    }
}
BENCHMARK(BM_StoryboardDraw)->Unit(benchmark::kMicrosecond);

// The peer: the same background, fillers, cells, dot rows, drops and particle copies drawn
// directly, in the same order; with `clipped` the live cell is held in the cell rectangle as the
// strip holds it.
void SameSpritesDirectly(benchmark::State& state, bool clipped)
{
    Strip strip;
    if (!strip.Ready())
        return state.SkipWithError("the strip is not playing");
    IllustrationPanel& panel = *strip.mPanel;
    // These are sprites of their own, built from the panel's textures. They use origin 0,0 and
    // kDrawOrigin, so each one is drawn with its top-left corner at the given point.
    const std::shared_ptr<TSprite> back = TSprite::Create(0, TTexture::Get("cell/back", 0));
    const std::shared_ptr<TSprite> dot = TSprite::Create(0, TTexture::Get("cell/dot", 0));
    for (const std::shared_ptr<TSprite>& sprite : {back, dot})
    {
        sprite->GetSpec().mOrigin = TVec2(0, 0);
        sprite->GetSpec().mFlags |= kDrawOrigin;
    }
    const TDrawSpec plain;
    for (auto _ : state)
    {
        if (!strip.mBench.BeginFrame())
            return state.SkipWithError("no frame");
        back->Draw(plain);
        panel.GetTopFiller()->Draw(plain);
        panel.GetBottomFiller()->Draw(plain);
        for (const auto& cell : panel.GetCells())
        {
            // Only cells whose inactive transform's alpha is not 1 are clipped. The pushed
            // rectangle is the cell rectangle intersected with the current clip, so the push never
            // widens the clip.
            const bool clip = clipped && cell->GetInactiveTransform().GetAlpha() != 1.0f;
            if (clip)
            {
                TRect inside;
                inside.SetIntersection(strip.mBench.mRenderer->GetClipRect(), panel.GetCellRect());
                strip.mBench.mRenderer->PushClipRect(inside);
            }
            cell->Draw(plain);
            if (clip)
                strip.mBench.mRenderer->PopClipRect();
        }
        // Draws dot rows every 48 pixels, from y 0 to y 576, which makes 13 rows, along both side
        // edges.
        for (int y = 0; y < 600; y += 48)
        {
            // The left column mirrored, as the strip draws it.
            dot->Draw(TDrawSpec(TVec2(0, static_cast<float>(y)), 1.0f, 1.0f, kDrawMirrorX));
            // The right column is placed at x 784, which is 800 minus the dot's 16-pixel width.
            dot->Draw(TDrawSpec(TVec2(784, static_cast<float>(y))));
        }
        for (const auto& streak : panel.GetStreaks())
            streak->Draw(plain);
        // Draws four copies of the particle line, at y 0, 300, 600 and 900.
        for (int y = 0; y <= 900; y += 300)
            panel.GetParticleLine()->Draw(TVec3(0, static_cast<float>(y), 0));
        strip.mBench.EndFrame();
    }
}

void BM_StoryboardSameSpritesDirectly(benchmark::State& state)
{
    // Draws every cell without clipping.
    SameSpritesDirectly(state, false);
}
BENCHMARK(BM_StoryboardSameSpritesDirectly)->Unit(benchmark::kMicrosecond);

void BM_StoryboardSameSpritesDirectlyClipped(benchmark::State& state)
{
    // Clips the cells the way the strip clips them.
    SameSpritesDirectly(state, true);
}
BENCHMARK(BM_StoryboardSameSpritesDirectlyClipped)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace storyboard_bench
