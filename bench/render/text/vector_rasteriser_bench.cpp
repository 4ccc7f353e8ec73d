// Vector text: glyphs per second of a line at 16 and 48 px, replayed from the warm run cache
// against converted cold (a new rasteriser each pass, same text, same run); and the same line
// written into a texture against drawn as line lists on the display stand-in's device.
#include "render/text/vector_font.h"
#include "render/text/vector_rasteriser.h"
#include "sys/display/device.h"
#include "sys/display/pixel_format.h"
#include "sys/display/surface.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vector_rasteriser_bench
{

namespace
{

using namespace sys::display;

// The 54 characters here, spaces and digits included, are each drawn as one glyph, so every call
// to DrawLine adds 54 to the items a benchmark reports.
const char* const kLine = "The quick brown fox jumps over the lazy dog 0123456789";

const TVectorFont& Font()
{
    // A function-local static: the font is built on the first call that finds it without glyphs,
    // and every later call returns the same object.
    static TVectorFont font;
    if (font.GetGlyphCount() == 0)
        font.LoadBuiltin();
    return font;
}

// Counts the vertices it is handed and draws nothing. It makes no render target (a null texture,
// and BeginRenderTarget fails), so a pass through it measures the rasteriser's own work.
class NullDevice : public TVecDrawDevice
{
public:
    void SetNoTexture() override {}
    void DrawLineList(const TVecVertex*, int count) override { mVertices += count; }
    void SetDirty() override {}
    std::shared_ptr<TVecDrawTexture> CreateRenderTarget(int, int) override { return nullptr; }
    bool BeginRenderTarget(const std::shared_ptr<TVecDrawTexture>&) override { return false; }
    void EndRenderTarget() override {}
    int64_t mVertices = 0;
};

// A fixed 1024 x 128 pixel buffer. Lock always succeeds, hands out the same memory each time and
// gives a pitch of 1024, the row length of mPixels in uint32_t entries.
class PixelTexture : public TVecDrawTexture
{
public:
    int GetWidth() const override { return 1024; }
    int GetHeight() const override { return 128; }
    bool Lock(uint32_t*& pixels, int& pitch) override
    {
        pixels = mPixels.data();
        pitch = 1024;
        return true;
    }
    void Unlock() override {}
    std::vector<uint32_t> mPixels = std::vector<uint32_t>(1024 * 128);
};

// The stand-in's device drawing the line lists, alpha-blended and untextured.
class StandInDevice : public NullDevice
{
public:
    StandInDevice()
    {
        // The target surface is in system memory, A8R8G8B8, the same 1024 x 128 as PixelTexture.
        mTarget = Surface::Create(1024, 128, MakePixelFormat(FormatId::A8R8G8B8),
                                  CAPS_SYSTEMMEMORY | CAPS_3DDEVICE);
        DeviceDesc caps;
        mDevice = Device::Create(mTarget, caps);
        // No lighting and no depth test, so the lines are only blended. Source alpha over inverse
        // source alpha, and stage 0 takes both colour and alpha from the vertex diffuse, so no
        // texture is sampled.
        mDevice->SetRenderState(RS_LIGHTING, 0);
        mDevice->SetRenderState(RS_ZENABLE, 0);
        mDevice->SetRenderState(RS_ALPHABLENDENABLE, 1);
        mDevice->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        mDevice->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        mDevice->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        mDevice->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
        mDevice->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        mDevice->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
    }
    void DrawLineList(const TVecVertex* v, int count) override
    {
        // Replaces NullDevice's counting, so mVertices stays 0 on this device.
        mDevice->DrawPrimitive(PT_LINELIST, FVF_TLVERTEX, v, static_cast<uint32_t>(count), 0);
    }
    std::shared_ptr<Surface> mTarget;
    std::unique_ptr<Device> mDevice;
};

int DrawLine(TQmMiniVecDraw& draw, float size, const std::shared_ptr<TVecDrawTexture>& target)
{
    const TVectorFont& font = Font();
    // The scale is linear in the pixel size: for a given font, going from 16 px to 48 px triples
    // it. The same scale then multiplies each glyph's advance below.
    float scale = size * 4 * VectorFontBodyRatio / (font.GetAscent() + font.GetDescent());
    draw.SetScale(scale, scale);
    // The target is null in every benchmark but IntoTexture.
    draw.BeginDraw(4, size, target);
    float pen = 0;
    int glyphs = 0;
    for (const char* c = kLine; *c != '\0'; ++c, ++glyphs)
    {
        // The cast to uint8_t keeps bytes above 127 from becoming negative glyph codes.
        int g = font.FindGlyph(static_cast<uint8_t>(*c));
        // The pen accumulates fractional advances in a float, but each glyph is placed at its
        // truncated value. For example, pens of 10.9 and 21.8 place glyphs at 10 and 21.
        draw.DrawGlyph(font.GetGlyphData(g), font.GetGlyphDataSize(g), static_cast<int>(pen), 0);
        pen += font.GetGlyphMetricA(g) * scale;
    }
    // Flush is inside DrawLine, so whatever it emits falls in the same timed iteration as the
    // glyphs.
    draw.Flush();
    return glyphs;
}

void BM_VectorText_Warm(benchmark::State& state)
{
    NullDevice device;
    TQmMiniVecDraw draw(&device);
    float size = static_cast<float>(state.range(0));
    // An untimed pass first fills the run cache, so every timed pass replays it.
    DrawLine(draw, size, nullptr);
    int64_t glyphs = 0;
    for (auto _ : state)
        glyphs += DrawLine(draw, size, nullptr);
    // With items set, the library reports glyphs per second alongside the time.
    state.SetItemsProcessed(glyphs);
}

void BM_VectorText_Cold(benchmark::State& state)
{
    NullDevice device;
    float size = static_cast<float>(state.range(0));
    int64_t glyphs = 0;
    for (auto _ : state)
    {
        // A new rasteriser each iteration: its construction and a conversion with nothing cached
        // are both inside the timing.
        TQmMiniVecDraw draw(&device);
        glyphs += DrawLine(draw, size, nullptr);
    }
    state.SetItemsProcessed(glyphs);
}

void BM_VectorText_IntoTexture(benchmark::State& state)
{
    NullDevice device;
    TQmMiniVecDraw draw(&device);
    // One texture for the whole run; each pass writes into the same pixels.
    auto texture = std::make_shared<PixelTexture>();
    float size = static_cast<float>(state.range(0));
    int64_t glyphs = 0;
    for (auto _ : state)
        glyphs += DrawLine(draw, size, texture);
    state.SetItemsProcessed(glyphs);
}

void BM_VectorText_ThroughDevice(benchmark::State& state)
{
    // The surface and device are built once, before timing.
    StandInDevice device;
    TQmMiniVecDraw draw(&device);
    float size = static_cast<float>(state.range(0));
    int64_t glyphs = 0;
    for (auto _ : state)
        glyphs += DrawLine(draw, size, nullptr);
    state.SetItemsProcessed(glyphs);
}

} // namespace

// Each benchmark runs at 16 and 48 px, read back through state.range(0).
BENCHMARK(BM_VectorText_Warm)->Arg(16)->Arg(48);
BENCHMARK(BM_VectorText_Cold)->Arg(16)->Arg(48);
BENCHMARK(BM_VectorText_IntoTexture)->Arg(16)->Arg(48);
BENCHMARK(BM_VectorText_ThroughDevice)->Arg(16)->Arg(48);

} // namespace vector_rasteriser_bench
