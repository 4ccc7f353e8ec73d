// The animated bitmap window made by a screen script: its fixed place and size, the bitmap from
// its own style, the per-frame step, pausing while another modal is on top, and drawing inside
// a 2-D block of its own or one already open.
#include "framework/framework_display_support.h"

#include "framework/widgets/animated_bitmap.h"
#include "framework/widgets/animated_bitmap_window.h"
#include "ui/modal_window.h"

namespace
{
class BitmapWindowTest : public fwtest::FrameworkDisplayTest
{
protected:
    void SetUp() override
    {
        FrameworkDisplayTest::SetUp();
        // The script below calls AnimatedBitmap by this name, so the type has to be registered
        // before the script runs.
        mManager->RegisterWindowType("AnimatedBitmap", &AnimatedBitmapWindow::Create);
        // Two 4x4 frames, red then blue; the style's image 'lamp' picks up both, which is why the
        // test below expects a frame count of 2.
        Image("lamp/f1.png", 4, 4, 0xFFFF0000);
        Image("lamp/f2.png", 4, 4, 0xFF0000FF);
        mManager->GetScript()->DoLuaString(
            "AnimatedBitmap{ name = 'ab', x = 50, y = 60, w = 10, h = 10, image = 'lamp', "
            "framespeed = 100, animation = 'wrap' }()");
        TWindow* window = mManager->GetRoot()->FindChild("ab", kAnyDepth);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsKindOf(AnimatedBitmapWindow::GetClassId()));
        // The cast is sound only because IsKindOf was asserted just above; a failed ASSERT returns
        // from SetUp before mWindow is set.
        mWindow = static_cast<AnimatedBitmapWindow*>(window);
    }
    // Dispatching right after posting lets listeners react before the next expectation runs.
    void Post(int32_t type)
    {
        mManager->PostMessage(new TMessage(type, TString("m")));
        mManager->DispatchMessages();
    }
    // Assigns the expression to the Lua global _n and reads it back, so each call overwrites _n.
    double ScriptNumber(const char* expression)
    {
        mManager->GetScript()->DoLuaString((std::string("_n = ") + expression).c_str());
        return mManager->GetScript()->GetGlobalNumber("_n");
    }

    AnimatedBitmapWindow* mWindow = nullptr;
};

TEST_F(BitmapWindowTest, CoversTheScreenAndStepsTheBitmapFromItsStyle)
{
    EXPECT_STREQ(mWindow->GetClassName(), "AnimatedBitmapWindow");
    EXPECT_TRUE(mWindow->IsKindOf(TWindow::GetClassId()));
    // The window spans the whole 800x600 root even though the style gives w = 10 and h = 10; only
    // the bitmap takes the style's x and y.
    EXPECT_EQ(mWindow->GetRect(), TRect(0, 0, 800, 600));
    const auto& bitmap = mWindow->GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPosition(), TVec2(50, 60));
    EXPECT_EQ(bitmap->GetFrameCount(), 2);

    // A 150 ms step with framespeed 100 passes one frame interval, so the bitmap moves from frame
    // 0 to frame 1.
    mClock.SetStep(150);
    EXPECT_TRUE(mWindow->Animate());
    EXPECT_EQ(bitmap->GetCurrentFrame(), 1);
}

TEST_F(BitmapWindowTest, PausedWhileAnotherModalIsOnTop)
{
    const auto& bitmap = mWindow->GetBitmap();
    const double queued = ScriptNumber("table.getn(gMessageQueue)");
    auto* dialog = new TModalWindow();
    mManager->PushModal(dialog);
    // With a modal pushed over the window, a button press leaves the bitmap running, while a user
    // message pauses it.
    Post(kButtonPress);
    EXPECT_FALSE(bitmap->IsPaused());
    Post(kUserMessageBase);
    EXPECT_TRUE(bitmap->IsPaused());
    // The listener takes no message: both went on to the script.
    EXPECT_EQ(ScriptNumber("table.getn(gMessageQueue)"), queued + 2);

    mManager->PopModal();
    mManager->ProcessDeletions();
    // Popping and processing deletions queues kModalClosed, and dispatching it resumes the bitmap.
    mManager->DispatchMessages(); // the dialog's kModalClosed
    EXPECT_FALSE(bitmap->IsPaused());
    // Once the dialog is gone, a user message no longer pauses the bitmap.
    Post(kUserMessageBase);
    EXPECT_FALSE(bitmap->IsPaused());
}

TEST_F(BitmapWindowTest, DrawsInItsOwn2dBlockOrInsideOneAlreadyOpen)
{
    TRenderer* renderer = TRenderer::Instance();
    BeginBlackFrame();
    mWindow->Draw();
    // Drawn with no block open, the window opens its own 2-D block and closes it again.
    EXPECT_FALSE(renderer->InBegin2d());
    // (51, 61) lies inside the red 4x4 first frame at (50, 60), and (49, 61) lies just left of it.
    EXPECT_EQ(Back(51, 61), 0xFF0000u);
    EXPECT_EQ(Back(49, 61), 0u);

    renderer->FillRect(TRect(0, 0, 800, 600), TVec4(0, 0, 0, 1));
    ASSERT_TRUE(renderer->Begin2d());
    mWindow->Draw();
    // A block that was already open is left open for the caller to end.
    EXPECT_TRUE(renderer->InBegin2d());
    EXPECT_EQ(Back(53, 63), 0xFF0000u);
    renderer->End2d();
    EndFrame();
}
} // namespace
