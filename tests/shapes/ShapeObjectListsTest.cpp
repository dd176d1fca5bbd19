// Node chains and the text layout record: walking, freeing from a node, and clearing a layout
// whose records hold chains of their own.
#include "shapes/ShapeObjectLists.h"

#include "port/MemoryHandles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

void* Data(uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// A chain of `count` nodes whose data are 1, 2, ...
NodeChain ChainOf(int count)
{
    NodeChain chain;
    for (int i = 1; i <= count; ++i)
        EXPECT_TRUE(NodeChainAppend(chain, Data(uintptr_t(i))));
    return chain;
}

std::vector<uintptr_t> Walk(NodeChain& chain)
{
    std::vector<uintptr_t> seen;
    for (void* d = NodeChainFirst(chain); chain.cursor != nullptr; d = NodeChainNext(chain))
        seen.push_back(reinterpret_cast<uintptr_t>(d));
    return seen;
}

// A record of `words` pointer-sized words; chain heads go where the caller puts them, and every
// other word holds an odd value that would crash a free if it were taken for a node.
void* Record(int words)
{
    void** record = reinterpret_cast<void**>(NewPtrClear(int32_t(words * sizeof(void*))));
    EXPECT_NE(nullptr, record);
    for (int i = 0; i < words; ++i)
        record[i] = Data(0x11);
    return record;
}

void PutChain(void* record, int word, int nodes)
{
    NodeChain chain = ChainOf(nodes);
    static_cast<ChainNode**>(record)[word] = chain.first;
}

}  // namespace

TEST(NodeChain, WalksAndFreesFromANode)
{
    NodeChain chain = ChainOf(4);
    EXPECT_EQ((std::vector<uintptr_t>{1, 2, 3, 4}), Walk(chain));
    EXPECT_EQ(nullptr, chain.cursor);
    EXPECT_EQ(nullptr, NodeChainNext(chain));  // past the end stays there

    // The cursor on the third node, then everything from the third node on is freed: the chain
    // ends at the second and the cursor no longer points at a freed node.
    NodeChainFirst(chain);
    NodeChainNext(chain);
    EXPECT_EQ(Data(3), NodeChainNext(chain));
    ChainNode* third = chain.cursor;
    EXPECT_EQ(2, NodeChainFreeFrom(chain, third));
    EXPECT_EQ(nullptr, chain.cursor);
    EXPECT_EQ((std::vector<uintptr_t>{1, 2}), Walk(chain));

    // A node of another chain, or none, frees nothing here.
    NodeChain other = ChainOf(1);
    EXPECT_EQ(0, NodeChainFreeFrom(chain, other.first));
    EXPECT_EQ(0, NodeChainFreeFrom(chain, nullptr));
    EXPECT_EQ(1, NodeChainFreeAll(other));

    // From the first node: the chain is empty.
    EXPECT_EQ(2, NodeChainFreeFrom(chain, chain.first));
    EXPECT_EQ(nullptr, chain.first);
    EXPECT_EQ(nullptr, NodeChainFirst(chain));
    EXPECT_EQ(0, NodeChainFreeAll(chain));
}

TEST(ShapeObjectLists, ClearFreesTheRecordsTheirChainsAndTheNodes)
{
    ShapeObjectLists layout;
    auto name = std::make_shared<const std::string>("layout");
    layout.name = name;

    // Chain 1: two records, each with chains of 2 and 3 nodes in words 0 and 1.
    for (int i = 0; i < 2; ++i) {
        void* record = Record(4);
        PutChain(record, 0, 2);
        PutChain(record, 1, 3);
        ASSERT_TRUE(NodeChainAppend(layout.chains[0], record));
    }
    // Chain 2: two records holding no chains, and an empty entry.
    ASSERT_TRUE(NodeChainAppend(layout.chains[1], Record(3)));
    ASSERT_TRUE(NodeChainAppend(layout.chains[1], nullptr));
    ASSERT_TRUE(NodeChainAppend(layout.chains[1], Record(3)));
    // Chain 3: one record with chains of 1 and 2 nodes in words 1 and 2.
    void* record = Record(4);
    PutChain(record, 1, 1);
    PutChain(record, 2, 2);
    ASSERT_TRUE(NodeChainAppend(layout.chains[2], record));

    // Chain 1: 2 records + 10 nodes inside + 2 chain nodes; chain 2: 2 records + 3 chain nodes;
    // chain 3: 1 record + 3 nodes inside + 1 chain node.
    EXPECT_EQ(14 + 5 + 5, layout.Clear());
    for (const NodeChain& chain : layout.chains) {
        EXPECT_EQ(nullptr, chain.first);
        EXPECT_EQ(nullptr, chain.cursor);
    }
    EXPECT_EQ(nullptr, layout.name);
    EXPECT_EQ(1, name.use_count());
    EXPECT_EQ(0, layout.Clear());
}
