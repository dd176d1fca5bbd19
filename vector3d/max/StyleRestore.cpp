/*
 * Records the styles of a set of nodes before a change and swaps them with the present ones on
 * each undo or redo.
 */
#include "vector3d/max/StyleRestore.h"

#include "vector3d/max/StyleRollup.h"

StyleRestore::StyleRestore(Interface* ip)
{
    const int n = ip != nullptr ? ip->GetSelNodeCount() : 0;
    for (int i = 0; i < n; ++i)
        nodes.push_back(ip->GetSelNode(i));
    Take();
}

StyleRestore::StyleRestore(INodeTab& table)
{
    for (int i = 0; i < table.Count(); ++i)
        nodes.push_back(table[i]);
    Take();
}

StyleRestore::StyleRestore(INode* node)
{
    nodes.push_back(node);
    Take();
}

void StyleRestore::Take()
{
    styles.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        ReadNodeStyle(nodes[i], styles[i]);
    saveRequired = GetSaveRequiredFlag();
    SetSaveRequiredFlag(1);
}

// Swapping keeps the record usable both ways: with A stored and B on the node, undo leaves A on
// the node and B stored, and redo reverses that.
void StyleRestore::Exchange()
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        NodeStyle present;
        ReadNodeStyle(nodes[i], present);
        WriteNodeStyle(nodes[i], styles[i]);
        styles[i] = present;
    }
    ForceRollupRefresh();
}

void StyleRestore::Restore(int isUndo)
{
    Exchange();
    if (isUndo)
        SetSaveRequiredFlag(saveRequired);
}

void StyleRestore::Redo()
{
    Exchange();
}
