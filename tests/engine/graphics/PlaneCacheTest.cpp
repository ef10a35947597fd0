#include "engine/graphics/PlaneCache.h"

#include "engine/graphics/FastDraw.h"
#include "engine/graphics/FastPlane.h"
#include "engine/graphics/NullPlane.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace Tamberlo;

namespace {

TEST(PlaneCache, UnknownIdGivesANullPlaneAndKnownIdsAreKeyedGreen) {
    DTL::CRefPtr<CFastDraw> screen = CreateFastDrawForThread();
    screen->ChangeDisplay(false, 32, 24, 32);
    CTempDir dir;
    CFastPlane picture;
    ASSERT_EQ(picture.CreateMemorySurface(3, 3, SURFACE_XRGB8888), 0);
    ASSERT_EQ(picture.SaveBitmap(dir.Path("p.bmp")), 0);
    {
        CPlaneCache cache;
        std::string list = dir.Write("planes.txt", "p.bmp, 1\r\nmissing.bmp, 2\r\n");
        cache.SetDirectory(dir.Root() + "/");
        ASSERT_EQ(cache.LoadListFile(list, true), 0);

        CPlane unknown = cache.Get(9);
        ASSERT_NE(dynamic_cast<CNullPlane*>(unknown.Get()), nullptr);
        EXPECT_EQ(unknown->GetSurfaceType(), SURFACE_ERROR);

        CPlane known = cache.Get(1);
        auto* fast = dynamic_cast<CFastPlane*>(known.Get());
        ASSERT_NE(fast, nullptr);
        EXPECT_EQ(fast->GetOwner(), screen.Get());
        EXPECT_EQ(known->GetSurfaceType(), SURFACE_XRGB8888);
        EXPECT_EQ(known->GetColorKey(), 0x00FF00u);
        EXPECT_FALSE(known->IsColorKeyPos());
        // Every Get sets the key again.
        known->SetColorKey(0x123456);
        EXPECT_EQ(cache.Get(1).Get(), known.Get());
        EXPECT_EQ(known->GetColorKey(), 0x00FF00u);

        CPlane failed = cache.Get(2);
        EXPECT_NE(dynamic_cast<CNullPlane*>(failed.Get()), nullptr);
        EXPECT_EQ(cache.GetLoadedCount(), 3);
    }
    screen.Release();
}

} // namespace
