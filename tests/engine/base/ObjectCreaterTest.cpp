/*
 * Tests a factory that maps class names to creator objects and hands out new objects by name.
 * Creators registered in the program and classes registered by plug-in libraries share one table.
 * Loads and releases of a plug-in are counted, and releasing the last use removes only that
 * plug-in's classes. Every plug-in name is rewritten to a shared-object file beside the program,
 * and failures are reported through the debug log, which CLogCapture collects so each test can
 * count lines.
 */
#include "engine/base/ObjectCreater.h"
#include "engine/base/DllPlugInLoader.h"
#include "platform/DebugOutput.h"
#include "support/LogCapture.h"
#include "tests/fixtures/plugin/TestPlugIn.h"

#include <gtest/gtest.h>

#include <memory>

using Tamberlo::CObjectCreater;
using Tamberlo::IClassCreator;

namespace {

// Creator whose objects are heap ints holding the value it was built with, so a test can tell
// which registration answered a name by the number it reads back.
class CValueCreator : public IClassCreator {
public:
    explicit CValueCreator(int value) : m_value(value) {}
    void* Create() override { return new int(m_value); }

private:
    int m_value;
};

// The factory's result belongs to the caller, so the unique_ptr deletes it; an unknown name gives
// null and so -1.
int CreateInt(CObjectCreater& f, const char* name) {
    std::unique_ptr<int> p(static_cast<int*>(f.CreateObject(name)));
    return p ? *p : -1;
}

TEST(ObjectCreater, FirstRegistrationWinsAndUnknownGivesNull) {
    CObjectCreater factory;
    factory.RegisterClass("CThing", new CValueCreator(1));
    // A second registration under an existing name is ignored, so "CThing" still yields 1 and not
    // 2.
    factory.RegisterClass(std::string("CThing"), new CValueCreator(2));
    factory.RegisterClass("CThingX", new CValueCreator(3));
    EXPECT_EQ(CreateInt(factory, "CThing"), 1);
    EXPECT_EQ(CreateInt(factory, "CThingX"), 3);
    // "CThin" is a prefix of both registered names yet finds nothing: lookup matches whole names
    // only.
    EXPECT_EQ(factory.CreateObject("CThin"), nullptr);
    EXPECT_EQ(factory.CreateObject(std::string("Nothing")), nullptr);
}

TEST(ObjectCreater, PlugInRegistersItsClassAndLoadCountsUsers) {
    CObjectCreater factory;
    TestSupport::CLogCapture log;
    // On failure, the assertion prints the first logged line so the cause of the failed load
    // shows.
    factory.LoadPlugIn("testplugin.dll");
    ASSERT_EQ(factory.GetPlugInCount(), 1) << (log.Messages().empty() ? "" : log.Messages()[0]);
    std::unique_ptr<ITestPlugInObject> object(
        static_cast<ITestPlugInObject*>(factory.CreateObject("CTestPlugInObject")));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetValue(), 42);
    object.reset();

    // A second spelling of the same name is the same plug-in.
    EXPECT_EQ(factory.LoadPlugIn("./testplugin.dll"), 0);
    // Two loads of the same file give a use count of 2 but still only one plug-in.
    EXPECT_EQ(factory.GetPlugInCount(), 1);
    EXPECT_EQ(factory.ReleasePlugIn("testplugin.dll"), 0);
    EXPECT_EQ(factory.GetPlugInCount(), 1) << "loaded twice, released once: still loaded";
    object.reset(static_cast<ITestPlugInObject*>(factory.CreateObject("CTestPlugInObject")));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetValue(), 42);
    object.reset();

    // The second release brings the use count to zero, so the library goes and the class it
    // registered can no longer be created.
    EXPECT_EQ(factory.ReleasePlugIn("testplugin.dll"), 0);
    EXPECT_EQ(factory.GetPlugInCount(), 0);
    EXPECT_EQ(factory.CreateObject("CTestPlugInObject"), nullptr);
    EXPECT_TRUE(log.Messages().empty());
}

TEST(ObjectCreater, ReleaseKeepsTheProgramsOwnClasses) {
    CObjectCreater factory;
    factory.RegisterClass("CBefore", new CValueCreator(7));
    factory.LoadPlugIn("testplugin.dll");
    factory.RegisterClass("CAfter", new CValueCreator(8));
    // Two classes of the program's own plus the one the plug-in registered; the release below
    // leaves the program's two.
    EXPECT_EQ(factory.GetClassCount(), 3);
    factory.ReleasePlugIn("testplugin.dll");
    EXPECT_EQ(factory.GetClassCount(), 2);
    EXPECT_EQ(CreateInt(factory, "CBefore"), 7);
    EXPECT_EQ(CreateInt(factory, "CAfter"), 8);
}

TEST(ObjectCreater, MissingLibraryReportsItsFullPath) {
    CObjectCreater factory;
    TestSupport::CLogCapture log;
    EXPECT_EQ(factory.LoadPlugIn("nosuchplugin.dll"), 0);
    std::string path = CObjectCreater::MakePlugInName("nosuchplugin.dll");
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(ConvertCp932ToUtf8(log.Messages()[0]),
              ConvertCp932ToUtf8("CDllPlugInLoader::Load \"" + path + "\"のロードに失敗"));
    EXPECT_EQ(path.front(), '/');
    // "/nosuchplugin.so" is 16 characters, so this compares the path's whole tail after the
    // folder.
    EXPECT_EQ(path.substr(path.size() - 16), "/nosuchplugin.so");
}

// Releasing what a failed load left says nothing: the load named the failure already, and the
// program's end (which releases "ogg.dll" whether its load worked or not) prints no second,
// needless line. This departs from the release's message for every name not loaded: a name
// released more often than it was loaded, or never loaded, still gets it.
TEST(ObjectCreater, ReleaseAfterAFailedLoadSaysNothingMore) {
    const char* const kNotLoaded = "CObjectCreater::ReleasePlugIn 登録されていないPlugInの削除";
    // One library is missing and one loads but has no initializer; both failed loads must leave
    // release quiet.
    for (const char* name : {"nosuchplugin.dll", "noinitplugin.dll"}) {
        SCOPED_TRACE(name);
        CObjectCreater factory;
        TestSupport::CLogCapture log;
        factory.LoadPlugIn(name);
        factory.LoadPlugIn(name);
        const std::size_t afterLoads = log.Messages().size();
        // Two loads are matched by two releases, one spelled with "./", and neither adds a line;
        // only the third release, one more than the loads, logs kNotLoaded.
        EXPECT_EQ(factory.ReleasePlugIn(name), 0);
        EXPECT_EQ(factory.ReleasePlugIn(std::string("./") + name), 0);
        EXPECT_EQ(log.Messages().size(), afterLoads);
        EXPECT_EQ(factory.ReleasePlugIn(name), 0);
        ASSERT_EQ(log.Messages().size(), afterLoads + 1);
        EXPECT_EQ(log.Messages().back(), kNotLoaded);
        EXPECT_EQ(factory.ReleasePlugIn("otherplugin.dll"), 0);
        ASSERT_EQ(log.Messages().size(), afterLoads + 2);
        EXPECT_EQ(log.Messages().back(), kNotLoaded);
    }
}

TEST(ObjectCreater, LibraryWithoutInitializerIsDroppedSilently) {
    CObjectCreater factory;
    TestSupport::CLogCapture log;
    factory.LoadPlugIn("noinitplugin.dll");
    // A library with no initializer counts as no plug-in and logs nothing, unlike a missing file,
    // which logs one line.
    EXPECT_EQ(factory.GetPlugInCount(), 0);
    EXPECT_TRUE(log.Messages().empty());
}

TEST(ObjectCreater, PlugInsComeOnlyFromTheProgramsFolder) {
    // Whatever folder the request names, the plug-in is looked up beside the program.
    std::string dir = Platform::GetModuleDirectory();
    EXPECT_EQ(CObjectCreater::MakePlugInName("ogg.dll"), dir + "ogg.so");
    EXPECT_EQ(CObjectCreater::MakePlugInName("./ogg.dll"), dir + "ogg.so");
    EXPECT_EQ(CObjectCreater::MakePlugInName("/tmp/evil/ogg.dll"), dir + "ogg.so");
    EXPECT_EQ(CObjectCreater::MakePlugInName("..\\up\\OGG.DLL"), dir + "OGG.so");
    // A Shift-JIS trail byte equal to '\' is not a separator.
    EXPECT_EQ(CObjectCreater::MakePlugInName("\x95\x5C.dll"), dir + "\x95\x5C.so");
}

TEST(ObjectCreater, AllocAndFreeUseTheProgramsHeap) {
    CObjectCreater factory;
    // Writing the last of the 64 bytes touches the whole block before Free gives it back.
    void* block = factory.Alloc(64);
    ASSERT_NE(block, nullptr);
    static_cast<char*>(block)[63] = 1;
    factory.Free(block);
}

} // namespace

// The loader's line shows a plug-in's path as it stands on disk (a folder "ゲーム" in UTF-8).
TEST(ObjectCreater, MissingLibraryPathIsShownAsItIs) {
    // An absolute path goes straight to the loader, whose Load answers 1 when it fails.
    const std::string path = "/nosuch-\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0/nosuchplugin.so";
    Tamberlo::CDllPlugInLoader loader;
    TestSupport::CLogCapture log;
    EXPECT_EQ(loader.Load(path), 1);
    ASSERT_EQ(log.Messages().size(), 1u);
    // Only the fixed text goes through ConvertCp932ToUtf8; the path is appended as it is, so its
    // UTF-8 bytes must reach the log unchanged.
    EXPECT_EQ(ConvertCp932ToUtf8(log.Messages()[0]),
              ConvertCp932ToUtf8("CDllPlugInLoader::Load \"") + path +
                  ConvertCp932ToUtf8("\"のロードに失敗"));
}
