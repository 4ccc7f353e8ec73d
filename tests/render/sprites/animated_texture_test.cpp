// Animated textures: one description as XML and as the packed form (versions 1 and 2) gives the
// same model; the XML reader's four messages; the default script; frame selection; damaged packed
// files refused without a crash; mirrored and transformed frames drawn against a golden picture.
#include "render/sprite_test_support.h"

#include "render/sprites/animated_texture.h"
#include "render/sprites/sprite.h"

using namespace rendertest;
using namespace spritetest;

namespace
{
// Frame b has no regx or regy, frame c has an empty xform and alpha, and the mask is empty, so
// this one text exercises the reader's carry-over rules that the packed form spells out value by
// value.
const char* const kWalkXml =
    "<sequence name=\"walk\" source=\"walk.src\">\n"
    " <img regx=\"5\" regy=\"6\" w=\"32\" h=\"16\" name=\"sheet.png\" mask=\"\"/>\n"
    " <framelist>\n"
    "  <frame x=\"0\" y=\"0\" w=\"16\" h=\"16\" name=\"a\" regx=\"4\" regy=\"15\" xform=\"\">\n"
    "   <anchor name=\"hand\" x=\"3\" y=\"-4\"/>\n"
    "  </frame>\n"
    "  <frame x=\"16\" y=\"0\" w=\"16\" h=\"16\" name=\"b\" alpha=\"0.5\" xform=\"0.5 0 0 1 2 "
    "0\">\n"
    "   <anchor name=\"l\" x=\"1\" y=\"2\"/><anchor name=\"r\" x=\"13\" y=\"2\"/>\n"
    "  </frame>\n"
    "  <frame x=\"16\" y=\"8\" w=\"8\" h=\"8\" regx=\"1\" regy=\"2\" alpha=\"\"/>\n"
    " </framelist>\n"
    "</sequence>\n";

// The same description in the packed form; version 1 has no frame alpha and four spare floats.
std::string WalkAnm(int version, bool script)
{
    AnmWriter w;
    // The packed layout runs in the same order as the XML: the ANIM header with the version, then
    // the IMGN block with the image's registration, size and names, then FRMS with its frames.
    w.Tag("ANIM").Int(0).Int(version).Str("walk").Str("walk.src").Tag("IMGN");
    w.Int(5).Int(6).Int(32).Int(16);
    // Only version 1 carries these four floats. The XML and version 1 models compare equal, so
    // their values reach no field ExpectSameModel checks.
    if (version == 1)
        w.Float(9).Float(9).Float(9).Float(9);
    // The frame count must match the three records written below, or the reader runs past the end.
    w.Str("sheet.png").Str("").Tag("FRMS").Int(3);
    struct F
    {
        int reg[2], rect[4];
        float alpha, xf[6];
        const char* name;
        std::vector<std::tuple<int, int, std::string>> anchors;
    };
    // Frame 0's packed transform. ExpectSameModel compares all six transform values, so this is
    // also what the XML reader stores for frame a's empty xform, which HasTransform reports as
    // none.
    const float none[6] = {-10000000, 0, 0, 0, 0, 0};
    // This is frame b's xform "0.5 0 0 1 2 0". Frame c gets it too, because its empty xform copies
    // the previous frame's.
    const float half[6] = {0.5f, 0, 0, 1, 2, 0};
    // Frame b's registration (4, 15) is written out here where the XML inherits it from frame a.
    // Frame c's alpha 1 and empty name match the XML's empty alpha and missing name.
    const F frames[3] = {{{4, 15}, {0, 0, 16, 16}, 1, {}, "a", {{3, -4, "hand"}}},
                         {{4, 15}, {16, 0, 16, 16}, 0.5f, {}, "b", {{1, 2, "l"}, {13, 2, "r"}}},
                         {{1, 2}, {16, 8, 8, 8}, 1, {}, "", {}}};
    for (int i = 0; i < 3; ++i)
    {
        const F& f = frames[i];
        // Each record opens with the registration, then the rectangle as x, y, w, h.
        w.Int(f.reg[0]).Int(f.reg[1]).Int(f.rect[0]).Int(f.rect[1]).Int(f.rect[2]).Int(f.rect[3]);
        // Version 1 has no alpha. Its reader gives every frame 1, so frame b differs from the
        // XML's 0.5 and is checked with alpha off.
        if (version >= 2)
            w.Float(f.alpha);
        for (int k = 0; k < 6; ++k)
            w.Float(i == 0 ? none[k] : half[k]);
        // The anchor count precedes the anchors, and each anchor is written as x, y and then its
        // name.
        w.Str(f.name).Int(static_cast<int32_t>(f.anchors.size()));
        for (const auto& [x, y, name] : f.anchors)
            w.Int(x).Int(y).Str(name);
    }
    // SCRP is the last block written. DamagedPackedFilesAreRefused relies on that: any cut at or
    // after its offset still loads.
    if (script)
        w.Tag("SCRP").Str("function DoAnim() frames{2,1} end");
    return w.Bytes();
}

// Pass alpha as false when one side was read from version 1, whose frames all carry alpha 1.
void ExpectSameModel(const TAnimationDescription& a, const TAnimationDescription& b, bool alpha)
{
    EXPECT_EQ(a.mSequenceName, b.mSequenceName);
    EXPECT_EQ(a.mSource, b.mSource);
    EXPECT_EQ(a.mImageName, b.mImageName);
    EXPECT_EQ(a.mMaskName, b.mMaskName);
    EXPECT_EQ(a.mFolder, b.mFolder);
    EXPECT_EQ(a.mScript, b.mScript);
    EXPECT_EQ(a.mHasScript, b.mHasScript);
    EXPECT_EQ(a.mRegX, b.mRegX);
    EXPECT_EQ(a.mRegY, b.mRegY);
    EXPECT_EQ(a.mImageWidth, b.mImageWidth);
    EXPECT_EQ(a.mImageHeight, b.mImageHeight);
    EXPECT_EQ(a.mWidestFrame, b.mWidestFrame);
    EXPECT_EQ(a.mHighestFrame, b.mHighestFrame);
    // These are ASSERTs, so a count mismatch returns before the loop indexes frames the other side
    // may not have.
    ASSERT_EQ(a.mFrameCount, b.mFrameCount);
    ASSERT_EQ(a.mFrames.size(), b.mFrames.size());
    for (size_t i = 0; i < a.mFrames.size(); ++i)
    {
        const TAnimationFrame& f = a.mFrames[i];
        const TAnimationFrame& g = b.mFrames[i];
        EXPECT_EQ(f.mName, g.mName) << i;
        // TRect is used here only to compare the four rectangle values in one expectation.
        EXPECT_EQ(TRect(f.mX, f.mY, f.mW, f.mH), TRect(g.mX, g.mY, g.mW, g.mH)) << i;
        EXPECT_EQ(f.mRegX, g.mRegX) << i;
        EXPECT_EQ(f.mRegY, g.mRegY) << i;
        if (alpha)
        {
            EXPECT_EQ(f.mAlpha, g.mAlpha) << i;
        }
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(f.mTransform[k], g.mTransform[k]) << i << "," << k;
        // Like the frame count, an anchor count mismatch stops the helper before the anchors are
        // indexed.
        ASSERT_EQ(f.mAnchorCount, g.mAnchorCount) << i;
        for (size_t k = 0; k < f.mAnchors.size(); ++k)
        {
            EXPECT_EQ(f.mAnchors[k].mName, g.mAnchors[k].mName);
            EXPECT_EQ(f.mAnchors[k].mX, g.mAnchors[k].mX);
            EXPECT_EQ(f.mAnchors[k].mY, g.mAnchors[k].mY);
        }
    }
}

// The sheet lives at anim/sheet.png. Descriptions name it as "sheet.png" and find it through their
// folder "anim/".
class AnimatedTextureTest : public OpenDisplayTest
{
protected:
    void SetUp() override
    {
        // If the display cannot be opened, SetUp returns here before any file is added.
        ASSERT_NO_FATAL_FAILURE(OpenDisplayTest::SetUp());
        mFiles.Add("anim/sheet.png", MakeSheetPng());
    }
    MemoryFiles mFiles;
};
} // namespace

TEST_F(AnimatedTextureTest, XmlAndBothPackedVersionsGiveOneModel)
{
    mFiles.Add("anim/walk.xml", kWalkXml);
    mFiles.Add("anim/walk2.anm", WalkAnm(2, false));
    mFiles.Add("anim/walk1.anm", WalkAnm(1, false));
    auto xml = TAnimatedTexture::Get("anim/walk"); // probed: ".xml"
    auto v2 = TAnimatedTexture::Get("anim/walk2"); // probed: ".anm"
    // With the extension given, no probing takes place.
    auto v1 = TAnimatedTexture::Get("anim/walk1.anm");
    ASSERT_NE(xml, nullptr);
    ASSERT_NE(v2, nullptr);
    ASSERT_NE(v1, nullptr);
    EXPECT_EQ(xml, TAnimatedTexture::Get("anim/walk")) << "cached under its key";
    // The description keeps the path actually opened, and its folder ends with the slash.
    EXPECT_EQ(xml->GetDescription().mFilePath, "anim/walk.xml");
    EXPECT_EQ(xml->GetDescription().mFolder, "anim/");
    const TAnimationDescription& d = xml->GetDescription();
    // The XML's own rules: a missing regx takes the previous frame's, an empty xform copies the
    // previous one (none for the first), an empty alpha is 1.
    EXPECT_EQ(d.mFrames[1].mRegX, 4);
    EXPECT_EQ(d.mFrames[1].mRegY, 15);
    EXPECT_FALSE(d.mFrames[0].HasTransform());
    EXPECT_EQ(d.mFrames[2].mTransform[0], 0.5f);
    EXPECT_EQ(d.mFrames[2].mTransform[4], 2.0f);
    EXPECT_EQ(d.mFrames[2].mAlpha, 1.0f);
    EXPECT_EQ(d.mFrames[1].mAlpha, 0.5f);
    ExpectSameModel(d, v2->GetDescription(), true);
    ExpectSameModel(d, v1->GetDescription(), false);
    EXPECT_EQ(v1->GetDescription().mFrames[1].mAlpha, 1.0f);
    // Without a script of its own the frame list's script is made only when asked for.
    EXPECT_FALSE(d.mHasScript);
    EXPECT_EQ(d.mScript, "");
    EXPECT_EQ(xml->GetScript(), "function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n");
    EXPECT_EQ(v1->GetScript(), xml->GetScript());
    EXPECT_EQ(TAnimatedTexture::DefaultScript(0), "function DoAnim()\n    delay(60);\nend\n");

    // A "SCRP" block carries its own script.
    mFiles.Add("anim/scripted.anm", WalkAnm(2, true));
    auto scripted = TAnimatedTexture::Get("anim/scripted.anm");
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->GetDescription().mScript, "function DoAnim() frames{2,1} end");
    EXPECT_EQ(scripted->GetScript(), "function DoAnim() frames{2,1} end");

    // An image given to Get replaces the description's; a wrong one makes the load fail, logged.
    EXPECT_EQ(TAnimatedTexture::Get("anim/walk", "missing.png"), nullptr);
    EXPECT_NE(Log().find("Animation anim/walk.xml: its frame sheet missing.png cannot be read\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(TAnimatedTexture::Get("anim/none"), nullptr);
    // FromTexture gives null for a plain texture and the same pointer for an animated one.
    EXPECT_EQ(TAnimatedTexture::FromTexture(TTexture::Get("anim/sheet.png", 0)), nullptr);
    EXPECT_EQ(TAnimatedTexture::FromTexture(xml), xml);
    EXPECT_STREQ(xml->GetClassName(), "TAnimatedTexture");
    EXPECT_TRUE(xml->IsKindOf(TTexture::GetClassId()));
}

TEST_F(AnimatedTextureTest, FramesSelectionSizesAndRegistrations)
{
    mFiles.Add("anim/walk.xml", kWalkXml);
    auto texture = TAnimatedTexture::Get("anim/walk.xml");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetFrameCount(), 3);
    // Frame c is 8 wide.
    texture->SetFrame(2);
    EXPECT_EQ(texture->GetWidth(), 8u);
    // Out-of-range numbers leave the frame at 2, both 3 and -2, but -1 is accepted and selects no
    // frame, so the size reads 0 by 0.
    texture->SetFrame(3); // ignored
    texture->SetFrame(-2);
    EXPECT_EQ(texture->GetFrame(), 2);
    texture->SetFrame(-1);
    EXPECT_EQ(texture->GetWidth(), 0u);
    EXPECT_EQ(texture->GetHeight(), 0u);
    TRect rect;
    // The result is left, top, right, bottom. Frame c at x 16, y 8, size 8 by 8 gives (16, 8, 24,
    // 16).
    texture->GetFrameRect(2, rect);
    EXPECT_EQ(rect, TRect(16, 8, 24, 16));
    texture->GetFrameRect(3, rect);
    EXPECT_EQ(rect, TRect(0, 0, 0, 0));
    // The texture's own registration comes from the img node, while each frame keeps its own.
    EXPECT_EQ(texture->GetRegistration(), TVec2(5, 6));
    EXPECT_EQ(texture->GetFrameRegistration(2), TVec2(1, 2));

    // An animated sprite measures its frame at its registration point, mirrored too.
    auto sprite = TAnimatedSprite::Create(0);
    sprite->SetTexture(texture);
    EXPECT_EQ(sprite->GetAnimatedTexture(), texture);
    EXPECT_EQ(sprite->GetFrameCount(), 3);
    sprite->SetFrame(0);
    TRect box;
    // Frame 0 is 16 by 16 with registration (4, 15). At (100, 100) that gives left 96, top 85,
    // right 112 and bottom 101.
    sprite->GetBounds(box, TDrawSpec(TVec2(100, 100)));
    EXPECT_EQ(box, TRect(96, 85, 112, 101));
    // Mirrored in x, the registration is counted from the right edge, 16 - 4 = 12, so left is 100
    // - 12 = 88 and right is 104.
    sprite->GetSpec().mFlags = kDrawMirrorX;
    sprite->GetBounds(box, TDrawSpec(TVec2(100, 100)));
    EXPECT_EQ(box, TRect(88, 85, 104, 101));
    // Measuring leaves the sprite's own flags as they were set.
    EXPECT_EQ(sprite->GetSpec().mFlags, static_cast<uint32_t>(kDrawMirrorX)) << "spec restored";
    // Sprites sharing the texture each show their own frame when drawn or tested.
    auto other = TAnimatedSprite::Create(0);
    other->SetTexture(texture);
    other->SetFrame(2);
    // The texture is shared, so drawing or hit testing first sets the sprite's frame on it. Its
    // current frame is whichever sprite used it last.
    sprite->Draw(TDrawSpec());
    EXPECT_EQ(texture->GetFrame(), 0);
    other->HitTest(TVec2(), TDrawSpec(), -1);
    EXPECT_EQ(texture->GetFrame(), 2);
    sprite->SetFrame(5); // beyond the texture: kept by the sprite only
    EXPECT_EQ(sprite->GetFrame(), 5);
    EXPECT_EQ(texture->GetFrame(), 2);
    // A plain texture counts as one frame.
    sprite->SetTexture(TTexture::Get("anim/sheet.png", 0));
    EXPECT_EQ(sprite->GetAnimatedTexture(), nullptr);
    EXPECT_EQ(sprite->GetFrameCount(), 1);
}

// Kept while asked (a location opened again and again), a texture read from its file outlives its
// holders and is not read again; one nothing else holds comes back on its first frame, as a first
// read leaves it. Let go of, the kept ones go.
TEST_F(AnimatedTextureTest, KeptTexturesOutliveTheirHoldersAndComeBackAsFirstRead)
{
    mFiles.Add("anim/walk.xml", kWalkXml);
    // Turning keeping off in the destructor resets this global setting even when an ASSERT below
    // leaves the test early.
    struct Keep
    {
        Keep() { TTexture::KeepFileTextures(true); }
        ~Keep() { TTexture::KeepFileTextures(false); }
    } keep;
    // The temporary holder dies at once, so only keeping explains why the weak pointer has not
    // expired.
    const std::weak_ptr<TTexture> sheet = TTexture::Get("anim/sheet.png", 0);
    EXPECT_FALSE(sheet.expired());
    const TAnimatedTexture* first = nullptr;
    {
        const auto texture = TAnimatedTexture::Get("anim/walk.xml");
        ASSERT_NE(texture, nullptr);
        first = texture.get();
        texture->SetFrame(2);
        // Rewinding resets only textures nothing else holds, so this one keeps frame 2.
        TTexture::RewindKeptTextures();
        EXPECT_EQ(texture->GetFrame(), 2) << "still held: left as it is";
    }
    TTexture::RewindKeptTextures();
    auto again = TAnimatedTexture::Get("anim/walk.xml");
    EXPECT_EQ(again.get(), first) << "read once";
    EXPECT_EQ(again->GetFrame(), 0);
    const std::weak_ptr<TTexture> walk = again;
    again.reset();
    // Once keeping is off, the dropped holder was the last one. The sheet goes with it, so the
    // animated texture held the sheet while it lived.
    TTexture::KeepFileTextures(false);
    EXPECT_TRUE(walk.expired());
    EXPECT_TRUE(sheet.expired());
}

TEST_F(AnimatedTextureTest, XmlWithoutItsNodesLogsAndFails)
{
    // Each file lacks one part in reader order: the sequence, img, framelist and then any frame.
    // Each one logs its own single line.
    mFiles.Add("a.xml", "<other/>");
    mFiles.Add("b.xml", "<sequence><framelist><frame w=\"4\" h=\"4\"/></framelist></sequence>");
    mFiles.Add("c.xml", "<sequence><img name=\"anim/sheet.png\"/></sequence>");
    mFiles.Add("d.xml", "<sequence><img name=\"anim/sheet.png\"/><framelist/></sequence>");
    for (const char* name : {"a.xml", "b.xml", "c.xml", "d.xml"})
        EXPECT_EQ(TAnimatedTexture::Get(name), nullptr) << name;
    const std::string log = Log();
    EXPECT_EQ(CountOf(log, "Animation a.xml does not contain a sequence node"), 1);
    EXPECT_EQ(CountOf(log, "Animation b.xml does not contain an img node"), 1);
    EXPECT_EQ(CountOf(log, "Animation c.xml does not contain a framelist node"), 1);
    EXPECT_EQ(CountOf(log, "Animation d.xml does not contain any frames!"), 1);
    // The missing "img" still lets the frames be read.
    TAnimatedTexture b;
    // Load still fails when the img node is missing, yet the frame was read, so the count is 1.
    EXPECT_FALSE(b.Load("b.xml"));
    EXPECT_EQ(b.GetFrameCount(), 1);
}

TEST_F(AnimatedTextureTest, DamagedPackedFilesAreRefused)
{
    const std::string good = WalkAnm(2, true);
    // Cut anywhere: never a crash; cut before the script only loses the script.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        TAnimatedTexture texture;
        const bool loaded = texture.LoadPacked(reinterpret_cast<const uint8_t*>(good.data()),
                                               static_cast<uint32_t>(cut));
        const size_t scriptAt = good.find("SCRP");
        // Any cut before the SCRP tag fails. A cut at or past it loads, and at most loses the
        // script.
        EXPECT_EQ(loaded, cut >= scriptAt) << cut;
    }
    // Wrong tags fail silently; impossible counts and lengths fail with one line each.
    std::string wrongTag = good;
    wrongTag.replace(good.find("FRMS"), 4, "FRMX");
    // The minimal version 2 header stops after the IMGN block's four ints, so each case appends
    // the part it breaks.
    auto header = []
    {
        AnmWriter w;
        w.Tag("ANIM").Int(0).Int(2).Str("s").Str("").Tag("IMGN").Int(0).Int(0).Int(0).Int(0);
        return w;
    };
    const std::string negativeFrames = header().Str("x").Str("").Tag("FRMS").Int(-1).Bytes();
    const std::string hugeFrames = header().Str("x").Str("").Tag("FRMS").Int(0x7FFFFFFF).Bytes();
    // This int sits where the image name is read, so it is taken as that name's length, far beyond
    // the file.
    const std::string hugeName = header().Int(0x40000000).Bytes();
    AnmWriter negativeAnchors = header().Str("x").Str("").Tag("FRMS").Int(1);
    // These 13 values fill one version 2 record's registration, rectangle, alpha and six transform
    // values. After them come an empty name and an anchor count of -3.
    for (int i = 0; i < 13; ++i)
        negativeAnchors.Int(0);
    negativeAnchors.Str("").Int(-3);
    const std::pair<std::string, std::string> files[] = {
        {"wrongtag.anm", wrongTag},
        {"negframes.anm", negativeFrames},
        {"hugeframes.anm", hugeFrames},
        {"hugename.anm", hugeName},
        {"neganchors.anm", negativeAnchors.Bytes()}};
    for (const auto& [name, bytes] : files)
    {
        mFiles.Add(name, bytes);
        EXPECT_EQ(TAnimatedTexture::Get(name.c_str()), nullptr) << name;
    }
    const std::string log = Log();
    // A wrong tag leaves no line in the log naming the file.
    EXPECT_EQ(CountOf(log, "wrongtag.anm"), 0);
    for (const char* name : {"negframes.anm", "hugeframes.anm", "hugename.anm", "neganchors.anm"})
        EXPECT_EQ(CountOf(log, std::string("Animation ") + name +
                                   ": a count or length does not fit in the file"),
                  1)
            << name;
}

// Frames whose numbers no sheet holds (their far edges would overflow, which the sanitizer
// reports) are read as empty frames, with one line for the file; the good frames around them and
// the frame count stay.
TEST_F(AnimatedTextureTest, FrameRectanglesOutOfRangeAreReadEmpty)
{
    // Frame 0's x + w is 2147485000, past the int limit of 2147483647. Frame 2's y + h goes below
    // the lowest int. Frame 1 is in range and must survive between them.
    mFiles.Add("anim/wide.xml", "<sequence><img name=\"sheet.png\" w=\"32\" h=\"16\"/><framelist>\n"
                                " <frame x=\"2147483000\" y=\"0\" w=\"2000\" h=\"16\"/>\n"
                                " <frame x=\"16\" y=\"0\" w=\"16\" h=\"16\"/>\n"
                                " <frame x=\"0\" y=\"-2147483648\" w=\"8\" h=\"-2147483648\"/>\n"
                                "</framelist></sequence>\n");
    auto texture = TAnimatedTexture::Get("anim/wide.xml");
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetFrameCount(), 3);
    TRect rect;
    texture->GetFrameRect(0, rect);
    EXPECT_EQ(rect, TRect(0, 0, 0, 0));
    texture->GetFrameRect(1, rect);
    EXPECT_EQ(rect, TRect(16, 0, 32, 16));
    texture->GetFrameRect(2, rect);
    EXPECT_EQ(rect, TRect(0, 0, 0, 0));
    // Frames read as empty do not count toward the widest frame, so frame 1's 16 is the widest.
    EXPECT_EQ(texture->GetDescription().mWidestFrame, 16);
    texture->SetFrame(0);
    EXPECT_EQ(texture->GetWidth(), 0u);
    // Drawing an empty frame must not fail.
    texture->Draw(TDrawSpec(TVec2(10, 10)));

    AnmWriter w;
    w.Tag("ANIM").Int(0).Int(2).Str("s").Str("").Tag("IMGN").Int(0).Int(0).Int(0).Int(0);
    w.Str("sheet.png").Str("").Tag("FRMS").Int(1);
    // The fields are registration (0, 0), then x 0x7FFFFFF0, y 0, w 0x7FFFFFF0, h 4, then alpha 1.
    // x + w overflows, and the log prints 0x7FFFFFF0 as 2147483632.
    w.Int(0).Int(0).Int(0x7FFFFFF0).Int(0).Int(0x7FFFFFF0).Int(4).Float(1);
    for (int k = 0; k < 6; ++k)
        w.Float(0);
    w.Str("").Int(0);
    mFiles.Add("anim/wide.anm", w.Bytes());
    TAnimatedTexture packed;
    ASSERT_TRUE(packed.Load("anim/wide.anm"));
    packed.GetFrameRect(0, rect);
    EXPECT_EQ(rect, TRect(0, 0, 0, 0));

    const std::string log = Log();
    // The count covers both bad frames, while the values shown are only the first bad one's.
    EXPECT_EQ(CountOf(log, "Animation anim/wide.xml: 2 frame rectangles out of range, shown empty "
                           "(the first, frame 0: x 2147483000, y 0, w 2000, h 16)"),
              1)
        << log;
    EXPECT_EQ(CountOf(log, "Animation anim/wide.anm: 1 frame rectangles out of range, shown empty "
                           "(the first, frame 0: x 2147483632, y 0, w 2147483632, h 4)"),
              1)
        << log;
}

TEST_F(AnimatedTextureTest, GoldenFramesWithTransformsAndMirroring)
{
    mFiles.Add("anim/walk.xml", kWalkXml);
    auto texture = TAnimatedTexture::Get("anim/walk");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mRenderer->FillRect(TRect(0, 0, 800, 600), TVec4(0.1f, 0.1f, 0.3f, 1));
    ASSERT_TRUE(mRenderer->Begin2d());
    mRenderer->SetTextureFilter(0);
    texture->SetFrame(0);
    texture->DrawAt(20, 20, 1, 1, 0, 0);
    texture->DrawAt(44, 20, 1, 1, 0, kDrawMirrorX); // the registration point stays at (44, 20)
    texture->SetFrame(1);                           // half width, moved by (2, 0), alpha 0.5
    texture->DrawAt(64, 20, 1, 2, 0, 0);
    texture->SetFrame(2);
    // Frame c is drawn flipped in y, with the fifth argument set to 0.4 where the calls above pass
    // 0.
    texture->DrawAt(100, 20, 1, 1, 0.4f, kDrawMirrorY);
    TDrawSpec part(TVec2(120, 20));
    part.mFlags = kDrawSourceRect;
    part.mSourceRect = TRect(2, 2, 20, 6); // cut to the frame
    texture->Draw(part);
    mRenderer->End2d();
    mRenderer->EndFrame(false);
    // Only the 136 by 40 corner holding the drawn frames is compared with the golden picture.
    CompareWithGolden(*Data().mBackBuffer, sys::display::Rect{0, 0, 136, 40},
                      "animated_frames.png");
}
