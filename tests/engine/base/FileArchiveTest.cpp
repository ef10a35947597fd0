#include "engine/base/FileArchive.h"

#include <gtest/gtest.h>

#include "engine/base/File.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <new>
#include <string>

// The replacement pairs malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Bytes the calling thread asked operator new for while counting.
thread_local bool t_counting = false;
thread_local std::size_t t_allocated = 0;

void* Allocate(std::size_t n) noexcept {
    if (t_counting) t_allocated += n;
    return std::malloc(n ? n : 1);
}

} // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

using Tamberlo::CFile;
using Tamberlo::CFileArchive;

namespace {

class FileArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        m_oldLaunch = CFile::GetLaunchDir();
        CFile::SetLaunchDir(m_dir.Path("game/"));
        // "x.dat" (the archive of the folder "x"), holding "x\f".
        std::string archive = std::string("dornpack\x01\0\0\0", 12);
        std::string name = "x\\f";
        name.resize(32, '\0');
        archive += name + std::string("\x34\0\0\0\x04\0\0\0", 8) + "deep";
        m_dir.Write("game/x.dat", archive);
    }
    void TearDown() override { CFile::SetLaunchDir(m_oldLaunch); }

    // The full name of "x/x/.../f" with levels folders.
    static std::string Deep(int levels) {
        std::string tail;
        for (int i = 0; i < levels; ++i) tail += "x/";
        return CFile::MakeFullName(tail + "f");
    }

    CTempDir m_dir;
    std::string m_oldLaunch;
};

// A search up a name of n folders tries n archives; the work of each must not grow with the
// name, or a deep name costs the square of its length. The bytes the search allocates show
// it: a copy of the path (or of what lies below a folder) made at every level grows them
// with the square, while one buffer for the whole climb grows them with the depth.
TEST_F(FileArchiveTest, ASearchTwiceAsDeepAllocatesAboutTwiceAsMuch) {
    auto allocated = [](const std::string& full) {
        Platform::CFileHandle archive;
        Tamberlo::SArchiveMember member;
        t_allocated = 0;
        t_counting = true;
        const bool found = CFileArchive::Lookup(full, archive, member);
        t_counting = false;
        EXPECT_FALSE(found);
        return t_allocated;
    };
    const std::string half = Deep(1000), whole = Deep(2000);
    ASSERT_LT(whole.size(), CFile::kMaxPathBytes);
    const std::size_t halfBytes = allocated(half), wholeBytes = allocated(whole);
    EXPECT_GT(halfBytes, 0u);
    // Twice the depth: about twice the bytes (a copy per level makes it about four times).
    EXPECT_LT(2 * wholeBytes, 5 * halfBytes)
        << halfBytes << " bytes for " << half.size() << " bytes of name, " << wholeBytes << " for "
        << whole.size();
}

// The member two levels down is found in the archive at the top, positioned at its bytes.
TEST_F(FileArchiveTest, AMemberBelowAFolderIsFoundInTheFoldersArchive) {
    Platform::CFileHandle archive;
    Tamberlo::SArchiveMember member;
    ASSERT_TRUE(CFileArchive::Lookup(Deep(2), archive, member));
    EXPECT_EQ(member.name, "x/f");
    EXPECT_EQ(member.size, 4u);
    char bytes[4] = {};
    ASSERT_TRUE(archive.ReadExact(bytes, 4));
    EXPECT_EQ(std::string(bytes, 4), "deep");
    CFile f;
    ASSERT_EQ(f.Read("x/x/f"), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.GetMemory()), f.GetSize()), "deep");
}

} // namespace
