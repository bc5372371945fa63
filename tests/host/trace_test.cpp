// Trace in this process against the driver's trace viewer on a thread of its own: the exact
// bytes of the message, and nothing for an empty text or without a viewer.
#include "driver.h"
#include "qorLog.h"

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

} // namespace
