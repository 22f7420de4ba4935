// A document's record store on a temporary working file, with a part table
// whose part "MAIN" is open.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ByteBuffer.h"
#include "ElementRef.h"
#include "PartTable.h"
#include "store/KeyedTableStore.h"
#include "store/PagedStore.h"
#include "store/TableCursor.h"

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lwelemXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(store.Open((dir_ + "/doc.wrk").c_str(), 1, 2, true));
        main = parts.NewPart();
        ASSERT_NE(main, 0);
        ASSERT_TRUE(parts.Part(main)->Open("TABLE=MAIN FIELD=T,V,0", 1, 1));
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    TableCursor* Main() { return parts.Part(main); }

    // Appends a record holding text; the reference stands on it.
    ElementRef AppendRecord(const std::string& text, TableCursorBase* part = nullptr)
    {
        ElementRef ref;
        ref.Attach(part ? part : Main(), 0, nullptr);
        ref.MoveLast();  // an empty table leaves the slot without a key: the end
        EXPECT_TRUE(ref.InsertAndWrite(ByteBuffer(text.c_str()), false, false));
        return ref;
    }

    static std::string Read(const ElementRef& ref)
    {
        ByteBuffer buffer;
        const std::uint32_t n = ref.ReadInto(buffer);
        return std::string(buffer.GetData() ? buffer.GetData() : "", n);
    }

    std::string dir_;
    PagedStore pages;
    KeyedTableStore store{pages};
    PartTable parts{&store};
    int main = 0;
};
