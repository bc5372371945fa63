// Trace in this process against the driver's trace viewer on a thread of its own (the exact
// bytes of the message, nothing for an empty text), and the two texts of a real run.
#include "saver/qorLog.h"
#include "saverprogram.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<uint8_t> Utf16Bytes(const std::wstring& text) {
    std::vector<uint8_t> bytes(text.size() * sizeof(wchar_t));
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

TEST(Trace, SendsTheTextAsUtf16WithItsByteLength) {
    driver::TraceViewer viewer;
    const std::wstring texts[] = {L"run screen saver", L"Gr\u00fc\u00dfe \u263a \u4e2d\u6587", L"x"};
    for (const auto& text : texts) Trace(text);
    const auto records = viewer.records();
    ASSERT_EQ(records.size(), std::size(texts));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].dwData, 0u) << i;
        EXPECT_EQ(records[i].cbData, texts[i].size() * 2) << i;
        EXPECT_EQ(records[i].bytes, Utf16Bytes(texts[i])) << i;
    }
    EXPECT_EQ(records[0].cbData, 32u);
}

TEST(Trace, SendsNothingForAnEmptyText) {
    driver::TraceViewer viewer;
    Trace(L"");
    Trace(L"after");
    const auto records = viewer.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text(), L"after");
}

void expectRunTraces(const std::vector<driver::TraceViewer::Record>& records) {
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text(), L"run screen saver");
    EXPECT_EQ(records[1].text(), L"end screen saver");
    for (const auto& r : records) {
        EXPECT_EQ(r.dwData, 0u);
        EXPECT_EQ(r.cbData, 32u);
    }
}

TEST(RunTrace, AFullScreenRunTracesItsStartAndItsEnd) {
    driver::TraceViewer viewer;
    SaverProgram saver;
    driver::Process run = saver.start("/s");
    const HWND window = saver.waitForFullScreen(run);
    ASSERT_TRUE(window);
    ASSERT_TRUE(viewer.waitForCount(1));
    EXPECT_EQ(viewer.records().size(), 1u) << "the end comes only when the run ends";
    EXPECT_EQ(closeAndWait(window, run), 0);
    expectRunTraces(viewer.records());
}

TEST(RunTrace, TextsWithoutAViewerAreDroppedAndAViewerIsLookedUpEachTime) {
    SaverProgram saver;
    driver::Process run = saver.start("/s");
    const HWND window = saver.waitForFullScreen(run);
    ASSERT_TRUE(window);
    driver::TraceViewer viewer;  // opened after the start was traced to nobody
    EXPECT_EQ(closeAndWait(window, run), 0);
    const auto records = viewer.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text(), L"end screen saver");
}

TEST(RunTrace, AViewerThatAnswersLateStillGetsBothTexts) {
    driver::TraceViewer viewer(300);
    SaverProgram saver;
    driver::Process run = saver.start("/c");
    EXPECT_EQ(run.wait(), 0);
    expectRunTraces(viewer.records());
}

TEST(RunTrace, AViewerThatStopsAnsweringDoesNotHoldTheSaver) {
    // The viewer takes 9 s over each text; an unbounded send would keep the run that long.
    driver::TraceViewer viewer(9000);
    SaverProgram saver;
    driver::Process run = saver.start("/c");
    EXPECT_EQ(run.wait(7000), 0);
    EXPECT_EQ(saver.record().events(), (std::vector<std::string>{"configure", "result"}));
    // The text it was busy with arrives whole; Wine withdraws the one it never took.
    ASSERT_TRUE(viewer.waitForCount(1, 15000));
    const auto records = viewer.records();
    ASSERT_GE(records.size(), 1u);
    EXPECT_EQ(records[0].text(), L"run screen saver");
    EXPECT_EQ(records[0].cbData, 32u);
}

}  // namespace
