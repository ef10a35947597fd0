/*
 * Tests a resource cache that maps integer ids to entries, each holding a file name and an object
 * made on first use. CNameCache overrides the creation and preparation hooks and records each
 * prepared id and each creation attempt, so tests can see exactly when creation runs. List files
 * fill entries either in line order or by an id written after a comma. Load creates objects on
 * first use, remembers file names that failed, reports every call to a listener, and counts loads
 * against a limit that evicts the least recently used entry.
 */
#include "engine/base/ResourceCache.h"

#include "engine/base/File.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tamberlo;

namespace {

// An object that records its file name.
class CNamed : public IResourceObject {
public:
    explicit CNamed(std::string n) : name(std::move(n)) {}
    std::string name;
};

// Makes a CNamed per entry; names starting with "bad" fail with 7.
class CNameCache : public CResourceCache {
public:
    std::vector<int> prepared;
    int made = 0;

    // Returns "?" when FindEntry finds no entry for the id, and "" when the entry's object is not
    // a CNamed, so tests can tell a removed entry apart from one that never got an object.
    std::string NameOf(int id) {
        ResourceEntryPtr entry;
        if (FindEntry(id, entry) != 0) return "?";
        auto* named = dynamic_cast<CNamed*>(entry->object.GetPointer());
        return named ? named->name : "";
    }

protected:
    // The counter goes up before the name check, so `made` counts failed attempts too.
    // rfind("bad", 0) == 0 is a prefix test: "bad five" fails with 7 and no object is stored.
    int CreateObject(ResourceEntryPtr& entry) override {
        ++made;
        if (entry->fileName.rfind("bad", 0) == 0) return 7;
        entry->object = DTL::CRefPtr<IResourceObject>(new CNamed(entry->fileName));
        return 0;
    }
    // Records ids in the order a list file adds them, which lets tests check both the numbering
    // and where reading stopped.
    void PrepareEntry(ResourceEntryPtr&, int id) override { prepared.push_back(id); }
};

// Each test gets a fresh temporary directory; List writes a list file there and returns its path.
class ResourceCache : public ::testing::Test {
protected:
    std::string List(const std::string& name, const std::string& text) {
        return m_dir.Write(name, text);
    }
    CTempDir m_dir;
};

TEST_F(ResourceCache, UnnumberedListCountsEntryLines) {
    CNameCache cache;
    cache.SetDirectory("se/");
    ASSERT_EQ(
        cache.LoadListFile(List("l.txt", "a.wav\r\n// note\r\n\r\nb.wav\r\nc.wav\r\n"), false), 0);
    EXPECT_EQ(cache.prepared, (std::vector<int>{0, 1, 2}));
    ResourceEntryPtr entry;
    ASSERT_EQ(cache.GetEntry(1, entry), 0);
    EXPECT_EQ(entry->fileName, "se/b.wav");
    ASSERT_EQ(cache.GetEntry(2, entry), 0);
    EXPECT_EQ(entry->fileName, "se/c.wav");
    EXPECT_EQ(cache.GetEntry(3, entry), 1);
    EXPECT_EQ(cache.GetLoadedCount(), 0) << "nothing made yet";
}

// The number after the comma is the id, with or without a space. z.bmp has no comma, so
// LoadListFile stops there and returns 2, and w.bmp with id 9 is never added.
TEST_F(ResourceCache, NumberedListTakesTheIdsAndStopsAtALineWithout) {
    CNameCache cache;
    ASSERT_EQ(
        cache.LoadListFile(List("n.txt", "x.bmp, 7\r\ny.bmp,3\r\nz.bmp\r\nw.bmp, 9\r\n"), true), 2);
    ResourceEntryPtr entry;
    ASSERT_EQ(cache.GetEntry(7, entry), 0);
    EXPECT_EQ(entry->fileName, "x.bmp");
    ASSERT_EQ(cache.GetEntry(3, entry), 0);
    EXPECT_EQ(entry->fileName, "y.bmp");
    EXPECT_EQ(cache.GetEntry(9, entry), 1) << "read no further than the bad line";
    EXPECT_EQ(cache.prepared, (std::vector<int>{7, 3}));
}

// The second "1" line replaces the first. A missing list gives 1, and once the cache is disabled a
// list load returns 0 but adds nothing.
TEST_F(ResourceCache, SameIdReplacesAndDisabledOrMissingListsAddNothing) {
    CNameCache cache;
    ASSERT_EQ(cache.LoadListFile(List("d.txt", "first, 1\r\nsecond, 1\r\n"), true), 0);
    ResourceEntryPtr entry;
    ASSERT_EQ(cache.GetEntry(1, entry), 0);
    EXPECT_EQ(entry->fileName, "second");
    EXPECT_EQ(cache.LoadListFile(m_dir.Path("none.txt"), false), 1);
    cache.SetEnabled(false);
    EXPECT_EQ(cache.LoadListFile(List("e.txt", "third, 2\r\n"), true), 0);
    EXPECT_EQ(cache.GetEntry(2, entry), 1);
}

// Traced: Load(4) makes one object, and a second Load(4) makes none. Load(5) returns the maker's
// 7, and a repeat returns 0 with no new attempt. The unknown id 99 returns 1 yet still gets a
// loaded record, so three records exist while the counter reads 1, matching the single object
// made.
TEST_F(ResourceCache, LoadMakesOnceAndCountsUnknownIds) {
    CNameCache cache;
    cache.SetEntry(4, ResourceEntryPtr(new SResourceEntry{{}, "four"}));
    cache.SetEntry(5, ResourceEntryPtr(new SResourceEntry{{}, "bad five"}));
    EXPECT_EQ(cache.Load(4), 0);
    EXPECT_EQ(cache.Load(4), 0);
    EXPECT_EQ(cache.made, 1);
    EXPECT_EQ(cache.NameOf(4), "four");
    EXPECT_EQ(cache.Load(5), 7) << "the maker's answer";
    EXPECT_EQ(cache.Load(5), 0) << "counts as loaded: not tried again";
    EXPECT_EQ(cache.made, 2);
    EXPECT_EQ(cache.Load(99), 1);
    EXPECT_EQ(cache.GetLoadedCount(), 3) << "the unknown id keeps its record";
    EXPECT_EQ(cache.GetLoadCounter()->GetCount(), 1);

    // A second Erase of the same id returns 1. ReleaseAll drops entries as well as loaded records,
    // which is why GetEntry(5) fails afterwards.
    EXPECT_EQ(cache.Erase(4), 0);
    EXPECT_EQ(cache.Erase(4), 1);
    EXPECT_EQ(cache.GetLoadedCount(), 2);
    EXPECT_EQ(cache.ReleaseAll(), 0);
    EXPECT_EQ(cache.GetLoadedCount(), 0);
    ResourceEntryPtr entry;
    EXPECT_EQ(cache.GetEntry(5, entry), 1);
}

// Failures are remembered by file name. Ids 1 to 3 share "bad one", so Load(2) returns the stored
// 7 without calling CreateObject and leaves the object null.
TEST_F(ResourceCache, AFileNameThatFailedIsNotTriedAgainUntilClearedOrTheSearchPathChanges) {
    CNameCache cache;
    auto fill = [&] {
        for (int id = 1; id <= 3; ++id)
            cache.SetEntry(id, ResourceEntryPtr(new SResourceEntry{{}, "bad one"}));
        cache.SetEntry(4, ResourceEntryPtr(new SResourceEntry{{}, "good"}));
    };
    fill();
    EXPECT_EQ(cache.Load(1), 7);
    EXPECT_EQ(cache.Load(2), 7) << "the first answer, for another id of the same file";
    EXPECT_EQ(cache.Load(4), 0);
    EXPECT_EQ(cache.made, 2);
    ResourceEntryPtr entry;
    ASSERT_EQ(cache.GetEntry(2, entry), 0);
    EXPECT_TRUE(entry->object.IsNull());

    // Restoring the saved path keeps later tests on the original search path.
    const std::vector<std::string> saved = CFile::GetSearchPath();
    CFile::SetSearchPath({m_dir.Root()});
    EXPECT_EQ(cache.Load(3), 7);
    CFile::SetSearchPath(saved);
    EXPECT_EQ(cache.made, 3) << "another search path is another data tree: tried again";

    cache.ReleaseAll();
    // ReleaseAll removed the entries, so they must be added again before loading.
    fill();
    EXPECT_EQ(cache.Load(1), 7);
    EXPECT_EQ(cache.made, 4) << "a cleared cache tries again";
}

class CRecordingListener : public IResourceListener {
public:
    std::vector<int> ids;
    // Records every id passed to OnLoad, in call order.
    void OnLoad(int id) override { ids.push_back(id); }
};

// The listener hears each call, including a repeat and id 8, which has no entry.
TEST_F(ResourceCache, ListenerHearsEveryLoad) {
    CNameCache cache;
    DTL::CRefPtr<CRecordingListener> listener(new CRecordingListener);
    cache.SetLoadListener(DTL::CRefPtr<IResourceListener>(listener));
    cache.Load(3);
    cache.Load(3);
    cache.Load(8);
    EXPECT_EQ(listener->ids, (std::vector<int>{3, 3, 8}));
}

// After loads of 1, 2, 1 the use order from oldest is 2 then 1. Loading 3 evicts 2, so its entry
// is gone and NameOf gives "?", while the counter ends at 2.
TEST_F(ResourceCache, ALowerLimitEvictsTheLeastRecentlyUsed) {
    CNameCache cache;
    for (int id = 1; id <= 3; ++id)
        cache.SetEntry(id, ResourceEntryPtr(new SResourceEntry{{}, "n" + std::to_string(id)}));
    DTL::CRefPtr<CResourceCounter> counter(new CResourceCounter);
    counter->SetLimit(1);
    cache.SetLoadCounter(counter);
    cache.Load(1);
    cache.Load(2);
    cache.Load(1); // 1 is now the most recently used
    cache.Load(3); // two loaded, over the limit: 2 goes
    EXPECT_EQ(cache.NameOf(1), "n1");
    EXPECT_EQ(cache.NameOf(2), "?");
    EXPECT_EQ(cache.NameOf(3), "n3");
    EXPECT_EQ(counter->GetCount(), 2);
}

// Keys pair a cache pointer with an id. Touch returns true only for a key already present and
// makes it the newest. After a1, b1, a2 and a1 again, the oldest key is (b,1). RemoveAll(&a) drops
// both keys of a, leaving one.
TEST(ResourceRegistry, KeepsUseOrderPerCache) {
    CResourceRegistry registry;
    int a = 0, b = 0;
    EXPECT_FALSE(registry.Touch(&a, 1));
    EXPECT_FALSE(registry.Touch(&b, 1));
    EXPECT_FALSE(registry.Touch(&a, 2));
    EXPECT_TRUE(registry.Touch(&a, 1));
    CResourceRegistry::Key last;
    ASSERT_TRUE(registry.Last(last));
    EXPECT_EQ(last, CResourceRegistry::Key(&b, 1));
    registry.RemoveAll(&a);
    EXPECT_EQ(registry.GetCount(), 1);
    EXPECT_TRUE(registry.Contains(&b, 1));
    EXPECT_FALSE(registry.Contains(&a, 2));
}

} // namespace
