// The point-of-interest category tree over hand-made packs: names, children and icons as the
// file gives them, lookups by id, and files that are cut short, nested without end or claim
// more children or icon bytes than they hold.
#include "places/PoiCategories.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ByteStream.h"
#include "tests/support/FakeImage.h"
#include "tests/support/FakeSysServices.h"

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the pack's fields big-endian, texts as a 16-bit length and UTF-8.
class PoiPackWriter {
public:
    PoiPackWriter& i16(int32_t value) {
        put(static_cast<uint8_t>(value >> 8));
        put(static_cast<uint8_t>(value));
        return *this;
    }
    PoiPackWriter& i32(int32_t value) {
        i16(value >> 16);
        return i16(value & 0xFFFF);
    }
    PoiPackWriter& str(const std::string& text) {
        i16(static_cast<int32_t>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    // A node record's own fields; its childCount children follow.
    PoiPackWriter& node(int32_t id, const std::string& name, const std::string& icon,
                        int32_t childCount) {
        return i32(id).str(name).str(icon).i16(childCount);
    }
    PoiPackWriter& icon(const std::string& name, const Bytes& image) {
        str(name).i16(static_cast<int32_t>(image.size()));
        bytes_.insert(bytes_.end(), image.begin(), image.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    void put(uint8_t byte) { bytes_.push_back(byte); }
    Bytes bytes_;
};

// Root (no name, no icon) > Food 10 (icon "food") > Cafe 11 (none), Bakery 12 ("missing");
// Fuel 20 (none) > Diesel 21 (none). Icons "food" (3 bytes) and "blank" (no bytes).
Bytes samplePack() {
    return PoiPackWriter()
        .i16(7)
        .node(0, "", "", 2)
        .node(10, "Food", "food", 2)
        .node(11, "Cafe", "", 0)
        .node(12, "Bakery", "missing", 0)
        .node(20, "Fuel", "", 1)
        .node(21, "Diesel", "", -1)
        .i16(2)
        .icon("food", {1, 2, 3})
        .icon("blank", {})
        .bytes();
}

class PoiCategoriesTest : public ::testing::Test {
protected:
    bool parse(const Bytes& bytes) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        return tree.parse(stream, static_cast<int32_t>(bytes.size()));
    }
    // The bytes the node's icon was decoded from; "none" without an icon.
    static std::string iconBytes(const PoiCategoryNode* node) {
        if (node == nullptr) {
            return "no node";
        }
        const SharedRef<Image> icon = node->icon();
        if (!icon) {
            return "none";
        }
        std::string out;
        for (const uint8_t byte : static_cast<FakeImage*>(icon.get())->sourceBytes()) {
            out += std::to_string(byte);
        }
        return out;
    }
    int32_t nodesIn(const PoiCategoryNode& node) {
        int32_t count = 1;
        for (const auto& child : node.children()) {
            count += nodesIn(*child);
        }
        return count;
    }

    FakeSysServices services;
    PoiCategories tree{services.fileServices(), services};
};

TEST_F(PoiCategoriesTest, TheTreeAsTheFileGivesIt) {
    ASSERT_TRUE(parse(samplePack()));
    EXPECT_EQ(tree.headerValue(), 7);
    EXPECT_EQ(tree.categoryName(), String("poi"));
    PoiCategoryNode& root = tree.root();
    EXPECT_EQ(root.name(), String("ROOT"));
    EXPECT_EQ(root.parent(), nullptr);
    ASSERT_EQ(root.childCount(), 2);
    EXPECT_EQ(root.childAt(0)->name(), String("Food"));
    EXPECT_EQ(root.childAt(1)->name(), String("Fuel"));
    EXPECT_EQ(root.childAt(2), nullptr);
    EXPECT_EQ(root.childAt(-1), nullptr);
    EXPECT_EQ(root.childAt(0)->childAt(1)->parent(), root.childAt(0));
    // Child counts of 0 and -1 both mean none.
    for (const int32_t id : {11, 21}) {
        ASSERT_NE(tree.findCategory(id), nullptr);
        EXPECT_EQ(tree.findCategory(id)->childCount(), 0);
        EXPECT_EQ(tree.findCategory(id)->childAt(0), nullptr);
    }
    EXPECT_EQ(tree.icons().size(), 2);
}

TEST_F(PoiCategoriesTest, FindingACategoryStartsAtTheRootItself) {
    ASSERT_TRUE(parse(samplePack()));
    EXPECT_EQ(tree.findCategory(0), &tree.root());
    EXPECT_EQ(tree.findCategory(21)->name(), String("Diesel"));
    EXPECT_EQ(tree.findCategory(99), nullptr);
    // Two nodes of one id: the first in pre-order wins.
    ASSERT_TRUE(parse(PoiPackWriter()
                          .i16(0)
                          .node(0, "", "", 2)
                          .node(5, "A", "", 1)
                          .node(6, "Deep", "", 0)
                          .node(6, "Late", "", 0)
                          .i16(0)
                          .bytes()));
    EXPECT_EQ(tree.findCategory(6)->name(), String("Deep"));
}

TEST_F(PoiCategoriesTest, IconsComeByNameOrFromTheParent) {
    ASSERT_TRUE(parse(samplePack()));
    EXPECT_EQ(iconBytes(tree.findCategory(10)), "123");
    EXPECT_EQ(iconBytes(tree.findCategory(11)), "123") << "no icon name: the parent's";
    EXPECT_EQ(iconBytes(tree.findCategory(12)), "none") << "a name not in the table";
    EXPECT_EQ(iconBytes(tree.findCategory(20)), "none") << "no name up to the root";
    EXPECT_EQ(iconBytes(tree.findCategory(21)), "none");
    // The logos' view of the tree.
    EXPECT_TRUE(tree.knowsNumber(21));
    EXPECT_FALSE(tree.knowsNumber(99));
    EXPECT_EQ(tree.categoryImageName(10), String("food"));
    EXPECT_EQ(tree.categoryImageName(99), String());
    EXPECT_TRUE(tree.categoryImage(11));
    EXPECT_FALSE(tree.categoryImage(99));
}

TEST_F(PoiCategoriesTest, AnIconOfNoBytesIsWhatTheDecoderMakesOfNothing) {
    ASSERT_TRUE(parse(
        PoiPackWriter().i16(0).node(0, "", "", 1).node(3, "Park", "blank", 0).i16(1).icon("blank", {}).bytes()));
    ASSERT_EQ(tree.icons().size(), 1);
    EXPECT_TRUE(tree.icons().bytesAt(0).empty());
    EXPECT_EQ(iconBytes(tree.findCategory(3)), "none");
}

TEST_F(PoiCategoriesTest, AFileCutAnywhereKeepsWhatCameBefore) {
    const Bytes whole = samplePack();
    int32_t previous = 1;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(parse(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))));
        // More bytes never give fewer nodes.
        const int32_t nodes = nodesIn(tree.root());
        EXPECT_GE(nodes, previous);
        previous = nodes;
    }
    EXPECT_EQ(previous, 6) << "cut in the icons: the whole tree stays";
    EXPECT_EQ(tree.findCategory(21)->name(), String("Diesel"));
    ASSERT_TRUE(parse(whole));
}

TEST_F(PoiCategoriesTest, ANestingDeeperThanAnyTreeFailsAtTheCapWithoutRunningOutOfStack) {
    PoiPackWriter pack;
    pack.i16(0);
    constexpr int32_t kLevels = 10000;
    for (int32_t level = 0; level < kLevels; ++level) {
        pack.node(level, "L", "", level + 1 < kLevels ? 1 : 0);
    }
    pack.i16(0);
    EXPECT_FALSE(parse(pack.bytes()));
    // The levels up to the cap were read and stay usable.
    ASSERT_NE(tree.findCategory(PoiCategoryNode::kMaxDepth), nullptr);
    EXPECT_EQ(tree.findCategory(PoiCategoryNode::kMaxDepth + 1), nullptr);
}

TEST_F(PoiCategoriesTest, CountsBeyondTheBytesLeftFailBeforeAnythingIsMade) {
    // 30000 children in a 40-byte file.
    PoiPackWriter children;
    children.i16(0).node(0, "", "", 30000);
    while (children.bytes().size() < 40) {
        children.i16(0);
    }
    EXPECT_FALSE(parse(children.bytes()));
    EXPECT_EQ(tree.root().childCount(), 0);

    // An icon count and an icon length beyond what is left.
    EXPECT_FALSE(parse(PoiPackWriter().i16(0).node(0, "", "", 0).i16(30000).icon("a", {}).bytes()));
    EXPECT_EQ(tree.icons().size(), 0);
    PoiPackWriter longIcon;
    longIcon.i16(0).node(0, "", "", 0).i16(1).str("a").i16(30000).i16(0);
    EXPECT_FALSE(parse(longIcon.bytes()));
    ASSERT_EQ(tree.icons().size(), 1);
    EXPECT_TRUE(tree.icons().bytesAt(0).empty());
}

TEST_F(PoiCategoriesTest, AFailedChildIsTheLastChildCounted) {
    // Three children announced; the second is cut short, the third never comes.
    PoiPackWriter pack;
    pack.i16(0).node(0, "", "", 3).node(1, "One", "", 0).i32(2).str("Two");
    while (pack.bytes().size() < 60) {
        pack.i16(0x7FFF);
    }
    EXPECT_FALSE(parse(pack.bytes()));
    EXPECT_EQ(tree.root().childCount(), 2);
    EXPECT_EQ(tree.root().childAt(1)->id(), 2);
    EXPECT_EQ(tree.root().childAt(2), nullptr);
}

TEST_F(PoiCategoriesTest, LoadsThePackFile) {
    EXPECT_FALSE(tree.load()) << "missing";
    EXPECT_EQ(tree.root().childCount(), 0);
    services.files().put(String("res/poi.bin"), Bytes{});
    EXPECT_FALSE(tree.load()) << "empty";
    services.files().put(String("res/poi.bin"), samplePack());
    ASSERT_TRUE(tree.load());
    EXPECT_EQ(tree.root().childCount(), 2);
}

}  // namespace
}  // namespace kelvor
