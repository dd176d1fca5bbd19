// The built files as hosts and installers see them: the loader's export table, the resources a
// Premiere-family host reads before any call, and that both deliverables import system
// libraries only.
#include "tests/loader/LoaderExportTable.h"
#include "tests/loader/PeTables.h"
#include "tests/loader/ScratchFolder.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Inspects the built loader and engine as files on disk, with no registry value set and no loader
// entry called. In most tests a MappedImage holds the file for the length of a scope, and the
// pe_tables readers or ResourceBytes take its module handle and copy out names, ordinals or raw
// bytes. Those are compared with kLoaderExports, with literal bytes or with a list of what is
// allowed. The version test goes through the system's version calls instead, and the engine export
// test does an ordinary load. The tests share only the two paths, so they can run in any order.
const std::string kLoaderPath = ScratchFolder::WindowsPath(ZFX_LOADER_PRM);
const std::string kEnginePath = ScratchFolder::WindowsPath(ZFX_ENGINE_DLL);

// Mapped as an image without running its entry point or resolving its imports.
class MappedImage {
public:
    // A failed load leaves the handle null and throws nothing, so each test asserts on Module()
    // before reading from it.
    explicit MappedImage(const std::string& path)
        : mModule(LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES))
    {
    }
    ~MappedImage()
    {
        if (mModule != nullptr)
            FreeLibrary(mModule);
    }
    HMODULE Module() const { return mModule; }

private:
    HMODULE mModule;
};

// A resource that is not found gives an empty vector, so the comparison in the test fails instead
// of reading through a null pointer.
std::vector<BYTE> ResourceBytes(HMODULE module, const char* type, WORD id, WORD language)
{
    HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(id), language);
    if (found == nullptr)
        return {};
    // LockResource points into the mapped image; the bytes are copied so that the result does not
    // depend on the module staying mapped.
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

// Leading zeros come as numbers because a string built from a literal would end at the first of
// them. The text adds no terminator of its own: a resource that ends in NUL needs {0} as suffix.
std::vector<BYTE> Bytes(std::initializer_list<int> prefix, const std::string& text, std::initializer_list<int> suffix)
{
    std::vector<BYTE> out;
    for (int b : prefix)
        out.push_back(BYTE(b));
    out.insert(out.end(), text.begin(), text.end());
    for (int b : suffix)
        out.push_back(BYTE(b));
    return out;
}

} // namespace

TEST(LoaderModule, ExportsExactlyTheLoaderEntriesByNameAndOrdinal)
{
    MappedImage loader(kLoaderPath);
    ASSERT_NE(loader.Module(), nullptr);
    EXPECT_EQ(pe_tables::ExportName(loader.Module()), "FX-Zelko.prm");

    // Whole maps are compared, so an extra export fails as surely as a missing or renumbered one.
    std::map<WORD, std::string> expected;
    for (const LoaderExportCase& e : kLoaderExports)
        expected[e.ordinal] = e.name;
    EXPECT_EQ(pe_tables::Exports(loader.Module()), expected);

    // What a host gets through the system: the same code by name and by number.
    HMODULE module = LoadLibraryA(kLoaderPath.c_str());
    ASSERT_NE(module, nullptr);
    for (const LoaderExportCase& e : kLoaderExports) {
        FARPROC byName = GetProcAddress(module, e.name);
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(byName, GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal))) << e.name;
    }
    // The last two are the 32-bit __stdcall decorations of ENTRYPOINT, three arguments of 4 bytes
    // making @12; hosts look up the plain name.
    for (const char* absent : {"xFilter", "vfExpress", "vfGetInfo", "vfAction", "ENTRYPOINT@12", "_ENTRYPOINT@12"})
        EXPECT_EQ(GetProcAddress(module, absent), nullptr) << absent;
    // 35 is a gap inside the Premiere and Razor range 32 to 43 and must stay empty.
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(35)), nullptr);
    FreeLibrary(module);
}

TEST(LoaderModule, CarriesThePremiereResourcesInUsEnglish)
{
    MappedImage loader(kLoaderPath);
    ASSERT_NE(loader.Module(), nullptr);
    HMODULE m = loader.Module();
    const WORD us = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    // Sublanguage 1 shifted left by 10 plus language 9: 1024 + 9 = 1033.
    ASSERT_EQ(us, 1033);
    EXPECT_EQ(ResourceBytes(m, "TYPE", 1000, us), Bytes({0, 0}, "XFPS", {}));
    EXPECT_EQ(ResourceBytes(m, "TEXT", 1000, us), Bytes({0, 0}, "Zelko FX", {0}));
    std::vector<BYTE> description = ResourceBytes(m, "TEXT", 1001, us);
    EXPECT_EQ(description, Bytes({0, 0}, "3D DVE Effects for Digital Artists", {0}));
    // 2 leading zeros + 34 characters + 1 terminator = 37.
    EXPECT_EQ(description.size(), 37u);
    EXPECT_EQ(ResourceBytes(m, "FXVS", 1000, us), Bytes({0, 0, 2, 0}, "", {}));
    EXPECT_EQ(ResourceBytes(m, "FOPT", 1000, us), Bytes({0, 0, 0, 0, 0x6A, 0, 1, 0, 0, 0}, "", {}));
    EXPECT_EQ(ResourceBytes(m, "FXDF", 32767, us), Bytes({0, 0}, "DISS", {0}));
}

TEST(LoaderModule, FileAndProductVersionAre4_0_1_19)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(kLoaderPath.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(kLoaderPath.c_str(), 0, size, info.data()));
    // Will point into info, so that buffer has to outlive every read through it.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00040000u);
    // Each half holds two 16-bit numbers: 0x0004 and 0x0000 above, 0x0001 and 0x0013 (19) here,
    // together 4.0.1.19.
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00010013u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00040000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00010013u);
}

TEST(LoaderModule, LoaderAndEngineImportSystemLibrariesOnly)
{
    for (const std::string& path : {kLoaderPath, kEnginePath}) {
        MappedImage image(path);
        ASSERT_NE(image.Module(), nullptr) << path;
        std::vector<std::string> imports = pe_tables::ImportedLibraries(image.Module());
        // Without this an empty import list would pass, as the loop below would check nothing.
        EXPECT_FALSE(imports.empty()) << path;
        for (const std::string& name : imports)
            EXPECT_TRUE(pe_tables::IsSystemLibrary(name)) << path << " imports " << name;
    }
}

TEST(LoaderModule, LoaderAndEngineUseNoNewerSynchronisationCalls)
{
    // The worker pool waits with interlocked operations and plain events and mutexes: nothing
    // that the oldest systems the hosts run on would lack.
    const char* newer[] = {"SRWLock", "ConditionVariable", "WaitOnAddress", "WakeByAddress", "InitOnce",
                           "CreateEventEx", "CreateMutexEx", "CreateSemaphoreEx", "InitializeCriticalSectionEx",
                           "SynchronizationBarrier"};
    for (const std::string& path : {kLoaderPath, kEnginePath}) {
        MappedImage image(path);
        ASSERT_NE(image.Module(), nullptr) << path;
        const std::vector<std::string> names = pe_tables::ImportedFunctionNames(image.Module());
        EXPECT_GT(names.size(), 10u) << path;
        // Matching is by substring, so one fragment covers a group: "CreateEventEx" catches the A
        // and W forms but leaves plain CreateEventA alone.
        for (const std::string& name : names)
            for (const char* n : newer)
                EXPECT_EQ(name.find(n), std::string::npos) << path << " imports " << name;
    }
}

// The engine exports nothing but host entries, each at its family's fixed ordinal, and the
// registration and shutdown calls of hosted plug-ins.
TEST(EngineModule, LoadsWithItsResourcesAndExportsOnlyHostEntryOrdinals)
{
    HMODULE engine = LoadLibraryA(kEnginePath.c_str());
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(FindResourceA(engine, MAKEINTRESOURCEA(420), "STR#"), nullptr);
    // An upper bound, not an exact list: an ordinal allowed here but absent from the engine
    // passes, unlike in the loader's export test.
    std::set<WORD> allowed;
    for (WORD o = 1; o <= 15; ++o)
        allowed.insert(o);
    for (WORD o = 32; o <= 43; ++o)
        allowed.insert(o);
    for (WORD o = 64; o <= 69; ++o)
        allowed.insert(o);
    allowed.insert(80);  // the explicit registration call of hosted plug-in filters
    allowed.insert(81);  // and their shutdown call
    for (const auto& e : pe_tables::Exports(engine))
        EXPECT_TRUE(allowed.count(e.first)) << "ordinal " << e.first << " " << e.second;
    // An engine without an export directory is accepted, and its name is then expected to be
    // empty.
    EXPECT_EQ(pe_tables::ExportName(engine), pe_tables::ExportDirectory(engine) ? "ZelkoFX.dll" : "");
    FreeLibrary(engine);
}
