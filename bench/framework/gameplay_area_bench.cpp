// Clickable areas: one click tested on an area's mask beside the same alpha test made on its mask
// sprite alone; and a frame of 40 shown areas, 10 of them pulsing, beside their pictures drawn as
// plain sprites (the active frame of each, and the hilight frame of the pulsing ones); the frame
// also beside a memset of the screen's depth buffer ("x_depth_memset").
#include "../render/display_bench_support.h"
#include "../sys/display/depth_memset_peer.h"
#include "adventure_bench_support.h"
#include "framework/adventure/entities/gameplay_area.h"
#include "framework/widgets/mask_collision_sprite.h"
#include "render/renderer/draw_spec.h"
#include "render/renderer/renderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace gameplay_area_bench
{

namespace
{
// The Areas constructor lays the forty areas on a grid ten columns wide, so they fill four rows 60
// pixels apart.
constexpr int kAreas = 40;
// The first ten areas get Hilight(). The sprite peer draws a second, hilight-frame pass for the
// same first ten indices, so both benchmarks pulse the same set.
constexpr int kPulsing = 10;

// "bench/area": a hilight and an active frame of 48 x 48, anchored top left, and its mask.
void RegisterAreaPictures()
{
    // The pointer is set once and never freed, so the files outlive every Areas, and any later
    // call returns here without registering anything again.
    static BenchFiles* files = nullptr;
    if (files != nullptr)
        return;
    files = new BenchFiles;
    // On the 96 x 48 sheet, a pixel whose column (i % 96) is below 48 takes the first colour, so
    // the left half is frame 0 and the right half frame 1 as the frame list cuts them. For
    // example, i = 100 is column 4 and takes the first colour, while i = 150 is column 54 and
    // takes the second.
    std::vector<uint32_t> sheet(96 * 48);
    for (size_t i = 0; i < sheet.size(); ++i)
        sheet[i] = i % 96 < 48 ? 0xFFFFE080u : 0xFF805020u;
    files->Png("bench/area.png", sheet, 96, 48);
    files->Add("bench/area.xml",
               "<sequence><img w=\"96\" h=\"48\" regx=\"0\" regy=\"0\" name=\"area.png\"/>"
               "<framelist><frame x=\"0\" y=\"0\" w=\"48\" h=\"48\"/>"
               "<frame x=\"48\" y=\"0\" w=\"48\" h=\"48\"/></framelist></sequence>");
    // The mask is opaque in every pixel, so any point inside the 48 x 48 frame passes the alpha
    // test.
    files->Png("bench/area_mask.png", std::vector<uint32_t>(48 * 48, 0xFFFFFFFFu), 48, 48);
}

struct Areas
{
    // All areas share the info table _i, while _t is rewritten and read back for each area in
    // turn.
    explicit Areas(int count)
    {
        RegisterAreaPictures();
        mScript.DoLuaString("_i = { imagemask = '_mask', timehilightfade = 300, "
                            "alphahilightmin = 0.3, timevisible = 100 }");
        std::unique_ptr<TLuaTable> info(mScript.GetGlobalTable("_i"));
        for (int i = 0; i < count; ++i)
        {
            // Areas step 60 pixels across and down, so the 48-pixel frames leave 12-pixel gaps.
            // For example, i = 13 gives x = 20 + 3 * 60 = 200 and y = 20 + 1 * 60 = 80.
            const std::string lua = "_t = { image = 'bench/area', hasactiveframe = true, "
                                    "events = {}, x = " +
                                    std::to_string(20 + (i % 10) * 60) +
                                    ", y = " + std::to_string(20 + (i / 10) * 60) + " }";
            mScript.DoLuaString(lua.c_str());
            std::unique_ptr<TLuaTable> table(mScript.GetGlobalTable("_t"));
            mAreas.push_back(std::make_unique<GameplayArea>(*table, *info));
            // Shown with its textures and mask.
            mAreas.back()->Activate(true, nullptr);
        }
        // One frame runs before any timing, so every area has been updated once since its
        // activation.
        Frame();
    }
    // This advances the clock by 16 ms, steps each area by the same 16, and then updates the
    // transform manager after the areas.
    void Frame()
    {
        mClock.SetFrameTime(mNow += 16);
        for (auto& area : mAreas)
            area->Update(16);
        mTransforms.Update();
    }
    // Frame adds 16 before use, so the first frame time is 17.
    uint32_t mNow = 1;
    DeltaTime mClock;
    TransformManager mTransforms;
    TScript mScript;
    std::vector<std::unique_ptr<GameplayArea>> mAreas;
};

// The inner block destroys the areas, and with them their sprites and textures, before
// TRenderer::DestroyInstance runs.
template <class Hit> void TestClicks(benchmark::State& state, Hit hit)
{
    if (MakeBenchRenderer() == nullptr)
    {
        state.SkipWithError("no display");
        return;
    }
    {
        Areas areas(1);
        GameplayArea& area = *areas.mAreas.front();
        // The single area spans (20, 20) to (68, 68) over an all-opaque mask, so (40, 40) should
        // hit on every test. "hits" is the fraction of tests that hit, 1.0 when all do.
        const TVec2 point(40, 40);
        int hits = 0;
        for (auto _ : state)
            hits += hit(area, point) ? 1 : 0;
        state.counters["hits"] =
            static_cast<double>(hits) / static_cast<double>(state.iterations());
    }
    TRenderer::DestroyInstance();
}

void BM_GameplayArea_HitTest(benchmark::State& state)
{
    TestClicks(state, [](GameplayArea& area, const TVec2& point) { return area.HitTest(point); });
}
BENCHMARK(BM_GameplayArea_HitTest)->Unit(benchmark::kMicrosecond);

// The peer: the mask sprite's own alpha test under the image's spec.
void BM_MaskSprite_HitTest(benchmark::State& state)
{
    // The mask sprite is tested under the picture sprite's spec, so it sits where the area draws
    // its image.
    TestClicks(
        state, [](GameplayArea& area, const TVec2& point)
        { return area.GetMaskSprite()->HitTest(point, area.GetSprite()->GetSpec(), 127, -1); });
}
BENCHMARK(BM_MaskSprite_HitTest)->Unit(benchmark::kMicrosecond);

void BM_GameplayArea_Frame40Pulsing10(benchmark::State& state)
{
    TRenderer* renderer = MakeBenchRenderer();
    if (renderer == nullptr)
    {
        state.SkipWithError("no display");
        return;
    }
    {
        Areas areas(kAreas);
        for (int i = 0; i < kPulsing; ++i)
            areas.mAreas[static_cast<size_t>(i)]->Hilight();
        // The scene spec is built by default and shared by both drawing passes.
        const TDrawSpec scene;
        const DepthMemsetPeer peer;
        for (auto _ : state)
        {
            // Frame runs inside the timed loop, so each iteration moves the pulse's clock on by 16
            // ms.
            areas.Frame();
            renderer->BeginDraw(false);
            renderer->Begin2d();
            // Every Draw comes before any DrawEffects, so the effects of all areas are drawn over
            // all the pictures.
            for (auto& area : areas.mAreas)
                area->Draw(scene);
            for (auto& area : areas.mAreas)
                area->DrawEffects(scene);
            renderer->End2d();
            renderer->EndFrame(false);
        }
        // The peer was built before the loop and reports after it, adding the x_depth_memset
        // counter beside this benchmark's time.
        peer.Report(state);
    }
    TRenderer::DestroyInstance();
}
BENCHMARK(BM_GameplayArea_Frame40Pulsing10)->Unit(benchmark::kMicrosecond);

// The peer: the same pictures as plain animated sprites, the same draws, no area logic.
void BM_AreaPicturesAsSprites40(benchmark::State& state)
{
    TRenderer* renderer = MakeBenchRenderer();
    if (renderer == nullptr)
    {
        state.SkipWithError("no display");
        return;
    }
    {
        // Areas are still built here only to borrow each one's texture and spec; the loop never
        // calls Frame, so no area logic is timed.
        Areas areas(kAreas);
        std::vector<std::shared_ptr<TAnimatedSprite>> sprites;
        for (auto& area : areas.mAreas)
        {
            auto sprite = TAnimatedSprite::Create(0);
            sprite->SetTexture(area->GetSprite()->GetAnimatedTexture());
            // The spec is copied, so each sprite draws at its area's position.
            sprite->GetSpec() = area->GetSprite()->GetSpec();
            sprites.push_back(sprite);
        }
        const TDrawSpec scene;
        const TDrawSpec hilight(TVec2(0, 0), 0.6f);
        for (auto _ : state)
        {
            renderer->BeginDraw(false);
            renderer->Begin2d();
            for (size_t i = 0; i < sprites.size(); ++i)
            {
                // Frame 1, the right half of the sheet, is the active frame; frame 0 is drawn
                // again under the hilight spec only for the first kPulsing sprites.
                sprites[i]->SetFrame(1);
                sprites[i]->Draw(scene, -1);
                if (i < kPulsing)
                {
                    sprites[i]->SetFrame(0);
                    sprites[i]->Draw(hilight, -1);
                }
            }
            renderer->End2d();
            renderer->EndFrame(false);
        }
    }
    TRenderer::DestroyInstance();
}
BENCHMARK(BM_AreaPicturesAsSprites40)->Unit(benchmark::kMicrosecond);
} // namespace

} // namespace gameplay_area_bench
