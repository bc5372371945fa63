// The owners of platform handles: empty by default and after a move from them, each handle
// freed exactly once (on reset, on assignment and at the end), released ones never.
#include "fixtures.h"
#include "winapp/handles.h"
#include "winapp/programresources.h"

#include <gtest/gtest.h>

namespace {

// The flags themselves are of no interest. The call fails for a value that is not an open handle
// of this process, and that failure is the answer.
bool kernelHandleOpen(HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != FALSE;
}

bool gdiObjectAlive(HGDIOBJ object) { return GetObjectType(object) != 0; }

HANDLE newEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// Runs one owner type through its life with three handles. The first goes from a to b and back and
// is freed by reset, the third is freed when c is assigned over, and the second travels from a to
// c, is released, and is freed by a temporary owner.
template <class Owner, class Make, class IsOpen>
void expectOwns(const char* what, Make make, IsOpen isOpen, decltype(Owner().get()) empty) {
    SCOPED_TRACE(what);
    const Owner none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), empty);

    const auto first = make(), second = make();
    {
        Owner a(first);
        EXPECT_TRUE(a);
        Owner b(std::move(a));
        EXPECT_FALSE(a) << "moved from";
        EXPECT_EQ(a.get(), empty);
        EXPECT_EQ(b.get(), first);
        a = std::move(b);
        EXPECT_EQ(a.get(), first);
        EXPECT_TRUE(isOpen(first)) << "a move frees nothing";
        a.reset(second);
        // Checked before make() runs again, since the system may give a freed handle's value to
        // the next object and the old one would then seem open.
        EXPECT_FALSE(isOpen(first)) << "reset frees what was held";
        Owner c(make());
        const auto third = c.get();
        c = std::move(a);
        EXPECT_FALSE(isOpen(third)) << "assignment frees what was held";
        EXPECT_TRUE(isOpen(second));
        // After release nobody owns the handle, so it is wrapped once more to be freed; the end of
        // the block must then leave it alone.
        const auto kept = c.release();
        EXPECT_FALSE(c);
        Owner(kept).reset();
    }
    EXPECT_FALSE(isOpen(second)) << "freed once, at the end";
}

}  // namespace

TEST(HandleOwners, HoldMoveResetAndFreeOnce) {
    expectOwns<winapp::KernelHandle>("kernel handle", newEvent, kernelHandleOpen, nullptr);
    driver::TempDir dir;
    int n = 0;
    expectOwns<winapp::FileHandle>(
        "file handle",
        [&] {
            // A new name per call is needed because the files are opened with no sharing: a second
            // create of the same path would fail while the first handle is open.
            const std::string path = dir.file("f" + std::to_string(++n));
            return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        },
        kernelHandleOpen, INVALID_HANDLE_VALUE);
    expectOwns<winapp::GdiObject>(
        "GDI object", [] { return HGDIOBJ(CreateSolidBrush(RGB(1, 2, 3))); }, gdiObjectAlive, nullptr);
    expectOwns<winapp::Window>(
        "window",
        [] { return CreateWindowExA(0, "STATIC", "owned", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr); },
        [](HWND window) { return IsWindow(window) != FALSE; }, nullptr);
}

TEST(HandleOwners, AFileThatCannotBeOpenedIsEmpty) {
    const winapp::FileHandle missing(
        CreateFileA("Z:\\no\\such\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
}

// A resource update changes the file only when committed.
TEST(HandleOwners, AResourceUpdateIsDiscardedUnlessCommitted) {
    driver::TempDir dir;
    const std::wstring program = driver::widen(dir.file("program.exe"));
    ASSERT_TRUE(CopyFileW(driver::widen(fixtures::probeProgram()).c_str(), program.c_str(), FALSE));
    const auto carries = [&] {
        const winapp::Module image = winapp::LoadResourceImage(program);
        return image && FindResourceW(image.get(), L"ADDED", MAKEINTRESOURCEW(10)) != nullptr;
    };
    // The uncommitted pass has to come first. Once ADDED is in the file, a discarded update could
    // no longer be told from a committed one.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "not committed");
        {
            winapp::ResourceUpdate update(program);
            ASSERT_TRUE(update);
            char bytes[] = "added";
            ASSERT_TRUE(UpdateResourceW(update.get(), MAKEINTRESOURCEW(10), L"ADDED", 0, bytes, sizeof bytes));
            if (commit) {
                EXPECT_TRUE(update.Commit());
            }
        }
        EXPECT_EQ(carries(), commit);
    }
}
